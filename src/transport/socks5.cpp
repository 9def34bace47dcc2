/*
 * Carries the client side of a SOCKS 5 handshake as a state machine that touches no socket: the
 * caller writes out each request it is given and feeds back whatever bytes the proxy answers. The
 * greeting comes first and opens the method choice; a user and password exchange follows only if
 * the proxy picks it, then the connect request. Replies may arrive in pieces, since they gather in
 * one buffer that is judged again at each arrival, and a step that lacks bytes just waits. The end
 * is either success, with the bytes that came after the last reply, or a failure with the stage it
 * happened in.
 */
#include "transport/socks5.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace vantrel::transport {

namespace {

constexpr std::uint8_t kSocksVersion = 5;
// The user and password exchange has its own version number, so its replies start with 1 and not
// 5.
constexpr std::uint8_t kAuthenticationVersion = 1;
constexpr std::uint8_t kNoAuthentication = 0;
constexpr std::uint8_t kUserPassword = 2;
constexpr std::uint8_t kCommandConnect = 1;
constexpr std::uint8_t kSucceeded = 0;
constexpr std::uint8_t kAddressIPv4 = 1;
constexpr std::uint8_t kAddressDomain = 3;
constexpr std::uint8_t kAddressIPv6 = 4;

std::string Number(std::uint8_t value) {
    return std::to_string(static_cast<unsigned>(value));
}

// The connect request has only the IPv4 form: four numbers 0-255 of one to three digits, split
// at ".".
std::optional<std::array<std::uint8_t, 4>> ParseIPv4(std::string_view host) {
    std::array<std::uint8_t, 4> address{};
    for (std::size_t i = 0; i < address.size(); ++i) {
        const std::size_t dot = host.find('.');
        const bool last = i + 1 == address.size();
        // Only the last part may lack a dot after it: "10.0.0" fails at its third part,
        // "10.0.0.1.2" at its fourth.
        if (last != (dot == std::string_view::npos)) return std::nullopt;
        const std::string_view part = host.substr(0, dot);
        // Three digits at most keep the value below 1000, so the sum cannot overflow before the
        // range check. Leading zeros pass and are read as decimal: "010" is 10.
        if (part.empty() || part.size() > 3 ||
            !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        unsigned value = 0;
        for (const char c : part)
            value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > 255) return std::nullopt;
        address[i] = static_cast<std::uint8_t>(value);
        if (!last) host.remove_prefix(dot + 1);
    }
    return address;
}

// A user name or password is sent with a one-byte length.
void AppendCounted(Bytes& bytes, const std::string& text) {
    // Without the limit the cast would wrap, and a text of 300 bytes would announce 44. An empty
    // text becomes a single 0 byte.
    const std::size_t length = std::min<std::size_t>(text.size(), 255);
    bytes.push_back(static_cast<std::uint8_t>(length));
    bytes.insert(bytes.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
}

} // namespace

void Wipe(Bytes& bytes) {
    // Written through a volatile pointer, because plain writes to a buffer about to be freed may
    // be optimised away.
    volatile std::uint8_t* data = bytes.data();
    for (std::size_t i = 0; i < bytes.size(); ++i)
        data[i] = 0;
}

Socks5Handshake::Socks5Handshake(std::string user, std::string password, std::string serverHost,
                                 std::uint16_t serverPort)
    : user_(std::move(user)), password_(std::move(password)), serverHost_(std::move(serverHost)),
      serverPort_(serverPort) {}

// Until this is called in the Reaching state, receive() drops what it is given.
Bytes Socks5Handshake::greeting() {
    reply_.clear();
    state_ = State::MethodChoice;
    // The second byte counts the methods offered, the two that follow it.
    return {kSocksVersion, 2, kNoAuthentication, kUserPassword};
}

// Reaching counts as Connect, so a proxy that could not be reached is reported under that stage.
ProxyStage Socks5Handshake::stage() const {
    switch (state_) {
    case State::MethodChoice:
        return ProxyStage::MethodChoice;
    case State::Authentication:
        return ProxyStage::Authentication;
    case State::Reaching:
    case State::Connect:
    case State::Over:
        break;
    }
    return ProxyStage::Connect;
}

Socks5Handshake::Step Socks5Handshake::receive(std::span<const std::uint8_t> bytes) {
    if (state_ == State::Reaching || state_ == State::Over) return Waiting{};
    reply_.insert(reply_.end(), bytes.begin(), bytes.end());
    return step();
}

Socks5Handshake::Step Socks5Handshake::step() {
    if (reply_.empty()) return Waiting{};
    const std::uint8_t version = reply_[0];
    switch (state_) {
    case State::MethodChoice: {
        // A wrong version fails on the first byte, without waiting for a second that may never
        // come.
        if (version != kSocksVersion)
            return fail("the proxy answered the greeting with version " + Number(version));
        if (reply_.size() < 2) return Waiting{};
        const std::uint8_t method = reply_[1];
        if (method == kUserPassword) {
            // Room for the whole request at once: no copy of the password is left behind by a
            // growing buffer.
            Bytes message;
            // The 3 is the version byte and two length bytes: a user of 3 bytes and a password of
            // 6 make 12.
            message.reserve(3 + user_.size() + password_.size());
            message.push_back(kAuthenticationVersion);
            AppendCounted(message, user_);
            AppendCounted(message, password_);
            return request(std::move(message), State::Authentication);
        }
        if (method != kNoAuthentication)
            return fail("the proxy accepts neither method offered; it chose " + Number(method));
        return connectRequest();
    }
    case State::Authentication:
        if (version != kAuthenticationVersion)
            return fail("the proxy answered the user name and password with version " +
                        Number(version));
        if (reply_.size() < 2) return Waiting{};
        if (reply_[1] != kSucceeded)
            return fail("the proxy refused the user name and password, status " +
                        Number(reply_[1]));
        return connectRequest();
    case State::Connect: {
        if (version != kSocksVersion)
            return fail("the proxy answered the connect request with version " + Number(version));
        if (reply_.size() < 2) return Waiting{};
        // A refusal is judged from two bytes, before the address, so a proxy that sends no more
        // still gets its status reported.
        if (reply_[1] != kSucceeded)
            return fail("the proxy could not connect to the game server, reply " +
                        Number(reply_[1]));
        // The bound address is not used, but the reply must be taken whole so its tail never
        // reaches the frame stream.
        if (reply_.size() < 4) return Waiting{};
        const std::uint8_t type = reply_[3];
        // The fifth byte holds the length of the name, which the sum below reads.
        if (type == kAddressDomain && reply_.size() < 5) return Waiting{};
        // Four bytes of header, the address and two of port: 4 + 4 + 2 = 10 for IPv4, 4 + 16 + 2 =
        // 22 for IPv6. A name adds its length byte, so one of 11 bytes gives 18. Zero marks an
        // unknown type.
        const std::size_t length = type == kAddressIPv4     ? 10
                                   : type == kAddressIPv6   ? 22
                                   : type == kAddressDomain ? 7 + std::size_t{reply_[4]}
                                                            : 0;
        if (length == 0) return fail("the proxy's connect reply has address type " + Number(type));
        if (reply_.size() < length) return Waiting{};
        // What followed the reply in the same read is the start of the game stream.
        Done done{Bytes(reply_.begin() + static_cast<std::ptrdiff_t>(length), reply_.end())};
        reply_.clear();
        state_ = State::Over;
        return done;
    }
    case State::Reaching:
    case State::Over:
        break;
    }
    return Waiting{};
}

// Each reply starts at the front of the buffer: what came before the request is not its answer.
Socks5Handshake::Step Socks5Handshake::request(Bytes message, State next) {
    reply_.clear();
    state_ = next;
    return Send{std::move(message)};
}

Socks5Handshake::Step Socks5Handshake::connectRequest() {
    // Set before the host is parsed, so that a bad host fails under Connect and not under the
    // stage just passed.
    state_ = State::Connect;
    const auto address = ParseIPv4(serverHost_);
    if (!address)
        return fail("the game server host \"" + serverHost_ + "\" is not a dotted IPv4 address");
    Bytes message{kSocksVersion, kCommandConnect, 0, kAddressIPv4};
    message.insert(message.end(), address->begin(), address->end());
    // The port goes high byte first: 8080 is sent as 31, 144.
    message.push_back(static_cast<std::uint8_t>(serverPort_ / 256));
    message.push_back(static_cast<std::uint8_t>(serverPort_ % 256));
    return request(std::move(message), State::Connect);
}

Socks5Handshake::Step Socks5Handshake::fail(std::string reason) {
    // Taken before the state becomes Over, which stage() would report as Connect even for a
    // refused password.
    const ProxyStage failed = stage();
    reply_.clear();
    state_ = State::Over;
    return Failed{failed, std::move(reason)};
}

} // namespace vantrel::transport
