// The settlement formula of docs/rules.md, row by row.
#include "settlement.h"

#include <gtest/gtest.h>
#include <vector>

namespace vantrel::server {
namespace {

using rules::makeCard;

// One case for settle: the input, then the expected result. Each loser owes 10 per card left,
// times the multiplier, with doublings for twos, spring and hard ti; subtotal holds that amount,
// final also has the wealth factor and the limit of the coins held. For the winner both hold the
// sum over the losers.
struct Row {
    const char* name;
    std::vector<std::vector<rules::CardCode>> hands; // seat 0 is the winner
    // false for a loser means spring and doubles that loser's amount only: 20 instead of 10 for
    // one card.
    std::array<bool, 4> playedAny;
    // false doubles what the losers pay (hard ti), so one card costs 20.
    bool winnerUsedWild;
    // -1 for nobody, else the seat that takes over the whole bill: with 3, seats 1 and 2 pay 0 and
    // seat 3 pays 10 + 20 + 10 = 40.
    int payForAll;
    std::int64_t multiplier;
    std::int64_t wealth;
    // Caps what a loser pays, not the subtotal: with 25, 0 and 100000 held, debts of 30, 10 and 10
    // become 25, 0 and 10, and the winner gets 35.
    std::array<std::int64_t, 4> coins;
    std::array<std::int64_t, 4> subtotal;
    std::array<std::int64_t, 4> final;
    std::array<bool, 4> spring;
    bool hardTi;
};

const rules::CardCode k5 = makeCard(5, 1);
const rules::CardCode k9 = makeCard(9, 2);
const rules::CardCode k2 = makeCard(15, 4);
const std::array<std::int64_t, 4> rich = {100000, 100000, 100000, 100000};

TEST(Settlement, FollowsTheRuleBook) {
    const Row rows[] = {
        {"cards left times the room amount",
         {{}, {k5}, {k5, k9}, {k9}},
         {true, true, true, true},
         true,
         -1,
         1,
         1,
         rich,
         {40, 10, 20, 10},
         {40, 10, 20, 10},
         {},
         false},
        {"each two left doubles",
         {{}, {k2, k2}, {k5}, {k9}},
         {true, true, true, true},
         true,
         -1,
         1,
         1,
         rich,
         {100, 80, 10, 10},
         {100, 80, 10, 10},
         {},
         false},
        {"the table multiplier",
         {{}, {k5}, {k5}, {k5}},
         {true, true, true, true},
         true,
         -1,
         8,
         1,
         rich,
         {240, 80, 80, 80},
         {240, 80, 80, 80},
         {},
         false},
        {"spring for a loser who never played",
         {{}, {k5}, {k5}, {k5}},
         {true, false, true, true},
         true,
         -1,
         1,
         1,
         rich,
         {40, 20, 10, 10},
         {40, 20, 10, 10},
         {false, true, false, false},
         false},
        {"hard ti when the winner used no wild card",
         {{}, {k5}, {k5}, {k5}},
         {true, true, true, true},
         false,
         -1,
         1,
         1,
         rich,
         {60, 20, 20, 20},
         {60, 20, 20, 20},
         {},
         true},
        {"pay for all",
         {{}, {k5}, {k5, k9}, {k9}},
         {true, true, true, true},
         true,
         3,
         1,
         1,
         rich,
         {40, 0, 0, 40},
         {40, 0, 0, 40},
         {},
         false},
        {"wealth doubling multiplies the final score",
         {{}, {k5}, {k5}, {k5}},
         {true, true, true, true},
         true,
         -1,
         1,
         3,
         rich,
         {30, 10, 10, 10},
         {90, 30, 30, 30},
         {},
         false},
        {"nobody pays more than held",
         {{}, {k5, k5, k5}, {k5}, {k5}},
         {true, true, true, true},
         true,
         -1,
         1,
         1,
         {100000, 25, 0, 100000},
         {50, 30, 10, 10},
         {35, 25, 0, 10},
         {},
         false},
    };
    for (const Row& row : rows) {
        SettlementInput in;
        in.winner = 0;
        for (std::size_t s = 0; s < 4; ++s)
            in.hands[s] = row.hands[s];
        in.playedAny = row.playedAny;
        in.winnerUsedWild = row.winnerUsedWild;
        in.payForAll = row.payForAll;
        in.multiplier = row.multiplier;
        in.stake = 10;
        in.wealth = row.wealth;
        in.coins = row.coins;
        const Settlement out = settle(in);
        EXPECT_EQ(out.hardTi, row.hardTi) << row.name;
        // Adds up what the losers really pay, so the check after the loop fails if the winner is
        // credited with more or less.
        std::int64_t paid = 0;
        for (std::size_t s = 0; s < 4; ++s) {
            EXPECT_EQ(out.seats[s].won, s == 0) << row.name;
            EXPECT_EQ(out.seats[s].subtotal, row.subtotal[s]) << row.name << ", seat " << s;
            EXPECT_EQ(out.seats[s].finalScore, row.final[s]) << row.name << ", seat " << s;
            EXPECT_EQ(out.seats[s].spring, row.spring[s]) << row.name << ", seat " << s;
            if (s > 0) paid += out.seats[s].finalScore;
        }
        EXPECT_EQ(out.seats[0].finalScore, paid) << row.name << ": money is conserved";
    }
}

TEST(Settlement, AmountsSaturateInsteadOfOverflowing) {
    std::vector<rules::CardCode> twos(14, k2);
    SettlementInput in;
    in.hands = {std::span<const rules::CardCode>{}, twos, twos, twos};
    in.playedAny = {true, false, false, false};
    // 14 cards at stake 1000000, doubled 14 times and multiplied by 2^40, come to about 2^78 even
    // before spring and wealth, far beyond 64 bits.
    in.multiplier = std::int64_t{1} << 40;
    in.stake = 1000000;
    in.wealth = 99;
    in.coins = {0, kMaxAmount, kMaxAmount, kMaxAmount};
    const Settlement out = settle(in);
    for (std::size_t s = 1; s < 4; ++s)
        EXPECT_EQ(out.seats[s].subtotal, kMaxAmount);
    EXPECT_EQ(out.seats[0].subtotal, kMaxAmount);
    EXPECT_EQ(out.seats[0].finalScore, kMaxAmount);
    // Each loser holds enough to pay kMaxAmount alone, but the winner receives no more than that
    // in total, so the three payments together must be cut to the same sum.
    EXPECT_EQ(out.seats[1].finalScore + out.seats[2].finalScore + out.seats[3].finalScore,
              kMaxAmount);
}

// Kind 10 doubles the multiplier, kinds 11 and 12 multiply it by four, and kind 1 leaves it as it
// is.
TEST(Settlement, TheMultiplierGrowsWithBombs) {
    EXPECT_EQ(multiplierAfter(1, 10), 2);
    EXPECT_EQ(multiplierAfter(2, 11), 8);
    EXPECT_EQ(multiplierAfter(8, 12), 32);
    EXPECT_EQ(multiplierAfter(8, 1), 8);
}

} // namespace
} // namespace vantrel::server
