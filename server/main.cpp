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
#include <sys/resource.h>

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

// Descriptors kept back from connections: standard streams, the database with its journal
// files, the listening socket, the event loop's own and the worker's.
constexpr rlim_t kReservedDescriptors = 32;
constexpr rlim_t kMostConnections = 1000000;

// Raises the soft descriptor limit to the hard one and returns how many connections fit.
int connectionsTheDescriptorsAllow() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1;
    const rlim_t wanted =
        limit.rlim_max == RLIM_INFINITY ? kMostConnections + kReservedDescriptors : limit.rlim_max;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
        rlimit raised = limit;
        raised.rlim_cur = wanted;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    if (limit.rlim_cur <= kReservedDescriptors) return 1;
    return static_cast<int>(std::min(limit.rlim_cur - kReservedDescriptors, kMostConnections));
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
    config.loginWaitMs = o.loginWaitMs;
    config.maxPendingAuth = static_cast<std::size_t>(o.loginQueue);
    config.maxPendingAuthPerAddress = static_cast<std::size_t>(o.loginQueuePerAddress);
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
    const int allowed = connectionsTheDescriptorsAllow();
    net.maxConnections = o.maxConnections > 0 ? o.maxConnections : allowed;
    if (net.maxConnections > allowed)
        logWarning("--max-connections " + std::to_string(net.maxConnections) +
                   " is more than the descriptor limit allows (" + std::to_string(allowed) +
                   "): connections past that wait until descriptors are free");
    net.maxFramesPerSecond = o.maxFramesPerSecond;
    net.idleSeconds = o.idleSeconds;
    return runServer(net, hall, [](std::uint16_t port) {
        std::printf("vantrel-server listening on port %u\n", static_cast<unsigned>(port));
        std::fflush(stdout);
    });
}
