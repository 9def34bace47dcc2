// The client's side of a SOCKS 5 handshake, without the socket: it says what to send and what
// the proxy's bytes mean, in whatever pieces they arrive. The frame channel owns the socket and
// the deadline around it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace vantrel::transport {

// Which reply of the proxy handshake failed: the owner tells the user a text for each.
enum class ProxyStage {
    MethodChoice,   // the answer to the greeting
    Authentication, // the answer to the user name and password
    Connect,        // reaching the proxy, or its answer to the request for the game server
};

using Bytes = std::vector<std::uint8_t>;

// Overwrites bytes that held a secret, in a way the compiler keeps even when they are freed next.
void Wipe(Bytes& bytes);

class Socks5Handshake {
public:
    // The next request is to be written; the proxy's reply to it comes next.
    struct Send {
        Bytes request;
    };
    // The reply so far is not whole.
    struct Waiting {};
    // The game stream is open; `stream` is what followed the connect reply in the same read.
    struct Done {
        Bytes stream;
    };
    struct Failed {
        ProxyStage stage;
        std::string reason; // for the log
    };
    using Step = std::variant<Send, Waiting, Done, Failed>;

    // `serverHost` must be a dotted IPv4 address: the connect request has no other form. The user
    // name and password are sent only if the proxy asks for them.
    Socks5Handshake(std::string user, std::string password, std::string serverHost,
                    std::uint16_t serverPort);

    // What to write once the proxy is reached: both methods are offered, the proxy chooses.
    Bytes greeting();
    // Takes the proxy's next bytes. Once done or failed, more bytes are ignored (Waiting).
    Step receive(std::span<const std::uint8_t> bytes);
    // The stage a failure from outside (a hang-up, the deadline) belongs to.
    ProxyStage stage() const;

private:
    enum class State { Reaching, MethodChoice, Authentication, Connect, Over };

    Step step();
    Step request(Bytes message, State next);
    Step connectRequest();
    Step fail(std::string reason);

    std::string user_;
    std::string password_;
    std::string serverHost_;
    std::uint16_t serverPort_;
    State state_ = State::Reaching;
    // The reply so far: the pieces of one reply, never more than one read past its end, as each
    // request starts it afresh and the longest reply is 262 bytes.
    Bytes reply_;
};

} // namespace vantrel::transport
