// The golden game's end: four game results that between them take every line of the settlement
// report, shared by the session's settlement tests and the records tests of the table.
#pragma once

#include "protocol/wire/server_messages.h"
#include "rules/card.h"

#include <array>
#include <cstdint>

namespace vantrel::testing {

// The four results of the golden game, in the order they arrive (seatAt[p]: the seat code of
// position p): the own seat won with spring, a soft bomb and hard "ti"; position 1 lost paying for
// all with 16 cards left (14 shown), two hard bombs, a rocket, three 2s and a hard "ti" byte of 2;
// position 2 lost nothing at level 41; position 3 lost more than its money at level 40, in the
// fourth frame with the room amount.
inline std::array<wire::GameResult, 4> GoldenResults(const std::array<std::uint8_t, 4>& seatAt) {
    const auto Card = [](int rank, int suit) { return rules::makeCard(rank, suit); };
    wire::GameResult own{};
    own.seat = seatAt[0];
    own.roomAmount = 7; // only the fourth frame's amount counts
    own.subtotalGain = 1;
    own.subtotal = 300;
    own.outcome = 1;
    own.finalScore = 600;
    own.level = 5;
    own.softBombs = 1;
    own.spring = 1;
    own.hardTi = 1;
    own.payForAll = 1;
    own.payingSeat = seatAt[1];

    wire::GameResult payer{};
    payer.seat = seatAt[1];
    payer.unit = 1;
    payer.remainingCount = 16;
    for (int j = 0; j < 14; ++j)
        payer.remaining.push_back(Card(3 + j % 13, 1 << (j % 4)));
    payer.cardsLeft = 16;
    payer.subtotal = 200;
    payer.finalScore = 400;
    payer.hardBombs = 2;
    payer.rockets = 1;
    payer.twosLeft = 3;
    payer.hardTi = 2;
    payer.payForAll = 1;
    payer.payingSeat = seatAt[1];

    wire::GameResult even{};
    even.seat = seatAt[2];
    even.level = 41;
    even.payForAll = 1;
    even.payingSeat = seatAt[1];

    wire::GameResult broke{};
    broke.seat = seatAt[3];
    broke.roomAmount = 1000;
    broke.remainingCount = 2;
    broke.remaining = {Card(14, 8), Card(9, 2)};
    broke.cardsLeft = 2;
    broke.subtotal = 5;
    broke.finalScore = 1234567890123456789.0;
    broke.level = 40;
    broke.softBombs = 3;
    return {own, payer, even, broke};
}

} // namespace vantrel::testing
