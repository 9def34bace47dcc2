/*
 * Runs programs as child processes and plays the card game against a server over loopback TCP.
 * startServer forks the server, reads the ports it prints through a pipe and leaves them in
 * ServerProcess for a Client to connect to. awaitCommand passes each frame it receives to observe,
 * which keeps the hand, card counts, table and echo token up to date. When observe reports the own
 * turn, hintPlay turns that state into a reply and send stamps the latest token on it. A caller
 * that takes frames with receive directly has to call observe itself, or that state falls behind.
 */
#include "scripted_client.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantrel::server::testing {

TempDir::TempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "vantrel-server-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = templ;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

ServerProcess::~ServerProcess() {
    if (pid > 0) stop(SIGKILL);
}

int ServerProcess::stop(int signal) {
    // kill gives special meaning to 0 (the own process group) and -1 (every process it may
    // signal), so without a child nothing may be sent.
    if (pid <= 0) return -1;
    ::kill(pid, signal);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The child is reaped and its number may be reused; forgetting it makes a second stop or the
    // destructor do nothing.
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

namespace {

// The pointers lead into args, which must stay alive and unchanged until execv; the closing null
// marks the end of the list for it.
std::vector<char*> argvOf(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

// In a forked child: standard error into the file, when one is named.
void redirectStderr(const std::string& path) {
    if (path.empty()) return;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) std::_Exit(126);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
}

} // namespace

void startServer(ServerProcess& server, const std::vector<std::string>& options,
                 const ServerLaunch& launch) {
    const auto rooms = std::count(options.begin(), options.end(), "--room");
    const bool web = std::find(options.begin(), options.end(), "--web-port") != options.end();
    std::vector<std::string> args = {launch.binary.empty() ? VANTREL_SERVER_BIN : launch.binary,
                                     "--hash-ops",
                                     "1",
                                     "--hash-memory-kib",
                                     "64",
                                     "--quiet"};
    // Rooms, given or read from a file, name their own ports.
    if (rooms == 0 && std::find(options.begin(), options.end(), "--config") == options.end())
        args.insert(args.end(), {"--port", "0"});
    args.insert(args.end(), options.begin(), options.end());
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        redirectStderr(launch.logPath);
        if (launch.descriptorLimit > 0) {
            const rlimit limit{launch.descriptorLimit, launch.descriptorLimit};
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) std::_Exit(126);
        }
        std::vector<char*> argv = argvOf(args);
        ::execv(argv[0], argv.data());
        // Reached only when execv fails. The child's end of the pipe closes with it, so the parent
        // reads end of file and throws.
        std::_Exit(127);
    }
    ::close(out[1]);
    // Stored before the wait below, so that the ServerProcess destructor kills and reaps the child
    // if startup fails.
    server.pid = pid;
    server.roomPorts.clear();
    server.webPort = 0;
    server.startupLines.clear();
    const auto portAtEnd = [](const std::string& line) {
        return static_cast<std::uint16_t>(std::stoi(line.substr(line.rfind(' ') + 1)));
    };
    // Without --room one port is still awaited, and the web port only when --web-port was given.
    const auto started = [&] {
        return server.roomPorts.size() >= static_cast<std::size_t>(std::max<long>(rooms, 1)) &&
               (!web || server.webPort != 0);
    };
    std::string line;
    char c = 0;
    pollfd p{out[0], POLLIN, 0};
    // Reading single bytes allows stopping right after the last awaited line. The ten seconds
    // apply to each byte, not to the whole startup; a server that exits ends the loop through read
    // returning 0, because the parent has closed its own write end.
    while (!started() && ::poll(&p, 1, 10000) > 0 && ::read(out[0], &c, 1) == 1) {
        if (c != '\n') {
            line += c;
            continue;
        }
        server.startupLines.push_back(line);
        if (line.find("listening on port ") != std::string::npos)
            server.roomPorts.push_back(portAtEnd(line));
        else if (line.find("web on port ") != std::string::npos)
            server.webPort = portAtEnd(line);
        line.clear();
    }
    ::close(out[0]);
    if (!started())
        throw std::runtime_error("the server did not start: " +
                                 (server.startupLines.empty() ? line : server.startupLines[0]));
    server.port = server.roomPorts.front();
}

