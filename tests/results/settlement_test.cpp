// The golden game: four result frames and every line the settlement shows for them.
#include "app/app.h"
#include "net/net.h"
#include "protocol/dispatch/end_handlers.h"
#include "protocol/dispatch/handlers.h"
#include "protocol/table_state.h"
#include "results/results.h"
#include "table/table.h"
#include "table_fixture.h"

#include <QFileInfo>
#include <QListWidget>
#include <QStringList>
#include <QTemporaryDir>

namespace {

using vantrel::protocol::table;
namespace results = vantrel::results;

// Entries 0 to 3 are the full reports of positions 0 to 3, and entries 4 to 7 the one-line final
// totals of the same positions, in the order of score.State.
struct Expected {
    std::array<QStringList, 8> lists;
};

// The report of the golden game, with wealth doubling at "2" or without it.
Expected GoldenReport(bool doubling) {
    // Without doubling the list is empty, so adding it to a report leaves out three lines at once:
    // the rule, the subtotal and the factor.
    const auto subtotal = [&](const QString& line) {
        return doubling ? QStringList{"---------------------", line, "财富加倍 ×2"} : QStringList{};
    };
    const QString head = QStringLiteral("房间条数：1000金币");
    Expected e;
    // Items that do not apply keep their place as "" or " ", and the comparison tells the two
    // apart. The total above the dashes is the subtotal 300, times 2 with doubling; the 600 in the
    // last line is the frame's finalScore and is the same in both modes.
    e.lists[0] =
        QStringList{"初始：1000金币", "", head, "", "春天： × 2", "软炸：1 次  × 2", " ", " ", "",
                    "硬提：× 2",      ""} +
        subtotal("小计： 300金币") +
        QStringList{doubling ? "总分：600金币" : "总分：300金币",
                    "-----------",
                    "",
                    "本局底分：100",
                    "",
                    "总分：600金币"};
    // Two hard bombs give 4 × 4 = 16 and three 2s left give 2 × 2 × 2 = 8. Ten lines precede the
    // subtotal here, eleven in the other reports: a hardTi of 0 leaves a blank line and 1 a text,
    // but the 2 in this frame adds no line.
    e.lists[1] = QStringList{"初始：1000金币",
                             "",
                             head,
                             "剩余的牌：16张",
                             "",
                             " ",
                             "硬炸：2 次  × 16",
                             "火箭：1 次  × 4",
                             "剩余2的个数：3个×8",
                             "包牌"} +
                 subtotal("小计：- 200金币") +
                 QStringList{doubling ? "总分：- 400金币" : "总分：- 200金币",
                             "-----------",
                             "",
                             "",
                             "",
                             "总分：- 400金币"};
    e.lists[2] = QStringList{"初始：100金币", "", head, "", "", " ", " ", " ", "", "", ""} +
                 subtotal("小计：0金币") +
                 QStringList{"总分： 0金币", "-----------", "", "", "", "总分： 0金币"};
    // The totals come from different fields: 5 doubled is 10, while the last line shows
    // finalScore, rounded to fifteen significant digits.
    e.lists[3] = QStringList{"初始：50金币",
                             "",
                             head,
                             "剩余的牌：2张",
                             "",
                             "软炸：3 次  × 8",
                             " ",
                             " ",
                             "",
                             "",
                             ""} +
                 subtotal("小计：- 5金币") +
                 QStringList{doubling ? "总分：- 10金币" : "总分：- 5金币",
                             "-----------",
                             "",
                             "",
                             "",
                             "总分：- 1.23456789012346E+18金币"};
    e.lists[4] = {"最终分：600金币"};
    e.lists[5] = {"总分：- 400金币"};
    e.lists[6] = {"总分： 0金币"};
    e.lists[7] = {"总分：- 1.23456789012346E+18金币"};
    return e;
}

class Settlement : public SeatedTable, public ::testing::WithParamInterface<bool> {};

TEST_P(Settlement, FourthResultShowsTheWholeGoldenReport) {
    const bool doubling = GetParam();
    // The flag and the factor are separate fields and have to agree: the flag adds the subtotal
    // lines, and the factor turns 300 into 600.
    table.wealthDoubling = doubling ? 1 : 0;
    table.wealthMultiplier = doubling ? "2" : "1";
    const auto frames = GoldenFrames();
    results::ScoreForm& score = results::Score();
    results::HeroForm& hero = results::Hero();
    // As the game's first deal left the table: no start button while the game is played.
    vantrel::dispatch::ClearWaitPrompts();

    // Three results are only collected. Until the fourth arrives the boards stay empty and hidden,
    // the cash labels keep their old text and no sound plays.
    for (int i = 0; i < 3; ++i)
        vantrel::dispatch::OnGameResult(frames[std::size_t(i)]);
    EXPECT_TRUE(table.settlementHold);
    for (QListWidget* list : score.State)
        EXPECT_EQ(list->count(), 0);
    EXPECT_TRUE(score.isHidden());
    EXPECT_EQ(hero.Num->count(), 0);
    EXPECT_EQ(vantrel::table::Cash[0]->text(), "1000金币");
    EXPECT_TRUE(sounds_.isEmpty());

    // The fourth frame completes the game, so this one call fills the boards, updates the players
    // and sets up the wait for the next game.
    vantrel::dispatch::OnGameResult(frames[3]);
    const Expected expected = GoldenReport(doubling);
    for (std::size_t j = 0; j < 8; ++j)
        EXPECT_EQ(Lines(score.State[j]), expected.lists[j]) << "State(" << j << ")";
    EXPECT_FALSE(score.isHidden());

    const QStringList grades[4] = {{"600"}, {"-400"}, {"0"}, {"-1.23456789012346E+18"}};
    // Old coins plus or minus the final score: 1000 + 600, 1000 - 400, 100 + 0, and 50 less a far
    // larger loss, which stops at 0. The second text ends in another unit because that frame has
    // unit 1.
    const char* cash[4] = {"1600金币", "600金条", "100金币", "0金币"};
    // Levels 5 and 40 have names. Levels 0 and 41 lie outside the named range, so the labels keep
    // the L1 and L2 that SetUp wrote.
    const char* levels[4] = {"第五级", "L1", "L2", "第四十级"};
    const char* names[4] = {"甲", "乙", "丙", "丁"};
    // A score of zero is coloured like a loss: position 2 gets the same colours as the two losers.
    const int idColours[4] = {results::kRed, results::kYellow, results::kYellow, results::kYellow};
    const int listColours[4] = {results::kRed, results::kBlack, results::kBlack, results::kBlack};
    for (std::size_t p = 0; p < 4; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(Lines(hero.Grade[p]), grades[p]);
        EXPECT_EQ(hero.sunScore[p]->text(), grades[p].front());
        EXPECT_FALSE(hero.sunScore[p]->isHidden());
        EXPECT_EQ(vantrel::table::Cash[p]->text(), QString::fromUtf8(cash[p]));
        EXPECT_EQ(vantrel::table::Level[p]->text(), QString::fromUtf8(levels[p]));
        EXPECT_EQ(score.ID[p]->text(), QString::fromUtf8(names[p]));
        EXPECT_EQ(results::ForeColour(score.ID[p]), idColours[p]);
        EXPECT_EQ(results::ForeColour(score.State[p]), listColours[p]);
    }
    EXPECT_EQ(Lines(hero.Num), QStringList{"           1"});
    EXPECT_EQ(table.players[0].wins, 1);
    EXPECT_EQ(table.players[1].losses, 1);
    EXPECT_EQ(table.players[3].coins, 0);

    // Revealed hands: 14 of the 16 cards, and the two of seat 8.
    EXPECT_EQ(table.seats[1].cardCount, 14);
    EXPECT_FALSE(vantrel::table::cardImage[1][13]->isHidden());
    EXPECT_EQ(table.seats[3].cardCount, 2);

    // The table between games.
    EXPECT_EQ(Sysmsg(0), QStringList{"请点击【继续】按钮继续游戏！"});
    EXPECT_EQ(Sysmsg(1), QStringList{"游戏将在15秒内开始"});
    EXPECT_FALSE(vantrel::table::AnNiu[2]->isHidden());
    EXPECT_FALSE(vantrel::table::buttonPressed[2]);
    EXPECT_FALSE(table.settlementHold);
    EXPECT_EQ(table.seatedCount, 0);
    // The armed slot outlives the test body; TearDown disarms it before the window goes.
    EXPECT_TRUE(vantrel::net::tickSlots[vantrel::net::kContinueSlot].armed);
    EXPECT_EQ(table.countdown, 12);
    EXPECT_EQ(vantrel::table::Number->text(), "12");
    EXPECT_EQ(results::ForeColour(vantrel::table::Number), results::kGreen);
    EXPECT_FALSE(vantrel::table::Number->isHidden());
    EXPECT_EQ(sounds_, QStringList{"sys121.wav"});
    EXPECT_EQ(results::gameCount, 1);
    // The count of collected results is back at zero, so the next game again waits for four
    // frames.
    EXPECT_EQ(results::settlementCount, 0);
}

// Bool() runs the test with false and then true, named Plain and Doubled.
INSTANTIATE_TEST_SUITE_P(WealthDoubling, Settlement, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Doubled" : "Plain"; });

TEST(Amounts, GeneralDecimalFormAndLevelNames) {
    struct Row {
        double amount;
        const char* text;
    };
    // Up to fifteen significant digits are kept. 123456789012345 has exactly fifteen and stays
    // plain; one digit more switches to the exponent form and rounds ...3456 to ...346.
    const Row rows[] = {{0, "0"},
                        {600, "600"},
                        {1.5, "1.5"},
                        {123456789012345, "123456789012345"},
                        {1234567890123456, "1.23456789012346E+15"},
                        {1e16, "1E+16"},
                        {-400, "-400"}};
    for (const Row& row : rows)
        EXPECT_EQ(results::FormatAmount(row.amount), row.text) << row.text;
    // The index is the level minus one: level 5 is names[4], and level 40 is names[39].
    const auto& names = results::levelNames();
    EXPECT_EQ(names[0], "第一级");
    EXPECT_EQ(names[9], "第十级");
    EXPECT_EQ(names[10], "第十一级");
    EXPECT_EQ(names[19], "第二十级");
    EXPECT_EQ(names[26], "第二十七级");
    EXPECT_EQ(names[39], "第四十级");
}

} // namespace

namespace {

using PublishedSettlement = SeatedTable;

TEST_F(PublishedSettlement, PrintsTheReportAndSavesItsPicture) {
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("settlement.png"));
    // Both variables must be set before the fourth frame is handled, and are unset afterwards so
    // that later tests in this process neither print nor save.
    qputenv("VANTREL_SETTLEMENT_PRINT", "1");
    qputenv("VANTREL_SETTLEMENT_SHOT", picture.toLocal8Bit());
    ::testing::internal::CaptureStdout();
    for (const auto& frame : GoldenFrames())
        vantrel::dispatch::OnGameResult(frame);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    qunsetenv("VANTREL_SETTLEMENT_PRINT");
    qunsetenv("VANTREL_SETTLEMENT_SHOT");
    // The heading already carries the new cash of 1600, while the first report line still gives
    // the 1000 from before the game.
    EXPECT_NE(printed.find("战绩板 1\n[甲] 1600金币\n  初始：1000金币\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("  包牌\n"), std::string::npos);
    // The one-line total closes a player's section, directly before the next player's heading.
    EXPECT_NE(printed.find("  最终分：600金币\n[乙]"), std::string::npos);
    // QFileInfo gives size 0 for a file that does not exist, so this also fails when no picture
    // was saved.
    EXPECT_TRUE(QFileInfo(picture).size() > 0);
}

} // namespace
