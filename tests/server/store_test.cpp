// The store on real files: databases written by earlier versions of the server are upgraded in
// place without losing a row.
#include "scripted_client.h"
#include "store.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

namespace vantrel::server::testing {
namespace {

// The schema as the server wrote it before games were stamped with their run.
constexpr const char* kFirstSchema = R"sql(
CREATE TABLE accounts (
    name TEXT PRIMARY KEY, password_hash TEXT NOT NULL, nickname TEXT NOT NULL,
    avatar TEXT NOT NULL, sex INTEGER NOT NULL, voice1 TEXT NOT NULL, voice2 TEXT NOT NULL,
    coins INTEGER NOT NULL CHECK (coins >= 0), points INTEGER NOT NULL DEFAULT 0,
    level INTEGER NOT NULL DEFAULT 1, wins INTEGER NOT NULL DEFAULT 0,
    losses INTEGER NOT NULL DEFAULT 0, logins INTEGER NOT NULL DEFAULT 0,
    disconnects INTEGER NOT NULL DEFAULT 0, relief_day INTEGER NOT NULL DEFAULT 0);
CREATE TABLE games (
    id INTEGER PRIMARY KEY, table_id INTEGER NOT NULL, game_number INTEGER NOT NULL,
    finished_at INTEGER NOT NULL DEFAULT (strftime('%s','now')));
CREATE TABLE game_seats (
    game_id INTEGER NOT NULL REFERENCES games(id), account TEXT NOT NULL REFERENCES accounts(name),
    coins_delta INTEGER NOT NULL, result INTEGER NOT NULL, PRIMARY KEY (game_id, account));
INSERT INTO accounts (name, password_hash, nickname, avatar, sex, voice1, voice2, coins, wins)
    VALUES ('old', 'x', 'old', 'm1', 1, '1', '1', 10030, 1);
INSERT INTO games (id, table_id, game_number) VALUES (1, 1, 1), (2, 1, 1);
INSERT INTO game_seats VALUES (1, 'old', 20, 1), (2, 'old', 10, 1);
)sql";

// Opens a database in the old layout twice. The first opening has to upgrade it and the second has
// to accept the upgraded file, and each run then records a game under the same table and game
// number.
TEST(Store, AnOldDatabaseKeepsItsGamesAndEveryLaterRunsGamesAreToldApart) {
    TempDir dir;
    const std::string path = dir.path + "/server.db";
    // The temporary connection is closed at the end of this statement, before openStore opens the
    // file.
    SQLite::Database(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE).exec(kFirstSchema);
    std::vector<std::uint64_t> runs;
    // The store lives for one pass, so it is closed before the next run begins.
    for (int run = 0; run < 2; ++run) {
        Store store = openStore(path);
        runs.push_back(beginRun(store));
        // Every run's first table plays its first game.
        recordGame(store, SettledGame{runs.back(), 1, 1, {SettledSeat{"old", -5, 0, 1}}, {}});
        // Recording the same run, table and game again must throw, while the second run may reuse
        // table 1, game 1 under its own id.
        EXPECT_THROW(recordGame(store, SettledGame{runs.back(), 1, 1, {}, {}}), SQLite::Exception)
            << "a run's table and game number name one game";
    }
    EXPECT_NE(runs[0], runs[1]);
    SQLite::Database db(path, SQLite::OPEN_READONLY);
    EXPECT_EQ(db.execAndGet("PRAGMA integrity_check").getString(), "ok");
    EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM games WHERE run_id IS NULL").getInt(), 2)
        << "the games recorded before the upgrade";
    // COUNT(DISTINCT) skips NULL, so the two old games do not add to the two runs.
    EXPECT_EQ(db.execAndGet("SELECT COUNT(DISTINCT run_id) FROM games").getInt(), 2);
    // The old games give 20 + 10 and the two new ones -5 each, which leaves 20.
    EXPECT_EQ(db.execAndGet("SELECT SUM(coins_delta) FROM game_seats").getInt(), 20);
    // 10030 less two losses of 5; the upgrade itself must not touch the balance.
    EXPECT_EQ(db.execAndGet("SELECT coins FROM accounts WHERE name = 'old'").getInt(), 10020);
}

} // namespace
} // namespace vantrel::server::testing
