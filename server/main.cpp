// vantrel-server: the reference table server, one or more rooms on their own ports and the web
// pages that list them. See docs/rules.md for the game it runs.
#include "game_archive.h"
#include "hall.h"
#include "log.h"
#include "net.h"
#include "options.h"
#include "store.h"
#include "store_thread.h"
#include "web.h"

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

// Regenerates a recorded game's replay from the database (read only) and writes it.
int exportGame(const Options& o) {
    const GameExport& request = *o.exportGame;
    try {
        GameArchive archive(o.databasePath);
        const ReplayFile file = archive.replayFile(request.gameId);
        if (!file.problem.empty()) {
            std::cerr << "vantrel-server: " << file.problem << " in " << o.databasePath << "\n";
            return 1;
        }
        if (const std::string error = writeFileAtomically(request.file, file.bytes);
            !error.empty()) {
            std::cerr << "vantrel-server: " << error << "\n";
            return 1;
        }
        std::cout << "game " << request.gameId << " written to " << request.file << " ("
                  << file.frames << " frames, " << file.bytes.size() << " bytes)\n";
        return 0;
    } catch (const std::exception& ex) {
        std::cerr << "vantrel-server: cannot read the game records in " << o.databasePath << ": "
                  << ex.what() << "\n";
        return 1;
    }
}

// The web pages' own read-only way to the recorded games, beside the store thread's connection.
void servePlayedGames(WebServer& web, std::optional<GameArchive>& archive,
                      const std::string& databasePath) {
    archive.emplace(databasePath);
    web.serveGames(*archive);
}

// Descriptors kept back from connections: standard streams, the database with its journal
// files, the event loop's own and the worker's; then one listening socket a room and what the
// web pages may hold.
constexpr rlim_t kReservedDescriptors = 32;
constexpr rlim_t kMostConnections = 1000000;

// Raises the soft descriptor limit to the hard one and returns how many connections fit.
int connectionsTheDescriptorsAllow(rlim_t reserved) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1;
    const rlim_t wanted =
        limit.rlim_max == RLIM_INFINITY ? kMostConnections + reserved : limit.rlim_max;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
        rlimit raised = limit;
        raised.rlim_cur = wanted;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    if (limit.rlim_cur <= reserved) return 1;
    return static_cast<int>(std::min(limit.rlim_cur - reserved, kMostConnections));
}

// The settings every room shares; each room then sets its stake, turn, seed and run.
HallConfig sharedHallConfig(const Options& o) {
    HallConfig config;
    config.table.botWaitMs = o.botWaitMs;
    config.table.startWaitMs = o.startWaitMs;
    config.table.botDelayMs = o.botDelayMs;
    config.table.botLevel = o.botLevel;
    config.table.rejoinGraceSeconds = o.rejoinGraceSeconds;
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
    config.maxSpectators = static_cast<std::size_t>(o.maxSpectators);
    config.spectatorChat = o.spectatorChat;
    config.botTables = o.botTables;
    return config;
}

bool wildcardAddress(const std::string& address) {
    return address == "0.0.0.0" || address == "::";
}

// What the tests and scripts read to find the ports, written at once so that a reader that
// stops after the first line never makes a later write fail.
std::string startupLines(const std::vector<RoomSpec>& rooms,
                         const std::vector<std::uint16_t>& ports,
                         const std::optional<std::uint16_t>& webPort) {
    std::string text;
    for (std::size_t i = 0; i < rooms.size() && i < ports.size(); ++i) {
        const std::string port = std::to_string(ports[i]);
        text += "vantrel-server listening on port " + port + "\n";
        text += "vantrel-server room " + rooms[i].name + " on port " + port + " stake " +
                std::to_string(rooms[i].stake) + " turn " + std::to_string(rooms[i].turnSeconds) +
                "\n";
    }
    if (webPort) text += "vantrel-server web on port " + std::to_string(*webPort) + "\n";
    return text;
}

} // namespace

