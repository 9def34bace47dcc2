// Every legal play of a hand against the table play (or as a lead), generated from the hand's
// rank counts and wild cards instead of classifying each of its 2^n selections: a bot that
// looks ahead needs the full list at every turn of every simulated game.
//
// What "distinct" means: a play is a multiset of cards together with the reading the rules
// give it. Cards count as the same card when they have the same rank and are both wild or
// both natural; suits, server slots and the three mark never change how a selection is read.
// So two selections that differ only in which of two natural sevens they take are one play,
// while a straight that fills a gap with a wild three and one that fills it with a wild joker
// are two plays (they leave different cards in the hand). A selection with several readings
// (5 and two wild cards: the triple of 5 and three straights) is one play per reading.
//
// The list holds exactly the plays that the client and the server accept:
// classifySelection(table kind, cards, hand size) gives the reading and accepts() lets it
// through. It includes plays of more than twelve cards; the play report carries at most twelve,
// so the server's bots leave those out.
#pragma once

#include "rules/classify.h"
#include "rules/hand.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vantrel::rules {

struct LegalPlay {
    // The hand entries played: for equal cards, the first entries of the hand that hold them.
    RaisedMask cards = 0;
    CombinationKind kind = CombinationKind::none;
    std::int8_t cardCount = 0;
    // The reading's first value: its lowest rank (1 for the rocket). Together with the kind it
    // names one reading among those of the cards.
    std::int8_t lowest = 0;
    bool operator==(const LegalPlay&) const = default;
};

// Replaces `plays` with every distinct legal play of `hand` (all its entries are the hand, so
// its size is the own card count) against `table`. Order: singles, pairs and the rocket,
// triples, bombs, then runs by kind,
// start and length. Cards whose rank is outside 3-17 are
// never played. `plays` is the caller's so that its storage is reused turn after turn.
void legalPlays(std::span<const HandCard> hand, const TablePlay& table,
                std::vector<LegalPlay>& plays);

// The reading that `play` names, from the classification of its cards in `hand` as a lead
// (which holds every reading any table allows); nothing when the play does not fit the hand.
std::optional<Reading> readingOf(const LegalPlay& play, std::span<const HandCard> hand);

// The table play that `play` leaves, as far as the comparison reads it: the reading's values
// as ranks in order, without suits. For simulated games, where no client is shown the cards.
TablePlay tablePlayOf(const LegalPlay& play);

} // namespace vantrel::rules
