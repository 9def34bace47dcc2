// What the proxy and reconnection tests share: the launch line of a client that goes through a
// proxy, the login frame it sends, and the message boxes the client shows.
#pragma once

#include "platform/platform.h"
#include "support.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <string>

namespace vantrel::testing {

struct ProxyLineFields {
    std::string serverHost = "127.0.0.1";
    int serverPort = 0;
    int proxyPort = 0;
    std::string proxyUser;
    std::string proxyPassword;
    int connectMode = 5;
};
std::string ProxyLaunchLine(const ProxyLineFields& fields);

// The 272-byte login frame of LineFields' default account and password, written out by hand.
wire::Frame ExpectedLoginFrame();

// Catches the message boxes handed to it instead of showing them.
class MessageBoxes {
public:
    // For start-up or a table client's settings; the boxes must outlive what it is given to.
    platform::MessageBoxShower shower();
    QStringList texts;
};

} // namespace vantrel::testing
