#include "net.h"

#include "frame_budget.h"
#include "log.h"

#include <algorithm>
#include <asio.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <random>
#include <unordered_map>

namespace vantrel::server {

namespace {

using asio::ip::tcp;
using SteadyClock = std::chrono::steady_clock;

constexpr std::size_t kMaxQueuedFrames = 1024; // a client that reads nothing is dropped
// A client sends a frame or two at a time; a read of a few frames keeps thousands of idle
// connections small.
constexpr std::size_t kFramesPerRead = 4;
static_assert(sizeof(wire::Frame) == wire::kFrameSize, "queued frames lie back to back");
constexpr auto kShutdownGrace = std::chrono::milliseconds(500);
// After a failed accept (most often: no descriptor left) the next try waits, so that the
// pending connection does not make the loop spin.
constexpr auto kAcceptBackoff = std::chrono::milliseconds(100);
constexpr std::uint16_t kFirstPickedPort = 1024;
constexpr int kPortPicks = 200;

// A warning that may recur many times a second: written at most once a second, with the
// number of repeats left out since.
struct RepeatedWarning {
    SteadyClock::time_point next{};
    int skipped = 0;

    void warn(const std::string& text) {
        const auto t = SteadyClock::now();
        if (t < next) {
            ++skipped;
            return;
        }
        logWarning(skipped == 0 ? text
                                : text + " (and " + std::to_string(skipped) + " more like it)");
        skipped = 0;
        next = t + std::chrono::seconds(1);
    }
};

struct Room;

struct Connection : std::enable_shared_from_this<Connection> {
    Connection(Room& r, tcp::socket sock, ConnId i, FrameBudget b)
        : room(r), socket(std::move(sock)), id(i), budget(b) {}
    Room& room;
    tcp::socket socket;
    ConnId id;
    std::array<std::uint8_t, kFramesPerRead * wire::kFrameSize> readBuffer{};
    wire::Frame partial{};
    std::size_t partialSize = 0;
    // Frames are never written one by one: those queued while a write is in flight all go in
    // the next one, so a burst costs one system call per connection instead of one per frame.
    std::vector<wire::Frame> queued;
    std::vector<wire::Frame> inFlight;
    bool writing = false;
    bool closeAfterFlush = false;
    bool closed = false;
    SteadyClock::time_point lastFrame = SteadyClock::now();
    FrameBudget budget;

    void read();
    void write();
    void close(const std::string& why);
};

// What the rooms share: the one event loop, the password worker, the signals, the clock, the
// connection numbers (one series, so that the log tells every connection apart) and the
// shutdown.
struct Service {
    Service(asio::io_context& context, const NetConfig& c, const ServerEvents& e)
        : io(context), config(c), events(e), grace(context), signals(context, SIGINT, SIGTERM),
          started(SteadyClock::now()) {}

    asio::io_context& io;
    NetConfig config;
    const ServerEvents& events;
    asio::steady_timer grace;
    asio::signal_set signals;
    asio::thread_pool hashers{1};
    std::vector<std::unique_ptr<Room>> rooms;
    ConnId nextId = 1;
    SteadyClock::time_point started;
    bool stopping = false;

    Millis now() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - started)
            .count();
    }

    bool allClosed() const;
    void shutdown();
};

// One room: its acceptor, its connections and the hall they feed.
struct Room {
    Room(Service& s, Hall& h, std::size_t i)
        : service(s), io(s.io), hall(h), index(i), config(s.config), acceptor(s.io),
          acceptPause(s.io), timer(s.io), sweep(s.io) {}

    Service& service;
    asio::io_context& io;
    Hall& hall;
    std::size_t index;
    const NetConfig& config;
    tcp::acceptor acceptor;
    asio::steady_timer acceptPause;
    RepeatedWarning acceptFailed;
    RepeatedWarning refused;
    asio::steady_timer timer;
    asio::steady_timer sweep;
    std::unordered_map<ConnId, std::shared_ptr<Connection>> conns;
    bool flushing = false;
    std::optional<HallCounts> published;
    std::optional<std::uint64_t> publishedTables; // the version of the table list published
    // The hall deadline the timer waits for, -1 for none: most events leave the deadline as it
    // was, and setting the timer again costs a system call.
    Millis armedFor = -1;

    Millis now() const { return service.now(); }
    bool stopping() const { return service.stopping; }

