// The lobby launches the real client against a loopback game server that is not up yet; the
// client tells the lobby it is connecting, connects when the lobby asks again, logs in, and a
// second copy refuses to run.
#include "support.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace vantrel::testing {
namespace {

double SecondsOf(const QString& line) {
    return line.section(' ', 0, 0).toDouble();
}

TEST(Foundation, LobbyLaunchesTheClientWhichConnectsLogsInAndStaysAlone) {
    const quint16 port = UnusedPort();
    LobbyProcess lobby({QStringLiteral("--client"), ClientProgram(),
                        QStringLiteral("--server-port"), QString::number(port),
                        QStringLiteral("--account"), QStringLiteral("player1")},
                       QStringLiteral("Halvorn"), {QStringLiteral("pw1234")});

    // Not listening yet: the poll keeps posting 0x16 every 200 ms.
    ASSERT_TRUE(WaitFor([&] { return lobby.Messages(QStringLiteral("0x16")).size() >= 6; }, 15000));
    EXPECT_TRUE(lobby.Messages(QStringLiteral("0x303")).isEmpty());
    const QStringList polls = lobby.Messages(QStringLiteral("0x16"));
    QStringList gaps;
    for (qsizetype i = 1; i < polls.size(); ++i)
        gaps << QString::number(SecondsOf(polls[i]) - SecondsOf(polls[i - 1]), 'f', 3);
    std::printf("0x16 intervals (s): %s\n", gaps.join(' ').toUtf8().constData());

    // The server comes up; the lobby asks the table to connect again.
    Peer server(port);
    lobby.Command(QStringLiteral("post 0x16"));
    ASSERT_TRUE(server.WaitForBytes(272, 10000));
    ASSERT_TRUE(lobby.WaitForLine(QStringLiteral(" 0x303")));
    const QStringList lines = lobby.Lines();
    const qsizetype ready = lines.indexOf(lobby.Messages(QStringLiteral("0x303")).first());
    ASSERT_GT(ready, 0);
    EXPECT_TRUE(lines[ready - 1].endsWith(QStringLiteral(" 0x16")));

    wire::Frame want{};
    want[3] = 18;
    const std::string account = "player1", password = "pw1234";
    std::copy(account.begin(), account.end(), want.begin() + 16);
    std::copy(password.begin(), password.end(), want.begin() + 32);
    EXPECT_EQ(FrameOf(server.Received()), want);

    // A second copy.
    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VANTREL_MESSAGEBOX"), QStringLiteral("log"));
    second.setProcessEnvironment(environment);
    second.start(ClientProgram(), {QString::fromStdString(LaunchLine({}))});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(second.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(second.readAllStandardError())
                    .contains(QStringLiteral("messagebox: 警告: Vantrel已经运行！")));

    // The first copy is still there and still connected.
    EXPECT_TRUE(lobby.Lines().filter(QStringLiteral("client-exit")).isEmpty());
}

} // namespace
} // namespace vantrel::testing
