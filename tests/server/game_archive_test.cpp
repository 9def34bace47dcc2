// Recorded games on real files and through the real program: the record is written with its
// settlement and read back after a reopen, older databases gain the records' table, an
// account's list of games, --export-game and the web pages that serve the same replays.
#include "client_play.h"
#include "game_record.h"
#include "protocol/replay/replay.h"
#include "scripted_client.h"
#include "store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <SQLiteCpp/SQLiteCpp.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <httplib.h>
#include <iterator>
#include <signal.h>

namespace vantrel::server::testing {
namespace {

// One settled game of a table with `account` at seat 0 and bots elsewhere.
SettledGame playedGame(const std::string& account, std::uint64_t seed) {
    TableConfig config;
    config.botDelayMs = 300;
    config.room = "高手房";
    Table t = makeTable(3, config, seed);
    Profile p = newProfile(account, 40000);
    seatHuman(t, 0, p, 0);
    fillWithBots(t, 0);
    Millis now = 0;
    // Seat 0 moves 700 ms after the step before it; on other turns the clock jumps to the table's
    // next deadline and onTimer acts. The guard stops a game that never settles after 2000 steps,
    // so that it fails the check below instead of hanging.
    for (int guard = 0; guard < 2000 && t.settled.empty(); ++guard) {
        if (t.turn == 0) {
            now += 700;
            playAsClient(t, 0, now);
        } else {
            // The maximum keeps the clock from running backwards when the deadline has already
            // passed.
            now = std::max(now, nextDeadline(t));
            onTimer(t, now);
        }
    }
    EXPECT_EQ(t.settled.size(), 1u);
    // EXPECT_EQ does not end the function, so at() is what stops the test, by throwing, when
    // nothing settled.
    return t.settled.at(0);
}

// The same 40000 coins that playedGame seats its player with, so the stored account matches the
// one that played.
Profile accountProfile(const std::string& account) {
    return newProfile(account, 40000);
}

// Reads the first column of the first row, so the query must yield a single number.
std::int64_t count(Store& store, const std::string& sql) {
    return store.db->execAndGet(sql).getInt64();
}

TEST(GameArchive, TheRecordIsWrittenWithItsSettlementAndSurvivesAReopen) {
    TempDir dir;
    const std::string path = dir.path + "/server.db";
    SettledGame game = playedGame("alice", 11);
    ASSERT_FALSE(game.record.empty());
    std::int64_t id = 0;
    std::int64_t botsOnly = 0;
    {
        // This store is destroyed at the closing brace, so the checks after the reopen read what
        // reached the file, not what was held in memory.
        Store store = openStore(path);
        ASSERT_TRUE(createAccount(store, accountProfile("alice"), "x"));
        // playedGame works without a store, so the run id can only be filled in here, before the
        // game is written.
        game.runId = beginRun(store);
        id = recordGame(store, game);
        // A game of bots alone has its record too, with no seat lines.
        SettledGame bots = game;
        // The copy shares the run with the first game and therefore gets a number of its own.
        bots.gameNumber = 2;
        bots.seats.clear();
        botsOnly = recordGame(store, bots);
        // A settlement that fails (its account is unknown) leaves no record behind.
        SettledGame stray = game;
        stray.gameNumber = 3;
        stray.seats.at(0).account = "nobody";
        EXPECT_THROW(recordGame(store, stray), SQLite::Exception);
        // Two are the good game and the bots' game; a third would mean that the failed write was
        // kept in part.
        EXPECT_EQ(count(store, "SELECT COUNT(*) FROM game_records"), 2);
    }
    Store store = openStore(path);
    EXPECT_EQ(count(store, "SELECT COUNT(*) FROM game_records"), 2);
    EXPECT_EQ(loadGameRecord(store, id), game.record);
    EXPECT_EQ(loadGameRecord(store, botsOnly), game.record);
    // One past the last stored id: an id without a record gives nullopt, not an empty string.
    EXPECT_EQ(loadGameRecord(store, botsOnly + 1), std::nullopt);
    // Equal bytes alone would not show that the stored record can still be decoded.
    EXPECT_EQ(decodeGameRecord(*loadGameRecord(store, id)).problem, "");
}

TEST(GameArchive, AnOlderDatabaseGainsTheRecordsTableAndNothingElseChanges) {
    TempDir dir;
    const std::string path = dir.path + "/server.db";
    // What the server wrote before it kept records: today's schema without their table.
    {
        Store store = openStore(path);
        store.db->exec("DROP TABLE game_records");
        ASSERT_TRUE(createAccount(store, accountProfile("old"), "x"));
        // This write runs while game_records is missing; an exception from it would fail the test.
        recordGame(store, SettledGame{beginRun(store), 1, 1, {SettledSeat{"old", 30, 1, 3}}, {}});
    }
    // Gives one line per schema entry and per row of the older tables. It opens its own read-only
    // connection, so taking a snapshot can neither add the missing table nor change a row. The
    // schema query leaves out game_records because that table is the one permitted difference.
    const auto snapshot = [&path] {
        SQLite::Database db(path, SQLite::OPEN_READONLY);
        std::string all;
        for (const char* sql :
             {"SELECT type || name || sql FROM sqlite_master WHERE name != 'game_records'"
              " ORDER BY name",
              "SELECT name || coins || points || wins FROM accounts",
              "SELECT id || table_id || game_number || finished_at || run_id FROM games",
              "SELECT game_id || account || coins_delta || result FROM game_seats",
              "SELECT id || started_at FROM runs"}) {
            SQLite::Statement st(db, sql);
            while (st.executeStep())
                all += st.getColumn(0).getString() + "\n";
        }
        return all;
    };
    // Taken before openStore runs, and compared with a second snapshot taken after it, so that the
    // two enclose the upgrade.
    const std::string before = snapshot();
    Store store = openStore(path);
    // The query would throw if the table had not been added, and zero rows shows that no record is
    // made up for the old game.
    EXPECT_EQ(count(store, "SELECT COUNT(*) FROM game_records"), 0);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(count(store, "SELECT COUNT(*) FROM games"), 1);
}

TEST(GameArchive, AnAccountsListHoldsItsTwentyLatestReadableGamesNewestFirst) {
    TempDir dir;
    Store store = openStore(dir.path + "/server.db");
    for (const char* name : {"alice", "bob"})
        ASSERT_TRUE(createAccount(store, accountProfile(name), "x"));
    const SettledGame game = playedGame("alice", 12);
    // The games below reuse this record or are left out of alice's list, so its seats supply the
    // expected player names.
    const GameRecord record = decodeGameRecord(game.record).record;
    const std::uint64_t run = beginRun(store);
    std::vector<std::int64_t> ids;
    // Every third game is a win. Game 9 is stored with +45 coins and result 1, game 10 with -10
    // coins and result 0. The amounts all differ, so a row taken from the wrong game shows up.
    for (std::int64_t i = 1; i <= 24; ++i) {
        SettledGame g = game;
        g.runId = run;
        g.gameNumber = static_cast<std::uint64_t>(i);
        g.seats = {SettledSeat{"alice", i % 3 == 0 ? 5 * i : -i, i % 3 == 0 ? 1 : 0, 1}};
        // The space ends the hex escape; without it the "da" that follows would be read as further
        // hex digits.
        if (i == 23) g.record = "\x01 damaged";
        if (i == 24) g.seats = {SettledSeat{"bob", 7, 1, 3}};
        ids.push_back(recordGame(store, g));
    }
    // The limit has to count readable games. If the latest 20 were taken first and the damaged one
    // dropped afterwards, only 19 would come back.
    const std::vector<RecentGame> list = recentGames(store, "alice", 20);
    ASSERT_EQ(list.size(), 20u);
    // Games 22 down to 3: the damaged 23rd is left out, the 24th is bob's.
    for (std::size_t k = 0; k < list.size(); ++k) {
        // Game numbers start at 1 and ids at index 0: k = 0 is game 22 at ids[21], and k = 19 is
        // game 3 at ids[2].
        const std::int64_t i = 22 - static_cast<std::int64_t>(k);
        SCOPED_TRACE("game " + std::to_string(i));
        const RecentGame& g = list[k];
        EXPECT_EQ(g.id, ids[static_cast<std::size_t>(i - 1)]);
        EXPECT_EQ(g.room, "高手房");
        EXPECT_EQ(g.table, 3u);
        EXPECT_EQ(g.won, i % 3 == 0);
        EXPECT_EQ(g.coins, i % 3 == 0 ? 5 * i : -i);
        for (std::size_t s = 0; s < 4; ++s)
            EXPECT_EQ(g.players[s], record.seats[s].profile.nickname);
        // This many seconds after the epoch falls in September 2020, so the end time must be a
        // real date and not the clock of playedGame, which starts at 0.
        EXPECT_GT(g.endedAt, 1'600'000'000);
    }
    // The record of game 24 is still the one alice played; the seat lines written with a game
    // decide in whose list it appears.
    EXPECT_EQ(recentGames(store, "bob", 20).size(), 1u);
    EXPECT_TRUE(recentGames(store, "carol", 20).empty());
}

// The real program: a game played over 127.0.0.1, then its replay from the web pages and from
// --export-game.
struct ExportTest : ::testing::Test {
    // Declared first, so that db can use its path and the directory is removed only after server
    // is destroyed.
    TempDir dir;
    std::string db = dir.path + "/server.db";
    ServerProcess server;

    void start() {
        startServer(server, {"--open", "--db", db, "--web-port", "0", "--bot-wait", "0",
                             "--bot-delay", "0", "--seed", "5"});
    }
    // The result is empty when no response arrives, which is why tests assert on it before they
    // read the status.
    httplib::Result get(const std::string& path) const {
        httplib::Client client("127.0.0.1", server.webPort);
        client.set_read_timeout(10);
        return client.Get(path.c_str());
    }
    // Runs --export-game with these arguments; its standard output and error land in files.
    int exportGame(const std::vector<std::string>& args, std::string& out, std::string& err) {
        const std::string outPath = dir.path + "/export.out";
        const std::string errPath = dir.path + "/export.err";
        // The shell receives the server binary as $0 and the remaining arguments as $@, and exec
        // replaces it with the server, so the exit status is the server's own. The output path
        // travels in the environment and needs no quoting inside the script.
        std::vector<std::string> command = {
            "/bin/sh", "-c",           "exec \"$0\" \"$@\" > \"$OUT\"", VANTREL_SERVER_BIN, "--db",
            db,        "--export-game"};
        command.insert(command.end(), args.begin(), args.end());
        ::setenv("OUT", outPath.c_str(), 1);
        const int status = runProgram(command, "", errPath);
        // A file that cannot be opened reads as an empty string, so a missing output shows up in
        // the caller's text checks.
        const auto read = [](const std::string& p) {
            std::ifstream in(p);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        out = read(outPath);
        err = read(errPath);
        return status;
    }
};

TEST_F(ExportTest, TheWebPagesAndTheExportServeTheReplayOfAPlayedGame) {
    start();
    Client alice(server.port);
    alice.login("alice", "pw");
    const std::vector<wire::GameResult> results = alice.playGame();
    ASSERT_EQ(results.size(), 4u);
    // The game sends one result for each of the four seats; the one for alice's seat is what the
    // list entry must agree with.
    const auto mine = std::find_if(results.begin(), results.end(),
                                   [&](const auto& g) { return g.seat == alice.ownSeat; });
    ASSERT_NE(mine, results.end());

    const auto list = get("/api/games?account=alice");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->status, 200);
    EXPECT_EQ(list->get_header_value("Content-Type"), "application/json; charset=utf-8");
    // A body that is not JSON yields an empty array here, so the size check below catches it.
    const QJsonArray games =
        QJsonDocument::fromJson(QByteArray::fromStdString(list->body)).object()["games"].toArray();
    ASSERT_EQ(games.size(), 1);
    const QJsonObject game = games[0].toObject();
    const qint64 id = game["id"].toInteger();
    EXPECT_GE(id, 1);
    EXPECT_EQ(game["room"].toString(), QString("新手房"));
    EXPECT_EQ(game["table"].toInt(), 1);
    // Only the form is checked, because the time itself differs from run to run.
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$")
                    .match(game["ended"].toString())
                    .hasMatch());
    const QJsonArray players = game["players"].toArray();
    ASSERT_EQ(players.size(), 4);
    // ownSeat is a one-bit seat code, while the page lists players by index.
    EXPECT_EQ(players[rules::bitIndex(alice.ownSeat)].toString(), QString("alice"));
    EXPECT_EQ(game["won"].toBool(), mine->outcome == 1);
    // The page shows a signed change but finalScore is an amount: a lost game with a finalScore of
    // 30 must be listed as -30.
    EXPECT_EQ(game["coins"].toDouble(), mine->outcome == 1 ? mine->finalScore : -mine->finalScore);

    const auto web = get("/api/games/" + std::to_string(id) + "/replay");
    ASSERT_TRUE(web);
    EXPECT_EQ(web->status, 200);
    EXPECT_EQ(web->get_header_value("Content-Type"), "application/octet-stream");
    const replay::ReadResult parsed = replay::Parse(web->body);
    ASSERT_EQ(parsed.problem, "");
    const replay::Replay& r = parsed.replay;
    EXPECT_EQ(r.roomTitle, "新手房");
    EXPECT_EQ(r.gameId, static_cast<std::uint64_t>(id));
    // The checks below read the first five and last four frames; with fewer than four, size() - 4
    // would wrap around.
    ASSERT_GE(r.frames.size(), 10u);
    const auto command = [](const replay::TimedFrame& f) {
        return static_cast<wire::ServerCommand>(f.frame[wire::offset::command]);
    };
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(command(r.frames[i]), wire::ServerCommand::PlayerInfo);
    EXPECT_EQ(command(r.frames[4]), wire::ServerCommand::Deal);
    for (std::size_t i = r.frames.size() - 4; i < r.frames.size(); ++i)
        EXPECT_EQ(command(r.frames[i]), wire::ServerCommand::GameResult);

    // The export, while the server runs: the same bytes in the file.
    const std::string file = dir.path + "/game.vtrp";
    std::string out;
    std::string err;
    ASSERT_EQ(exportGame({std::to_string(id), file}, out, err), 0) << err;
    EXPECT_NE(out.find("game " + std::to_string(id) + " written to " + file), std::string::npos)
        << out;
    const replay::ReadResult exported = replay::ReadFile(file);
    EXPECT_EQ(exported.problem, "");
    EXPECT_EQ(exported.replay, r);
    // The trailing dot in the pattern keeps the finished game.vtrp itself from matching.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path))
        EXPECT_EQ(entry.path().filename().string().find("game.vtrp."), std::string::npos)
            << "a temporary file stayed behind";

    // What the pages refuse.
    struct Refused {
        std::string path;
        int status;
    };
    // The account is missing, empty, contains a space or is 17 characters long. The replay ids are
    // unknown or not written as a plain positive number: 01 and 1x would pass for 1 in a lenient
    // parser, and the last one has 20 digits and does not fit in 64 bits.
    for (const Refused& c : std::vector<Refused>{{"/api/games", 400},
                                                 {"/api/games?account=", 400},
                                                 {"/api/games?account=a%20b", 400},
                                                 {"/api/games?account=seventeen_chars_x", 400},
                                                 {"/api/games/999/replay", 404},
                                                 {"/api/games/0/replay", 404},
                                                 {"/api/games/01/replay", 404},
                                                 {"/api/games/-1/replay", 404},
                                                 {"/api/games/1x/replay", 404},
                                                 {"/api/games/99999999999999999999/replay", 404}}) {
        SCOPED_TRACE(c.path);
        const auto response = get(c.path);
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, c.status);
        if (c.status == 400) {
            EXPECT_NE(response->body.find("account"), std::string::npos);
        }
    }
    // A well-formed name without games gets an empty list, not an error.
    EXPECT_EQ(get("/api/games?account=nobody")->body, "{\"games\":[]}");