int main(int argc, char** argv) {
    int exitCode = 0;
    const std::optional<Options> parsed = parseOptions(argc, argv, exitCode);
    if (!parsed) return exitCode;
    const Options& o = *parsed;
    setQuiet(o.quiet);
    if (o.exportGame) return exportGame(o);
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
    std::vector<std::uint64_t> runs;
    for (std::size_t i = 0; i < o.rooms.size(); ++i) {
        try {
            // Each room numbers its tables from 1, so each is a run of its own in the records.
            runs.push_back(beginRun(store));
        } catch (const std::exception& ex) {
            std::cerr << "vantrel-server: cannot write to the database " << o.databasePath << ": "
                      << ex.what() << "\n";
            return 1;
        }
    }
    // From here on only the store thread touches the database.
    StoreThread storeThread(std::move(store));

    std::vector<RoomListing> listings;
    for (const RoomSpec& room : o.rooms)
        listings.push_back(
            RoomListing{room.name, room.port, room.stake, room.turnSeconds, 0, 0, {}});
    RoomBoard board(std::move(listings));
    std::optional<GameArchive> archive; // outlives the pages that read it
    std::optional<WebServer> web;
    HallConfig shared = sharedHallConfig(o);
    if (o.webPort) {
        try {
            web.emplace(WebConfig{o.bindAddress, *o.webPort, o.publicHost}, board);
            servePlayedGames(*web, archive, o.databasePath);
        } catch (const std::exception& ex) {
            logError(std::string("web pages: ") + ex.what());
            return 1;
        }
        if (shared.advertAddress.empty()) {
            const std::string host = o.publicHost.empty() ? o.bindAddress : o.publicHost;
            if (o.publicHost.empty() && wildcardAddress(o.bindAddress))
                logWarning("the advertisement address names " + host +
                           ", which other machines cannot reach: give --public-host");
            shared.advertAddress = siteAddress(host, web->port()) + "/advert";
        }
    }

    const std::uint64_t seed =
        o.seedGiven
            ? o.seed
            : (static_cast<std::uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}();
    std::vector<Hall> halls;
    halls.reserve(o.rooms.size());
    for (std::size_t i = 0; i < o.rooms.size(); ++i) {
        const RoomSpec& room = o.rooms[i];
        HallConfig config = shared;
        config.table.stake = room.stake;
        config.table.turnSeconds = room.turnSeconds;
        config.table.room = room.name;
        // Computer players must afford the room: at least 50 games' minimum.
        config.table.botCoins = std::max<std::int64_t>(20000, 1000 * room.stake);
        config.seed = seed + i;
        config.runId = runs[i];
        halls.push_back(makeHall(config, storeThread));
        logInfo("room " + room.name + ": database " + o.databasePath + ", run " +
                std::to_string(config.runId) + (o.open ? ", open for new accounts" : "") +
                (o.seedGiven ? ", seed " + std::to_string(config.seed) : ""));
    }

    for (std::size_t i = 0; i < halls.size(); ++i)
        halls[i].config.seatedElsewhere = [&halls, i](const std::string& account) {
            for (std::size_t other = 0; other < halls.size(); ++other)
                if (other != i && hallSeats(halls[other], account)) return true;
            return false;
        };

    NetConfig net;
    net.bindAddress = o.bindAddress;
    const rlim_t reserved =
        kReservedDescriptors + o.rooms.size() + (web ? WebServer::kMostDescriptors : 0);
    const int allowed = connectionsTheDescriptorsAllow(reserved) / static_cast<int>(o.rooms.size());
    net.maxConnections = o.maxConnections > 0 ? o.maxConnections : std::max(1, allowed);
    if (net.maxConnections > allowed)
        logWarning("--max-connections " + std::to_string(net.maxConnections) +
                   " is more than the descriptor limit allows (" + std::to_string(allowed) +
                   " a room): connections past that wait until descriptors are free");
    net.maxFramesPerSecond = o.maxFramesPerSecond;
    net.idleSeconds = o.idleSeconds;
    std::vector<RoomEndpoint> endpoints;
    for (std::size_t i = 0; i < o.rooms.size(); ++i)
        endpoints.push_back(RoomEndpoint{halls[i], o.rooms[i].port});
    ServerEvents events;
    events.onListening = [&](const std::vector<std::uint16_t>& ports) {
        board.setPorts(ports);
        const std::string lines =
            startupLines(o.rooms, ports, web ? std::optional(web->port()) : std::nullopt);
        std::fwrite(lines.data(), 1, lines.size(), stdout);
        std::fflush(stdout);
        if (web) web->start();
    };
    events.onCounts = [&board](std::size_t room, const HallCounts& counts) {
        board.setCounts(room, counts);
    };
    events.onTables = [&board](std::size_t room, std::vector<TableListing> tables) {
        board.setTables(room, std::move(tables));
    };
    const int status = runServer(net, endpoints, events, storeThread);
    if (web) web->stop();
    return status;
}
