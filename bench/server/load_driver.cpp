// Load driver: N simulated table clients over loopback against a real vantrel-server. Each
// logs in, presses ready, plays its turns with the hint after a thinking pause, sends a
// keep-alive every 5 s between games and presses ready again after each result. Reports the
// frames handled per second, the latency from a play to the report of it (p50, p99) and the
// server's memory per connection.
//
// The latency is split in three, since the server stamps nothing into its frames: the server's
// part (from the play's last byte written to the kernel's receive stamp of the segment that
// carried the report, which is the last segment a read took, so it errs long), the time the
// report waited in the driver's socket before the driver read it, and how late the driver's own
// play timers fired (not part of the latency, but the driver's load shows there first).
//
// Clients think --think-ms plus a uniform 0 to --jitter-ms before each play, so that plays do
// not arrive in lockstep.
//
//   bench_server_load [--clients N] [--seconds S] [--think-ms MS] [--jitter-ms MS]
//                     [--bot-delay MS] [--server PATH]
//
// --server runs another build of the server (to compare before and after a change).
#include "scripted_client.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <linux/errqueue.h>
#include <linux/net_tstamp.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <random>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace vantrel;
using namespace vantrel::server::testing;
using Clock = std::chrono::steady_clock;

namespace {

struct Sim {
    int fd = -1;
    ScriptedPlayer player;
    wire::Frame partial{};
    std::size_t partialSize = 0;
    std::vector<std::uint8_t> outbox;
    bool loggedIn = false;
    bool inGame = false;
    int results = 0;
    Clock::time_point playAt{}; // own turn: play then
    bool playPending = false;
    Clock::time_point sentAt{}; // a play is waiting for its report
    bool awaitingReport = false;
    bool playUnwritten = false; // part of the play is still in the outbox
    double playWrittenAt = 0;   // wall clock seconds, as the kernel stamps received data
    Clock::time_point readyAt{};
    bool readyPending = false;
    Clock::time_point keepAliveAt{};
};

// The processor time a process has used so far, user and system, in seconds: unlike latency, it
// hardly depends on what else the machine runs.
double cpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command name, which may hold blanks, start after its ')'.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15) ticks += std::stod(field);
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

long rssKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> value;
            return value;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}

// The kernel stamps received segments on the wall clock.
double wallSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void flush(Sim& s) {
    while (!s.outbox.empty()) {
        const ssize_t w =
            ::send(s.fd, s.outbox.data(), s.outbox.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (w <= 0) return;
        s.outbox.erase(s.outbox.begin(), s.outbox.begin() + w);
    }
    if (s.playUnwritten) {
        s.playUnwritten = false;
        s.playWrittenAt = wallSeconds();
    }
}

// Reads what the socket holds with the receive stamp of the last segment taken; the stamp is 0
// when the kernel gave none.
ssize_t receiveStamped(int fd, std::uint8_t* buffer, std::size_t size, double& stamp) {
    iovec io{buffer, size};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(scm_timestamping))];
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t r = ::recvmsg(fd, &message, 0);
    stamp = 0;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); r > 0 && c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPING) continue;
        scm_timestamping stamps{};
        std::memcpy(&stamps, CMSG_DATA(c), sizeof stamps);
        stamp = static_cast<double>(stamps.ts[0].tv_sec) +
                static_cast<double>(stamps.ts[0].tv_nsec) * 1e-9;
    }
    return r;
}

void queueFrame(Sim& s, wire::Frame f, std::uint64_t& sent) {
    wire::WriteEchoToken(f, s.player.echoToken);
    s.outbox.insert(s.outbox.end(), f.begin(), f.end());
    ++sent;
    flush(s);
}

double percentile(std::vector<double>& v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// Milliseconds, as collected during the measurement.
struct Samples {
    std::vector<double> latency;    // play queued to report read
    std::vector<double> server;     // play written to report received by the kernel
    std::vector<double> socketWait; // report received by the kernel to report read
    std::vector<double> driverLag;  // play timer due to play queued

    void clear() { *this = Samples{}; }
};

void printPercentiles(const char* what, std::vector<double>& v) {
    std::printf("%s ms: p50 %.2f, p99 %.2f (%zu samples)\n", what, percentile(v, 0.5),
                percentile(v, 0.99), v.size());
}

} // namespace

