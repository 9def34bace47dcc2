// The settlement formula: who pays whom at the end of a game. Pure arithmetic over the game's
// facts; docs/rules.md explains it for players.
#pragma once

#include "rules/card.h"

#include <array>
#include <cstdint>
#include <span>

namespace vantrel::server {

// Amounts saturate here: the client accumulates them into doubles, exact up to 2^53.
inline constexpr std::int64_t kMaxAmount = 1'000'000'000'000'000;

std::int64_t saturatingMul(std::int64_t a, std::int64_t b);

struct SettlementInput {
    int winner = 0;
    std::array<std::span<const rules::CardCode>, 4> hands; // cards left in each hand
    std::array<bool, 4> playedAny{};                       // false for a loser: spring
    bool winnerUsedWild = false;                           // false: hard "ti"
    int payForAll = -1;                                    // the seat that pays for all
    std::int64_t multiplier = 1;                           // the table multiplier
    std::int64_t stake = 1;                                // the room amount
    std::int64_t wealth = 1;                               // the wealth doubling factor
    std::array<std::int64_t, 4> coins{};
};

struct SeatOutcome {
    bool won = false;
    int cardsLeft = 0;
    int twosLeft = 0;
    bool spring = false;
    std::int64_t subtotal = 0;   // before wealth doubling and the money held
    std::int64_t finalScore = 0; // coins actually won or paid
};

struct Settlement {
    std::array<SeatOutcome, 4> seats;
    bool hardTi = false;
};

Settlement settle(const SettlementInput& in);

// The multiplier after a bomb: ×2 for a soft bomb, ×4 for a hard bomb or a rocket.
std::int64_t multiplierAfter(std::int64_t multiplier, int combinationKind);

} // namespace vantrel::server
