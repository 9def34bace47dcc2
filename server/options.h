// Command-line options of vantrel-server and their defaults.
#pragma once

#include "bot.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::server {

// One room: its own listening port, stake and turn length, with its tables and players.
struct RoomSpec {
    std::string name;
    std::uint16_t port = 0; // 0: a free port from 1024 to kLastUsablePort
    int stake = 10;         // coins per remaining card
    int turnSeconds = 15;
    bool operator==(const RoomSpec&) const = default;
};

// The name of the room that --port, --stake and --turn-seconds make when no --room is given.
inline constexpr const char* kDefaultRoomName = "新手房";

// Reads "NAME:PORT:STAKE:TURNSECONDS"; the name is everything before the last three fields, so
// it may hold a colon. Returns the reason when the text is not a usable room.
struct ParsedRoom {
    std::optional<RoomSpec> room;
    std::string error;
};
ParsedRoom parseRoomSpec(const std::string& text);

// --export-game ID FILE: the replay of a recorded game written to a file.
struct GameExport {
    std::int64_t gameId = 0;
    std::string file;
};

struct Options {
    std::string bindAddress = "127.0.0.1";
    std::uint16_t port = 7010;
    std::string databasePath; // empty: the per-user data folder
    bool open = false;        // unknown accounts are created at their first login
    std::optional<std::string> createAccount;
    std::optional<GameExport> exportGame;
    std::uint64_t seed = 0; // 0: seeded from the system's random source
    bool seedGiven = false;
    int botWaitMs = 3000;
    int startWaitMs = 0;
    int botDelayMs = 800;
    BotLevel botLevel = BotLevel::hint;
    int turnSeconds = 15;
    int autoTurnLimit = 3;
    int rejoinGraceSeconds = 90;
    int stake = 10; // the room amount: coins per remaining card
    std::int64_t startCoins = 10000;
    std::int64_t relief = 500;
    bool wealthDoubling = false;
    std::string advertAddress;
    int maxConnections = 0; // 0: what the descriptor limit allows
    int maxFramesPerSecond = 40;
    int idleSeconds = 180;
    int loginWaitMs = 10000;
    int loginQueue = 64;           // password checks waiting or running at once
    int loginQueuePerAddress = 16; // of those, from one address
    int maxSpectators = 16;        // watching one table at once
    bool spectatorChat = false;    // spectators may chat with the table
    int botTables = 0;             // tables of four bots open from the start for visitors to watch
    // Argon2id cost for new password hashes; the defaults are libsodium's interactive limits.
    unsigned long long hashOps = 2;
    std::size_t hashMemoryKiB = 65536;
    bool quiet = false;
    int commitDelayMs = 0; // fault tests: each settlement's transaction stays open this long
    // Every room served, never empty: the --room options, else one from --port, --stake and
    // --turn-seconds.
    std::vector<RoomSpec> rooms;
    std::optional<std::uint16_t> webPort; // absent: no web server; 0: a free port
    std::string publicHost; // empty: the host a request reached us by, else the bind address
};

// The per-user data folder's database: $XDG_DATA_HOME/vantrel/server.db, else ~/.local/share/...
std::string defaultDatabasePath();

// Parses argv. On --help or an error, returns nullopt and sets exitCode (0 for help).
std::optional<Options> parseOptions(int argc, char** argv, int& exitCode);

} // namespace vantrel::server
