// What the client's tests share: a fresh runtime folder per test process, the real headless
// lobby as a child process, a scripted game-server peer on 127.0.0.1, and waits that keep the
// event loop running.
#pragma once

#include "net_support.h"
#include "protocol/wire/frame.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>

namespace vantrel::testing {

QString LobbyProgram();
QString ClientProgram();

// The thirteen-field line for a client that connects to 127.0.0.1:port.
struct LineFields {
    std::string account = "player1";
    std::string password = "pw1234";
    int port = 0;
    int connectMode = 0;
    bool hosted = false;
    std::string lobbyTitle = "Halvorn";
    std::string caption = "Vantrel";
};
std::string LaunchLine(const LineFields& fields);

// A runtime folder of its own while the object lives: a client started as a program then never
// meets the instance lock that an in-process client of another test holds.
class PrivateRuntimeFolder {
public:
    PrivateRuntimeFolder() : saved_(qgetenv("VANTREL_RUNTIME_DIR")) {
        qputenv("VANTREL_RUNTIME_DIR", folder_.path().toUtf8());
    }
    ~PrivateRuntimeFolder() { qputenv("VANTREL_RUNTIME_DIR", saved_); }
    PrivateRuntimeFolder(const PrivateRuntimeFolder&) = delete;
    PrivateRuntimeFolder& operator=(const PrivateRuntimeFolder&) = delete;

private:
    QTemporaryDir folder_;
    QByteArray saved_;
};

// vantrel-lobby --headless, carrying a title; its log lines are collected as they arrive. With
// `passwords` it reads them from standard input (--passwords-stdin), one line each.
class LobbyProcess {
public:
    explicit LobbyProcess(QStringList arguments = {QStringLiteral("--no-launch")},
                          const QString& title = QStringLiteral("Halvorn"),
                          const QStringList& passwords = {});
    ~LobbyProcess();

    QStringList Lines();
    // Log lines whose second word is the message number, e.g. "0x16".
    QStringList Messages(const QString& number);
    bool WaitForLine(const QString& part, int ms = 5000);
    void Command(const QString& line);
    // Exit status of the lobby, or -1 when it is still running after `ms`.
    int WaitForExit(int ms);

    QProcess process;

private:
    QByteArray pending_;
    QStringList lines_;
};

// A scripted game server on a free port below 32768: accepts one client, collects what it sends.
class Peer {
public:
    explicit Peer(quint16 port = 0);
    quint16 Port() const { return server_.serverPort(); }
    bool WaitForClient(int ms = 5000);
    bool WaitForBytes(qsizetype count, int ms = 5000);
    QByteArray Received();
    void Write(const QByteArray& bytes);
    void Write(const wire::Frame& frame);
    void CloseClient();
    // How many connections the client has made to it.
    int Connections() const { return connections_; }

private:
    QTcpServer server_;
    std::unique_ptr<QTcpSocket> client_;
    QByteArray received_;
    int connections_ = 0;
};

} // namespace vantrel::testing
