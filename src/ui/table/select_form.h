// The two small windows of the own play: the chooser frmSelect, which lists the readings of a
// selection that beat the table when wild cards allow several, and the rule notice ChuPai.
// Both are top-level tool windows owned by the table window; own_play.h names them.
#pragma once

#include "ui/widgets/click_label.h"

#include <QLabel>
#include <QWidget>
#include <array>

namespace vantrel::table {

class SelectForm : public QWidget {
public:
    static constexpr int kLabels = 9; // 0-3 the first page, 4-8 the second, in the same place

    // Loads the chooser: labels 1 to 8 made disabled and hidden at the left of label 0, lbNext
    // shown only when the classifier found `readingCount` >= 4 readings. Whoever loads it gives
    // the labels their captions and their clicks.
    SelectForm(QWidget* table, int readingCount);

    ClickLabel lbNext{this};
    ClickLabel lbCancel{this};
    std::array<ClickLabel*, kLabels> lbSelect{};

private:
    ClickLabel label0_{this};
};

class RuleNotice : public QWidget {
public:
    explicit RuleNotice(QWidget* table);

    // Label2 reads "不符合规则！" and then `reason` on the same line; the notice widens to fit.
    void setReason(const QString& reason);

    QLabel Label2{this};     // "不符合规则！" and the reason
    ClickLabel Label1{this}; // hides the notice
};

} // namespace vantrel::table
