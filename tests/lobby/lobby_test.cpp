#include "app/app.h"
#include "game_server.h"
#include "lobby/lobby.h"
#include "support.h"

#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vantrel::testing {
namespace {

TEST(Lobby, TheLineItBuildsIsTheLineTheClientReads) {
    lobby::LaunchSettings settings;
    settings.account = "bob";
    settings.password = "s3cret";
    settings.serverPort = 7400;
    settings.connectMode = 5;
    settings.proxyHost = "127.0.0.1";
    settings.proxyPort = 1080;
    settings.proxyUser = "u";
    settings.proxyPassword = "p";
    settings.hosted = true;
    settings.lobbyTitle = "大厅";
    settings.windowCaption = "桌子 3";
    const std::string line = lobby::BuildLaunchLine(settings);
    EXPECT_EQ(line, "bob$s3cret$127.0.0.1$7400$新手房$5$127.0.0.1$1080$u$p$1$大厅$桌子 3$");
    const auto parsed = app::ParseLaunchLine(line);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->account, "bob");
    EXPECT_EQ(parsed->connectMode, 5);
    EXPECT_EQ(parsed->proxyPort, 1080);
    EXPECT_TRUE(parsed->hostedMode);
    EXPECT_EQ(parsed->lobbyTitle, "大厅");
    EXPECT_EQ(parsed->windowCaption, "桌子 3");
}

TEST(Lobby, LogsOneLinePerMessageAndAnswersRestoreAndMinimise) {
    EXPECT_EQ(lobby::LogLine(1.5, {0x16, 0, 0}), QStringLiteral("1.500 0x16"));
    EXPECT_EQ(lobby::LogLine(0.25, {platform::kSysCommand, platform::kScMinimize, 0}),
              QStringLiteral("0.250 0x112 0xf020"));
    LobbyProcess lobby;
    const auto window = platform::FindWindowByTitle(QStringLiteral("Halvorn"));
    ASSERT_TRUE(window);
    ASSERT_TRUE(platform::PostWindowMessage(*window, {0x303, 0, 0}));
    EXPECT_EQ(
        platform::SendWindowMessage(*window, {platform::kSysCommand, platform::kScRestore, 0}), 0);
    ASSERT_TRUE(lobby.WaitForLine(QStringLiteral("0x112 0xf120")));
    const QStringList lines = lobby.Lines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" 0x303")));
}

TEST(Lobby, PostsItsOwnMessagesToTheTableWindow) {
    platform::WindowEndpoint table;
    ASSERT_TRUE(table.Register(QStringLiteral("Vantrel")));
    std::vector<std::uint32_t> received;
    table.SetProcedure([&](const platform::WindowMessage& m) {
        received.push_back(m.number);
        return 0;
    });
    LobbyProcess lobby(
        {QStringLiteral("--no-launch"), QStringLiteral("--post"), QStringLiteral("0x465@0")});
    lobby.Command(QStringLiteral("post 0x303"));
    lobby.Command(QStringLiteral("post 1024"));
    lobby.Command(QStringLiteral("post 22"));
    ASSERT_TRUE(WaitFor([&] { return received.size() == 4; }));
    EXPECT_EQ(received, (std::vector<std::uint32_t>{0x465, 0x303, 0x400, 0x16}));
}

TEST(Lobby, EveryWayTheClientEndsHasItsOwnSentence) {
    const QString unknown = lobby::ClientEndSentence(app::kExitStatusCount);
    EXPECT_TRUE(unknown.contains(QString::number(app::kExitStatusCount)));
    QSet<QString> sentences{unknown, lobby::ClientEndSentence(-1)};
    for (int status = 0; status < app::kExitStatusCount; ++status) {
        sentences.insert(lobby::ClientEndSentence(status));
        // Only a status the lobby does not know is reported by its number.
        EXPECT_FALSE(lobby::ClientEndSentence(status).contains(QString::number(status))) << status;
    }
    EXPECT_EQ(sentences.size(), app::kExitStatusCount + 2);
    EXPECT_EQ(lobby::ClientEndLine(2.5, app::kExitLoginRefused),
              QStringLiteral("2.500 client-exit 7 ") +
                  lobby::ClientEndSentence(app::kExitLoginRefused));
}

TEST(Lobby, TheWindowShowsWhyTheTableClosedInFront) {
    lobby::LobbyWindow window(QStringLiteral("Halvorn"));
    window.showMinimized();
    window.ShowClientEnd(app::kExitServerUnreachable);
    EXPECT_EQ(window.status.text(), lobby::ClientEndSentence(app::kExitServerUnreachable));
    EXPECT_FALSE(window.status.isHidden());
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isMinimized());
}

// The lobby, with its window, launches the real client against the real server with a wrong
// password: the client ends refused and the lobby says why.
TEST(Lobby, AWrongPasswordIsExplainedByTheLobby) {
    QTemporaryDir folder;
    QProcess create;
    create.start(QStringLiteral(VANTREL_SERVER_PROGRAM),
                 {QStringLiteral("--db"), folder.filePath(QStringLiteral("server.db")),
                  QStringLiteral("--create-account"), QStringLiteral("alice"),
                  QStringLiteral("--hash-ops"), QStringLiteral("1"),
                  QStringLiteral("--hash-memory-kib"), QStringLiteral("8")});
    ASSERT_TRUE(create.waitForStarted());
    create.write("right-one\n");
    create.closeWriteChannel();
    ASSERT_TRUE(create.waitForFinished(20000));
    ASSERT_EQ(create.exitCode(), 0) << create.readAllStandardError().toStdString();
    GameServer server(folder.path(), 1, 0);
    ASSERT_NE(server.port, 0);

    QProcess lobby;
    lobby.start(LobbyProgram(),
                {QStringLiteral("--client"), ClientProgram(), QStringLiteral("--server-port"),
                 QString::number(server.port), QStringLiteral("--account"), QStringLiteral("alice"),
                 QStringLiteral("--password"), QStringLiteral("wrong-one"),
                 QStringLiteral("--exit-with-client")});
    ASSERT_TRUE(lobby.waitForStarted());
    ASSERT_TRUE(WaitFor([&] { return lobby.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(lobby.exitCode(), 1);
    const QString log = QString::fromUtf8(lobby.readAllStandardOutput());
    EXPECT_TRUE(log.contains(QStringLiteral(" client-exit 7 ") +
                             lobby::ClientEndSentence(app::kExitLoginRefused)))
        << log.toStdString();
    EXPECT_TRUE(server.Log().contains(QStringLiteral("wrong password for alice")));
}

} // namespace
} // namespace vantrel::testing