    void accept() {
        acceptor.async_accept([this](const asio::error_code& ec, tcp::socket sock) {
            if (ec) {
                if (ec == asio::error::operation_aborted || stopping()) return;
                acceptFailed.warn("accept failed: " + ec.message());
                acceptPause.expires_after(kAcceptBackoff);
                acceptPause.async_wait([this](const asio::error_code& e) {
                    if (!e && !stopping()) accept();
                });
                return;
            }
            if (stopping()) return;
            const bool admitted = hallAdmit(hall, static_cast<std::size_t>(config.maxConnections));
            afterEvent(); // closes a connection the hall gave up to make room
            if (!admitted) {
                refused.warn("connection refused: limit of " +
                             std::to_string(config.maxConnections) + " reached");
                asio::error_code ignored;
                sock.close(ignored);
                accept();
                return;
            }
            asio::error_code ignored;
            sock.set_option(tcp::no_delay(true), ignored);
            const ConnId id = service.nextId++;
            const auto remote = sock.remote_endpoint(ignored);
            auto c = std::make_shared<Connection>(
                *this, std::move(sock), id, makeFrameBudget(config.maxFramesPerSecond, now()));
            conns.emplace(id, c);
            logInfo("connection " + std::to_string(id) + " from " + remote.address().to_string() +
                    ":" + std::to_string(remote.port()) + " to port " +
                    std::to_string(acceptor.local_endpoint(ignored).port()));
            hallOpened(hall, id, remote.address().to_string(), now());
            c->read();
            accept();
        });
    }

    // Everything the hall queued: frames out, connections to close, passwords to check.
    // Closing a connection calls back into the hall, which may queue more: loop, never nest.
    void afterEvent() {
        if (flushing) return;
        flushing = true;
        while (!hall.out.empty() || !hall.closing.empty() || !hall.authJobs.empty()) {
            std::vector<Outbound> out;
            out.swap(hall.out);
            // Everything this event produced is queued before any write starts, so that each
            // connection gets it in one write.
            std::vector<std::shared_ptr<Connection>> written;
            for (Outbound& o : out) {
                auto it = conns.find(o.conn);
                if (it == conns.end() || it->second->closed) continue;
                std::shared_ptr<Connection> c = it->second;
                if (c->queued.size() >= kMaxQueuedFrames) {
                    c->close("does not read its frames");
                    continue;
                }
                c->queued.push_back(o.frame);
                written.push_back(std::move(c));
            }
            for (const std::shared_ptr<Connection>& c : written)
                c->write();
            std::vector<ConnId> closing;
            closing.swap(hall.closing);
            for (ConnId id : closing) {
                auto it = conns.find(id);
                if (it == conns.end()) continue;
                std::shared_ptr<Connection> c = it->second;
                c->closeAfterFlush = true;
                if (c->queued.empty() && !c->writing) c->close("closed by the server");
            }
            std::vector<AuthJob> jobs;
            jobs.swap(hall.authJobs);
            for (AuthJob& job : jobs) {
                asio::post(service.hashers, [this, job = std::move(job)]() mutable {
                    runAuth(job);
                    asio::post(io, [this, job = std::move(job)]() mutable {
                        hallAuthDone(hall, std::move(job), now());
                        afterEvent();
                    });
                });
            }
        }
        flushing = false;
        publishCounts();
        if (!stopping()) armTimer();
    }

    void publishCounts() {
        if (publishedTables != hall.tableListVersion) {
            publishedTables = hall.tableListVersion;
            if (service.events.onTables) service.events.onTables(index, hallTableList(hall));
        }
        const HallCounts counts = hallCounts(hall);
        if (published == counts) return;
        published = counts;
        if (service.events.onCounts) service.events.onCounts(index, counts);
    }

    void armTimer() {
        const Millis next = hallDeadline(hall);
        if (next == armedFor) return;
        armedFor = next;
        if (next < 0) {
            timer.cancel();
            return;
        }
        timer.expires_at(service.started + std::chrono::milliseconds(next));
        timer.async_wait([this](const asio::error_code& ec) {
            if (ec) return;
            armedFor = -1;
            hallTimer(hall, now());
            afterEvent();
        });
    }

    void armSweep() {
        sweep.expires_after(std::chrono::seconds(1));
        sweep.async_wait([this](const asio::error_code& ec) {
            if (ec) return;
            const auto limit = SteadyClock::now() - std::chrono::seconds(config.idleSeconds);
            std::vector<std::shared_ptr<Connection>> idle;
            for (auto& [id, c] : conns)
                if (c->lastFrame < limit) idle.push_back(c);
            for (auto& c : idle)
                c->close("idle for " + std::to_string(config.idleSeconds) + " s");
            armSweep();
        });
    }

    void connectionGone(Connection& c) {
        const ConnId id = c.id;
        auto keep = conns.find(id);
        if (keep == conns.end()) return;
        auto holder = keep->second; // keeps c alive until this handler returns
        conns.erase(keep);
        hallClosed(hall, id, now());
        afterEvent();
        if (stopping() && service.allClosed()) io.stop();
    }

    void shutdown() {
        asio::error_code ignored;
        acceptor.close(ignored);
        acceptPause.cancel();
        sweep.cancel();
        hallShutdown(hall);
        afterEvent();
        timer.cancel();
    }
};

bool Service::allClosed() const {
    return std::all_of(rooms.begin(), rooms.end(),
                       [](const std::unique_ptr<Room>& r) { return r->conns.empty(); });
}

