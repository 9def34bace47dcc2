// What the socket tests drive: the real vantrel-server program on an ephemeral port, and a
// scripted client that speaks the frames and plays with the shared rules.
#pragma once

#include "protocol/wire/wire.h"
#include "rules/rules.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vantrel::server::testing {

// A temporary folder, removed with everything in it.
struct TempDir {
    std::string path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
};

struct ServerProcess {
    pid_t pid = -1;
    std::uint16_t port = 0;                // the first room's
    std::vector<std::uint16_t> roomPorts;  // every room's, in the order of the --room options
    std::uint16_t webPort = 0;             // with --web-port
    std::vector<std::string> startupLines; // what the server printed before serving
    ServerProcess() = default;
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;
    ~ServerProcess();
    // Sends the signal and waits; returns the exit status (or 128 + signal).
    int stop(int signal);
};

// How the server process is started beyond its options.
struct ServerLaunch {
    std::string logPath;          // empty: the log goes to the test's standard error
    unsigned descriptorLimit = 0; // 0: inherited
    std::string binary;           // empty: the server this build made
};

// Starts the server with --port 0 unless rooms or a file of options are given (plus cheap
// password hashing) and the
// given options, and waits for it to print the port of every room and of its web pages.
void startServer(ServerProcess& server, const std::vector<std::string>& options,
                 const ServerLaunch& launch = {});

// Runs the program to completion with `input` on its standard input (and its standard error
// into `errorPath` when given); returns the exit status.
int runProgram(const std::vector<std::string>& args, const std::string& input,
               const std::string& errorPath = {});

// The protocol side of a scripted client, without a socket: what it learns from the frames
// and the play its hint makes. The load driver reuses it.
struct ScriptedPlayer {
    std::uint8_t ownSeat = 0;
    wire::EchoToken echoToken = 0;
    std::int32_t rejoinKey = 0;
    rules::HandCards hand{};
    int cardCount = 0;
    rules::TablePlay table;
    std::array<int, 4> counts{};

    // Takes in what a frame says (own seat, hand, table play, token). True on the own turn.
    bool observe(const wire::Frame& frame);
    // The play the client's hint would make now, as a frame; a pass when there is none.
    wire::Frame hintPlay() const;
};

class Client : public ScriptedPlayer {
public:
    explicit Client(std::uint16_t port);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    void send(wire::Frame frame); // stamps the echo token as the client does
    void sendRaw(const std::uint8_t* bytes, std::size_t n);
    // The next frame, or nothing when none comes within the timeout or the peer closed.
    std::optional<wire::Frame>
    receive(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Receives (and plays along) until a frame with this command arrives.
    std::optional<wire::Frame>
    awaitCommand(wire::ServerCommand command,
                 std::chrono::milliseconds timeout = std::chrono::seconds(20));
    bool closedByPeer(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    void close();

    void login(const std::string& account, const std::string& password);
    void watch(const std::string& account, const std::string& password, std::uint32_t table);
    // Plays the game to its end the way the client's automatic turn would; returns the four
    // results.
    std::vector<wire::GameResult>
    playGame(std::chrono::milliseconds timeout = std::chrono::seconds(60));

private:
    int fd_ = -1;
};

} // namespace vantrel::server::testing
