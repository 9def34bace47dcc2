// Reading a selection of cards as legal combinations, and comparing a reading with the table.
//
// Ten-readings limit: the table keeps room for ten readings, but no selection has more than
// nine (six cards of which one is natural give three pair runs and six straights; the tests
// check every selection of up to three natural cards). When a run enumeration fills the table
// it stops adding and the selection stays legal with the readings stored; the stored ones are
// complete, so refusing the play would only punish the player.
#pragma once

#include "rules/card.h"
#include "rules/hand.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace vantrel::rules {

inline constexpr int kReadingCapacity = 10;
// Card values a reading can hold; a run of seven pairs is the longest combination of a hand.
inline constexpr int kReadingCards = 25;

struct Reading {
    CombinationKind kind = CombinationKind::none;
    std::int16_t cardCount = 0;
    // One stood-for rank per wild card that stands for a rank, ascending for runs. A run may
    // use up to every card of the selection as wild, so this has the room of the card values.
    std::int16_t wildCount = 0;
    std::array<std::int16_t, kReadingCards> stoodFor{};
    // Ascending for runs; equal for singles, pairs, triples and bombs; 1 and 2 for a rocket.
    std::array<std::int16_t, kReadingCards> values{};

    std::span<const std::int16_t> cardValues() const {
        return std::span(values).first(static_cast<std::size_t>(cardCount));
    }
    std::span<const std::int16_t> stoodForValues() const {
        return std::span(stoodFor).first(static_cast<std::size_t>(wildCount));
    }
    bool operator==(const Reading&) const = default;
};

struct Readings {
    std::array<Reading, kReadingCapacity> readings{};
    std::int16_t readingCount = 0;

    std::span<const Reading> inUse() const {
        return std::span(readings).first(static_cast<std::size_t>(readingCount));
    }
};

// Counter 0: wild cards; 1: wild cards that are not threes; 2: wild threes; 3-17: natural
// cards of that rank.
using RankCounts = std::array<int, 18>;

// Every legal reading of `selection` (any order), for a table play of `tableKind`
// (none = the own play leads). `ownCardCount` is the hand size before the play: a lone wild
// card that is not a three leads only as the last card. A card whose rank is outside 3-17
// makes the selection illegal. An empty result (readingCount 0) means "not a combination".
Readings classifySelection(CombinationKind tableKind, std::span<const CardCode> selection,
                           int ownCardCount);

// Adds one reading of `kind` (groups of `groupSize` cards over `groups` consecutive ranks,
// highest rank at most `highestRank`) per start rank that the counted cards fill exactly.
// True when this call added a reading.
bool findRuns(Readings& table, CombinationKind kind, int groupSize, int groups, int highestRank,
              const RankCounts& counts);

// The comparison with the play on the table (same kind and count exactly one rank higher,
// a two over any other single, pair or triple, bombs and the rocket over other kinds).
bool beats(const Reading& reading, const TablePlay& table);
// The same comparison on the figures that decide it: the kind, the card count and the lowest
// (first) value of the reading. Inline: the move generator asks it for every candidate of
// every simulated turn.
inline bool beatsTable(CombinationKind kind, int cardCount, int lowest, const TablePlay& table) {
    const auto kindCode = static_cast<int>(kind);
    const auto tableKind = static_cast<int>(table.tablePlayKind);
    if (kindCode != tableKind)
        return kindCode >= static_cast<int>(CombinationKind::softBomb) && kindCode > tableKind;
    if (cardCount != table.tablePlayCount) return false;
    const int r = rankOf(table.tablePlayCards[0]);
    switch (kind) {
    case CombinationKind::single:
    case CombinationKind::pair:
    case CombinationKind::triple:
        return lowest == r + 1 || (lowest == kTwo && r != kTwo);
    case CombinationKind::straight:
    case CombinationKind::pairRun:
        return lowest == r + 1;
    case CombinationKind::softBomb:
    case CombinationKind::hardBomb:
        return lowest > r;
    default:
        return false;
    }
}

// What a play may be: a reading that beats the table, or any reading when the play leads.
bool accepts(const Reading& reading, const TablePlay& table);

// Indexes of the readings a play may use, in table order (the chooser's list).
struct AcceptedReadings {
    std::array<std::int16_t, kReadingCapacity> index{};
    std::int16_t count = 0;
    std::span<const std::int16_t> inUse() const {
        return std::span(index).first(static_cast<std::size_t>(count));
    }
};
AcceptedReadings acceptedReadings(const Readings& readings, const TablePlay& table);

// The chooser's caption of a reading: the texts of its card values in order.
std::string readingText(const Reading& reading);

} // namespace vantrel::rules
