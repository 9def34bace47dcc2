/*
 * Keeps accounts, balances and recorded games in one SQLite database that the other functions
 * reach through a Store. openStore prepares folders, file, connection settings and schema in that
 * order; openStoreReadOnly only connects. A run number from beginRun goes into each game that
 * recordGame writes, which moves coins and points and files the encoded record as one unit.
 * recentGames and loadGameRecord read those records back. Database errors surface as exceptions,
 * while a missing row comes back as an empty optional or false.
 */
#include "store.h"

#include "game_record.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <SQLiteCpp/Savepoint.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sodium.h>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace vantrel::server {

// These are defaulted here because the header only forward-declares SQLite::Database, and
// destroying or moving its unique_ptr needs the full type.
Store::Store() = default;
Store::~Store() = default;
Store::Store(Store&&) noexcept = default;
Store& Store::operator=(Store&&) noexcept = default;

namespace {

// Runs at every writable opening, so each statement must be harmless on a database that already
// has the tables. It does not alter existing tables: a new column also needs a step in
// upgradeSchema.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS accounts (
    name TEXT PRIMARY KEY,
    password_hash TEXT NOT NULL,
    nickname TEXT NOT NULL,
    avatar TEXT NOT NULL,
    sex INTEGER NOT NULL,
    voice1 TEXT NOT NULL,
    voice2 TEXT NOT NULL,
    coins INTEGER NOT NULL CHECK (coins >= 0),
    points INTEGER NOT NULL DEFAULT 0,
    level INTEGER NOT NULL DEFAULT 1,
    wins INTEGER NOT NULL DEFAULT 0,
    losses INTEGER NOT NULL DEFAULT 0,
    logins INTEGER NOT NULL DEFAULT 0,
    disconnects INTEGER NOT NULL DEFAULT 0,
    relief_day INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS runs (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    started_at INTEGER NOT NULL DEFAULT (strftime('%s','now'))
);
CREATE TABLE IF NOT EXISTS games (
    id INTEGER PRIMARY KEY,
    table_id INTEGER NOT NULL,
    game_number INTEGER NOT NULL,
    finished_at INTEGER NOT NULL DEFAULT (strftime('%s','now')),
    run_id INTEGER REFERENCES runs(id)
);
CREATE TABLE IF NOT EXISTS game_seats (
    game_id INTEGER NOT NULL REFERENCES games(id),
    account TEXT NOT NULL REFERENCES accounts(name),
    coins_delta INTEGER NOT NULL,
    result INTEGER NOT NULL,
    PRIMARY KEY (game_id, account)
);
CREATE TABLE IF NOT EXISTS game_records (
    game_id INTEGER PRIMARY KEY REFERENCES games(id),
    record BLOB NOT NULL
);
)sql";

// Games recorded before runs were counted keep a run of NULL; every later game is one run's
// table and game number, which no other game shares.
void upgradeSchema(SQLite::Database& db) {
    // Column 1 of table_info is the column's name. An older games table passes through CREATE
    // TABLE IF NOT EXISTS unchanged, so run_id may still be absent here.
    bool hasRun = false;
    SQLite::Statement columns(db, "PRAGMA table_info(games)");
    while (columns.executeStep())
        hasRun = hasRun || columns.getColumn(1).getString() == "run_id";
    if (!hasRun) db.exec("ALTER TABLE games ADD COLUMN run_id INTEGER REFERENCES runs(id)");
    // The index names run_id, so it has to follow the ALTER. SQLite treats NULLs as distinct in a
    // unique index, so older games with equal table and game numbers do not collide.
    db.exec("CREATE UNIQUE INDEX IF NOT EXISTS games_of_runs ON games (run_id, table_id,"
            " game_number)");
}

// Password hashes live in the database: folders made for it are the server user's alone.
void makePrivateFolders(const std::filesystem::path& folder) {
    // The recursion creates parents first and stops at a folder that exists, or at the empty
    // parent of a relative path.
    if (folder.empty() || std::filesystem::exists(folder)) return;
    makePrivateFolders(folder.parent_path());
    // EEXIST is accepted because another process may create the folder between the check and this
    // call.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("cannot create " + folder.string() + ": " + std::strerror(errno));
}

