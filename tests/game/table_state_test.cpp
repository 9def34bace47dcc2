// The table state's pure functions: the seat mapping, the account search, the smallest seat
// wealth and the resets of players, hands and positions.
#include "game/table_state.h"

#include <array>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vantrel::game {
namespace {

// Checks that each function on the table state gives the expected result and leaves the rest of
// the state as it was. The mapping, search and wealth tests compare return values with expected
// ones, while the reset tests start from FreshTableState, fill fields with values that differ from
// the defaults, call the function and read the fields back. Seat codes are one-bit values in the
// low nibble, whereas positions are array indexes counted from the own seat at 0. Both TableState
// arrays, seats and players, use the position as index, so a reset of one position has to touch
// the same entry in each.
TEST(SeatIndex, CountsHalvingsOfTheLowFourBits) {
    struct Row {
        std::uint8_t code;
        std::uint8_t index;
    };
    // Codes 0 and 1 share index 0, so the index alone can't tell an unknown seat from the first
    // one. 0x12 keeps only 2, which halves once to 1; 0xF0 keeps 0.
    for (Row row : {Row{0, 0}, Row{1, 0}, Row{2, 1}, Row{4, 2}, Row{8, 3}, Row{0x12, 1},
                    Row{0xF0, 0}, Row{0x88, 3}})
        EXPECT_EQ(seatIndex(row.code), row.index) << int(row.code);
}

// The position is the distance from the own seat, wrapping at four: with own code 2 (index 1),
// seat code 1 (index 0) is one step behind and so lands on 3.
TEST(Position, FollowsTheOwnSeatInIncreasingSeatOrder) {
    // expected[own][seat]: the own seat is position 0, the seats after it 1, 2, 3; while the own
    // seat is unknown (code 0) a position is the seat index.
    constexpr std::array<std::uint8_t, 5> owns = {0, 1, 2, 4, 8};
    constexpr std::array<std::uint8_t, 4> codes = {1, 2, 4, 8};
    constexpr std::array<std::array<int, 4>, 5> expected = {{
        {0, 1, 2, 3}, // unknown
        {0, 1, 2, 3}, // own seat 1
        {3, 0, 1, 2}, // own seat 2
        {2, 3, 0, 1}, // own seat 4
        {1, 2, 3, 0}, // own seat 8
    }};
    for (std::size_t own = 0; own < owns.size(); ++own) {
        for (std::size_t seat = 0; seat < codes.size(); ++seat) {
            SCOPED_TRACE("own " + std::to_string(owns[own]) + ", seat " +
                         std::to_string(codes[seat]));
            EXPECT_EQ(position(codes[seat], owns[own]), expected[own][seat]);
            // A high nibble on either code changes nothing.
            EXPECT_EQ(position(codes[seat] | 0xA0, owns[own] | 0x50), expected[own][seat]);
        }
    }
}

// Both bounds are inclusive, matches come back in increasing order and case matters. Bounds
// outside the table are harmless: -5 to 99 searches all four positions.
TEST(FindPositionByAccount, SearchesTheNamedRangeAndNeverFindsAnEmptySeat) {
    TableState table = FreshTableState("me");
    table.seats[1].account = "bob";
    table.seats[3].account = "bob";
    EXPECT_EQ(FindPositionByAccount(table, "me"), (std::vector<int>{0}));
    EXPECT_EQ(FindPositionByAccount(table, "bob"), (std::vector<int>{1, 3}));
    EXPECT_EQ(FindPositionByAccount(table, "bob", 2, 3), (std::vector<int>{3}));
    EXPECT_EQ(FindPositionByAccount(table, "me", 1, 3), (std::vector<int>{}));
    EXPECT_EQ(FindPositionByAccount(table, "Bob"), (std::vector<int>{}));
    EXPECT_EQ(FindPositionByAccount(table, "bob", -5, 99), (std::vector<int>{1, 3}));
    // Position 2 is empty: its empty account is not a name.
    EXPECT_EQ(FindPositionByAccount(table, ""), (std::vector<int>{}));
}

// Zero and negative entries are skipped rather than taken as the minimum, so {-5, 40, -100, 60}
// gives 40. With no positive entry the result is 0.
TEST(SmallestSeatWealth, TakesTheSmallestPositiveEntry) {
    struct Row {
        std::array<std::int32_t, 4> wealth;
        std::int32_t smallest;
    };
    for (const Row& row :
         {Row{{0, 300, 0, 200}, 200}, Row{{0, 0, 0, 0}, 0}, Row{{500, 0, 0, 0}, 500},
          Row{{150, 0, 90, 0}, 90}, Row{{-5, 40, -100, 60}, 40}, Row{{0, 0, 0, 7}, 7},
          Row{{-1, -2, -3, -4}, 0}})
        EXPECT_EQ(SmallestSeatWealth(row.wealth), row.smallest)
            << ::testing::PrintToString(row.wealth);
}

// The values are matched to the fields by order, so this list must follow the declaration order of
// PlayerRecord. The last five are the ones ClearPlayer keeps.
PlayerRecord FullPlayer() {
    return {"小王", "w3", 1,     "北京", 10,   20,   30, {1, 2, 3, 4}, "赌神", 5, 6,
            7,      8,    "bob", "会员", "ab", "cd", 2,  1234};
}

TEST(ClearPlayer, KeepsTagVoiceAndSeatValueAndEmptiesTheAccount) {
    TableState table = FreshTableState("me");
    table.players[2] = FullPlayer();
    table.seats[2].account = "bob";
    table.seats[2].seatCode = 8;
    // A second full record next to the cleared one shows that only the requested position is
    // emptied.
    table.players[1] = FullPlayer();

    ClearPlayer(table, 2);

    // Fields not set below stay at their defaults, which is what a cleared field must equal.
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
    // The seat code outlives the player here; EmptyPosition is the call that drops it.
    EXPECT_EQ(table.seats[2].seatCode, 8);
    EXPECT_EQ(table.players[1].nickname, "小王"); // other positions untouched

    // Out of range: nothing.
    const TableState before = table;
    // 4 is one past the last position.
    ClearPlayer(table, 4);
    ClearPlayer(table, -1);
    EXPECT_EQ(table.players[1].nickname, before.players[1].nickname);
    EXPECT_EQ(table.seats[3].account, before.seats[3].account);
}

TEST(ClearSeatHands, EmptiesEveryHandAndKeepsTheSeats) {
    TableState table = FreshTableState("me");
    for (SeatRecord& seat : table.seats) {
        seat.seatCode = 2;
        seat.handBookkeeping1 = seat.handBookkeeping2 = seat.handBookkeeping3 = 9;
        seat.handAnchorX = 500;
        seat.cardCount = 3;
        seat.cards[0] = {0x0305, 4};
        // Slot 13 lies beyond the card count of 3, so a reset that walked only the counted cards
        // would leave it behind.
        seat.cards[13] = {0x0E01, 13};
    }
    ClearSeatHands(table);
    for (const SeatRecord& seat : table.seats) {
        EXPECT_EQ(seat.cardCount, 0);
        EXPECT_EQ(seat.handBookkeeping1 + seat.handBookkeeping2 + seat.handBookkeeping3, 0);
        for (const rules::HandCard& card : seat.cards) {
            EXPECT_EQ(card.code, 0);
            // An empty slot is -1 because 0 is a usable picture slot.
            EXPECT_EQ(card.pictureSlot, -1);
        }
        EXPECT_EQ(seat.seatCode, 2);
        EXPECT_EQ(seat.handAnchorX, 500);
    }
    EXPECT_EQ(table.seats[0].account, "me");
}

TEST(FreshTableState, StartsEveryFlagAndCounterAtItsInitialValueWithTheOwnAccount) {
    const TableState fresh = FreshTableState("alice");
    // A default-constructed state is the yardstick for the seat wealth.
    const TableState plain;
    EXPECT_EQ(fresh.seats[0].account, "alice");
    EXPECT_FALSE(fresh.gameInProgress || fresh.watchMode || fresh.settlementHold ||
                 fresh.rejoinDone);
    EXPECT_EQ(fresh.seatedCount, 0);
    EXPECT_EQ(fresh.wealthDoubling, 0);
    EXPECT_EQ(fresh.advertAddress, "");
    EXPECT_EQ(fresh.seatWealth, plain.seatWealth);
    EXPECT_EQ(ownSeatCode(fresh), 0);
    for (const SeatRecord& seat : fresh.seats)
        for (const rules::HandCard& card : seat.cards)
            EXPECT_EQ(card.pictureSlot, -1);
}

// EmptyPosition goes further than ClearPlayer: the tag, the seat value and the seat code are reset
// too. Once the own code drops from 4 to 0 the own seat counts as unknown, and position() falls
// back to the plain seat index.
TEST(EmptyPosition, OfTheOwnSeatForgetsTheOwnSeatCode) {
    TableState table = FreshTableState("me");
    table.seats[0].seatCode = 4;
    table.players[0] = FullPlayer();
    table.seats[2].seatCode = 1;
    table.seats[2].account = "bob";
    EmptyPosition(table, 0);
    EXPECT_EQ(ownSeatCode(table), 0);
    EXPECT_EQ(table.seats[0].account, "");
    EXPECT_EQ(table.players[0].tag, "");
    EXPECT_EQ(table.players[0].seatValue, 0);
    EXPECT_EQ(table.seats[2].account, "bob");
    EmptyPosition(table, 7); // out of range: nothing
    EXPECT_EQ(table.seats[2].seatCode, 1);
}

} // namespace
} // namespace vantrel::game
