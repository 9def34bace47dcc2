// Command-line options of vantrel-server and their defaults.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::server {

struct Options {
    std::string bindAddress = "127.0.0.1";
    std::uint16_t port = 7010;
    std::string databasePath; // empty: the per-user data folder
    bool open = false;        // unknown accounts are created at their first login
    std::optional<std::string> createAccount;
    std::uint64_t seed = 0; // 0: seeded from the system's random source
    bool seedGiven = false;
    int botWaitMs = 3000;
    int startWaitMs = 0;
    int botDelayMs = 800;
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
    // Argon2id cost for new password hashes; the defaults are libsodium's interactive limits.
    unsigned long long hashOps = 2;
    std::size_t hashMemoryKiB = 65536;
    bool quiet = false;
    int commitDelayMs = 0; // fault tests: each settlement's transaction stays open this long
};

// The per-user data folder's database: $XDG_DATA_HOME/vantrel/server.db, else ~/.local/share/...
std::string defaultDatabasePath();

// Parses argv. On --help or an error, returns nullopt and sets exitCode (0 for help).
std::optional<Options> parseOptions(int argc, char** argv, int& exitCode);

} // namespace vantrel::server