// The database file is created here rather than by SQLite so that it never exists with looser
// rights (SQLite gives the -wal and -shm files the database's mode). Files left readable by
// others are narrowed.
void makePrivateFile(const std::string& path) {
    // The 0600 mode applies only when this call creates the file; an existing one keeps its mode
    // until the loop below.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
    ::close(fd);
    // Errors are ignored here, since the -wal and -shm files often do not exist.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::error_code ignored;
        std::filesystem::permissions(
            path + suffix, std::filesystem::perms::group_all | std::filesystem::perms::others_all,
            std::filesystem::perm_options::remove, ignored);
    }
}

std::uint32_t clampCount(std::int64_t v) {
    // Negative counts become 0 and large ones stop at 2^31 - 1, so the narrowing cast cannot wrap.
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, 0x7FFFFFFF));
}

// For statements whose single parameter is the account name. An unknown account changes no row and
// raises no error.
void run(Store& store, const char* sql, std::string_view account) {
    SQLite::Statement st(*store.db, sql);
    st.bind(1, std::string(account));
    st.exec();
}

} // namespace

bool validAccountName(std::string_view name) {
    if (name.empty() || name.size() > 16) return false;
    // Bytes from 0x80 up fail whether char is signed (they are negative) or unsigned (they exceed
    // 0x7F), so UTF-8 letters are refused.
    return std::all_of(name.begin(), name.end(), [](char c) { return c > ' ' && c < 0x7F; });
}