    // A record damaged on disk: the export says so, the page fails without serving bytes.
    {
        SQLite::Database raw(db, SQLite::OPEN_READWRITE);
        // The running server has the same file open, so the update waits up to five seconds for a
        // lock.
        raw.setBusyTimeout(5000);
        raw.exec("UPDATE game_records SET record = x'0102'");
    }
    // The status is 500 and not 404 because the game exists but its record cannot be decoded.
    EXPECT_EQ(get("/api/games/" + std::to_string(id) + "/replay")->status, 500);
    EXPECT_NE(exportGame({std::to_string(id), dir.path + "/other.vtrp"}, out, err), 0);
    EXPECT_NE(err.find("cannot be read"), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(dir.path + "/other.vtrp"));
    // The failed request must not have brought the server down or spoiled its orderly exit.
    EXPECT_EQ(server.stop(SIGTERM), 0);
}

TEST_F(ExportTest, TheExportRefusesWhatItCannotDoWithAReason) {
    start();
    Client alice(server.port);
    alice.login("alice", "pw");
    ASSERT_EQ(alice.playGame().size(), 4u);
    // Stopped before the exports, which therefore work from the database file alone.
    EXPECT_EQ(server.stop(SIGTERM), 0);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status; // -1: any failure (the option parser's own code)
        const char* said;
    };
    const std::string file = dir.path + "/game.vtrp";
    // Status 1 stands for a well-formed request that cannot be carried out, 2 for an id that is
    // not a positive number.
    for (const Case& c : std::vector<Case>{
             {"an unknown game", {"999", file}, 1, "no recorded game 999"},
             {"a folder that is not there", {"1", dir.path + "/missing/game.vtrp"}, 1, "missing"},
             {"an id of zero", {"0", file}, 2, "game id"},
             {"an id with letters", {"1x", file}, 2, "game id"},
             {"a negative id", {"-1", file}, 2, "game id"},
             {"no file", {"1"}, -1, "export-game"},
         }) {
        SCOPED_TRACE(c.name);
        std::string out;
        std::string err;
        const int status = exportGame(c.args, out, err);
        if (c.status < 0) {
            EXPECT_NE(status, 0);
        } else {
            EXPECT_EQ(status, c.status);
        }
        EXPECT_NE(err.find(c.said), std::string::npos) << err;
        EXPECT_FALSE(std::filesystem::exists(file));
    }
    std::string out;
    std::string err;
    EXPECT_EQ(exportGame({"1", file}, out, err), 0) << "the first game exists: " << err;
    EXPECT_TRUE(replay::ReadFile(file).problem.empty());
    // No database at all: nothing is created.
    db = dir.path + "/none.db";
    // exportGame reads the db member on each call, so this run looks at a path where no database
    // exists.
    EXPECT_EQ(exportGame({"1", file}, out, err), 1);
    EXPECT_FALSE(std::filesystem::exists(db));
}

} // namespace
} // namespace vantrel::server::testing
