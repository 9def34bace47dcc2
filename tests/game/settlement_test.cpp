// The settlement of a game at the session: nothing until the fourth result, then the whole report
// of every position, the scoreboard's line, the money, wins and levels, the others' hands face up
// and the wait for the next game.
#include "game/amounts.h"
#include "golden_game.h"
#include "session_fixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vantrel::game {
namespace {

using Lines = std::vector<std::string>;

// The report of the golden game, with wealth doubling on (the table's wealth is 2) or off: the
// doubled subtotal is the game's total.
std::array<Lines, 8> GoldenReport(bool doubling) {
    // Doubling adds three lines ahead of the total: a rule, the subtotal and the factor. The plain
    // report gets none, not even blank ones, so the two variants differ in length and every later
    // line moves.
    const auto subtotal = [&](const std::string& line) {
        return doubling ? Lines{"---------------------", line, "财富加倍 ×2"} : Lines{};
    };
    // The first list is taken by value because it is the one that grows; the subtotal and the
    // closing lines are appended to it in that order.
    const auto join = [](Lines a, const Lines& b, const Lines& c) {
        a.insert(a.end(), b.begin(), b.end());
        a.insert(a.end(), c.begin(), c.end());
        return a;
    };
    const std::string head = "房间条数：1000金币";
    std::array<Lines, 8> e;
    // Only the total above the second rule follows the doubling: 300 × 2 = 600 with it, 300
    // without. The closing total is the one the result itself carries, so it reads 600 in both
    // variants.
    e[0] = join({"初始：1000金币", "", head, "", "春天： × 2", "软炸：1 次  × 2", " ", " ", "",
                 "硬提：× 2", ""},
                subtotal("小计： 300金币"),
                {doubling ? "总分：600金币" : "总分：300金币", "-----------", "", "本局底分：100",
                 "", "总分：600金币"});
    e[1] = join({"初始：1000金币", "", head, "剩余的牌：16张", "", " ", "硬炸：2 次  × 16",
                 "火箭：1 次  × 4", "剩余2的个数：3个×8", "包牌"},
                subtotal("小计：- 200金币"),
                {doubling ? "总分：- 400金币" : "总分：- 200金币", "-----------", "", "", "",
                 "总分：- 400金币"});
    e[2] =
        join({"初始：100金币", "", head, "", "", " ", " ", " ", "", "", ""},
             subtotal("小计：0金币"), {"总分： 0金币", "-----------", "", "", "", "总分： 0金币"});
    // The closing total is -1234567890123456789 cut to fifteen significant digits. The sixteenth
    // digit is a 6, so ...012345 rounds up to ...012346, whatever the subtotal of 5 or 10 says.
    e[3] = join(
        {"初始：50金币", "", head, "剩余的牌：2张", "", "软炸：3 次  × 8", " ", " ", "", "", ""},
        subtotal("小计：- 5金币"),
        {doubling ? "总分：- 10金币" : "总分：- 5金币", "-----------", "", "", "",
         "总分：- 1.23456789012346E+18金币"});
    // Entries 4 to 7 belong to positions 0 to 3 and repeat the closing total of entries 0 to 3.
    // Position 0 has a label of its own, 最终分.
    e[4] = {"最终分：600金币"};
    e[5] = {"总分：- 400金币"};
    e[6] = {"总分： 0金币"};
    e[7] = {"总分：- 1.23456789012346E+18金币"};
    return e;
}

// Four players with 1000, 1000, 100 and 50 coins at a dealt game, each with this wealth doubling.
struct GameDriver : SessionDriver {
    // The login comes first, then the four profiles, then a hand, so that the results meet a game
    // in progress. The frames sent meanwhile are thrown away.
    void Start(std::int32_t wealthDoubling) {
        LogIn();
        const char* names[4] = {"甲", "乙", "丙", "丁"};
        const double coins[4] = {1000, 1000, 100, 50};
        for (std::size_t p = 0; p < 4; ++p) {
            wire::PlayerInfo info = Player(kSeatAt[p], "acct" + std::to_string(p), coins[p]);
            info.nickname = names[p];
            info.wealthDoubling = wealthDoubling;
            Send(info);
        }
        DealHand({Card(9, kHearts), Card(4, kClubs)});
        session.takeFrames();
    }
};

class GoldenGame : public ::testing::TestWithParam<bool>, public GameDriver {};

TEST_P(GoldenGame, TheFourthResultSettlesTheWholeReport) {
    const bool doubling = GetParam();
    Start(doubling ? 2 : 0);
    const std::array<wire::GameResult, 4> results = vantrel::testing::GoldenResults(kSeatAt);
    // The loop stops one short of the four results. Each must be acknowledged by an event of its
    // own without a settlement beside it.
    for (std::size_t i = 0; i < 3; ++i) {
        const std::vector<Event> events = Send(results[i]);
        EXPECT_TRUE(Contains(events, ResultArrived{}));
        EXPECT_TRUE(All<GameSettled>(events).empty());
    }
    // Until the last result the hold stays on and the coins are the starting ones, although
    // results have already arrived.
    EXPECT_TRUE(session.table().settlementHold);
    EXPECT_EQ(session.table().players[0].coins, 1000);

    const std::vector<Event> events = Send(results[3]);
    const std::vector<GameSettled> settled = All<GameSettled>(events);
    ASSERT_EQ(settled.size(), 1u);
    EXPECT_TRUE(settled[0].showWindow);
    const Settlement& s = settled[0].settlement;
    const std::array<Lines, 8> expected = GoldenReport(doubling);
    // EXPECT rather than ASSERT, so one wrong position does not hide the others; the trace text
    // names the entry.
    for (std::size_t j = 0; j < 8; ++j)
        EXPECT_EQ(s.lines[j], expected[j]) << "State(" << j << ")";
    EXPECT_EQ(s.grade, (std::array<std::string, 4>{"600", "-400", "0", "-1.23456789012346E+18"}));
    EXPECT_EQ(s.totals, (std::array<double, 4>{600, -400, 0, -1234567890123456789.0}));
    // Coins plus total: 1000 + 600 = 1600, 1000 - 400 = 600, 100 + 0 = 100. The last position
    // would fall far below zero from 50 and stops at 0.
    EXPECT_EQ(s.cash, (std::array<std::string, 4>{"1600金币", "600金条", "100金币", "0金币"}));
    // Levels 1 to 40 have a title; the others leave the one on show.
    EXPECT_EQ(s.level, (std::array<std::string, 4>{"第五级", "", "", "第四十级"}));
    // A total of exactly 0, as at position 2, counts neither as won nor as a gain.
    EXPECT_EQ(s.won, (std::array<bool, 4>{true, false, false, false}));
    EXPECT_EQ(s.gain, (std::array<bool, 4>{true, false, false, false}));
    // Position 0 is the own seat, whose hand is already known to the player, so only the other
    // three are turned up.
    EXPECT_EQ(s.revealed, (std::array<bool, 4>{false, true, true, true}));
    EXPECT_EQ(s.gameCount, 1);
    EXPECT_TRUE(s.ownWin);

    const TableState& table = session.table();
    EXPECT_EQ(table.players[0].wins, 1);
    EXPECT_EQ(table.players[1].losses, 1);
    EXPECT_EQ(table.players[3].coins, 0);
    // The hands face up: 14 of the 16 cards, and the two of position 3.
    EXPECT_EQ(table.seats[1].cardCount, 14);
    EXPECT_EQ(table.seats[3].cardCount, 2);

    // The table between games.
    EXPECT_TRUE(Contains(events, SystemLineAdded{0, kPressContinue}));
    EXPECT_TRUE(Contains(events, SystemLineAdded{1, kGameStartsSoon}));
    EXPECT_TRUE(Contains(events, StartButtonReleased{}));
    // The clock has to be the last event, after the lines and the button, and its 12 is the same
    // number the session then counts down from.
    EXPECT_EQ(events.back(), Event(ClockShown{12, ClockColour::green}));
    EXPECT_FALSE(table.settlementHold);
    EXPECT_FALSE(table.gameInProgress);
    EXPECT_EQ(table.seatedCount, 0);
    EXPECT_EQ(session.waitCountdown(), 12);
    EXPECT_EQ(session.gameCount(), 1);
}

// The suffix keeps the two runs apart by name: false gives Plain, true gives Doubled.
INSTANTIATE_TEST_SUITE_P(WealthDoubling, GoldenGame, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Doubled" : "Plain"; });

TEST(SettlementLevels, AreNamedFromTheFirstToTheFortieth) {
    struct Row {
        std::uint8_t level;
        const char* name;
    };
    // The rows sit where the wording changes: ten has no leading 一, eleven adds one after 十,
    // twenty starts with 二. 0 and 41 lie just outside the range and give an empty title.
    for (const Row& row :
         {Row{1, "第一级"}, Row{10, "第十级"}, Row{11, "第十一级"}, Row{20, "第二十级"},
          Row{27, "第二十七级"}, Row{40, "第四十级"}, Row{0, ""}, Row{41, ""}}) {
        SCOPED_TRACE(int(row.level));
        // Each row needs a fresh session, because a settlement ends the game and changes the
        // players' money and counts.
        GameDriver game;
        game.Start(0);
        std::array<wire::GameResult, 4> results = vantrel::testing::GoldenResults(kSeatAt);
        results[0].level = row.level;
        std::vector<GameSettled> settled;
        // Every send replaces the list, so after the loop it holds only what the fourth result
        // caused.
        for (const wire::GameResult& result : results)
            settled = All<GameSettled>(game.Send(result));
        ASSERT_EQ(settled.size(), 1u);
        EXPECT_EQ(settled[0].settlement.level[0], row.name);
    }
}

TEST(FormatAmount, GeneralDecimalFormOfFifteenDigits) {
    struct Row {
        double amount;
        const char* text;
    };
    // Fifteen digits still print in full. With sixteen the exponent form takes over, rounded to
    // fifteen digits, and 1e16 shows that trailing zeros are dropped.
    for (const Row& row :
         {Row{0, "0"}, Row{600, "600"}, Row{1.5, "1.5"}, Row{123456789012345, "123456789012345"},
          Row{1234567890123456, "1.23456789012346E+15"}, Row{1e16, "1E+16"}, Row{-400, "-400"}})
        EXPECT_EQ(FormatAmount(row.amount), row.text);
}

} // namespace
} // namespace vantrel::game
