// Bot levels: a strong bot only ever makes plays the rules accept, and the server's
// --bot-level option takes the two levels and refuses any other with the reason.
#include "scripted_client.h"
#include "table.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace vantrel::server::testing {
namespace {

std::vector<rules::CardCode> cardsOf(const Seat& s) {
    std::vector<rules::CardCode> cards;
    for (int i = 0; i < s.cardCount; ++i)
        cards.push_back(s.hand[static_cast<std::size_t>(i)].code);
    return cards;
}

// The cards that left `before` for `after` (each card is unique by its code).
std::vector<rules::CardCode> cardsPlayed(const std::vector<rules::CardCode>& before,
                                         const std::vector<rules::CardCode>& after) {
    std::vector<rules::CardCode> played;
    for (rules::CardCode card : before)
        if (std::find(after.begin(), after.end(), card) == after.end()) played.push_back(card);
    return played;
}

// Whether the rules read `played` (from a hand of `handSize`) as a play of the recorded kind and
// lowest rank that the table before it accepts: the server's own judgement of a play.
::testing::AssertionResult rulesAccept(const std::vector<rules::CardCode>& played, int handSize,
                                       const rules::TablePlay& before,
                                       const rules::TablePlay& after) {
    const rules::Readings readings =
        rules::classifySelection(before.tablePlayKind, played, handSize);
    for (const rules::Reading& reading : readings.inUse()) {
        if (reading.kind == after.tablePlayKind &&
            reading.values[0] == rules::rankOf(after.tablePlayCards[0]) &&
            rules::accepts(reading, before))
            return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << played.size() << " cards played as kind " << static_cast<int>(after.tablePlayKind)
           << " over kind " << static_cast<int>(before.tablePlayKind);
}

TEST(StrongBot, EveryPlayOfFourStrongBotsIsOneTheRulesAccept) {
    TableConfig config;
    config.botDelayMs = 1; // one action per step of the clock
    config.botLevel = BotLevel::strong;
    config.botPlayouts = 24; // no clock: the playout count alone ends each decision
    Table t = makeTable(1, config, 77);
    fillWithBots(t, 0);
    Millis now = 0;
    int plays = 0;
    int games = 0;
    while (games < 12) {
        ASSERT_LT(now, 100000) << "the games should end";
        ++now;
        const bool acting = t.phase == Phase::playing && now >= t.turnDeadline;
        const int seat = t.turn;
        const std::vector<rules::CardCode> before =
            acting ? cardsOf(t.seats[static_cast<std::size_t>(seat)])
                   : std::vector<rules::CardCode>{};
        const rules::TablePlay tableBefore = t.tablePlay;
        const std::uint64_t game = t.gameNumber;
        onTimer(t, now);
        games += static_cast<int>(t.settled.size());
        t.out.clear();
        t.settled.clear();
        t.log.clear();
        if (!acting) continue;
        const bool sameGame = t.gameNumber == game && t.phase == Phase::playing;
        const std::vector<rules::CardCode> after =
            sameGame ? cardsOf(t.seats[static_cast<std::size_t>(seat)])
                     : std::vector<rules::CardCode>{};
        // A draw for a new trick adds a card; only cards that left the hand were played.
        const std::vector<rules::CardCode> played = cardsPlayed(before, after);
        if (played.empty()) {
            EXPECT_NE(tableBefore.tablePlayKind, rules::CombinationKind::none)
                << "a leader passed in game " << game;
            continue;
        }
        ++plays;
        if (!sameGame) continue; // the winning play ended the game and cleared the table
        EXPECT_TRUE(rulesAccept(played, static_cast<int>(before.size()), tableBefore, t.tablePlay))
            << "game " << game;
    }
    EXPECT_GT(plays, 100);
}

// The real program: a known level lets it run (here: create an account and exit), any other
// ends it before anything starts, saying which levels there are.
TEST(BotLevelOption, TheTwoLevelsAreTakenAndOthersRefusedWithTheReason) {
    TempDir dir;
    struct Row {
        std::vector<std::string> options;
        bool taken;
        const char* said; // on standard error when refused
    };
    const Row rows[] = {
        {{"--bot-level", "hint", "--create-account", "ann"}, true, ""},
        {{"--bot-level", "strong", "--create-account", "bob"}, true, ""},
        {{"--bot-level", "fast"}, false, "the bot levels are hint and strong"},
        {{"--bot-level", "Strong"}, false, "the bot levels are hint and strong"},
        {{"--bot-level", ""}, false, "the bot levels are hint and strong"},
        {{"--bot-level"}, false, "--bot-level"},
    };
    for (const Row& row : rows) {
        const std::string errors = dir.path + "/errors.txt";
        std::vector<std::string> args = {
            VANTREL_SERVER_BIN,  "--db", dir.path + "/server.db", "--hash-ops", "1",
            "--hash-memory-kib", "8"};
        args.insert(args.end(), row.options.begin(), row.options.end());
        const int status = runProgram(args, "secret\n", errors);
        std::ifstream in(errors);
        const std::string text{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
        if (row.taken) {
            EXPECT_EQ(status, 0) << row.options[1] << ": " << text;
        } else {
            EXPECT_NE(status, 0) << row.options.back();
            EXPECT_NE(text.find(row.said), std::string::npos) << text;
        }
    }
}

} // namespace
} // namespace vantrel::server::testing
