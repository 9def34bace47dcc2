/*
 * Checks the process-wide table state: the arithmetic that turns seat codes into positions around
 * the own seat, the searches over seats and wealth, and the functions that clear parts of the
 * table. A seat code is a single bit in the low nibble (1, 2, 4 or 8), and position 0 belongs to
 * the own seat, whose code lives in table.seats[0]. The clearing functions differ in how much they
 * keep, so their tests check both what went and what stayed. Tests that touch the shared table use
 * a fixture that resets it first.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "protocol/table_state.h"

namespace vantrel::protocol {
namespace {

// The table outlives each test, so every one starts from a reset: account "me" at position 0, own
// seat code 0 and the other seats empty.
class TableStateTest : public testing::Test {
protected:
    void SetUp() override { ResetTableState("me"); }
};

TEST(SeatIndex, CountsHalvingsOfTheLowFourBits) {
    struct Row {
        std::uint8_t code;
        std::uint8_t index;
    };
    // Only the low nibble counts: 0x12 is read as 2, one halving from 1, and 0x88 as 8, three
    // halvings. Code 0 gives 0, the same as code 1.
    for (Row row : {Row{0, 0}, Row{1, 0}, Row{2, 1}, Row{4, 2}, Row{8, 3}, Row{0x12, 1},
                    Row{0xF0, 0}, Row{0x88, 3}}) {
        EXPECT_EQ(seatIndex(row.code), row.index) << int(row.code);
    }
}

TEST(Position, FollowsTheOwnSeatInIncreasingSeatOrder) {
    // expected[own][seat]: the own seat is position 0, the seats after it 1, 2, 3.
    constexpr std::array<std::uint8_t, 4> codes = {1, 2, 4, 8};
    // Each entry is the seat's index minus the own index, modulo 4. Own seat 4 has index 2, so
    // seat 1 with index 0 gives -2, which wraps to 2.
    constexpr std::array<std::array<int, 4>, 4> expected = {{
        {0, 1, 2, 3},  // own seat 1
        {3, 0, 1, 2},  // own seat 2
        {2, 3, 0, 1},  // own seat 4
        {1, 2, 3, 0},  // own seat 8
    }};
    for (std::size_t own = 0; own < codes.size(); ++own) {
        for (std::size_t seat = 0; seat < codes.size(); ++seat) {
            EXPECT_EQ(position(codes[seat], codes[own]), expected[own][seat])
                << "own " << int(codes[own]) << ", seat " << int(codes[seat]);
            // A high nibble on either code changes nothing.
            EXPECT_EQ(position(codes[seat] | 0xA0, codes[own] | 0x50), expected[own][seat]);
        }
    }
}

TEST_F(TableStateTest, PositionIsTheSeatIndexWhileTheOwnSeatIsUnknown) {
    EXPECT_EQ(ownSeatCode(), 0);
    // Without a second argument position takes the own code from the table. Code 0 has index 0, so
    // nothing is subtracted.
    EXPECT_EQ(position(1), 0);
    EXPECT_EQ(position(2), 1);
    EXPECT_EQ(position(4), 2);
    EXPECT_EQ(position(8), 3);
    SetOwnSeatCode(4);
    EXPECT_EQ(table.seats[0].seatCode, 4);
    // The own index is now 2: seat 8 gives 3 - 2 = 1, and seat 1 gives 0 - 2 + 4 = 2.
    EXPECT_EQ(position(8), 1);
    EXPECT_EQ(position(1), 2);
    EXPECT_EQ(position(2), 3);
}

TEST_F(TableStateTest, FindPositionByAccountSearchesTheNamedRange) {
    table.seats[1].account = "bob";
    table.seats[3].account = "bob";
    table.seats[2].account = "alice";
    EXPECT_EQ(FindPositionByAccount("me"), (std::vector<int>{0}));
    EXPECT_EQ(FindPositionByAccount("bob"), (std::vector<int>{1, 3}));
    // Both ends of the range are included, so starting at 2 drops seat 1 and keeps seat 3.
    EXPECT_EQ(FindPositionByAccount("bob", 2, 3), (std::vector<int>{3}));
    EXPECT_EQ(FindPositionByAccount("me", 1, 3), (std::vector<int>{}));
    EXPECT_EQ(FindPositionByAccount("Bob"), (std::vector<int>{}));
    // Bounds outside the table are cut to 0..3 instead of reading past the seats.
    EXPECT_EQ(FindPositionByAccount("bob", -5, 99), (std::vector<int>{1, 3}));
    // Empty seats have empty accounts; an empty name finds none of them.
    table.seats[2].account.clear();
    EXPECT_EQ(FindPositionByAccount(""), (std::vector<int>{}));
}

TEST(SmallestSeatWealth, TakesTheSmallestPositiveEntry) {
    struct Row {
        std::array<std::int32_t, 4> wealth;
        std::int32_t smallest;
    };
    // Zero and negative entries are skipped, so {-5, 40, -100, 60} gives 40 and not -100; with
    // nothing positive left the answer is 0.
    for (const Row& row : {Row{{0, 300, 0, 200}, 200}, Row{{0, 0, 0, 0}, 0},
                           Row{{500, 0, 0, 0}, 500}, Row{{150, 0, 90, 0}, 90},
                           Row{{150, 0, 120, 0}, 120}, Row{{-5, 40, -100, 60}, 40},
                           Row{{0, 0, 0, 7}, 7}, Row{{-1, -2, -3, -4}, 0}}) {
        EXPECT_EQ(SmallestSeatWealth(row.wealth), row.smallest)
            << testing::PrintToString(row.wealth);
    }
}

TEST_F(TableStateTest, SmallestSeatWealthReadsTheTable) {
    table.seatWealth = {0, 300, 0, 200};
    EXPECT_EQ(SmallestSeatWealth(), 200);
}

PlayerRecord FullPlayer() {
    // The values follow the field order of PlayerRecord, so a field inserted or moved there shifts
    // them. None is zero or empty, which makes an uncleared field visible.
    return {"小王", "w3", 1, "北京", 10, 20, 30, {1, 2, 3, 4}, "赌神", 5, 6, 7, 8, "bob",
            "会员", "ab", "cd", 2, 1234};
}

TEST_F(TableStateTest, ClearPlayerKeepsTagVoiceAndSeatValue) {
    table.players[2] = FullPlayer();
    table.seats[2].account = "bob";
    table.seats[2].seatCode = 8;
    // A filled neighbour shows that clearing touches the given position alone.
    table.players[1] = FullPlayer();

    ClearPlayer(2);

    PlayerRecord expected;
    expected.tag = "会员";
    expected.voicePart1 = "ab";
    expected.voicePart2 = "cd";
    expected.voiceVariant = 2;
    expected.seatValue = 1234;
    const PlayerRecord& cleared = table.players[2];
    EXPECT_EQ(cleared.nickname, expected.nickname);
    EXPECT_EQ(cleared.avatarCode, expected.avatarCode);
    EXPECT_EQ(cleared.location, expected.location);
    EXPECT_EQ(cleared.levelTitle, expected.levelTitle);
    EXPECT_EQ(cleared.account, expected.account);
    EXPECT_EQ(cleared.sex, 0);
    EXPECT_EQ(cleared.scorePoints + cleared.credit + cleared.coins, 0);
    EXPECT_EQ(cleared.keptAmounts, expected.keptAmounts);
    EXPECT_EQ(cleared.logins + cleared.disconnects + cleared.wins + cleared.losses, 0);
    EXPECT_EQ(cleared.tag, expected.tag);
    EXPECT_EQ(cleared.voicePart1, expected.voicePart1);
    EXPECT_EQ(cleared.voicePart2, expected.voicePart2);
    EXPECT_EQ(cleared.voiceVariant, expected.voiceVariant);
    EXPECT_EQ(cleared.seatValue, expected.seatValue);
    EXPECT_EQ(table.seats[2].account, "");
    EXPECT_EQ(table.seats[2].seatCode, 8);
    EXPECT_EQ(table.players[1].nickname, "小王");  // other positions untouched

    ClearPlayer(4);  // out of range: nothing
    ClearPlayer(-1);
}

TEST_F(TableStateTest, ClearSeatHandsEmptiesEveryHandAndKeepsTheSeats) {
    for (SeatRecord& seat : table.seats) {
        seat.seatCode = 2;
        seat.handBookkeeping1 = seat.handBookkeeping2 = seat.handBookkeeping3 = 9;
        seat.handAnchorX = 500;
        seat.cardCount = 3;
        seat.cards[0] = {0x0305, 4};
        // Card 13 lies beyond the cardCount of 3: the clearing has to cover the whole array, not
        // just the counted cards.
        seat.cards[13] = {0x0E01, 13};
    }
    ClearSeatHands();
    for (const SeatRecord& seat : table.seats) {
        EXPECT_EQ(seat.cardCount, 0);
        EXPECT_EQ(seat.handBookkeeping1 + seat.handBookkeeping2 + seat.handBookkeeping3, 0);
        for (const rules::HandCard& card : seat.cards) {
            EXPECT_EQ(card.code, 0);
            EXPECT_EQ(card.pictureSlot, -1);
        }
        EXPECT_EQ(seat.seatCode, 2);
        EXPECT_EQ(seat.handAnchorX, 500);
    }
    EXPECT_EQ(table.seats[0].account, "me");
}

TEST_F(TableStateTest, ResetStartsEveryFlagAndCounterAtItsInitialValue) {
    table.gameInProgress = table.watchMode = table.settlementHold = table.rejoinDone = true;
    table.seatedCount = 4;
    table.wealthDoubling = 300;
    table.advertAddress = "http://x";
    table.seatWealth = {1, 2, 3, 4};
    table.seats[2].account = "bob";
    table.seats[1].cards[5] = {0x0305, 5};
    table.players[3] = FullPlayer();
    SetOwnSeatCode(8);

    ResetTableState("alice");

    // A default TableState plus the new account is the reference a reset has to reach.
    TableState fresh;
    fresh.seats[0].account = "alice";
    EXPECT_FALSE(table.gameInProgress);
    EXPECT_FALSE(table.watchMode);
    EXPECT_FALSE(table.settlementHold);
    EXPECT_FALSE(table.rejoinDone);
    EXPECT_EQ(table.seatedCount, 0);
    EXPECT_EQ(table.wealthDoubling, 0);
    EXPECT_EQ(table.advertAddress, "");
    EXPECT_EQ(table.seatWealth, fresh.seatWealth);
    EXPECT_EQ(ownSeatCode(), 0);
    EXPECT_EQ(table.seats[0].account, "alice");
    EXPECT_EQ(table.seats[2].account, "");
    EXPECT_EQ(table.seats[1].cards, fresh.seats[1].cards);
    EXPECT_EQ(table.seats[1].cards[5].pictureSlot, -1);
    EXPECT_EQ(table.players[3].nickname, "");
    // A reset drops the tag too, which ClearPlayer would keep.
    EXPECT_EQ(table.players[3].tag, "");
}

TEST_F(TableStateTest, EmptyPositionOfTheOwnSeatForgetsTheOwnSeatCode) {
    SetOwnSeatCode(4);
    table.players[0] = FullPlayer();
    // Goes further than ClearPlayer: the seat code, the tag and the seat value go as well.
    EmptyPosition(0);
    EXPECT_EQ(ownSeatCode(), 0);
    EXPECT_EQ(table.seats[0].account, "");
    EXPECT_EQ(table.players[0].tag, "");
    EXPECT_EQ(table.players[0].seatValue, 0);
}

}  // namespace
}  // namespace vantrel::protocol
