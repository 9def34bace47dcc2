// The exit question frmExit and the notice frmOtherExit of the leave paths.
#include "ui/widgets/image_catalogue.h"
#include "ui/window/dialog_place.h"
#include "ui/window/main_form.h"

#include <QFont>
#include <QKeyEvent>
#include <QMouseEvent>
#include <memory>

namespace vantrel::ui {

namespace {

constexpr QSize kExitSize{280, 132};
constexpr QSize kOtherExitSize{320, 160};
constexpr QSize kExitButton{65, 30};
constexpr QSize kOtherExitButton{70, 30};
constexpr int kMargin = 12;
// Entries of the dialog pictures: OK and Cancel, each normal then hover.
constexpr std::size_t kOkPicture = 0;
constexpr std::size_t kCancelPicture = 2;

void SetPointSize(QWidget& control, int size) {
    QFont font = control.font();
    font.setPointSize(size);
    control.setFont(font);
}

// A picture button stretched to its design size.
void DressButton(QLabel& button, std::size_t picture, QSize size, QPoint at, QWidget& watcher) {
    button.setScaledContents(true);
    button.setGeometry(QRect(at, size));
    table::loadResourcePicture(std::int16_t(table::dialogPictureIds[picture]), u"GIF", &button);
    button.setCursor(Qt::PointingHandCursor);
    button.installEventFilter(&watcher);
}

// A click counts on release of the left button with the pointer still over the picture. Qt sends
// the release to the widget that took the press, so dragging off before letting go cancels the
// click. The cast to QWidget relies on the filter being installed on labels alone.
bool IsClick(const QObject* watched, const QEvent* event) {
    if (event->type() != QEvent::MouseButtonRelease) return false;
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    const auto* control = static_cast<const QWidget*>(watched);
    return mouse->button() == Qt::LeftButton &&
           control->rect().contains(mouse->position().toPoint());
}

template <class Form> void Unload(QPointer<Form>& form) {
    if (!form) return;
    form->hide();
    // The dialog may be unloaded from inside a click on one of its own pictures.
    form->deleteLater();
    // deleteLater keeps the object alive until the event loop gets to it, so the pointer is
    // cleared at once; otherwise the next ExitDialog() or OtherExitDialog() would hand out a form
    // about to be deleted.
    form = nullptr;
}

} // namespace

void DressDialog(QWidget& dialog, QSize size) {
    // Qt::Tool makes the dialog a window of its own although the table is its parent. The call
    // replaces all flags, so further ones must be set after DressDialog, as OtherExitForm does.
    dialog.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    // Without a compositing window manager the opacity is simply not shown.
    dialog.setWindowOpacity(kDialogOpacity);
    dialog.setFixedSize(size);
    dialog.setStyleSheet(QStringLiteral("QWidget { background: #1d3b2a; color: #fff4c8; }"));
}

ExitForm::ExitForm(MainForm& table) : QWidget(&table), table_(table) {
    setObjectName(QStringLiteral("frmExit"));
    DressDialog(*this, kExitSize);
    setWindowTitle(QStringLiteral("frmExit"));
    const int width = kExitSize.width() - 2 * kMargin;
    Label1.setText(QStringLiteral("您真的要退出吗？"));
    Label1.setGeometry(kMargin, 16, width, 26);
    SetPointSize(Label1, 13);
    Label2.setText(QStringLiteral("游戏正在进行，逃跑会扣分！"));
    Label2.setGeometry(kMargin, 48, width, 22);
    Label2.setStyleSheet(QStringLiteral("QLabel { color: #ff6a50; }"));
    for (QLabel* label : {&Label1, &Label2})
        label->setAlignment(Qt::AlignCenter);
    const int top = kExitSize.height() - kExitButton.height() - 16;
    // The buttons leave three equal gaps: (280 - 130) / 3 = 50, so OK starts at 50 and Cancel at 2
    // * 50 + 65 = 165, ending 50 short of the right edge.
    const int gap = (kExitSize.width() - 2 * kExitButton.width()) / 3;
    DressButton(pbCloseMe, kOkPicture, kExitButton, {gap, top}, *this);
    DressButton(pbCancel, kCancelPicture, kExitButton, {2 * gap + kExitButton.width(), top}, *this);
}

bool ExitForm::eventFilter(QObject* watched, QEvent* event) {
    if (!IsClick(watched, event)) return false;
    if (watched == &pbCancel) {
        table_.CloseExitDialog();
    } else if (watched == &pbCloseMe) {
        // Out of reach of a second click while the leave waits for its frame to go.
        hide();
        table_.host().leaveTable();
        // Does nothing if the leave has already unloaded the form, because Unload returns on a
        // null pointer.
        table_.CloseExitDialog();
    }
    return false;
}

void ExitForm::keyPressEvent(QKeyEvent* event) {
    // The form is visible while it receives keys, so the toggle takes its hiding branch. Unlike
    // Cancel, this keeps the form loaded for the next time.
    if (event->key() == Qt::Key_Escape)
        table_.ToggleExitDialog();
    else
        QWidget::keyPressEvent(event);
}

OtherExitForm::OtherExitForm(MainForm& table) : QWidget(&table), table_(table) {
    setObjectName(QStringLiteral("frmOtherExit"));
    DressDialog(*this, kOtherExitSize);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral("frmOtherExit"));
    Label1.setGeometry(kMargin, kMargin, kOtherExitSize.width() - 2 * kMargin, 90);
    Label1.setAlignment(Qt::AlignCenter);
    Label1.setWordWrap(true);
    const int top = kOtherExitSize.height() - kOtherExitButton.height() - 16;
    // With a width of 320 and buttons of 70 the gap is 60, which puts OK at 60 and Cancel at 190.
    const int gap = (kOtherExitSize.width() - 2 * kOtherExitButton.width()) / 3;
    DressButton(imgOK, kOkPicture, kOtherExitButton, {gap, top}, *this);
    DressButton(imgCancel, kCancelPicture, kOtherExitButton,
                {2 * gap + kOtherExitButton.width(), top}, *this);
}

