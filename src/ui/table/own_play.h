// The two small windows of the own play over the table: the chooser frmSelect, which lists the
// readings of the raised cards that beat the table when wild cards allow several, and the rule
// notice ChuPai ("不符合规则！"). The view makes and closes the chooser; the notice is made on
// first use.
#pragma once

#include <QPointer>
#include <QString>

namespace vantrel::table {

class SelectForm;
class RuleNotice;

// Children of the table window.
inline QPointer<SelectForm> frmSelect;
inline QPointer<RuleNotice> ChuPai;

// "不符合规则！" followed by `reason` (the rules' words, or empty) on one line.
void showRuleNotice(const QString& reason);
void hideRuleNotice();

} // namespace vantrel::table
