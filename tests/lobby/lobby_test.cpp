#include "app/app.h"
#include "lobby/lobby.h"
#include "support.h"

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

} // namespace
} // namespace vantrel::testing
