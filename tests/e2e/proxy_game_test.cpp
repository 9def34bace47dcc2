// The real client, launched by the headless lobby in hosted mode, plays against the reference
// server through a real microsocks that wants a user and a password. In the middle of the game
// the proxy dies and comes back on the same port: the client reconnects through it on its own,
// sends the rejoin frame, is seated again, and the game goes on to its result.
#include "game_server.h"
#include "proxy_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vantrel::testing {
namespace {

TEST(ProxyGame, ProxyDiesMidGameAndTheClientRejoinsThroughItsReturn) {
    QTemporaryDir folder;
    GameServer server(folder.path(), 7, 300,
                      {QStringLiteral("--rejoin-grace"), QStringLiteral("60")});
    ASSERT_NE(server.port, 0) << server.Log().toStdString();
    const QString user = QStringLiteral("vantrel"), password = QStringLiteral("s3cr3t!");
    auto proxy = std::make_unique<Microsocks>(user, password);
    ASSERT_TRUE(proxy->Started());
    const quint16 proxyPort = proxy->Port();
    LobbyProcess lobby({QStringLiteral("--client"), ClientProgram(), QStringLiteral("--hosted"),
                        QStringLiteral("--server-port"), QString::number(server.port),
                        QStringLiteral("--account"), QStringLiteral("proxyplayer"),
                        QStringLiteral("--connect-mode"), QStringLiteral("5"),
                        QStringLiteral("--proxy-host"), QStringLiteral("127.0.0.1"),
                        QStringLiteral("--proxy-port"), QString::number(proxyPort),
                        QStringLiteral("--proxy-user"), user},
                       QStringLiteral("Halvorn"), {QStringLiteral("pw123456"), password});

    ASSERT_TRUE(server.WaitForLog(QStringLiteral("proxyplayer logged in"), 30000))
        << server.Log().toStdString() << lobby.Lines().join('\n').toStdString();
    ASSERT_TRUE(server.WaitForLog(QStringLiteral("game 1 starts"), 30000))
        << server.Log().toStdString();
    // Bots think for 300 ms, so the game outlasts the outage of about 3 s.
    Pump(1500);

    proxy->Stop();
    proxy = std::make_unique<Microsocks>(user, password, proxyPort);
    ASSERT_TRUE(proxy->Started());

    ASSERT_TRUE(server.WaitForLog(QStringLiteral("proxyplayer rejoins"), 30000))
        << server.Log().toStdString() << lobby.Lines().join('\n').toStdString();
    EXPECT_TRUE(server.WaitForLog(QStringLiteral("game 1 won by"), 240000))
        << server.Log().toStdString();
    const QString log = server.Log();
    EXPECT_GT(log.indexOf(QStringLiteral("game 1 won by")),
              log.indexOf(QStringLiteral("proxyplayer rejoins")))
        << "the game ended before the client was back" << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("rejoin refused"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("refused play"))) << log.toStdString();
    EXPECT_TRUE(lobby.Lines().filter(QStringLiteral("client-exit")).isEmpty())
        << lobby.Lines().join('\n').toStdString();
    // The lobby heard of both connections: the first and the rejoin.
    EXPECT_GE(lobby.Messages(QStringLiteral("0x303")).size(), 2);
}

} // namespace
} // namespace vantrel::testing
