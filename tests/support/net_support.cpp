/*
 * Gives socket tests their waits, ports, proxy process and frame conversions. The waits poll a
 * condition while running the Qt event loop in the calling thread, so sockets and processes living
 * there make progress meanwhile. Microsocks builds on both: it takes a port from UnusedPort and
 * uses WaitFor until a trial connection succeeds.
 */
#include "net_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QThread>
#include <random>

namespace vantrel::testing {

namespace {

bool Accepting(quint16 port) {
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    const bool up = probe.waitForConnected(200);
    probe.abort();
    return up;
}

} // namespace

// The condition is tested before the clock, so one that already holds succeeds even with ms at 0.
// A slow condition can overrun the limit, as time is checked only between rounds.
bool WaitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

void Pump(int ms) {
    WaitFor([] { return false; }, ms);
}

void ListenBelow32768(QTcpServer& server) {
    // Static, so the generator is seeded once and successive calls go on to new ports. If 200
    // tries fail, the server is left not listening and its serverPort is 0.
    static std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> ports(20000, 32767);
    for (int attempt = 0; attempt < 200; ++attempt)
        if (server.listen(QHostAddress::LocalHost, static_cast<quint16>(ports(random)))) return;
}

quint16 UnusedPort() {
    QTcpServer probe;
    ListenBelow32768(probe);
    return probe.serverPort();
}

Microsocks::Microsocks(const QString& user, const QString& password, quint16 port)
    : port_(port != 0 ? port : UnusedPort()) {
    QStringList arguments{QStringLiteral("-i"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                          QString::number(port_)};
    if (!user.isEmpty())
        arguments << QStringLiteral("-u") << user << QStringLiteral("-P") << password;
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(QProcess::nullDevice());
    process_.start(QStringLiteral("/usr/bin/microsocks"), arguments);
    // A started process may not be listening yet, so readiness also needs an accepted connection.
    started_ = process_.waitForStarted(5000) &&
               WaitFor([&] { return process_.state() == QProcess::Running && Accepting(port_); });
}

Microsocks::~Microsocks() {
    Stop();
}

void Microsocks::Stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(3000);
}

QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray bytes;
    for (int value : values)
        bytes.append(static_cast<char>(value));
    return bytes;
}

// The caller must supply a whole frame's worth of bytes from offset on.
wire::Frame FrameOf(const QByteArray& bytes, qsizetype offset) {
    wire::Frame frame{};
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<std::uint8_t>(bytes.at(offset + static_cast<qsizetype>(i)));
    return frame;
}

QByteArray BytesOf(const wire::Frame& frame) {
    return QByteArray(reinterpret_cast<const char*>(frame.data()),
                      static_cast<qsizetype>(frame.size()));
}

} // namespace vantrel::testing