void Service::shutdown() {
    if (stopping) return;
    stopping = true;
    logInfo("shutting down");
    for (auto& room : rooms)
        room->shutdown();
    if (allClosed()) {
        io.stop();
        return;
    }
    grace.expires_after(kShutdownGrace);
    grace.async_wait([this](const asio::error_code&) { io.stop(); });
}

void Connection::read() {
    auto self = shared_from_this();
    socket.async_read_some(
        asio::buffer(readBuffer), [this, self](const asio::error_code& ec, std::size_t n) {
            if (ec) {
                close(ec == asio::error::eof ? "closed by the peer" : ec.message());
                return;
            }
            std::size_t at = 0;
            while (at < n && !closed) {
                const std::size_t take = std::min(n - at, wire::kFrameSize - partialSize);
                std::copy_n(readBuffer.begin() + static_cast<std::ptrdiff_t>(at), take,
                            partial.begin() + static_cast<std::ptrdiff_t>(partialSize));
                partialSize += take;
                at += take;
                if (partialSize < wire::kFrameSize) break;
                partialSize = 0;
                lastFrame = SteadyClock::now();
                if (!takeFrame(budget, room.now())) {
                    close("flooding: more than " + std::to_string(room.config.maxFramesPerSecond) +
                          " frames a second");
                    return;
                }
                if (closeAfterFlush) continue;
                hallFrame(room.hall, id, partial, room.now());
                room.afterEvent();
            }
            if (!closed) read();
        });
}

void Connection::write() {
    if (writing || queued.empty() || closed) return;
    writing = true;
    inFlight.swap(queued);
    auto self = shared_from_this();
    asio::async_write(socket, asio::buffer(inFlight.data(), inFlight.size() * wire::kFrameSize),
                      [this, self](const asio::error_code& ec, std::size_t) {
                          writing = false;
                          if (ec) {
                              close(ec.message());
                              return;
                          }
                          // Given back at once: most connections wait far longer between
                          // writes than a write takes, and thousands of them idle.
                          inFlight = {};
                          if (!queued.empty()) {
                              write();
                          } else if (closeAfterFlush) {
                              close("closed by the server");
                          }
                      });
}

void Connection::close(const std::string& why) {
    if (closed) return;
    closed = true;
    logInfo("connection " + std::to_string(id) + ": " + why);
    asio::error_code ignored;
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
    room.connectionGone(*this);
}

// The system's own choice of a free port lies above what a client can read, so a free one is
// picked here from the usable range.
void bindPickedPort(tcp::acceptor& acceptor, tcp::endpoint endpoint) {
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> pick(kFirstPickedPort, kLastUsablePort);
    asio::error_code ec;
    for (int attempt = 0; attempt < kPortPicks; ++attempt) {
        endpoint.port(static_cast<std::uint16_t>(pick(random)));
        acceptor.bind(endpoint, ec);
        if (!ec) return;
        if (ec != asio::error::address_in_use && ec != asio::error::access_denied) break;
    }
    throw asio::system_error(ec, "no free port between " + std::to_string(kFirstPickedPort) +
                                     " and " + std::to_string(kLastUsablePort));
}

} // namespace

int runServer(const NetConfig& net, const std::vector<RoomEndpoint>& rooms,
              const ServerEvents& events, StoreThread& store) {
    asio::io_context io(1);
    Service service(io, net, events);
    std::vector<std::uint16_t> ports;
    for (const RoomEndpoint& endpoint : rooms) {
        auto room = std::make_unique<Room>(service, endpoint.hall, service.rooms.size());
        try {
            const tcp::endpoint address(asio::ip::make_address(net.bindAddress), endpoint.port);
            room->acceptor.open(address.protocol());
            room->acceptor.set_option(tcp::acceptor::reuse_address(true));
            if (endpoint.port == 0)
                bindPickedPort(room->acceptor, address);
            else
                room->acceptor.bind(address);
            room->acceptor.listen(asio::socket_base::max_listen_connections);
        } catch (const std::exception& ex) {
            logError("cannot listen on " + net.bindAddress + ":" + std::to_string(endpoint.port) +
                     ": " + ex.what());
            return 1;
        }
        ports.push_back(room->acceptor.local_endpoint().port());
        logInfo("listening on " + net.bindAddress + ":" + std::to_string(ports.back()));
        service.rooms.push_back(std::move(room));
    }
    if (events.onListening) events.onListening(ports);
    service.signals.async_wait([&service](const asio::error_code& ec, int) {
        if (!ec) service.shutdown();
    });
    store.onDurable([&service](StoreThread::Ticket ticket) {
        asio::post(service.io, [&service, ticket] {
            for (auto& room : service.rooms) {
                hallRecorded(room->hall, ticket);
                room->afterEvent();
            }
        });
    });
    for (auto& room : service.rooms) {
        room->publishCounts();
        room->accept();
        room->armSweep();
    }
    io.run();
    store.onDurable(nullptr);
    service.hashers.stop();
    service.hashers.join();
    return 0;
}

} // namespace vantrel::server
