// What every test over real sockets on 127.0.0.1 shares, the client's and the frame channel's:
// waits that keep the event loop running, free ports, a real microsocks, and frames as bytes.
// Qt's core and network modules only.
#pragma once

#include "protocol/wire/frame.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTcpServer>
#include <functional>
#include <initializer_list>

namespace vantrel::testing {

// Processes events until `done` holds or `ms` have passed; the result of `done` at the end.
bool WaitFor(const std::function<bool()>& done, int ms = 5000);
// Processes events for `ms`.
void Pump(int ms);

// The launch line carries ports as 16-bit signed numbers, and the system's ephemeral ports lie
// above 32767: listens on a free one below instead.
void ListenBelow32768(QTcpServer& server);
// A port below 32768 on 127.0.0.1 that nothing listens on (found free, then released).
quint16 UnusedPort();

// microsocks on 127.0.0.1 at a free port below 32768; with a user, only that user and password
// get through. Stopped (killed) by Stop or at the end of the test.
class Microsocks {
public:
    explicit Microsocks(const QString& user = {}, const QString& password = {}, quint16 port = 0);
    ~Microsocks();
    Microsocks(const Microsocks&) = delete;
    Microsocks& operator=(const Microsocks&) = delete;
    quint16 Port() const { return port_; }
    bool Started() const { return started_; }
    void Stop();

private:
    QProcess process_;
    quint16 port_ = 0;
    bool started_ = false;
};

QByteArray Bytes(std::initializer_list<int> values);
wire::Frame FrameOf(const QByteArray& bytes, qsizetype offset = 0);
QByteArray BytesOf(const wire::Frame& frame);

} // namespace vantrel::testing
