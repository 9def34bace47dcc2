// The hall: connections, logins, rejoins and the tables they sit at, without sockets. The
// network layer feeds it connection events and whole frames and sends what it queues in
// `out`; password hashing is handed out as jobs so that it runs off the network thread.
#pragma once

#include "protocol/wire/frame.h"
#include "store.h"
#include "table.h"

#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace vantrel::server {

using ConnId = std::uint64_t;

struct HallConfig {
    TableConfig table;
    bool open = false;
    int autoTurnLimit = 3;
    std::string advertAddress;
    std::int64_t startCoins = 10000;
    std::int64_t relief = 500; // coins granted once a day to a player who logs in short
    unsigned long long hashOps = 2;
    std::size_t hashMemoryKiB = 65536;
    std::uint64_t seed = 1;
    std::uint64_t runId = 0; // this run's number in the store, stamped on every recorded game
};

// A password check (or a new account's hash) to run on a worker thread.
struct AuthJob {
    ConnId conn = 0;
    bool rejoin = false;
    std::string account;
    std::string password;   // wiped by runAuth
    std::string storedHash; // empty: a new account is created with newHash
    unsigned long long hashOps = 2;
    std::size_t hashMemoryKiB = 65536;
    wire::EchoToken echoToken = 0;
    std::int32_t rejoinKey = 0;
    bool ok = false;
    std::string newHash;
};

// Verifies or hashes; safe on any thread. Wipes the password.
void runAuth(AuthJob& job);

enum class ConnState : std::uint8_t { awaitingLogin, authenticating, seated, closing };

struct ConnInfo {
    ConnState state = ConnState::awaitingLogin;
    std::string account;
    std::uint64_t table = 0;
    int seat = -1;
    int badFrames = 0;
};

struct TableEntry {
    Table table;
    std::array<ConnId, kSeats> conns{}; // 0: no connection at that seat
};

struct Outbound {
    ConnId conn = 0;
    wire::Frame frame{};
};

struct Hall {
    HallConfig config;
    Store* store = nullptr;
    std::mt19937_64 random;
    std::unordered_map<ConnId, ConnInfo> conns;
    std::map<std::uint64_t, TableEntry> tables;
    std::set<std::pair<Millis, std::uint64_t>> schedule;
    std::unordered_map<std::uint64_t, Millis> scheduled;
    std::uint64_t nextTableId = 1;
    // Drained by the network layer after every call.
    std::vector<Outbound> out;
    std::vector<ConnId> closing; // close once what is queued for them has been sent
    std::vector<AuthJob> authJobs;
};

Hall makeHall(const HallConfig& config, Store& store);

void hallOpened(Hall& h, ConnId conn, Millis now);
void hallFrame(Hall& h, ConnId conn, const wire::Frame& frame, Millis now);
void hallClosed(Hall& h, ConnId conn, Millis now);
void hallAuthDone(Hall& h, AuthJob&& job, Millis now);
void hallTimer(Hall& h, Millis now);
Millis hallDeadline(const Hall& h); // -1: nothing scheduled
// Tells every seated player that the server stops, and closes every connection.
void hallShutdown(Hall& h);

} // namespace vantrel::server
