/*
 * Builds the proxy client's launch line and expected login frame, and collects message box texts
 * in a list.
 */
#include "proxy_support.h"

#include "platform/platform.h"

namespace vantrel::testing {

// Each field ends in "$", even an empty one, so an absent proxy user still holds its place.
std::string ProxyLaunchLine(const ProxyLineFields& f) {
    const LineFields defaults;
    std::string line;
    for (const std::string& field :
         {defaults.account, defaults.password, f.serverHost, std::to_string(f.serverPort),
          std::string("新手房"), std::to_string(f.connectMode), std::string("127.0.0.1"),
          std::to_string(f.proxyPort), f.proxyUser, f.proxyPassword, std::string("0"),
          defaults.lobbyTitle, defaults.caption})
        line += field + "$";
    return line;
}

wire::Frame ExpectedLoginFrame() {
    const LineFields defaults;
    wire::Frame frame{};
    frame[3] = 18;
    // The frame starts zeroed, so bytes after the account, up to the password at 32, stay zero.
    std::copy(defaults.account.begin(), defaults.account.end(), frame.begin() + 16);
    std::copy(defaults.password.begin(), defaults.password.end(), frame.begin() + 32);
    return frame;
}

platform::MessageBoxShower MessageBoxes::shower() {
    return [this](const QString& text, const QString&) { texts << text; };
}

} // namespace vantrel::testing
