// Client frames through the server's hall and table state machine. Two players log in (the
// password check is taken as passed: hashing is not what is fuzzed) and sit at one table; the
// input is then a series of steps, each an operation byte and its bytes:
//   0: a frame for player (op >> 3) & 1, up to 272 bytes, the rest zero; with bit 2 the sender's
//      seat code is set to that player's, so the frame gets past the seat check;
//   1: the clock moves on by the next two bytes times 10 ms (bots act, turns expire);
//   2: that player's connection closes and a new one takes its place, not logged in;
//   3: the login checks under way finish, passed with bit 2, refused without.
// The random source of the hall and its tables is seeded from the first eight bytes.
#include "hall.h"
#include "log.h"
#include "protocol/wire/client_messages.h"
#include "store.h"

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

// Opening a database costs more than a whole run: one for all runs, emptied before each.
server::Store* store = nullptr;

void EmptyStore() {
    SQLite::Database& db = *store->db;
    std::vector<std::string> tables;
    SQLite::Statement names(db, "SELECT name FROM sqlite_master WHERE type = 'table'");
    while (names.executeStep())
        tables.push_back(names.getColumn(0).getString());
    db.exec("PRAGMA foreign_keys=OFF");
    for (const std::string& table : tables)
        db.exec("DELETE FROM \"" + table + "\"");
    db.exec("PRAGMA foreign_keys=ON");
}

// Few enough that reconnections meet the share of slots kept for players.
constexpr std::size_t kMaxConnections = 4;

// Connections come from three addresses, so the per-address limits of the login checks are met.
std::string AddressOf(server::ConnId conn) {
    return "10.0.0." + std::to_string(conn % 3);
}

struct Run {
    server::Hall hall;
    server::Millis now = 0;
    std::array<server::ConnId, 2> conns{1, 2};
    server::ConnId nextConn = 3;

    explicit Run(std::uint64_t seed) {
        server::HallConfig config;
        config.open = true;
        config.seed = seed;
        EmptyStore();
        hall = server::makeHall(config, *store);
    }

    // What the network layer does after every call: sends (dropped here) and closes.
    void Settle() {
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

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    server::setQuiet(true);
    store = new server::Store(server::openStore(":memory:"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return 0;
    std::uint64_t seed = 0;
    std::memcpy(&seed, data, sizeof seed);
    Run run(seed);
    const char* accounts[] = {"alice", "bob"};
    for (std::size_t i = 0; i < run.conns.size(); ++i) {
        server::hallOpened(run.hall, run.conns[i], AddressOf(run.conns[i]), run.now);
        run.Frame(run.conns[i], wire::Encode(wire::Login{accounts[i], "secret"}));
    }
    run.FinishLogins(true);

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
