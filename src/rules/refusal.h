// Why the rules refuse a selection, in the words the rule notice adds to "不符合规则！".
#pragma once

#include "rules/card.h"
#include "rules/hand.h"

#include <span>
#include <string>

namespace vantrel::rules {

// Empty when `selection` may be played on `table` (`ownCardCount` as for classifySelection).
// Otherwise "牌型不符" when the cards form no combination at all, else what the table asks for:
// "需要 一张 7 或 2", "需要 一对 2", "需要 顺子 6 7 8", "需要 连对 6 6 7 7", "需要 炸弹" (nothing
// of the table's kind beats it), "需要 更大的炸弹", or "火箭最大" for a rocket. A selection of
// another kind or length is told the same: what would beat the table says both.
std::string refusalReason(std::span<const CardCode> selection, int ownCardCount,
                          const TablePlay& table);

} // namespace vantrel::rules
