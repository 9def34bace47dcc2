#include "proxy_support.h"

#include "platform/platform.h"

#include <QTcpSocket>

namespace vantrel::testing {

namespace {

bool Listening(quint16 port) {
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    const bool up = probe.waitForConnected(200);
    probe.abort();
    return up;
}

} // namespace

Microsocks::Microsocks(const QString& user, const QString& password, quint16 port)
    : port_(port != 0 ? port : UnusedPort()) {
    QStringList arguments{QStringLiteral("-i"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                          QString::number(port_)};
    if (!user.isEmpty()) arguments << QStringLiteral("-u") << user << QStringLiteral("-P") << password;
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(QProcess::nullDevice());
    process_.start(QStringLiteral("/usr/bin/microsocks"), arguments);
    started_ = process_.waitForStarted(5000) &&
               WaitFor([&] { return process_.state() == QProcess::Running && Listening(port_); });
}

Microsocks::~Microsocks() {
    Stop();
}

void Microsocks::Stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(3000);
}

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
    std::copy(defaults.account.begin(), defaults.account.end(), frame.begin() + 16);
    std::copy(defaults.password.begin(), defaults.password.end(), frame.begin() + 32);
    return frame;
}

MessageBoxes::MessageBoxes() {
    platform::SetMessageBoxObserver(
        [this](const QString& text, const QString&) { texts << text; });
}

MessageBoxes::~MessageBoxes() {
    platform::SetMessageBoxObserver({});
}

QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray bytes;
    for (int value : values)
        bytes.append(static_cast<char>(value));
    return bytes;
}

} // namespace vantrel::testing
