// What the proxy and reconnection tests share: a real microsocks on a loopback port, the launch
// line of a client that goes through a proxy, and the message boxes the client shows.
#pragma once

#include "support.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <string>

namespace vantrel::testing {

// microsocks on 127.0.0.1 at a free port below 32768; with a user, only that user and password
// get through. Stopped (killed) by Stop or at the end of the test.
class Microsocks {
public:
    explicit Microsocks(const QString& user = {}, const QString& password = {},
                        quint16 port = 0);
    ~Microsocks();
    quint16 Port() const { return port_; }
    bool Started() const { return started_; }
    void Stop();

private:
    QProcess process_;
    quint16 port_ = 0;
    bool started_ = false;
};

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

// Catches the message boxes of the running test instead of showing them.
class MessageBoxes {
public:
    MessageBoxes();
    ~MessageBoxes();
    QStringList texts;
};

QByteArray Bytes(std::initializer_list<int> values);

} // namespace vantrel::testing
