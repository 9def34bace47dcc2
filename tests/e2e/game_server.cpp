/*
 * Runs the server program as a child process and follows it through its output. The constructor
 * merges default options with the caller's, starts the process and takes the real port from the
 * log. Each wait polls the same growing log, so text that arrived earlier still counts as found.
 */
#include "game_server.h"

#include "support.h"

#include <QDir>
#include <QRegularExpression>

namespace vantrel::testing {

GameServer::GameServer(const QString& folder, int seed, int botDelayMs, const QStringList& more)
    : port(UnusedPort()), database_(QDir(folder).filePath(QStringLiteral("server.db"))) {
    const QList<std::pair<QString, QString>> defaults = {
        {QStringLiteral("--port"), QString::number(port)},
        {QStringLiteral("--db"), database_},
        {QStringLiteral("--seed"), QString::number(seed)},
        {QStringLiteral("--turn-seconds"), QStringLiteral("2")},
        {QStringLiteral("--bot-wait"), QStringLiteral("0")},
        {QStringLiteral("--bot-delay"), QString::number(botDelayMs)},
        {QStringLiteral("--auto-turn-limit"), QStringLiteral("0")},
        {QStringLiteral("--hash-ops"), QStringLiteral("1")},
        {QStringLiteral("--hash-memory-kib"), QStringLiteral("8")}};
    QStringList arguments{QStringLiteral("--open")};
    // The server takes each option once: one given in `more` replaces the default. Rooms carry
    // their own ports and turns.
    const bool rooms = more.contains(QStringLiteral("--room"));
    for (const auto& [option, value] : defaults) {
        // With `--room` in `more`, both options are left out even when `more` doesn't name them.
        const bool ownedByRooms =
            option == QStringLiteral("--port") || option == QStringLiteral("--turn-seconds");
        if (!more.contains(option) && !(rooms && ownedByRooms)) arguments << option << value;
    }
    // Log() reads a single channel, so standard error has to be merged into it.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(VANTREL_SERVER_PROGRAM), arguments + more);
    process.waitForStarted();
    // The first room's port.
    const QRegularExpression listening(QStringLiteral("listening on port (\\d+)"));
    QRegularExpressionMatch found;
    if (WaitFor([&] { return (found = listening.match(Log())).hasMatch(); }, 10000))
        port = static_cast<quint16>(found.captured(1).toUInt());
    else
        port = 0;
}

GameServer::~GameServer() {
    process.terminate();
    // The process gets five seconds to end by itself before it is killed.
    if (!process.waitForFinished(5000)) process.kill();
    process.waitForFinished(3000);
}

QString GameServer::Log() {
    // readAll() hands out each byte once, so the text is gathered in `log_`.
    log_ += QString::fromUtf8(process.readAll());
    return log_;
}

bool GameServer::WaitForLog(const QString& part, int ms) {
    return WaitFor([&] { return Log().contains(part); }, ms);
}

} // namespace vantrel::testing
