/*
 * Works out what each seat wins or pays once a game is over. settle passes over the seats twice:
 * first for each loser's debt and the total, then for the payments after the wealth factor and the
 * caps, which add up to the winner's gain. Moving the whole debt to one seat has to happen between
 * the passes. Products go through saturatingMul, as does the table multiplier in multiplierAfter.
 */
#include "settlement.h"

#include "rules/hand.h"

#include <algorithm>

namespace vantrel::server {

std::int64_t saturatingMul(std::int64_t a, std::int64_t b) {
    if (a <= 0 || b <= 0) return 0;
    // Dividing first tests the limit without forming a product that could overflow 64 bits.
    if (a > kMaxAmount / b) return kMaxAmount;
    return std::min(a * b, kMaxAmount);
}

std::int64_t multiplierAfter(std::int64_t multiplier, int combinationKind) {
    switch (static_cast<rules::CombinationKind>(combinationKind)) {
    case rules::CombinationKind::softBomb:
        return saturatingMul(multiplier, 2);
    case rules::CombinationKind::hardBomb:
    case rules::CombinationKind::rocket:
        return saturatingMul(multiplier, 4);
    default:
        return multiplier;
    }
}

Settlement settle(const SettlementInput& in) {
    Settlement out;
    out.hardTi = !in.winnerUsedWild;
    std::array<std::int64_t, 4> owed{};
    std::int64_t owedByAll = 0;
    for (int s = 0; s < 4; ++s) {
        SeatOutcome& o = out.seats[static_cast<std::size_t>(s)];
        const auto hand = in.hands[static_cast<std::size_t>(s)];
        o.cardsLeft = static_cast<int>(hand.size());
        o.twosLeft =
            static_cast<int>(std::count_if(hand.begin(), hand.end(), [](rules::CardCode c) {
                return rules::rankOf(c) == rules::kTwo;
            }));
        if (s == in.winner) {
            o.won = true;
            continue;
        }
        o.spring = !in.playedAny[static_cast<std::size_t>(s)];
        std::int64_t a = saturatingMul(in.stake, o.cardsLeft);
        a = saturatingMul(a, in.multiplier);
        // Each two left doubles the debt, and the cap of 20 bounds the shift. Stake 10, 5 cards,
        // multiplier 2 and one two give 50, then 100, then 200.
        a = saturatingMul(a, std::int64_t{1} << std::min(o.twosLeft, 20));
        if (o.spring) a = saturatingMul(a, 2);
        if (out.hardTi) a = saturatingMul(a, 2);
        owed[static_cast<std::size_t>(s)] = a;
        owedByAll = std::min(kMaxAmount, owedByAll + a);
    }
    // With -1 or the winner's own seat, every loser keeps their own debt.
    if (in.payForAll >= 0 && in.payForAll < 4 && in.payForAll != in.winner) {
        owed.fill(0);
        owed[static_cast<std::size_t>(in.payForAll)] = owedByAll;
    }
    std::int64_t won = 0;
    for (int s = 0; s < 4; ++s) {
        if (s == in.winner) continue;
        SeatOutcome& o = out.seats[static_cast<std::size_t>(s)];
        o.subtotal = owed[static_cast<std::size_t>(s)];
        // A wealth factor below 1 counts as 1. A subtotal of 200 at factor 2 is 400 due, but a
        // seat holding 300 pays 300.
        const std::int64_t due = saturatingMul(o.subtotal, std::max<std::int64_t>(1, in.wealth));
        // Nobody pays more than the coins held (the personal cap), and the winner's sum stays
        // within what the client can show exactly, so money is conserved.
        o.finalScore =
            std::min({due, std::max<std::int64_t>(0, in.coins[static_cast<std::size_t>(s)]),
                      kMaxAmount - won});
        won += o.finalScore;
    }
    SeatOutcome& w = out.seats[static_cast<std::size_t>(in.winner)];
    w.subtotal = owedByAll;
    w.finalScore = won;
    return out;
}

} // namespace vantrel::server
