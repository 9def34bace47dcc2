// Short names for writing hands and plays in tests.
#pragma once

#include "rules/rules.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace vantrel::rules::testing {

inline constexpr int kDiamonds = 1, kClubs = 2, kHearts = 4, kSpades = 8;

// Natural and wild cards; the suit defaults to spades.
inline CardCode N(int rank, int suit = kSpades) {
    return makeCard(rank, suit);
}
inline CardCode W(int rank, int suit = kSpades) {
    return makeCard(rank, suit, true);
}

// A hand whose entry j shows picture j and carries server slot j.
inline std::vector<HandCard> handOf(const std::vector<CardCode>& codes) {
    std::vector<HandCard> hand;
    for (CardCode code : codes) {
        const auto j = static_cast<int>(hand.size());
        hand.push_back({code | (j << 24), static_cast<std::int16_t>(j)});
    }
    return hand;
}

// The same hand in the arrangement after the deal.
inline std::vector<HandCard> arranged(const std::vector<CardCode>& codes) {
    std::vector<HandCard> hand = handOf(codes);
    arrangeHand(hand, static_cast<int>(hand.size()));
    return hand;
}

// A play on the table: kind and the ranks of its cards.
inline TablePlay tableOf(CombinationKind kind, std::initializer_list<int> ranks) {
    TablePlay table;
    table.tablePlayKind = kind;
    for (int rank : ranks)
        table.tablePlayCards[static_cast<std::size_t>(table.tablePlayCount++)] = rank * 256 + 1;
    return table;
}

inline std::vector<int> valuesOf(std::span<const std::int16_t> values) {
    return {values.begin(), values.end()};
}

inline std::vector<int> positionsOf(const Raise& raise) {
    return {raise.inUse().begin(), raise.inUse().end()};
}

} // namespace vantrel::rules::testing
