/*
 * Each procedure first limits the caller's count to the slots really present, then sorts, searches
 * or filters a hand, or cuts the table play to its cards in use.
 */
#include "rules/hand.h"

#include <algorithm>
#include <utility>

namespace vantrel::rules {

namespace {
int clampCount(int count, std::size_t size) {
    return std::clamp(count, 0, static_cast<int>(size));
}
} // namespace

void arrangeHand(std::span<HandCard> cards, int count) {
    const int n = clampCount(count, cards.size());
    // The mark lies inside the sort key, so it must be set before sorting: a three at 0x200301
    // then goes ahead of a wild 0x010F01.
    for (int i = 0; i < n; ++i) {
        if (rankOf(cards[i].code) == 3) cards[i].code |= kThreeMark;
    }
    // The exchange sort as the deal display has always done it: its order of equal keys is
    // what the hint raising and the tests expect.
    for (int i = 0; i < n - 1; ++i) {
        for (int j = i + 1; j < n; ++j) {
            if (sortKey(cards[i].code) < sortKey(cards[j].code)) {
                std::swap(cards[i].code, cards[j].code);
            }
        }
    }
}

bool ownsPicture(std::span<const HandCard> cards, int cardCount, int slot) {
    const int n = clampCount(cardCount, cards.size());
    return std::any_of(cards.begin(), cards.begin() + n,
                       [slot](const HandCard& card) { return card.pictureSlot == slot; });
}

Selection selectionOf(std::span<const HandCard> hand, int cardCount, RaisedMask raised) {
    // The second limit keeps a longer hand from overrunning the selection's fixed arrays.
    const int n = std::min(clampCount(cardCount, hand.size()), kHandCapacity);
    Selection selection;
    // With a wild card, a 5 and a 7 all raised, the first pass stores positions 1 and 2, the
    // second 0.
    for (const bool wildPass : {false, true}) {
        for (int j = 0; j < n; ++j) {
            const CardCode code = hand[static_cast<std::size_t>(j)].code;
            if ((raised >> j & 1) == 0 || isWild(code) != wildPass) continue;
            const auto at = static_cast<std::size_t>(selection.count++);
            selection.codes[at] = code;
            selection.positions[at] = static_cast<std::int8_t>(j);
            if (wildPass) ++selection.wildCount;
        }
    }
    return selection;
}

std::span<const std::int32_t> tablePlayInUse(const TablePlay& table) {
    // The span points into the caller's play, so it must not outlive it.
    return std::span(table.tablePlayCards)
        .first(static_cast<std::size_t>(clampCount(table.tablePlayCount, kTablePlayCapacity)));
}

} // namespace vantrel::rules
