#include "app/app.h"
#include "app/launch_source.h"
#include "protocol/wire/wire.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel::app {

namespace {

constexpr std::size_t kProxyTextLimit = 255; // its length travels as one byte
// A lobby writes the whole line before it starts the client; one that is still writing after
// this long is not going to finish, and the client must not hang on it.
constexpr std::chrono::seconds kHandedLineWait{5};

// A 16-bit signed number with optional surrounding spaces; anything else fails.
std::optional<std::int16_t> ToInt16(std::string_view text) {
    text = TrimSpaces(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return {};
    if (value < std::numeric_limits<std::int16_t>::min() ||
        value > std::numeric_limits<std::int16_t>::max())
        return {};
    return static_cast<std::int16_t>(value);
}

// The leading number of the text, 0 when there is none.
double LeadingNumber(std::string_view text) {
    const std::string copy(TrimSpaces(text));
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    return (end == copy.c_str() || !std::isfinite(value)) ? 0.0 : value;
}

// Everything up to the end of `fd`, at most kLaunchLineLimit bytes; `problem` set on failure.
std::string ReadToEnd(int fd, std::string& problem) {
    const auto deadline = std::chrono::steady_clock::now() + kHandedLineWait;
    std::string text;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{fd, POLLIN, 0};
        const int polled = left.count() > 0 ? ::poll(&ready, 1, static_cast<int>(left.count())) : 0;
        if (polled == 0) {
            problem = "the lobby did not finish writing the launch line";
            return {};
        }
        if (polled < 0 && errno == EINTR) continue;
        char buffer[1024];
        const ssize_t n = polled < 0 ? -1 : ::read(fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) {
            problem = "the launch line could not be read";
            return {};
        }
        if (n == 0) return text;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > kLaunchLineLimit) {
            problem =
                "the launch line is longer than " + std::to_string(kLaunchLineLimit) + " bytes";
            return {};
        }
    }
}

} // namespace

std::string_view TrimSpaces(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

HandedLaunchLine ReadHandedLaunchLine(std::string_view argument) {
    const std::string_view number =
        argument.substr(argument.starts_with(kLaunchLineFdArgument) ? kLaunchLineFdArgument.size()
                                                                    : argument.size());
    int fd = -1;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), fd);
    if (number.empty() || error != std::errc() || end != number.data() + number.size() || fd < 0)
        return {{}, "\"" + std::string(argument) + "\" names no descriptor"};
    const std::string name = "descriptor " + std::to_string(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0) return {{}, name + " is not open"};
    HandedLaunchLine handed;
    // Only a pipe or a file ends; a terminal or a socket could keep the client waiting.
    if (!S_ISFIFO(info.st_mode) && !S_ISREG(info.st_mode))
        handed.problem = "it is neither a pipe nor a file";
    else
        handed.line = ReadToEnd(fd, handed.problem);
    // The standard descriptors stay open, so nothing opened later takes their place.
    if (fd > STDERR_FILENO) ::close(fd);
    if (!handed.problem.empty()) return {{}, name + ": " + handed.problem};
    if (handed.line.ends_with('\n')) handed.line.pop_back();
    if (handed.line.ends_with('\r')) handed.line.pop_back();
    if (handed.line.empty()) handed.problem = name + " holds no launch line";
    return handed;
}

namespace {

// The first N "$"-ended fields of the line; `rest` keeps what follows them.
template <std::size_t N>
std::optional<std::array<std::string_view, N>> SplitFields(std::string_view& rest) {
    std::array<std::string_view, N> fields;
    for (auto& field : fields) {
        const auto end = rest.find('$');
        if (end == std::string_view::npos) return {};
        field = rest.substr(0, end);
        rest.remove_prefix(end + 1);
    }
    return fields;
}

// A whole number 1..kMaxWatchedTable written in digits alone.
std::optional<std::uint32_t> ToTableNumber(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || text.front() == '+' || error != std::errc() ||
        end != text.data() + text.size())
        return {};
    if (value < 1 || value > kMaxWatchedTable) return {};
    return static_cast<std::uint32_t>(value);
}

std::optional<LaunchParameters> ParseSpectatorLine(std::string_view line) {
    const auto fields = SplitFields<kSpectatorFields>(line);
    if (!fields) return {};
    const auto serverPort = ToInt16((*fields)[3]);
    const auto table = ToTableNumber(line);
    // Port 0 reaches nothing either: a spectator connects directly, there is no other mode.
    if (!serverPort || *serverPort < 1 || !table) return {};
    LaunchParameters p;
    p.account = (*fields)[0];
    p.password = (*fields)[1];
    p.serverHost = (*fields)[2];
    p.serverPort = *serverPort;
    p.roomTitle = (*fields)[4];
    p.watch = true;
    p.watchedTable = *table;
    // The watch frame carries the account and password where the login frame does.
    if (!wire::IsValidLogin({p.account, p.password})) return {};
    return p;
}

} // namespace

std::optional<LaunchParameters> ParseLaunchLine(std::string_view line) {
    line = TrimSpaces(line);
    if (line.empty()) return {};
    if (line.back() != '$') return ParseSpectatorLine(line);
    std::string_view rest = line;
    const auto split = SplitFields<kLaunchFields>(rest);
    if (!split) return {}; // fewer than thirteen fields
    const auto& fields = *split;
    LaunchParameters p;
    p.account = fields[0];
    p.password = fields[1];
    p.serverHost = fields[2];
    const auto serverPort = ToInt16(fields[3]);
    p.roomTitle = fields[4];
    const auto connectMode = ToInt16(fields[5]);
    p.proxyHost = fields[6];
    const auto proxyPort = ToInt16(fields[7]);
    p.proxyUser = fields[8];
    p.proxyPassword = fields[9];
    p.hostedMode = LeadingNumber(fields[10]) == 1.0;
    p.lobbyTitle = fields[11];
    p.windowCaption = fields[12];
    if (!serverPort || !connectMode || !proxyPort) return {};
    // A negative port can reach nothing; it is a broken line, not a setting.
    if (*serverPort < 0 || *proxyPort < 0) return {};
    p.serverPort = *serverPort;
    p.connectMode = *connectMode;
    p.proxyPort = *proxyPort;
    // The login frame and the proxy requests carry these one byte per character; the login
    // frame has room for 16 account bytes and 228 password bytes before the echo token.
    if (!wire::IsValidLogin({p.account, p.password})) return {};
    if (!wire::IsSingleByteText(p.proxyUser) || !wire::IsSingleByteText(p.proxyPassword)) return {};
    if (p.proxyUser.size() > kProxyTextLimit || p.proxyPassword.size() > kProxyTextLimit) return {};
    p.proxyUserLength = static_cast<std::uint8_t>(p.proxyUser.size());
    p.proxyPasswordLength = static_cast<std::uint8_t>(p.proxyPassword.size());
    return p;
}

} // namespace vantrel::app