int runProgram(const std::vector<std::string>& argsIn, const std::string& input,
               const std::string& errorPath) {
    std::vector<std::string> args = argsIn;
    int in[2];
    if (::pipe(in) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::close(in[0]);
        ::close(in[1]);
        redirectStderr(errorPath);
        std::vector<char*> argv = argvOf(args);
        ::execv(argv[0], argv.data());
        std::_Exit(127);
    }
    ::close(in[0]);
    // With empty input nothing is written, and closing the pipe below gives the program end of
    // file at once instead of the test's own input.
    if (!input.empty() && ::write(in[1], input.data(), input.size()) < 0) std::perror("write");
    ::close(in[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

Client::Client(std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        throw std::runtime_error("connect failed");
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

Client::~Client() {
    close();
}

void Client::close() {
    if (fd_ >= 0) ::close(fd_);
    // Lets close be called early and again by the destructor without closing a descriptor number
    // that has been reused.
    fd_ = -1;
}

void Client::sendRaw(const std::uint8_t* bytes, std::size_t n) {
    while (n > 0) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would
        // kill the test. The caller is not told; it notices when no answer comes.
        const ssize_t w = ::send(fd_, bytes, n, MSG_NOSIGNAL);
        if (w <= 0) return;
        bytes += w;
        n -= static_cast<std::size_t>(w);
    }
}

// The parameter is a copy, so stamping leaves the caller's frame alone. login and watch use
// sendRaw and get no token stamped.
void Client::send(wire::Frame frame) {
    wire::WriteEchoToken(frame, echoToken);
    sendRaw(frame.data(), frame.size());
}

std::optional<wire::Frame> Client::receive(std::chrono::milliseconds timeout) {
    wire::Frame f{};
    std::size_t have = 0;
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (have < f.size()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        // A negative timeout would make poll wait forever, so an expired deadline has to end here.
        if (left.count() <= 0) return std::nullopt;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
        const ssize_t r = ::recv(fd_, f.data() + have, f.size() - have, 0);
        if (r <= 0) return std::nullopt;
        have += static_cast<std::size_t>(r);
    }
    return f;
}

// Throws away whatever arrives until the peer closes or resets the connection; those frames never
// reach observe.
bool Client::closedByPeer(std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    std::uint8_t b[272];
    while (std::chrono::steady_clock::now() < until) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        const ssize_t r = ::recv(fd_, b, sizeof b, 0);
        if (r <= 0) return true;
    }
    return false;
}

void Client::login(const std::string& account, const std::string& password) {
    wire::Login l;
    l.account = account;
    l.password = password;
    sendRaw(wire::Encode(l).data(), wire::kFrameSize);
}

void Client::watch(const std::string& account, const std::string& password, std::uint32_t table) {
    sendRaw(wire::Encode(wire::Watch{account, password, table}).data(), wire::kFrameSize);
}

bool ScriptedPlayer::observe(const wire::Frame& f) {
    const auto command = static_cast<wire::ServerCommand>(f[wire::offset::command]);
    if (command != wire::ServerCommand::RejoinReply) echoToken = wire::ReadEchoToken(f);
    switch (command) {
    case wire::ServerCommand::PlayerInfo:
        // Seats are single bits (1, 2, 4, 8) and 0 means not known yet, so the first PlayerInfo
        // with a seat bit settles it.
        if (ownSeat == 0) ownSeat = f[wire::offset::senderSeat] & 0x0F;
        return false;
    case wire::ServerCommand::Deal: {
        const auto d = wire::Decode<wire::Deal>(f);
        if (!d) return false;
        rejoinKey = d->rejoinKey;
        if (d->cardsPerSeat == wire::layout::deal::firstDeal) {
            cardCount = 0;
            counts.fill(5);
            table = rules::TablePlay{};
        } else {
            // receivers 0b0101 with cardsPerSeat 2 adds two cards to seats 0 and 2.
            for (int s = 0; s < 4; ++s)
                if (d->receivers & (1 << s)) counts[static_cast<std::size_t>(s)] += d->cardsPerSeat;
        }
        const bool own =
            d->cardsPerSeat == wire::layout::deal::firstDeal || (d->receivers & ownSeat);
        if (own)
            for (auto c : d->cards)
                hand[static_cast<std::size_t>(cardCount++)] = rules::HandCard{c, -1};
        rules::arrangeHand(std::span(hand), cardCount);
        return false;
    }
    case wire::ServerCommand::PlayReport: {
        const auto r = wire::Decode<wire::PlayReport>(f);
        if (!r) return false;
        const int actor = rules::bitIndex(r->actor);
        if (r->turnKind != wire::sub::firstPlay)
            counts[static_cast<std::size_t>(actor)] -= r->playedCount;
        // Closes the gaps in place and keeps the order: if cards 1 and 3 of five are gone, 0, 2
        // and 4 move to 0, 1 and 2. Cards match by serverSlot, not by code.
        if (r->actor == ownSeat && r->playedCount > 0) {
            int kept = 0;
            for (int i = 0; i < cardCount; ++i) {
                const auto slot = rules::serverSlot(hand[static_cast<std::size_t>(i)].code);
                const bool gone =
                    std::any_of(r->played.begin(), r->played.end(),
                                [&](std::int32_t c) { return rules::serverSlot(c) == slot; });
                if (!gone)
                    hand[static_cast<std::size_t>(kept++)] = hand[static_cast<std::size_t>(i)];
            }
            cardCount = kept;
        }
        if (r->playedCount > 0) {
            table.tablePlayKind = static_cast<rules::CombinationKind>(r->kind);
            table.tablePlayCount = r->playedCount;
            for (std::size_t k = 0; k < r->played.size(); ++k) {
                const std::int32_t c = r->played[k];
                // A wild card keeps only bits 4 to 7, moved up to bits 8 to 11: 0xA there becomes
                // 0xA00. Other cards keep their low 16 bits.
                table.tablePlayCards[k] = rules::isWild(c) ? ((c >> 4) & 0x0F) << 8 : (c & 0xFFFF);
            }
        }
        // Must follow the recording above, or the play just reported would stay on the table when
        // the next player may lead.
        if (r->turnKind == wire::sub::firstPlay || r->turnKind == wire::sub::newTrick ||
            r->turnKind == wire::sub::handEmptied)
            table = rules::TablePlay{};
        // The second test keeps an unknown own seat (0) from matching a report that names no next
        // player.
        return r->next == ownSeat && r->next != 0;
    }
    default:
        return false;
    }
}

// Builds the reply from the current state without changing it; the hand shrinks only when observe
// sees the server's PlayReport. p starts as a pass and is filled only once a reading can be
// placed.
wire::Frame ScriptedPlayer::hintPlay() const {
    wire::PlayCards p;
    p.seat = ownSeat;
    p.subCode = wire::sub::pass;
    const std::span<const rules::HandCard> h(hand.data(), static_cast<std::size_t>(cardCount));
    std::vector<std::pair<rules::Raise, rules::CombinationKind>> tries;
    // Leading has one try and takes an accepted reading of whatever kind; otherwise the hints are
    // tried in list order, each tied to its kind.
    if (table.tablePlayKind == rules::CombinationKind::none) {
        tries.push_back({rules::leadHint(h, cardCount), rules::CombinationKind::none});
    } else {
        const rules::HintList hints = rules::buildHintList(h, cardCount, table);
        for (const auto& c : hints.inUse())
            tries.push_back({rules::raiseCandidate(c, h, cardCount), c.kind});
    }
    for (const auto& [raise, kind] : tries) {
        if (raise.count == 0) continue;
        const rules::Selection sel = rules::selectionOf(h, cardCount, raise.mask());
        const rules::Readings readings =
            rules::classifySelection(table.tablePlayKind, sel.inUse(), cardCount);
        const rules::AcceptedReadings ok = rules::acceptedReadings(readings, table);
        for (std::int16_t idx : ok.inUse()) {
            const rules::Reading& reading = readings.readings[static_cast<std::size_t>(idx)];
            // A raise counts only when read as the kind its hint was made for, even if the cards
            // also have another accepted reading.
            if (kind != rules::CombinationKind::none && reading.kind != kind) continue;
            const auto placement = rules::placeReading(reading, sel.inUse());
            if (!placement) continue;
            p.subCode = wire::sub::play;
            p.kind = static_cast<std::uint8_t>(reading.kind);
            p.cardCount = static_cast<std::uint8_t>(placement->cardCount);
            p.wildCount = static_cast<std::uint8_t>(placement->wildCount);
            for (int j = 0; j < placement->cardCount; ++j)
                p.slots.push_back(placement->slots[static_cast<std::size_t>(j)]);
            for (int i = 0; i < placement->wildCount; ++i) {
                // Four bytes, lowest first: 0x11, 0x02, 0, 0 become 0x0211.
                const auto& r = placement->wildRecords[static_cast<std::size_t>(i)];
                p.wildCards.push_back(
                    static_cast<std::int32_t>(r[0] | r[1] << 8 | r[2] << 16 | r[3] << 24));
            }
            return wire::Encode(p);
        }
    }
    return wire::Encode(p);
}

std::optional<wire::Frame> Client::awaitCommand(wire::ServerCommand command,
                                                std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        auto f = receive(left);
        if (!f) return std::nullopt;
        // Answered before the command is compared, so an awaited frame that gives this client the
        // turn is returned with the reply already sent.
        if (observe(*f)) send(hintPlay());
        if ((*f)[wire::offset::command] == static_cast<std::uint8_t>(command)) return f;
    }
    return std::nullopt;
}

std::vector<wire::GameResult> Client::playGame(std::chrono::milliseconds timeout) {
    std::vector<wire::GameResult> results;
    const auto until = std::chrono::steady_clock::now() + timeout;
    // The waits share one deadline. One that ends without a frame leaves fewer than four results,
    // so callers should check the size.
    while (results.size() < 4 && std::chrono::steady_clock::now() < until) {
        auto f = awaitCommand(wire::ServerCommand::GameResult,
                              std::chrono::duration_cast<std::chrono::milliseconds>(
                                  until - std::chrono::steady_clock::now()));
        if (!f) break;
        results.push_back(*wire::Decode<wire::GameResult>(*f));
    }
    return results;
}

} // namespace vantrel::server::testing
