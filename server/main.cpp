// vantrel-server: the reference table server. See docs/rules.md for the game it runs.
#include "hall.h"
#include "log.h"
#include "net.h"
#include "options.h"
#include "store.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <random>
#include <sodium.h>
#include <string>

using namespace vantrel::server;

namespace {

// The password comes from standard input (one line) so that it never shows in a process list.
int createAccountFromStdin(const Options& o, Store& store) {
    const std::string& name = *o.createAccount;
    if (!validAccountName(name)) {
        std::cerr << "vantrel-server: an account name is 1 to 16 printable ASCII characters "
                     "without blanks\n";
        return 2;
    }
    std::string password;
    std::getline(std::cin, password);
    while (!password.empty() && (password.back() == '\r' || password.back() == '\n'))
        password.pop_back();
    if (password.empty() || password.size() > 228) {
        sodium_memzero(password.data(), password.size());
        std::cerr << "vantrel-server: the password (first line of standard input) must be 1 to 228 "
                     "bytes\n";
        return 2;
    }
    const std::string hash = hashPassword(password, o.hashOps, o.hashMemoryKiB);
    sodium_memzero(password.data(), password.size());
    if (hash.empty()) {
        std::cerr << "vantrel-server: hashing the password failed\n";
        return 1;
    }
    if (!createAccount(store, newProfile(name, o.startCoins), hash)) {
        std::cerr << "vantrel-server: account " << name << " exists already\n";
        return 1;
    }
    std::cout << "account " << name << " created\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    int exitCode = 0;
    const std::optional<Options> parsed = parseOptions(argc, argv, exitCode);
    if (!parsed) return exitCode;
    const Options& o = *parsed;
    setQuiet(o.quiet);
    Store store;
    try {
        store = openStore(o.databasePath);
    } catch (const std::exception& ex) {
        std::cerr << "vantrel-server: cannot open the database " << o.databasePath << ": "
                  << ex.what() << "\n";
        return 1;
    }
    if (o.createAccount) return createAccountFromStdin(o, store);
    store.commitDelay = std::chrono::milliseconds(o.commitDelayMs);

    HallConfig config;
    config.table.botWaitMs = o.botWaitMs;
    config.table.startWaitMs = o.startWaitMs;
    config.table.botDelayMs = o.botDelayMs;
    config.table.turnSeconds = o.turnSeconds;
    config.table.rejoinGraceSeconds = o.rejoinGraceSeconds;
    config.table.stake = o.stake;
    // Computer players must afford the room: at least 50 games' minimum.
    config.table.botCoins = std::max<std::int64_t>(20000, 1000 * o.stake);
    config.table.wealthDoubling = o.wealthDoubling;
    config.open = o.open;
    config.autoTurnLimit = o.autoTurnLimit;
    config.advertAddress = o.advertAddress;
    config.startCoins = o.startCoins;
    config.relief = o.relief;
    config.hashOps = o.hashOps;
    config.hashMemoryKiB = o.hashMemoryKiB;
    config.seed = o.seedGiven ? o.seed
                              : (static_cast<std::uint64_t>(std::random_device{}()) << 32) ^
                                    std::random_device{}();
    try {
        config.runId = beginRun(store);
    } catch (const std::exception& ex) {
        std::cerr << "vantrel-server: cannot write to the database " << o.databasePath << ": "
                  << ex.what() << "\n";
        return 1;
    }
    Hall hall = makeHall(config, store);
    logInfo("database " + o.databasePath + ", run " + std::to_string(config.runId) +
            (o.open ? ", open for new accounts" : "") +
            (o.seedGiven ? ", seed " + std::to_string(o.seed) : ""));

    NetConfig net;
    net.bindAddress = o.bindAddress;
    net.port = o.port;
    net.maxConnections = o.maxConnections;
    net.maxFramesPerSecond = o.maxFramesPerSecond;
    net.idleSeconds = o.idleSeconds;
    return runServer(net, hall, [](std::uint16_t port) {
        std::printf("vantrel-server listening on port %u\n", static_cast<unsigned>(port));
        std::fflush(stdout);
    });
}
