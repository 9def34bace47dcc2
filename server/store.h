// Accounts and money in SQLite: one database, write-ahead logging, each settlement applied
// whole or not at all so that a crash never loses or duplicates coins. Passwords only as
// Argon2id hashes.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace SQLite {
class Database;
}

namespace vantrel::server {

struct Profile {
    std::string account;
    std::string nickname; // UTF-8
    std::string avatar;   // "m1" .. "m10", "w1" .. "w10"
    int sex = 1;          // 0 female, 1 male
    std::string voice1 = "1";
    std::string voice2 = "1";
    std::int64_t coins = 0;
    std::int64_t points = 0;
    int level = 1;
    std::uint32_t wins = 0;
    std::uint32_t losses = 0;
    std::uint32_t logins = 0;
    std::uint32_t disconnects = 0;
    bool operator==(const Profile&) const = default;
};

// One seat's line of a settled game, as the store applies it.
struct SettledSeat {
    std::string account;
    std::int64_t coinsDelta = 0;
    int result = 2; // 1 won, 0 lost
    std::int64_t pointsDelta = 0;
};

struct SettledGame {
    std::uint64_t runId = 0; // the server run that played it: table ids restart with every run
    std::uint64_t tableId = 0;
    std::uint64_t gameNumber = 0;
    std::vector<SettledSeat> seats; // human seats only; bots are not accounts
    std::string record;             // the game's record, encoded (game_record.h)
};

struct Store {
    std::unique_ptr<SQLite::Database> db;
    // Fault tests only: how long a settlement's transaction stays open before its commit, so
    // that a crash can be aimed at it.
    std::chrono::milliseconds commitDelay{0};
    Store();
    ~Store();
    Store(Store&&) noexcept;
    Store& operator=(Store&&) noexcept;
};

// Account names: 1..16 printable ASCII characters without blanks (they travel as byte text).
bool validAccountName(std::string_view name);

// Opens (creating folders, file and schema as needed, for the server's user only; older
// schemas are upgraded in place). Throws std::runtime_error on failure.
Store openStore(const std::string& path);

// The same database for reading only: nothing is created or upgraded. Throws
// std::runtime_error when it cannot be opened.
Store openStoreReadOnly(const std::string& path);

// A new run of the server: its number, never given out before in this database.
std::uint64_t beginRun(Store& store);

std::optional<Profile> loadProfile(Store& store, std::string_view account);
std::optional<std::string> passwordHash(Store& store, std::string_view account);

// Inserts a new account; false when the name is taken.
bool createAccount(Store& store, const Profile& profile, const std::string& hash);

// "m1" .. "m10" for men, "w1" .. "w10" for women.
std::string avatarCode(int sex, unsigned number);

// A profile for a new account: nickname = account, avatar and voice from the name.
Profile newProfile(std::string_view account, std::int64_t coins);

void countLogin(Store& store, std::string_view account);
// The daily relief ("低保"): adds `amount` coins unless the account had it on `day` already.
bool grantRelief(Store& store, std::string_view account, std::int64_t amount, std::int64_t day);
void countDisconnect(Store& store, std::string_view account);

// Applies one settled game at once (all seats or none), inside the transaction under way if
// there is one; returns the game's record id.
std::int64_t recordGame(Store& store, const SettledGame& game);

// One of an account's recorded games, as its list shows it.
struct RecentGame {
    std::int64_t id = 0;
    std::string room;
    std::uint64_t table = 0;
    std::int64_t endedAt = 0;           // seconds since 1970, UTC
    std::array<std::string, 4> players; // nicknames by seat
    bool won = false;
    std::int64_t coins = 0; // the account's change of coins in it
};

// The account's most recent recorded games, newest first; games whose record cannot be read
// are left out.
std::vector<RecentGame> recentGames(Store& store, std::string_view account, std::size_t most);
// The encoded record of the game with this id (the games row), if it has one.
std::optional<std::string> loadGameRecord(Store& store, std::int64_t gameId);

// Level 1..40 from points: one level per 20 points.
int levelForPoints(std::int64_t points);

// Argon2id through libsodium. hashPassword returns an empty string on failure (out of memory).
std::string hashPassword(std::string_view password, unsigned long long ops, std::size_t memoryKiB);
bool verifyPassword(const std::string& hash, std::string_view password);

} // namespace vantrel::server
