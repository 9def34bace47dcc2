// The hint button's suggestions: the lead hint, the list of plays that beat the table, and
// which hand entries to raise for a candidate.
//
// Which own card takes a value: a natural card of that rank if one is left, otherwise the
// first unused wild card of the hand, wherever it stands. The older rule (the card at hand
// position w) assumed the wild cards stand at the front of the hand, which the deal
// arrangement does not promise (natural threes come before the other wild cards) and the
// arrange button undoes; it could also raise one card twice. Preferring a natural card keeps
// a single from being answered by a lone wild card, which the classifier refuses.
//
// Bombs made of wild cards alone are named as the classifier reads them: four wild threes
// are the hard bomb of 3 (offered whenever four wild threes are held, raised as four wild
// threes); any other four wild cards are a soft bomb of 3 (offered against a non-bomb when
// four wild cards but fewer than four wild threes are held, raised as the first four wild
// cards). The rocket is raised as two wild jokers. A run of four cards whose natural cards
// share one rank (5 and three wild cards for 4-5-6-7, or 5-5 and two wild cards for 5-5-6-6)
// is not offered as a run: the classifier reads those cards as a bomb.
#pragma once

#include "rules/classify.h"
#include "rules/hand.h"

#include <array>
#include <cstdint>
#include <span>

namespace vantrel::rules {

inline constexpr int kHintCapacity = 31;

struct HintCandidate {
    CombinationKind kind = CombinationKind::none;
    std::int16_t cardCount = 0;
    std::array<std::int16_t, kReadingCards> values{};

    std::span<const std::int16_t> cardValues() const {
        return std::span(values).first(static_cast<std::size_t>(cardCount));
    }
    bool operator==(const HintCandidate&) const = default;
};

struct HintList {
    std::array<HintCandidate, kHintCapacity> candidates{};
    std::int16_t hintCount = 0;

    std::span<const HintCandidate> inUse() const {
        return std::span(candidates).first(static_cast<std::size_t>(hintCount));
    }
};

// Own counts for the hint list. Counter 0: wild cards; 1: wild jokers; 2: other wild cards;
// 3-17: natural cards of that rank. `wildThrees` tells the hard bomb of 3 from a soft one.
struct HintCounts {
    std::array<int, 18> counter{};
    int wildThrees = 0;
};
HintCounts countHand(std::span<const HandCard> hand, int cardCount);

// Same-kind candidates (the next rank up, then the two), then the bombs and the rocket.
// A table whose lowest rank is not a card rank gets bombs only.
HintList buildHintList(std::span<const HandCard> hand, int cardCount, const TablePlay& table);

// Appends the bomb and rocket candidates that beat a table of kind `tableKind` whose lowest
// rank is `lowestRank`.
void addBombHints(HintList& list, CombinationKind tableKind, int lowestRank,
                  const HintCounts& counts);

// Hand entries to raise, in the order they were chosen.
struct Raise {
    std::array<std::int8_t, kHandCapacity> positions{};
    std::int16_t count = 0;

    std::span<const std::int8_t> inUse() const {
        return std::span(positions).first(static_cast<std::size_t>(count));
    }
    RaisedMask mask() const;
};

// The hand entries for `candidate`; empty when the hand can no longer make it (the arrange
// button turned some wild cards natural since the list was built).
Raise raiseCandidate(const HintCandidate& candidate, std::span<const HandCard> hand, int cardCount);

// The lead suggestion: the two jokers of a two-card hand, else the cards of the first rank in
// the order 4 … 2, 3, small joker, big joker held one to four times. A group that would not
// lead (a lone wild card that is not a three, a natural small and big joker) is passed over;
// when no group leads, the first card that leads alone, else the first two cards (two wild
// cards are a rocket). Empty only for a hand with no card or cards of no rank.
Raise leadHint(std::span<const HandCard> hand, int cardCount);

} // namespace vantrel::rules
