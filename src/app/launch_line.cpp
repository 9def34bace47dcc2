#include "app/app.h"
#include "protocol/wire/wire.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace vantrel::app {

namespace {

constexpr std::size_t kProxyTextLimit = 255; // its length travels as one byte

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

} // namespace

std::string_view TrimSpaces(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::optional<LaunchParameters> ParseLaunchLine(std::string_view line) {
    line = TrimSpaces(line);
    if (line.empty() || line.back() != '$') return {};
    std::array<std::string_view, kLaunchFields> fields;
    std::string_view rest = line;
    for (auto& field : fields) {
        const auto end = rest.find('$');
        if (end == std::string_view::npos) return {}; // fewer than thirteen fields
        field = rest.substr(0, end);
        rest.remove_prefix(end + 1);
    }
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
