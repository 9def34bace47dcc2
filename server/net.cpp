#include "net.h"

#include "frame_budget.h"
#include "log.h"

#include <asio.hpp>
#include <chrono>
#include <deque>
#include <memory>
#include <random>
#include <unordered_map>

namespace vantrel::server {

namespace {

using asio::ip::tcp;
using SteadyClock = std::chrono::steady_clock;

constexpr std::size_t kMaxQueuedFrames = 1024; // a client that reads nothing is dropped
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

struct Server;

struct Connection : std::enable_shared_from_this<Connection> {
    Connection(Server& s, tcp::socket sock, ConnId i, FrameBudget b)
        : server(s), socket(std::move(sock)), id(i), budget(b) {}
    Server& server;
    tcp::socket socket;
    ConnId id;
    std::array<std::uint8_t, 4096> readBuffer{};
    wire::Frame partial{};
    std::size_t partialSize = 0;
    std::deque<wire::Frame> writeQueue;
    bool writing = false;
    bool closeAfterFlush = false;
    bool closed = false;
    SteadyClock::time_point lastFrame = SteadyClock::now();
    FrameBudget budget;

    void read();
    void write();
    void close(const std::string& why);
};

struct Server {
    Server(asio::io_context& context, Hall& h, const NetConfig& c)
        : io(context), hall(h), config(c), acceptor(context), acceptPause(context), timer(context),
          sweep(context), signals(context, SIGINT, SIGTERM), started(SteadyClock::now()) {}

    asio::io_context& io;
    Hall& hall;
    NetConfig config;
    tcp::acceptor acceptor;
    asio::steady_timer acceptPause;
    RepeatedWarning acceptFailed;
    RepeatedWarning refused;
    asio::steady_timer timer;
    asio::steady_timer sweep;
    asio::signal_set signals;
    asio::thread_pool hashers{1};
    std::unordered_map<ConnId, std::shared_ptr<Connection>> conns;
    ConnId nextId = 1;
    SteadyClock::time_point started;
    bool stopping = false;
    bool flushing = false;

    Millis now() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - started)
            .count();
    }

    void accept() {
        acceptor.async_accept([this](const asio::error_code& ec, tcp::socket sock) {
            if (ec) {
                if (ec == asio::error::operation_aborted || stopping) return;
                acceptFailed.warn("accept failed: " + ec.message());
                acceptPause.expires_after(kAcceptBackoff);
                acceptPause.async_wait([this](const asio::error_code& e) {
                    if (!e && !stopping) accept();
                });
                return;
            }
            if (stopping) return;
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
            const ConnId id = nextId++;
            const auto remote = sock.remote_endpoint(ignored);
            auto c = std::make_shared<Connection>(
                *this, std::move(sock), id, makeFrameBudget(config.maxFramesPerSecond, now()));
            conns.emplace(id, c);
            logInfo("connection " + std::to_string(id) + " from " + remote.address().to_string() +
                    ":" + std::to_string(remote.port()));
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
            for (Outbound& o : out) {
                auto it = conns.find(o.conn);
                if (it == conns.end() || it->second->closed) continue;
                std::shared_ptr<Connection> c = it->second;
                if (c->writeQueue.size() >= kMaxQueuedFrames) {
                    c->close("does not read its frames");
                    continue;
                }
                c->writeQueue.push_back(o.frame);
                c->write();
            }
            std::vector<ConnId> closing;
            closing.swap(hall.closing);
            for (ConnId id : closing) {
                auto it = conns.find(id);
                if (it == conns.end()) continue;
                std::shared_ptr<Connection> c = it->second;
                c->closeAfterFlush = true;
                if (c->writeQueue.empty() && !c->writing) c->close("closed by the server");
            }
            std::vector<AuthJob> jobs;
            jobs.swap(hall.authJobs);
            for (AuthJob& job : jobs) {
                asio::post(hashers, [this, job = std::move(job)]() mutable {
                    runAuth(job);
                    asio::post(io, [this, job = std::move(job)]() mutable {
                        hallAuthDone(hall, std::move(job), now());
                        afterEvent();
                    });
                });
            }
        }
        flushing = false;
        if (!stopping) armTimer();
    }

    void armTimer() {
        const Millis next = hallDeadline(hall);
        if (next < 0) {
            timer.cancel();
            return;
        }
        timer.expires_at(started + std::chrono::milliseconds(next));
        timer.async_wait([this](const asio::error_code& ec) {
            if (ec) return;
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
        if (stopping && conns.empty()) io.stop();
    }

    void shutdown() {
        if (stopping) return;
        stopping = true;
        logInfo("shutting down");
        asio::error_code ignored;
        acceptor.close(ignored);
        acceptPause.cancel();
        hallShutdown(hall);
        afterEvent();
        if (conns.empty()) {
            io.stop();
            return;
        }
        timer.cancel();
        sweep.expires_after(kShutdownGrace);
        sweep.async_wait([this](const asio::error_code&) { io.stop(); });
    }
};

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
                if (!takeFrame(budget, server.now())) {
                    close("flooding: more than " +
                          std::to_string(server.config.maxFramesPerSecond) + " frames a second");
                    return;
                }
                if (closeAfterFlush) continue;
                hallFrame(server.hall, id, partial, server.now());
                server.afterEvent();
            }
            if (!closed) read();
        });
}

void Connection::write() {
    if (writing || writeQueue.empty() || closed) return;
    writing = true;
    auto self = shared_from_this();
    asio::async_write(socket, asio::buffer(writeQueue.front()),
                      [this, self](const asio::error_code& ec, std::size_t) {
                          writing = false;
                          if (ec) {
                              close(ec.message());
                              return;
                          }
                          writeQueue.pop_front();
                          if (!writeQueue.empty()) {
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
    server.connectionGone(*this);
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

int runServer(const NetConfig& net, Hall& hall,
              const std::function<void(std::uint16_t)>& onListening) {
    asio::io_context io(1);
    Server server(io, hall, net);
    try {
        const tcp::endpoint endpoint(asio::ip::make_address(net.bindAddress), net.port);
        server.acceptor.open(endpoint.protocol());
        server.acceptor.set_option(tcp::acceptor::reuse_address(true));
        if (net.port == 0)
            bindPickedPort(server.acceptor, endpoint);
        else
            server.acceptor.bind(endpoint);
        server.acceptor.listen(asio::socket_base::max_listen_connections);
    } catch (const std::exception& ex) {
        logError("cannot listen on " + net.bindAddress + ":" + std::to_string(net.port) + ": " +
                 ex.what());
        return 1;
    }
    const std::uint16_t port = server.acceptor.local_endpoint().port();
    logInfo("listening on " + net.bindAddress + ":" + std::to_string(port));
    onListening(port);
    server.signals.async_wait([&server](const asio::error_code& ec, int) {
        if (!ec) server.shutdown();
    });
    server.accept();
    server.armSweep();
    io.run();
    server.hashers.stop();
    server.hashers.join();
    return 0;
}

} // namespace vantrel::server
