// Three whole games in a row of the real client against the reference server with three bots:
// after each game the client prints its settlement report, and the records file in its program
// folder holds one section per game.
#include "platform/platform.h"
#include "profile/profile.h"
#include "support.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vantrel::testing {
namespace {

class Server {
public:
    // The launch line carries the port as a signed 16-bit value: one below 32768.
    explicit Server(const QString& folder) {
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(VANTREL_SERVER_PROGRAM),
                      {"--port", QString::number(UnusedPort()), "--open", "--db",
                       QDir(folder).filePath("server.db"), "--seed", "11", "--turn-seconds", "2",
                       "--bot-wait", "0", "--bot-delay", "0", "--auto-turn-limit", "0",
                       "--hash-ops", "1", "--hash-memory-kib", "8"});
        process.waitForStarted();
        const QRegularExpression listening(QStringLiteral("listening on port (\\d+)"));
        WaitFor([&] {
            log += QString::fromUtf8(process.readAll());
            const QRegularExpressionMatch match = listening.match(log);
            if (match.hasMatch()) port = static_cast<quint16>(match.captured(1).toUInt());
            return port != 0;
        });
    }
    ~Server() {
        process.terminate();
        if (!process.waitForFinished(5000)) process.kill();
        process.waitForFinished(3000);
    }

    QProcess process;
    QString log;
    quint16 port = 0;
};

TEST(ResultsGames, ThreeGamesGiveThreeReportsAndThreeRecords) {
    QTemporaryDir folder;
    Server server(folder.path());
    ASSERT_NE(server.port, 0) << server.log.toStdString();
    const std::filesystem::path records = platform::ProgramDir() / "info.qv";
    std::filesystem::remove(records);
    qputenv("VANTREL_SETTLEMENT_PRINT", "1");
    LobbyProcess lobby({QStringLiteral("--client"), ClientProgram(), QStringLiteral("--hosted"),
                        QStringLiteral("--server-port"), QString::number(server.port),
                        QStringLiteral("--account"), QStringLiteral("resultplayer"),
                        QStringLiteral("--password"), QStringLiteral("pw123456")});
    const bool third = WaitFor(
        [&] {
            const QString lines = lobby.Lines().join('\n');
            return lines.contains(QStringLiteral("战绩板 3")) ||
                   lines.contains(QStringLiteral("client-exit"));
        },
        400000);
    qunsetenv("VANTREL_SETTLEMENT_PRINT");
    ASSERT_TRUE(third && lobby.WaitForLine(QStringLiteral("战绩板 3"), 0))
        << lobby.Lines().join('\n').toStdString();

    const QString lines = lobby.Lines().join('\n');
    for (const char* game : {"战绩板 1", "战绩板 2"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(game)));
    EXPECT_TRUE(lines.contains(QStringLiteral("房间条数：")));
    profile::classIniFile ini;
    ini.INIFileName = records.string();
    for (const char* section : {"juNum:1", "juNum:2", "juNum:3"}) {
        EXPECT_FALSE(ini.GetIniKey(section, "name( 0 )").empty()) << section;
        EXPECT_NE(ini.GetIniKey(section, "count( 0 )"), "") << section;
    }
}

} // namespace
} // namespace vantrel::testing
