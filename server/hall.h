// The hall: connections, logins, rejoins and the tables they sit at, without sockets. The
// network layer feeds it connection events and whole frames and sends what it queues in
// `out`; password hashing is handed out as jobs so that it runs off the network thread.
#pragma once

#include "protocol/wire/frame.h"
#include "store.h"
#include "store_thread.h"
#include "table.h"
#include "table_listing.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace vantrel::server {

using ConnId = std::uint64_t;

// Failed logins hold back their address and their account: a few are free, then each one
// doubles the wait before the next password is checked; a quiet spell forgets them.
struct LoginThrottle {
    int freeFailures = 3;
    Millis firstDelayMs = 1000;
    Millis maxDelayMs = 300000;
    Millis forgetAfterMs = 900000;
};

// How long a login is held back after this many failures in a row.
Millis loginDelay(const LoginThrottle& throttle, int failures);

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
    std::uint64_t runId = 0;    // this run's number in the store, stamped on every recorded game
    Millis loginWaitMs = 10000; // a connection that has not logged in by then is closed
    // Password checks waiting or running. One worker hashes them in turn, so a longer queue
    // only delays every login behind it; the queue is served one address after another, so
    // that one address's flood delays others by little.
    std::size_t maxPendingAuth = 64;
    std::size_t maxPendingAuthPerAddress = 16;
    std::size_t authsAtOnce = 2; // handed to the worker at once: one runs, one waits there
    LoginThrottle throttle;
    std::size_t maxSpectators = 16; // watching one table at once
    bool spectatorChat = false;     // spectators' chat lines reach the table
    int botTables = 0;              // tables of four bots, open from the start, playing for ever
    // Whether the account holds a seat in another room of the server: an account sits in one
    // room at a time, so such a login is told to come back later. Called on the io thread.
    std::function<bool(const std::string& account)> seatedElsewhere;
};

// What a password check is for: a seat, a seat back after a dropped connection, or watching
// a table. Only a login may create its account.
enum class AuthKind : std::uint8_t { login, rejoin, watch };

// A password check (or a new account's hash) to run on a worker thread.
struct AuthJob {
    ConnId conn = 0;
    std::string address;
    AuthKind kind = AuthKind::login;
    std::string account;
    std::string password;   // wiped by runAuth
    std::string storedHash; // empty: a new account is created with newHash
    unsigned long long hashOps = 2;
    std::size_t hashMemoryKiB = 65536;
    wire::EchoToken echoToken = 0;
    std::int32_t rejoinKey = 0;
    std::uint32_t table = 0; // the table a watch names
    bool ok = false;
    std::string newHash;
};

// Verifies or hashes; safe on any thread. Wipes the password.
void runAuth(AuthJob& job);

enum class ConnState : std::uint8_t { awaitingLogin, authenticating, seated, watching, closing };

struct ConnInfo {
    ConnState state = ConnState::awaitingLogin; // changed through the hall, which counts them
    std::string address;
    std::string account;
    std::string nickname;    // spectators: named in their chat lines
    std::uint64_t table = 0; // the table sat at or watched
    int seat = -1;
    int badFrames = 0;
};

struct TableEntry {
    Table table;
    std::array<ConnId, kSeats> conns{}; // 0: no connection at that seat
    StoreThread::Ticket lastGame = 0;   // the store's ticket for the latest settled game
    std::vector<ConnId> spectators;     // in the order they came
    bool botsOnly = false;              // opened for visitors to watch: never closes
    TableListing listing;               // as the table list shows it now
};

struct Outbound {
    ConnId conn = 0;
    wire::Frame frame{};
};

// A frame, or without one a close, that waits until a write to the store is on disk.
struct HeldBack {
    StoreThread::Ticket ticket = 0;
    ConnId conn = 0;
    std::optional<wire::Frame> frame;
};

struct FailedLogins {
    int count = 0;
    Millis last = 0;
};

struct Hall {
    HallConfig config;
    StoreThread* store = nullptr;
    std::mt19937_64 random;
    std::unordered_map<ConnId, ConnInfo> conns;
    std::map<std::uint64_t, TableEntry> tables;
    std::set<std::pair<Millis, std::uint64_t>> schedule;
    std::unordered_map<std::uint64_t, Millis> scheduled;
    std::uint64_t nextTableId = 1;
    std::deque<std::pair<Millis, ConnId>> loginDeadlines; // in the order the connections opened
    std::size_t pendingLogins = 0;                        // connections neither seated nor closing
    std::size_t seatedPlayers = 0;                        // connections holding a seat
    std::size_t authsPending = 0;                         // waiting or running
    std::size_t authsRunning = 0;                         // handed out in authJobs and not yet back
    std::unordered_map<std::string, std::size_t> authsByAddress;       // waiting or running
    std::unordered_map<std::string, std::deque<AuthJob>> authsWaiting; // per address
    std::deque<std::string> authTurns; // addresses with waiting checks, the next one first
    std::unordered_map<std::string, FailedLogins> failedByAddress;
    std::unordered_map<std::string, FailedLogins> failedByAccount;
    // Drained by the network layer after every call.
    std::vector<Outbound> out;
    std::vector<ConnId> closing;   // close once what is queued for them has been sent
    std::vector<AuthJob> authJobs; // at most authsAtOnce handed out at a time
    // Frames (and closes) waiting for settled games to be on disk, in the order made; later
    // frames for the same connections wait behind them.
    std::deque<HeldBack> heldBack;
    std::unordered_map<ConnId, std::size_t> heldBackFor; // how many wait for each connection
    StoreThread::Ticket lastWrite = 0;                   // the ticket of the latest settled game
    StoreThread::Ticket recorded = 0;                    // every write up to it is on disk
    std::uint64_t tableListVersion = 0;                  // counts changes of the table list
};

// Opens the bot tables the configuration asks for; their first games start at once.
Hall makeHall(const HallConfig& config, StoreThread& store);

// Whether one more connection may be taken now. Connections that have not logged in get at
// most three quarters of the slots; when they hold their share (or all slots are taken), the
// oldest of them that has not even sent a login is closed to make room.
bool hallAdmit(Hall& h, std::size_t maxConnections);
void hallOpened(Hall& h, ConnId conn, const std::string& address, Millis now);
void hallFrame(Hall& h, ConnId conn, const wire::Frame& frame, Millis now);
void hallClosed(Hall& h, ConnId conn, Millis now);
void hallAuthDone(Hall& h, AuthJob&& job, Millis now);
void hallTimer(Hall& h, Millis now);
Millis hallDeadline(const Hall& h); // -1: nothing scheduled
// Every write to the store up to `ticket` is on disk: what waited for them goes out.
void hallRecorded(Hall& h, StoreThread::Ticket ticket);

// What the web pages show of a room; kept as counters so that reading it costs nothing per frame.
struct HallCounts {
    std::size_t seatedPlayers = 0; // seats held by logged-in human players
    std::size_t tables = 0;        // tables open
    bool operator==(const HallCounts&) const = default;
};
HallCounts hallCounts(const Hall& h);
// Every open table as the table list shows it, by table number. The hall's tableListVersion
// tells when it changed, so that it is built only then.
std::vector<TableListing> hallTableList(const Hall& h);
// Whether the account holds a seat at one of the hall's tables, connected or not.
bool hallSeats(const Hall& h, const std::string& account);
// Tells every seated player that the server stops, and closes every connection.
void hallShutdown(Hall& h);

} // namespace vantrel::server
