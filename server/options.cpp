#include "options.h"

#include "net.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdlib>
#include <iostream>

namespace vantrel::server {

std::string defaultDatabasePath() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0')
        return std::string(xdg) + "/vantrel/server.db";
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return std::string(home) + "/.local/share/vantrel/server.db";
    return "vantrel-server.db";
}

std::optional<Options> parseOptions(int argc, char** argv, int& exitCode) {
    Options o;
    CLI::App app{"vantrel-server: reference table server with bots, accounts and money"};
    app.add_option("--bind", o.bindAddress, "Address to listen on")->capture_default_str();
    app.add_option("--port", o.port, "TCP port; 0 picks a free one and prints it")
        ->check([](const std::string& s) {
            // Ports above this are refused by the table client, whose launch line holds the
            // port as a signed 16-bit number.
            return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos &&
                           s.size() <= 5 && std::stoi(s) <= kLastUsablePort
                       ? std::string{}
                       : "the table client takes ports from 0 to " +
                             std::to_string(kLastUsablePort);
        })
        ->capture_default_str();
    app.add_option("--db", o.databasePath,
                   "SQLite database path (default: " + defaultDatabasePath() + ")");
    app.add_flag("--open", o.open, "Create unknown accounts at their first login (demo)");
    std::string create;
    auto* createOpt =
        app.add_option("--create-account", create,
                       "Create account NAME with the password read from standard input, then exit");
    auto* seedOpt = app.add_option("--seed", o.seed, "Seed that makes every shuffle reproducible");
    app.add_option("--bot-wait", o.botWaitMs, "Milliseconds before empty seats get bots")
        ->check(CLI::Range(0, 3600000))
        ->capture_default_str();
    app.add_option("--start-wait", o.startWaitMs,
                   "Milliseconds a newly seated player is given before the first game starts")
        ->check(CLI::Range(0, 3600000))
        ->capture_default_str();
    app.add_option("--bot-delay", o.botDelayMs, "Milliseconds a bot thinks before acting")
        ->check(CLI::Range(0, 60000))
        ->capture_default_str();
    app.add_option("--turn-seconds", o.turnSeconds, "Seconds of a player's turn")
        ->check(CLI::Range(2, 120))
        ->capture_default_str();
    app.add_option("--auto-turn-limit", o.autoTurnLimit,
                   "Automatic turns before the client hides itself (0 = never)")
        ->check(CLI::Range(0, 255))
        ->capture_default_str();
    app.add_option("--rejoin-grace", o.rejoinGraceSeconds,
                   "Seconds a dropped player may rejoin the running game")
        ->check(CLI::Range(0, 3600))
        ->capture_default_str();
    app.add_option("--stake", o.stake, "Room amount: coins per remaining card")
        ->check(CLI::Range(1, 1000000))
        ->capture_default_str();
    app.add_option("--start-coins", o.startCoins, "Coins of a newly created account")
        ->check(CLI::Range(std::int64_t{0}, std::int64_t{1} << 40))
        ->capture_default_str();
    app.add_option("--relief", o.relief,
                   "Coins given once a day to a player who logs in short (0 = none)")
        ->check(CLI::Range(std::int64_t{0}, std::int64_t{1} << 40))
        ->capture_default_str();
    app.add_flag("--wealth-doubling", o.wealthDoubling, "Multiply results by the table's wealth");
    app.add_option("--advert", o.advertAddress, "Advertisement page address sent at login")
        ->check([](const std::string& s) {
            const bool printable =
                std::all_of(s.begin(), s.end(), [](char c) { return c > ' ' && c < 0x7F; });
            return s.size() <= 99 && printable
                       ? std::string{}
                       : std::string{"at most 99 printable ASCII characters"};
        });
    app.add_option("--max-connections", o.maxConnections,
                   "Connections served at once (default: what the descriptor limit allows)")
        ->check(CLI::Range(1, 1000000))
        ->capture_default_str();
    app.add_option("--max-frames-per-second", o.maxFramesPerSecond,
                   "Frames a connection may send per second before it is closed")
        ->check(CLI::Range(1, 100000))
        ->capture_default_str();
    app.add_option("--idle-seconds", o.idleSeconds, "Seconds of silence before a connection closes")
        ->check(CLI::Range(1, 86400))
        ->capture_default_str();
    app.add_option("--login-wait", o.loginWaitMs,
                   "Milliseconds a connection has to log in before it is closed")
        ->check(CLI::Range(100, 600000))
        ->capture_default_str();
    app.add_option("--login-queue", o.loginQueue,
                   "Logins waiting for their password check before more are told to come back")
        ->check(CLI::Range(1, 100000))
        ->capture_default_str();
    app.add_option("--login-queue-per-address", o.loginQueuePerAddress,
                   "Of those, logins from one address")
        ->check(CLI::Range(1, 100000))
        ->capture_default_str();
    app.add_option("--hash-ops", o.hashOps, "Argon2id passes for new password hashes")
        ->check(CLI::Range(1ULL, 10ULL))
        ->capture_default_str();
    app.add_option("--hash-memory-kib", o.hashMemoryKiB, "Argon2id memory for new password hashes")
        ->check(CLI::Range(std::size_t{8}, std::size_t{1} << 22))
        ->capture_default_str();
    app.add_flag("--quiet", o.quiet, "Log only warnings and errors");
    app.add_option("--commit-delay-ms", o.commitDelayMs,
                   "Fault tests only: milliseconds each settlement waits before its commit")
        ->check(CLI::Range(0, 60000))
        ->group("");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        exitCode = app.exit(e);
        return std::nullopt;
    }
    if (createOpt->count() > 0) o.createAccount = create;
    o.seedGiven = seedOpt->count() > 0;
    if (o.databasePath.empty()) o.databasePath = defaultDatabasePath();
    exitCode = 0;
    return o;
}

} // namespace vantrel::server
