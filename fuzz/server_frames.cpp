// Client frames through the server's hall and table state machine. Two players log in (the
// password check is taken as passed: hashing is not what is fuzzed) and sit at one table; the
// input is then a series of steps, each an operation byte and its bytes:
//   0: a frame for player (op >> 3) & 1, up to 272 bytes, the rest zero; with bit 2 the sender's
//      seat code is set to that player's, so the frame gets past the seat check;
//   1: the clock moves on by the next two bytes times 10 ms (bots act, turns expire);
//   2: that player's connection closes and a new one takes its place, not logged in;
//   3: the login checks under way finish, passed with bit 2, refused without.
// The random sources of the hall and its tables are seeded from the first eight bytes.
//
// Logging in and seating cost more than most runs: they are done once, and every run starts from
// a copy of that hall and of the store as it left it.
#include "hall.h"
#include "log.h"
#include "protocol/wire/client_messages.h"
#include "store.h"
#include "store_thread.h"

#include <SQLiteCpp/Backup.h>
#include <SQLiteCpp/SQLiteCpp.h>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace server = vantrel::server;
namespace wire = vantrel::wire;

namespace {

// One database for all runs, put back to the snapshot taken after the logins before a run when
// the last run wrote to it (most do not, and copying costs more than a run).
server::StoreThread* store = nullptr;
SQLite::Database* storeAfterLogins = nullptr;
int changesAtSnapshot = 0;

void Copy(SQLite::Database& from, SQLite::Database& to) {
    SQLite::Backup backup(to, from);
    backup.executeStep();
}

// The store thread runs a question in the batch of the writes before it, inside their
// transaction, and a database in a transaction is neither copied whole nor copied over: this
// question lets that batch commit, so the next one comes in a batch of its own.
void LetWritesCommit() {
    store->ask([](server::Store&) {});
}

void PutStoreBack() {
    LetWritesCommit();
    store->ask([](server::Store& s) {
        if (s.db->getTotalChanges() == changesAtSnapshot) return;
        Copy(*storeAfterLogins, *s.db);
        changesAtSnapshot = s.db->getTotalChanges();
    });
}

// Few enough that reconnections meet the share of slots kept for players.
constexpr std::size_t kMaxConnections = 4;

// Connections come from three addresses, so the per-address limits of the login checks are met.
// The server run every game is recorded under, as the server begins one at start-up.
std::uint64_t runId = 0;

std::string AddressOf(server::ConnId conn) {
    return "10.0.0." + std::to_string(conn % 3);
}

struct Run {
    server::Hall hall;
    server::Millis now = 0;
    std::array<server::ConnId, 2> conns{1, 2};
    server::ConnId nextConn = 3;

    Run() {
        server::HallConfig config;
        config.open = true;
        config.runId = runId;
        hall = server::makeHall(config, *store);
    }

    // Two players logged in and seated at one table.
    void LogIn() {
        const char* accounts[] = {"alice", "bob"};
        for (std::size_t i = 0; i < conns.size(); ++i) {
            server::hallOpened(hall, conns[i], AddressOf(conns[i]), now);
            Frame(conns[i], wire::Encode(wire::Login{accounts[i], "secret"}));
        }
        FinishLogins(true);
    }

    void Seed(std::uint64_t seed) {
        hall.random.seed(seed);
        for (auto& [id, entry] : hall.tables)
            entry.table.random.seed(seed + id);
    }

    // What the network layer does after every call: sends (dropped here) and closes. What
    // waits for the store is let go at once: losing the process is not what is fuzzed.
    void Settle() {
        server::hallRecorded(hall, hall.lastWrite);
        hall.out.clear();
        std::vector<server::ConnId> closing;
        closing.swap(hall.closing);
        for (server::ConnId conn : closing)
            server::hallClosed(hall, conn, now);
    }

    void FinishLogins(bool passed) {
        std::vector<server::AuthJob> jobs;
        jobs.swap(hall.authJobs);
        for (server::AuthJob& job : jobs) {
            job.ok = passed;
            if (job.storedHash.empty()) job.newHash = "not a hash";
            server::hallAuthDone(hall, std::move(job), now);
        }
        Settle();
    }

    void Frame(server::ConnId conn, const wire::Frame& frame) {
        server::hallFrame(hall, conn, frame, now);
        Settle();
    }

    std::uint8_t SeatCodeOf(server::ConnId conn) const {
        const auto it = hall.conns.find(conn);
        if (it == hall.conns.end() || it->second.seat < 0) return 0;
        return server::seatCode(it->second.seat);
    }
};

Run* afterLogins = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    server::setQuiet(true);
    store = new server::StoreThread(server::openStore(":memory:"));
    runId = store->ask([](server::Store& s) { return server::beginRun(s); });
    afterLogins = new Run;
    afterLogins->LogIn();
    storeAfterLogins = new SQLite::Database(":memory:", SQLite::OPEN_READWRITE);
    LetWritesCommit();
    store->ask([](server::Store& s) {
        Copy(*s.db, *storeAfterLogins);
        changesAtSnapshot = s.db->getTotalChanges();
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return 0;
    std::uint64_t seed = 0;
    std::memcpy(&seed, data, sizeof seed);
    PutStoreBack();
    Run run = *afterLogins;
    run.Seed(seed);

    std::size_t at = 8;
    while (at < size) {
        const std::uint8_t op = data[at++];
        server::ConnId& conn = run.conns[(op >> 3) & 1];
        switch (op & 3) {
        case 0: {
            wire::Frame frame{};
            const std::size_t length = std::min(frame.size(), size - at);
            std::memcpy(frame.data(), data + at, length);
            at += length;
            if (op & 4) frame[wire::offset::senderSeat] = run.SeatCodeOf(conn);
            run.Frame(conn, frame);
            break;
        }
        case 1: {
            if (size - at < 2) return 0;
            run.now += 10 * (data[at] | data[at + 1] << 8);
            at += 2;
            server::hallTimer(run.hall, run.now);
            run.Settle();
            break;
        }
        case 2:
            server::hallClosed(run.hall, conn, run.now);
            conn = run.nextConn++;
            if (server::hallAdmit(run.hall, kMaxConnections))
                server::hallOpened(run.hall, conn, AddressOf(conn), run.now);
            run.Settle();
            break;
        case 3:
            run.FinishLogins(op & 4);
            break;
        }
    }
    return 0;
}
