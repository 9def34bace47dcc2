/*
 * Runs the two partners a client under test talks to: a lobby as a child process and a game server
 * as a socket in the test itself. Both gather input in Qt signal handlers, so lines and bytes
 * arrive only while events are processed, which the waits and the Lines and Received getters do.
 */
#include "support.h"

#include "app/app.h"
#include "platform/platform.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <random>

namespace vantrel::testing {

QString LobbyProgram() {
    return QStringLiteral(VANTREL_LOBBY_PROGRAM);
}
QString ClientProgram() {
    return QStringLiteral(VANTREL_CLIENT_PROGRAM);
}

// The order of the fields is the format, and empty ones keep their "$": from the proxy port to the
// hosted flag a plain line reads "0$$$0$".
std::string LaunchLine(const LineFields& f) {
    std::string line;
    for (const std::string& field :
         {f.account, f.password, std::string("127.0.0.1"), std::to_string(f.port),
          std::string("新手房"), std::to_string(f.connectMode), std::string("127.0.0.1"),
          std::string("0"), std::string(), std::string(), std::string(f.hosted ? "1" : "0"),
          f.lobbyTitle, f.caption})
        line += field + "$";
    return line;
}

LobbyProcess::LobbyProcess(QStringList arguments, const QString& title,
                           const QStringList& passwords) {
    arguments.prepend(QStringLiteral("--headless"));
    arguments << QStringLiteral("--title") << title;
    if (!passwords.isEmpty()) arguments << QStringLiteral("--passwords-stdin");
    // Connected before the start so that no output is missed. Output comes in arbitrary pieces:
    // "ab\ncd" yields the line "ab" and keeps "cd" in pending_ until its newline comes. Decoding
    // whole lines also keeps split UTF-8 characters intact.
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &process, [this] {
        pending_ += process.readAllStandardOutput();
        for (qsizetype end; (end = pending_.indexOf('\n')) >= 0;) {
            lines_ << QString::fromUtf8(pending_.left(end));
            pending_.remove(0, end + 1);
        }
    });
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setReadChannel(QProcess::StandardOutput);
    process.start(LobbyProgram(), arguments);
    process.waitForStarted();
    for (const QString& password : passwords)
        Command(password);
    // The result is dropped, so the constructor returns after the time limit even if the window
    // has not appeared.
    WaitFor([&] { return platform::FindWindowByTitle(title).has_value(); });
}

LobbyProcess::~LobbyProcess() {
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(3000);
    }
}

QStringList LobbyProcess::Lines() {
    QCoreApplication::processEvents();
    return lines_;
}

QStringList LobbyProcess::Messages(const QString& number) {
    QStringList found;
    for (const QString& line : Lines()) {
        const QStringList words = line.split(' ');
        // The second word must match exactly, whereas WaitForLine accepts the text anywhere in a
        // line.
        if (words.size() >= 2 && words[1] == number) found << line;
    }
    return found;
}

bool LobbyProcess::WaitForLine(const QString& part, int ms) {
    return WaitFor(
        [&] {
            // Lines from before the call count too, so a notice that came early is still found.
            for (const QString& line : lines_)
                if (line.contains(part)) return true;
            return false;
        },
        ms);
}

void LobbyProcess::Command(const QString& line) {
    process.write((line + '\n').toUtf8());
    process.waitForBytesWritten(1000);
}

int LobbyProcess::WaitForExit(int ms) {
    // -1 stands for a process still running at the time limit.
    if (!WaitFor([&] { return process.state() == QProcess::NotRunning; }, ms)) return -1;
    return process.exitCode();
}

Peer::Peer(quint16 port) {
    if (port != 0)
        server_.listen(QHostAddress::LocalHost, port);
    else
        ListenBelow32768(server_);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
        client_.reset(server_.nextPendingConnection());
        ++connections_;
        // The server is the new socket's parent; detaching it leaves client_ as the only owner.
        client_->setParent(nullptr);
        QObject::connect(client_.get(), &QTcpSocket::readyRead, client_.get(),
                         [this] { received_ += client_->readAll(); });
    });
}

bool Peer::WaitForClient(int ms) {
    return WaitFor([&] { return client_ != nullptr; }, ms);
}

bool Peer::WaitForBytes(qsizetype count, int ms) {
    // The count is measured against everything in received_, not just bytes arriving after the
    // call.
    return WaitFor([&] { return received_.size() >= count; }, ms);
}

QByteArray Peer::Received() {
    QCoreApplication::processEvents();
    return received_;
}

void Peer::Write(const QByteArray& bytes) {
    // Needs a connected client, so WaitForClient comes first.
    client_->write(bytes);
    client_->flush();
}

void Peer::Write(const wire::Frame& frame) {
    Write(BytesOf(frame));
}

void Peer::CloseClient() {
    if (client_) client_->disconnectFromHost();
}

} // namespace vantrel::testing
