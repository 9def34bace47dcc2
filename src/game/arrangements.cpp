/*
 * Reorders a hand of card codes in place, by rank or by colour groups. Both orders use the same
 * exchange sort with different keys; the colour order first lifts complete groups out and sorts
 * only what remains. Cards are moved, not altered, added or dropped.
 */
#include "game/arrangements.h"

#include <algorithm>
#include <span>

namespace vantrel::game {

namespace {

using rules::CardCode;

// The exchange sort of the deal arrangement, largest key first: an entry is exchanged with a
// later one only when its key is smaller, so the order among equal keys is the same every time.
template <typename Key> void SortLargestFirst(std::span<CardCode> codes, Key key) {
    // Written as i + 1 < size because size - 1 would wrap round for an empty hand.
    for (std::size_t i = 0; i + 1 < codes.size(); ++i)
        for (std::size_t j = i + 1; j < codes.size(); ++j)
            if (key(codes[i]) < key(codes[j])) std::swap(codes[i], codes[j]);
}

// Bits above the low sixteen are masked off, so cards that differ only there count as equal.
std::int32_t RankAndSuit(CardCode code) {
    return code & 0xFFFF;
}

bool IsRed(CardCode code) {
    const int suit = rules::suitBit(code);
    return suit == 4 || suit == 1; // hearts, diamonds
}

} // namespace

void ArrangeByRank(std::vector<CardCode>& codes) {
    SortLargestFirst(std::span(codes), RankAndSuit);
}

void ArrangeByColour(std::vector<CardCode>& codes) {
    std::vector<CardCode> arranged;
    std::vector<bool> taken(codes.size(), false);
    auto take = [&](auto belongs) {
        for (std::size_t k = 0; k < codes.size(); ++k)
            if (!taken[k] && belongs(codes[k])) {
                // The mark keeps a card out of later groups and out of the rest, so it enters the
                // result once.
                taken[k] = true;
                arranged.push_back(codes[k]);
            }
    };
    auto count = [&](auto belongs) { return std::count_if(codes.begin(), codes.end(), belongs); };
    const auto ofRank = [](int rank) {
        return [rank](CardCode c) { return rules::rankOf(c) == rank; };
    };
    // With two of one joker and one of the other, none is lifted here and all three go to the
    // rest.
    if (count(ofRank(rules::kSmallJoker)) == 2 && count(ofRank(rules::kBigJoker)) == 2)
        take([](CardCode c) { return rules::rankOf(c) >= rules::kSmallJoker; });
    for (int rank = rules::kTwo; rank >= 3; --rank) {
        for (const bool red : {false, true}) {
            const auto group = [rank, red](CardCode c) {
                return rules::rankOf(c) == rank && IsRed(c) == red;
            };
            // Exactly four are needed: three black sevens stay in the rest.
            if (count(group) == 4) take(group);
        }
    }
    std::vector<CardCode> rest;
    for (std::size_t k = 0; k < codes.size(); ++k)
        if (!taken[k]) rest.push_back(codes[k]);
    SortLargestFirst(std::span(rest), rules::sortKey);
    arranged.insert(arranged.end(), rest.begin(), rest.end());
    // Replaced only now, since the lambdas above read codes by reference.
    codes = std::move(arranged);
}

} // namespace vantrel::game
