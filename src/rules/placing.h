// Which selected card takes each position of a reading when it is played, and the bytes the
// play message carries for it. The client builds its play message from this; the server
// finds the reading a received play names with `findSentReading`.
//
// A wild card standing for a joker rank (only in a pair with a natural joker) does not fit
// the four bits of its record: the record carries the low four bits of the stood-for rank,
// which is what (stood-for × 16 + byte 0) gives in a byte (0 for the small joker, 1 for the
// big one). Readings of one kind of the same cards never share those low bits (runs end at
// the ace), so the receiver still knows the reading.
#pragma once

#include "rules/card.h"
#include "rules/classify.h"
#include "rules/hand.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace vantrel::rules {

using WildRecord = std::array<std::uint8_t, 4>;

struct Placement {
    CombinationKind kind = CombinationKind::none;
    std::int16_t cardCount = 0;
    std::int16_t wildCount = 0;
    // Per position: the index of the selected card that takes it, and that card's server
    // slot (low four bits of byte 3).
    std::array<std::int8_t, kReadingCards> taken{};
    std::array<std::uint8_t, kReadingCards> slots{};
    // Per wild card in placing order: stood-for × 16 + suit bit, own rank, byte 2, byte 3.
    std::array<WildRecord, kReadingCards> wildRecords{};

    bool operator==(const Placement&) const = default;
};

// Places `reading` on `selected` (natural cards first, as `selectionOf` lists them): each
// position takes the first unused card of its rank, else the first unused wild card, which
// then stands for that rank. Empty when the reading does not fit the cards.
std::optional<Placement> placeReading(const Reading& reading, std::span<const CardCode> selected);

// The reading of `readings` (the classification of the played cards) that a received play
// names: `kind`, the played cards in the order of its positions (as its slot bytes list
// them) and its wild records in order. Each natural card must stand at a position of its own
// rank and each wild card's record must carry its suit, rank, wild flag and slot and the low
// four bits of the rank of its position. Independent of the order the sender's hand was in
// and of the three mark, which only the client sets.
std::optional<int> findSentReading(const Readings& readings, CombinationKind kind,
                                   std::span<const CardCode> cardsByPosition,
                                   std::span<const WildRecord> wildRecords);

// The rank a wild card of a reported play of `kind` stands for, from the four bits its record
// carries (bits 4-7 of the first byte): 3 to 15 as they are, a joker rank in a pair from its
// low four bits, and 0 for a rocket's cards, which stand for no rank.
int standsFor(int stoodForBits, CombinationKind kind);

// The play as the table records it: rank × 256 + suit bit for a natural card, stood-for
// rank × 256 for a wild card, in placing order.
TablePlay tablePlayOf(const Reading& reading, std::span<const CardCode> selected,
                      const Placement& placement);

} // namespace vantrel::rules