int main(int argc, char** argv) {
    int clients = 100;
    int seconds = 20;
    int thinkMs = 150;
    int jitterMs = 0;
    int botDelay = 200;
    ServerLaunch launch;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string opt = argv[i];
        const int v = std::atoi(argv[i + 1]);
        if (opt == "--clients")
            clients = v;
        else if (opt == "--seconds")
            seconds = v;
        else if (opt == "--think-ms")
            thinkMs = v;
        else if (opt == "--jitter-ms")
            jitterMs = v;
        else if (opt == "--bot-delay")
            botDelay = v;
        else if (opt == "--server")
            launch.binary = argv[i + 1];
    }
    // Every client is a socket here and in the server (which inherits the limit).
    rlimit lim{};
    getrlimit(RLIMIT_NOFILE, &lim);
    lim.rlim_cur = lim.rlim_max;
    setrlimit(RLIMIT_NOFILE, &lim);
    if (lim.rlim_cur < static_cast<rlim_t>(clients) * 2 + 64) {
        std::fprintf(stderr, "open-file limit %lu too low for %d clients\n",
                     static_cast<unsigned long>(lim.rlim_cur), clients);
        return 1;
    }
    TempDir dir;
    ServerProcess server;
    startServer(server,
                {"--db", dir.path + "/load.db", "--open", "--bot-wait", "1000", "--bot-delay",
                 std::to_string(botDelay), "--max-connections",
                 // room for every client while all of them are still logging in
                 std::to_string(clients * 4 / 3 + 100), "--max-frames-per-second", "100",
                 // every client logs in at once, all from one address
                 "--login-queue", std::to_string(clients), "--login-queue-per-address",
                 std::to_string(clients)},
                launch);
    const long rssBase = rssKiB(server.pid);
    const int ep = epoll_create1(0);
    std::vector<Sim> sims(static_cast<std::size_t>(clients));
    std::uint64_t sent = 0;
    std::uint64_t received = 0;
    std::uint64_t games = 0;
    Samples samples;
    std::mt19937 random(1);
    std::uniform_int_distribution<int> jitter(0, std::max(0, jitterMs));
    const auto connectStart = Clock::now();
    for (int i = 0; i < clients; ++i) {
        Sim& s = sims[static_cast<std::size_t>(i)];
        s.fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(server.port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(s.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            std::perror("connect");
            return 1;
        }
        int one = 1;
        ::setsockopt(s.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        const int stamping = SOF_TIMESTAMPING_RX_SOFTWARE | SOF_TIMESTAMPING_SOFTWARE;
        ::setsockopt(s.fd, SOL_SOCKET, SO_TIMESTAMPING, &stamping, sizeof stamping);
        ::fcntl(s.fd, F_SETFL, O_NONBLOCK);
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u32 = static_cast<std::uint32_t>(i);
        epoll_ctl(ep, EPOLL_CTL_ADD, s.fd, &ev);
        wire::Login login;
        login.account = "load" + std::to_string(i);
        login.password = "pw";
        queueFrame(s, wire::Encode(login), sent);
    }
    long rssSeated = 0;
    double cpuAtStart = 0;
    bool allIn = false;
    Clock::time_point measureStart{};
    std::uint64_t sentAtStart = 0;
    std::uint64_t receivedAtStart = 0;
    std::vector<epoll_event> events(1024);
    // Thousands of logins on a busy machine take a while; the measurement starts once all are
    // seated and then runs its full length.
    const auto seatingDeadline = Clock::now() + std::chrono::seconds(60 + clients / 20);
    while (allIn || Clock::now() < seatingDeadline) {
        const int n = epoll_wait(ep, events.data(), static_cast<int>(events.size()), 5);
        const auto now = Clock::now();
        for (int e = 0; e < n; ++e) {
            Sim& s = sims[events[static_cast<std::size_t>(e)].data.u32];
            std::uint8_t buf[8192];
            double receivedStamp = 0;
            const ssize_t r = receiveStamped(s.fd, buf, sizeof buf, receivedStamp);
            const double readAt = wallSeconds();
            if (r <= 0) {
                epoll_ctl(ep, EPOLL_CTL_DEL, s.fd, nullptr);
                continue;
            }
            std::size_t at = 0;
            while (at < static_cast<std::size_t>(r)) {
                const std::size_t take =
                    std::min(static_cast<std::size_t>(r) - at, wire::kFrameSize - s.partialSize);
                std::memcpy(s.partial.data() + s.partialSize, buf + at, take);
                s.partialSize += take;
                at += take;
                if (s.partialSize < wire::kFrameSize) break;
                s.partialSize = 0;
                ++received;
                const wire::Frame& f = s.partial;
                const auto command = static_cast<wire::ServerCommand>(f[wire::offset::command]);
                if (command == wire::ServerCommand::PlayReport && s.awaitingReport &&
                    f[6] == s.player.ownSeat) {
                    samples.latency.push_back(
                        std::chrono::duration<double, std::milli>(now - s.sentAt).count());
                    if (receivedStamp > 0 && !s.playUnwritten) {
                        samples.server.push_back((receivedStamp - s.playWrittenAt) * 1e3);
                        samples.socketWait.push_back((readAt - receivedStamp) * 1e3);
                    }
                    s.awaitingReport = false;
                }
                const bool ownTurn = s.player.observe(f);
                if (command == wire::ServerCommand::PlayerInfo && !s.loggedIn) {
                    s.loggedIn = true;
                    s.readyPending = true;
                    s.readyAt = now;
                }
                if (command == wire::ServerCommand::Deal && f[11] == 5) {
                    s.inGame = true;
                    s.results = 0;
                }
                if (command == wire::ServerCommand::GameResult && ++s.results == 4) {
                    s.inGame = false;
                    ++games;
                    s.readyPending = true;
                    s.readyAt = now + std::chrono::milliseconds(1000);
                }
                if (ownTurn) {
                    s.playPending = true;
                    s.playAt = now + std::chrono::milliseconds(thinkMs + jitter(random));
                }
            }
        }
        std::size_t seated = 0;
        for (Sim& s : sims) {
            if (s.loggedIn) ++seated;
            if (s.playPending && now >= s.playAt) {
                s.playPending = false;
                s.awaitingReport = true;
                const auto queuedAt = Clock::now();
                s.sentAt = queuedAt;
                if (allIn)
                    samples.driverLag.push_back(
                        std::chrono::duration<double, std::milli>(queuedAt - s.playAt).count());
                s.playUnwritten = true;
                queueFrame(s, s.player.hintPlay(), sent);
            }
            if (s.readyPending && now >= s.readyAt) {
                s.readyPending = false;
                s.keepAliveAt = now + std::chrono::seconds(5);
                queueFrame(s, wire::Encode(wire::ReadyOrLeave{s.player.ownSeat, wire::sub::ready}),
                           sent);
            }
            if (s.loggedIn && !s.inGame && now >= s.keepAliveAt) {
                s.keepAliveAt = now + std::chrono::seconds(5);
                queueFrame(s, wire::Encode(wire::KeepAlive{s.player.ownSeat}), sent);
            }
            flush(s);
        }
        if (!allIn && seated == sims.size()) {
            allIn = true;
            rssSeated = rssKiB(server.pid);
            cpuAtStart = cpuSeconds(server.pid);
            measureStart = now;
            sentAtStart = sent;
            receivedAtStart = received;
            samples.clear();
            std::printf("all %d clients seated after %.1f s\n", clients,
                        std::chrono::duration<double>(now - connectStart).count());
        }
        if (allIn && now - measureStart >= std::chrono::seconds(seconds)) break;
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - measureStart).count();
    const long rssEnd = rssKiB(server.pid);
    const double cpuUsed = cpuSeconds(server.pid) - cpuAtStart;
    if (!allIn) {
        std::printf("not every client got seated\n");
        return 1;
    }
    const double inRate = static_cast<double>(received - receivedAtStart) / elapsed;
    const double outRate = static_cast<double>(sent - sentAtStart) / elapsed;
    std::printf("clients %d, measured %.1f s, games finished (as seen by each client) %llu\n",
                clients, elapsed, static_cast<unsigned long long>(games));
    std::printf("frames/s: %.0f server->clients, %.0f clients->server, %.0f total\n", inRate,
                outRate, inRate + outRate);
    printPercentiles("play->report latency", samples.latency);
    printPercentiles("  of it in the server (play written to report received)", samples.server);
    printPercentiles("  of it in the driver's socket (report received to report read)",
                     samples.socketWait);
    printPercentiles("driver timer lag (play due to play queued)", samples.driverLag);
    std::printf("server RSS KiB: base %ld, seated %ld, end %ld; per connection %.1f KiB\n", rssBase,
                rssSeated, rssEnd, static_cast<double>(rssSeated - rssBase) / clients);
    std::printf("server processor time: %.0f%% of one core, %.1f us per frame handled\n",
                100 * cpuUsed / elapsed,
                1e6 * cpuUsed /
                    static_cast<double>(received + sent - receivedAtStart - sentAtStart));
    for (Sim& s : sims)
        ::close(s.fd);
    server.stop(SIGTERM);
    return 0;
}