bool OtherExitForm::eventFilter(QObject* watched, QEvent* event) {
    if (!IsClick(watched, event)) return false;
    if (watched == &imgCancel) {
        table_.CloseOtherExitDialog();
    } else if (watched == &imgOK) {
        hide();
        table_.host().leaveTable();
        table_.CloseOtherExitDialog();
    }
    return false;
}

// Loads the form on first use and again after an unload. The reference holds only until
// CloseExitDialog, so fetch it anew instead of keeping it.
ExitForm& MainForm::ExitDialog() {
    if (!frmExit) frmExit = std::make_unique<ExitForm>(*this).release(); // the table window owns it
    return *frmExit;
}

OtherExitForm& MainForm::OtherExitDialog() {
    if (!frmOtherExit) frmOtherExit = std::make_unique<OtherExitForm>(*this).release();
    return *frmOtherExit;
}

void MainForm::CloseExitDialog() {
    Unload(frmExit);
}

void MainForm::CloseOtherExitDialog() {
    Unload(frmOtherExit);
}

void MainForm::ToggleExitDialog() {
    if (frmExit && frmExit->isVisible()) {
        frmExit->hide();
        return;
    }
    ExitForm& dialog = ExitDialog();
    // Set at each showing, since a form that was only hidden is reused and a game may have begun
    // or ended meanwhile.
    dialog.Label2.setVisible(host().playingGame());
    table::showCentredOverTable(dialog, this);
    Q_EMIT exitQuestionShown();
}

void MainForm::ShowOtherExit() {
    // A form already loaded is reused, so a text put into Label1 through OtherExitDialog()
    // beforehand is what appears; one built here has an empty Label1.
    table::showCentredOverTable(OtherExitDialog(), this);
}

} // namespace vantrel::ui
