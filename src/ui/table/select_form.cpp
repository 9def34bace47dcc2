/*
 * Builds the chooser and the rule notice as frameless tool windows over the table, and shows or
 * hides the notice. The chooser only lays out its labels by the number of readings; captions and
 * clicks are set from outside. The notice is made once, kept by the table window and given a new
 * reason each time, which also sets its width. Both are sized before they are centred, since
 * centring depends on the final size.
 */
#include "ui/table/select_form.h"

#include "ui/table/table.h"
#include "ui/window/dialog_place.h"
#include "ui/window/main_form.h"

#include <QFont>
#include <QMouseEvent>
#include <algorithm>
#include <memory>

namespace vantrel::table {

namespace {

constexpr int kFormWidth = 300;
constexpr int kFormHeight = 196;
constexpr int kMargin = 12;
constexpr int kLabelWidth = kFormWidth - 2 * kMargin;
constexpr int kLabelHeight = 22;
// Label 0 stands one row down, so a ninth reading's page (label 4 a row above label 0) fits.
constexpr int kLabel0Top = kMargin + kLabelHeight * 6 / 5;
// Integer arithmetic: 22 * 6 / 5 is 26, so label 0 stands at 38 and the rows below it at 64, 90
// and 116.
constexpr int kRowStep = kLabelHeight * 6 / 5;
constexpr int kNoticeWidth = 200;
constexpr int kNoticeHeight = 90;

void dressAsTool(QWidget* window, int width, int height) {
    // Qt::Tool makes the child a window of its own that still belongs to its parent. Changing the
    // flags hides a widget, so it has to be shown explicitly afterwards.
    window->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window->setFixedSize(width, height);
    window->setStyleSheet(QStringLiteral("QWidget { background: #1d4d2f; color: #fff4c8; }"
                                         "QLabel:disabled { color: #7f8f80; }"));
}

void dressLabel(ClickLabel& label, const QString& caption, int left, int top, int width) {
    label.setText(caption);
    label.setGeometry(left, top, width, kLabelHeight);
    label.setCursor(Qt::PointingHandCursor);
}

} // namespace

SelectForm::SelectForm(QWidget* table, int readingCount) : QWidget(table) {
    setObjectName(QStringLiteral("frmSelect"));
    dressAsTool(this, kFormWidth, kFormHeight);
    setWindowModality(Qt::ApplicationModal);
    // Element 0 is a member of the form, the others are heap children that the form deletes as
    // their parent. The array owns none of them.
    lbSelect[0] = &label0_;
    dressLabel(label0_, QString(), kMargin, kLabel0Top, kLabelWidth);
    for (int k = 1; k < kLabels; ++k) {
        auto label = std::make_unique<ClickLabel>(this);
        // Each label takes its row from the one before, so they must be made in order.
        const QLabel* before = lbSelect[std::size_t(k - 1)];
        int top = before->y() + kRowStep;
        // The second page starts over at label 0's row. With nine readings it has five labels and
        // starts a row higher, at 12, so that label 8 ends at 138, above lbNext at 162.
        if (k == 4) top = readingCount == 9 ? label0_.y() - kRowStep : label0_.y();
        dressLabel(*label, QString(), label0_.x(), top, kLabelWidth);
        label->setEnabled(false);
        label->hide();
        lbSelect[std::size_t(k)] = label.release();
    }
    dressLabel(lbNext, QStringLiteral("下一页"), kMargin, kFormHeight - kMargin - kLabelHeight, 80);
    dressLabel(lbCancel, QStringLiteral("取 消"), kFormWidth - kMargin - 60, lbNext.y(), 60);
    lbNext.setVisible(readingCount >= 4);
    centreOverTable(this, table);
}

RuleNotice::RuleNotice(QWidget* table) : QWidget(table) {
    setObjectName(QStringLiteral("ChuPai"));
    dressAsTool(this, kNoticeWidth, kNoticeHeight);
    Label2.setAlignment(Qt::AlignCenter);
    QFont font = Label2.font();
    font.setPointSize(14);
    Label2.setFont(font);
    Label1.setText(QStringLiteral("确 定"));
    Label1.setAlignment(Qt::AlignCenter);
    Label1.setCursor(Qt::PointingHandCursor);
    Label1.onClick = [this] { hide(); };
    // Gives the notice its first size and places its labels, which the centring below needs.
    setReason(QString());
    centreOverTable(this, table);
}

// Measures with Label2's font, which must be set before. A text 250 pixels wide makes the notice
// 274 wide and puts Label1 at 107; short texts keep the width of 200.
void RuleNotice::setReason(const QString& reason) {
    Label2.setText(QStringLiteral("不符合规则！") + reason);
    const int width =
        std::max(kNoticeWidth, Label2.fontMetrics().horizontalAdvance(Label2.text()) + 2 * kMargin);
    setFixedSize(width, kNoticeHeight);
    Label2.setGeometry(0, 14, width, 30);
    Label1.setGeometry((width - 60) / 2, 56, 60, kLabelHeight);
}

void TablePresentation::showRuleNotice(const QString& reason) {
    // The table window owns the notice as its parent; the QPointer only names it and turns null if
    // it is deleted.
    if (!ChuPai) ChuPai = std::make_unique<RuleNotice>(&form_).release();
    ChuPai->setReason(reason);
    // Centred anew each time, as the new reason may have changed the width.
    showCentredOverTable(*ChuPai, &form_);
}

void TablePresentation::hideRuleNotice() {
    // Before the first notice there is nothing to hide.
    if (ChuPai) ChuPai->hide();
}

} // namespace vantrel::table
