// The reference server as a child process for the end-to-end tests: open accounts, three bots
// without a wait, two-second turns, cheap password hashing, and its database in a test folder.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace vantrel::testing {

class GameServer {
public:
    // The launch line carries the port as a signed 16-bit number, so the port is one below 32768.
    // An option in `more` takes the place of the default of that name; with rooms (--room) the
    // rooms give the ports and turns, and `port` is the first room's.
    GameServer(const QString& folder, int seed, int botDelayMs, const QStringList& more = {});
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Everything the server logged so far.
    QString Log();
    bool WaitForLog(const QString& part, int ms);
    QString Database() const { return database_; }

    QProcess process;
    quint16 port = 0;

private:
    QString log_;
    QString database_;
};

} // namespace vantrel::testing