Store openStore(const std::string& path) {
    // libsodium has to be initialised before its other functions are used, so this comes ahead of
    // any hashing.
    if (sodium_init() < 0) throw std::runtime_error("libsodium failed to initialise");
    makePrivateFolders(std::filesystem::path(path).parent_path());
    makePrivateFile(path);
    Store s;
    s.db = std::make_unique<SQLite::Database>(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    // Set before the first statement, so that even the switch to WAL waits up to five seconds for
    // another connection's lock instead of failing at once.
    s.db->setBusyTimeout(5000);
    s.db->exec("PRAGMA journal_mode=WAL");
    // FULL: a committed settlement survives a power cut, not only a process crash.
    s.db->exec("PRAGMA synchronous=FULL");
    // SQLite keeps this setting per connection, so it must be repeated at each opening. recordGame
    // relies on it to refuse unknown accounts and runs.
    s.db->exec("PRAGMA foreign_keys=ON");
    s.db->exec(kSchema);
    upgradeSchema(*s.db);
    return s;
}

Store openStoreReadOnly(const std::string& path) {
    Store s;
    // Without OPEN_CREATE a missing file is an error rather than a new empty database.
    s.db = std::make_unique<SQLite::Database>(path, SQLite::OPEN_READONLY);
    s.db->setBusyTimeout(5000);
    return s;
}

std::uint64_t beginRun(Store& store) {
    // AUTOINCREMENT keeps SQLite from reusing a number even if its row is deleted, so table ids
    // that restart with the server cannot clash with an earlier run's.
    store.db->exec("INSERT INTO runs DEFAULT VALUES");
    return static_cast<std::uint64_t>(store.db->getLastInsertRowid());
}

std::optional<Profile> loadProfile(Store& store, std::string_view account) {
    SQLite::Statement st(*store.db,
                         "SELECT name, nickname, avatar, sex, voice1, voice2, coins, points, level,"
                         " wins, losses, logins, disconnects FROM accounts WHERE name = ?");
    st.bind(1, std::string(account));
    if (!st.executeStep()) return std::nullopt;
    Profile p;
    // Columns are read by position, so the order here must match the SELECT list.
    p.account = st.getColumn(0).getString();
    p.nickname = st.getColumn(1).getString();
    p.avatar = st.getColumn(2).getString();
    p.sex = st.getColumn(3).getInt();
    p.voice1 = st.getColumn(4).getString();
    p.voice2 = st.getColumn(5).getString();
    p.coins = st.getColumn(6).getInt64();
    p.points = st.getColumn(7).getInt64();
    p.level = st.getColumn(8).getInt();
    p.wins = clampCount(st.getColumn(9).getInt64());
    p.losses = clampCount(st.getColumn(10).getInt64());
    p.logins = clampCount(st.getColumn(11).getInt64());
    p.disconnects = clampCount(st.getColumn(12).getInt64());
    return p;
}

std::optional<std::string> passwordHash(Store& store, std::string_view account) {
    SQLite::Statement st(*store.db, "SELECT password_hash FROM accounts WHERE name = ?");
    st.bind(1, std::string(account));
    if (!st.executeStep()) return std::nullopt;
    return st.getColumn(0).getString();
}

bool createAccount(Store& store, const Profile& p, const std::string& hash) {
    SQLite::Statement st(
        *store.db, "INSERT OR IGNORE INTO accounts (name, password_hash, nickname, avatar,"
                   " sex, voice1, voice2, coins, points, level) VALUES (?,?,?,?,?,?,?,?,?,?)");
    st.bind(1, p.account);
    st.bind(2, hash);
    st.bind(3, p.nickname);
    st.bind(4, p.avatar);
    st.bind(5, p.sex);
    st.bind(6, p.voice1);
    st.bind(7, p.voice2);
    st.bind(8, static_cast<std::int64_t>(p.coins));
    st.bind(9, static_cast<std::int64_t>(p.points));
    st.bind(10, p.level);
    // OR IGNORE turns a taken name into zero changed rows instead of an exception, so the existing
    // account and its password stay untouched. Checking and inserting in one statement leaves no
    // gap for a second creation of the same name.
    return st.exec() == 1;
}

std::string avatarCode(int sex, unsigned number) {
    std::string code = sex == 0 ? "w" : "m";
    // The remainder wraps the number into 1 to 10: 9 gives 10, and 10 gives 1 again.
    code += std::to_string(1 + number % 10);
    return code;
}

Profile newProfile(std::string_view account, std::int64_t coins) {
    // Unsigned wrap-around is well defined, so a name gives the same look each time. The lowest
    // bit picks the sex and the rest the avatar: "ab" hashes to 97 * 31 + 98 = 3105, which is odd,
    // and 1552 % 10 = 2 makes "m3".
    unsigned h = 0;
    for (char c : account)
        h = h * 31 + static_cast<unsigned char>(c);
    Profile p;
    p.account = std::string(account);
    p.nickname = std::string(account);
    p.sex = static_cast<int>(h & 1);
    p.avatar = avatarCode(p.sex, (h >> 1) % 10);
    p.coins = coins;
    return p;
}

void countLogin(Store& store, std::string_view account) {
    run(store, "UPDATE accounts SET logins = logins + 1 WHERE name = ?", account);
}
void countDisconnect(Store& store, std::string_view account) {
    run(store, "UPDATE accounts SET disconnects = disconnects + 1 WHERE name = ?", account);
}

bool grantRelief(Store& store, std::string_view account, std::int64_t amount, std::int64_t day) {
    // The day test and the payment are one statement, so two requests on the same day cannot both
    // be paid. Days must grow over time: one equal to or before the stored day changes nothing,
    // and new accounts start at 0. An unknown account also yields false.
    SQLite::Statement st(
        *store.db,
        "UPDATE accounts SET coins = coins + ?, relief_day = ? WHERE name = ? AND relief_day < ?");
    st.bind(1, amount);
    st.bind(2, day);
    st.bind(3, std::string(account));
    st.bind(4, day);
    return st.exec() == 1;
}

int levelForPoints(std::int64_t points) {
    // 0 to 19 points give level 1, 20 give level 2, and 780 or more give 40. The SQL in recordGame
    // repeats the step and the upper limit, so change them together.
    return static_cast<int>(std::clamp<std::int64_t>(1 + points / 20, 1, 40));
}

// If anything below throws, the savepoint's destructor rolls back this game alone and leaves
// earlier games of an outer transaction in place.
std::int64_t recordGame(Store& store, const SettledGame& game) {
    // A savepoint rather than a transaction: the store thread records many games in one
    // transaction, and each game is still all seats or none.
    SQLite::Savepoint tx(*store.db, "game");
    // The unique index on these three values makes a second recording of the same game throw
    // before any coins move. The run must come from beginRun, or the foreign key refuses it.
    SQLite::Statement g(*store.db,
                        "INSERT INTO games (run_id, table_id, game_number) VALUES (?, ?, ?)");
    g.bind(1, static_cast<std::int64_t>(game.runId));
    g.bind(2, static_cast<std::int64_t>(game.tableId));
    g.bind(3, static_cast<std::int64_t>(game.gameNumber));
    g.exec();
    const std::int64_t gameId = store.db->getLastInsertRowid();
    for (const SettledSeat& s : game.seats) {
        // The primary key allows an account one seat per game; a repeat throws and undoes the
        // whole game.
        SQLite::Statement line(*store.db,
                               "INSERT INTO game_seats (game_id, account, coins_delta, result)"
                               " VALUES (?,?,?,?)");
        line.bind(1, gameId);
        line.bind(2, s.account);
        line.bind(3, static_cast<std::int64_t>(s.coinsDelta));
        line.bind(4, s.result);
        line.exec();
        // The balance stops at 0, which also satisfies the table's CHECK, while game_seats keeps
        // the delta as given: 30 coins with a delta of -50 leave 0, and the line says -50.
        SQLite::Statement up(*store.db,
                             "UPDATE accounts SET coins = max(0, coins + ?), points = points + ?,"
                             " wins = wins + ?, losses = losses + ? WHERE name = ?");
        up.bind(1, static_cast<std::int64_t>(s.coinsDelta));
        up.bind(2, static_cast<std::int64_t>(s.pointsDelta));
        // A result other than 1 or 0 counts as neither a win nor a loss.
        up.bind(3, s.result == 1 ? 1 : 0);
        up.bind(4, s.result == 0 ? 1 : 0);
        up.bind(5, s.account);
        up.exec();
        // This is a separate statement because an UPDATE computes its new values from the old row.
        // With 15 points and 10 gained, the update above would still see 15 and level 1; here 25
        // gives level 2.
        SQLite::Statement lv(*store.db,
                             "UPDATE accounts SET level = min(40, 1 + points / 20) WHERE name = ?");
        lv.bind(1, s.account);
        lv.exec();
    }
    // A game without a record still moves coins, but recentGames leaves it out because of its
    // join.
    if (!game.record.empty()) {
        SQLite::Statement r(*store.db, "INSERT INTO game_records (game_id, record) VALUES (?, ?)");
        r.bind(1, gameId);
        r.bind(2, game.record.data(), static_cast<int>(game.record.size()));
        r.exec();
    }
    if (store.commitDelay.count() > 0) std::this_thread::sleep_for(store.commitDelay);
    // With no transaction under way, this release commits. Inside one, it only merges the game
    // into it, and nothing is durable until the outer commit.
    tx.release();
    return gameId;
}

std::vector<RecentGame> recentGames(Store& store, std::string_view account, std::size_t most) {
    SQLite::Statement st(*store.db,
                         "SELECT g.id, g.table_id, g.finished_at, s.result, s.coins_delta, r.record"
                         " FROM game_seats s JOIN games g ON g.id = s.game_id"
                         " JOIN game_records r ON r.game_id = g.id"
                         " WHERE s.account = ? ORDER BY g.id DESC");
    st.bind(1, std::string(account));
    std::vector<RecentGame> games;
    // Rows are fetched one at a time instead of with a LIMIT, because unreadable records are
    // skipped and must not use up the count. The order is by game id, not by finishing time.
    while (games.size() < most && st.executeStep()) {
        const SQLite::Column blob = st.getColumn(5);
        const DecodedGameRecord decoded = decodeGameRecord(std::string_view(
            static_cast<const char*>(blob.getBlob()), static_cast<std::size_t>(blob.getBytes())));
        if (!decoded.problem.empty()) continue;
        RecentGame g;
        g.id = st.getColumn(0).getInt64();
        g.room = decoded.record.room;
        g.table = static_cast<std::uint64_t>(st.getColumn(1).getInt64());
        g.endedAt = st.getColumn(2).getInt64();
        // Nicknames come from the record, so they are those of the game itself and cover seats
        // that have no account.
        for (std::size_t s = 0; s < g.players.size(); ++s)
            g.players[s] = decoded.record.seats[s].profile.nickname;
        g.won = st.getColumn(3).getInt() == 1;
        g.coins = st.getColumn(4).getInt64();
        games.push_back(std::move(g));
    }
    return games;
}

std::optional<std::string> loadGameRecord(Store& store, std::int64_t gameId) {
    SQLite::Statement st(*store.db, "SELECT record FROM game_records WHERE game_id = ?");
    st.bind(1, gameId);
    if (!st.executeStep()) return std::nullopt;
    const SQLite::Column blob = st.getColumn(0);
    // The bytes are copied out because SQLite's blob memory does not outlive the statement.
    return std::string(static_cast<const char*>(blob.getBlob()),
                       static_cast<std::size_t>(blob.getBytes()));
}

std::string hashPassword(std::string_view password, unsigned long long ops, std::size_t memoryKiB) {
    char out[crypto_pwhash_STRBYTES];
    // libsodium takes the memory limit in bytes, hence the factor of 1024. The resulting text
    // carries its own salt and cost settings.
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), ops, memoryKiB * 1024,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        return {};
    return std::string(out);
}

bool verifyPassword(const std::string& hash, std::string_view password) {
    // The cost is read from the stored hash, so changing the options for new hashes leaves older
    // passwords usable.
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

} // namespace vantrel::server
