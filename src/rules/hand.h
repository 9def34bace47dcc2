// A hand as the seat records hold it, and the play lying on the table.
// The seat record itself belongs to the table state; these procedures take its card slots.
#pragma once

#include "rules/card.h"

#include <array>
#include <cstdint>
#include <span>

namespace vantrel::rules {

inline constexpr int kHandCapacity = 14;

struct HandCard {
    CardCode code = 0;
    std::int16_t pictureSlot = -1; // -1: no picture shows this card
    bool operator==(const HandCard&) const = default;
};

using HandCards = std::array<HandCard, kHandCapacity>;

// Bit j set: hand entry j is raised (selected).
using RaisedMask = std::uint16_t;

// The selection as a play lists it: the raised natural cards in hand order, then the raised
// wild cards in hand order.
struct Selection {
    std::array<CardCode, kHandCapacity> codes{};
    std::array<std::int8_t, kHandCapacity> positions{}; // hand entry of each code
    std::int16_t count = 0;
    std::int16_t wildCount = 0;

    std::span<const CardCode> inUse() const {
        return std::span(codes).first(static_cast<std::size_t>(count));
    }
};
Selection selectionOf(std::span<const HandCard> hand, int cardCount, RaisedMask raised);

// Marks every three and sorts the first `count` codes largest sort key first. Only the codes
// move: a picture slot stays with its position, so the layout keeps its pictures.
void arrangeHand(std::span<HandCard> cards, int count);

// True when one of the first `cardCount` entries shows picture `slot`.
bool ownsPicture(std::span<const HandCard> cards, int cardCount, int slot);

enum class CombinationKind : std::int16_t {
    none = 0, // nothing on the table: the next play leads
    single = 1,
    pair = 2,
    straight = 3,
    pairRun = 4,
    triple = 5,
    softBomb = 10,
    hardBomb = 11,
    rocket = 12,
};

inline constexpr int kTablePlayCapacity = 27;

// Card k holds rank × 256 + suit bit for a natural card and stood-for rank × 256 for a wild
// one; only the rank byte is ever read.
struct TablePlay {
    CombinationKind tablePlayKind = CombinationKind::none;
    std::int16_t tablePlayCount = 0;
    std::array<std::int32_t, kTablePlayCapacity> tablePlayCards{};
    bool operator==(const TablePlay&) const = default;
};

// The cards in use: tablePlayCount clamped to 0 .. 27, so a malformed report reads no further.
std::span<const std::int32_t> tablePlayInUse(const TablePlay& table);

} // namespace vantrel::rules
