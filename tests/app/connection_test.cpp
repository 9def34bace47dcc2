// The table client's own work around the connection: the login through a proxy and what the user
// is told when the proxy fails, the series of rejoin attempts after a lost connection and its
// end. A real microsocks, a scripted proxy and a
// scripted game server on 127.0.0.1.
#include "app/app.h"
#include "app/table_client.h"
#include "client_fixture.h"
#include "proxy_support.h"
#include "ui/table/table.h"

#include <QListWidget>
#include <chrono>
#include <gtest/gtest.h>
#include <ostream>

namespace vantrel::testing {
namespace {

using namespace std::chrono_literals;

const QString kRequestFailed = QStringLiteral("请求代理失败！");
const QString kAuthenticationFailed = QStringLiteral("代理服务器用户验证失败！");
const QString kConnectFailed = QStringLiteral("通过代理连接主站失败！");

const game::Session& Session() {
    return app::tableClient->game();
}

// The table window made as start-up makes it, then a table client with these settings, connecting.
void StartWith(app::TableClientSettings settings) {
    LineFields fields;
    fields.connectMode = 3; // start-up makes no connection of its own
    app::StartUp(LaunchLine(fields));
    settings.game.ownAccount = fields.account;
    settings.loginFrame = ExpectedLoginFrame();
    app::tableClient =
        std::make_unique<app::TableClient>(std::move(settings), *app::tablePresentation);
    app::tableClient->connect();
}

app::TableClientSettings Direct(quint16 port) {
    app::TableClientSettings settings;
    settings.channel.serverHost = "127.0.0.1";
    settings.channel.serverPort = port;
    return settings;
}

// ---- through a proxy ----------------------------------------------------------------------------

struct ProxyRow {
    const char* name;
    QString proxyUser, proxyPassword; // what the proxy asks for
    std::string clientUser, clientPassword;
    bool serverUp;
    QString failure; // empty: logged in
};

void PrintTo(const ProxyRow& row, std::ostream* out) {
    *out << row.name; // not the passwords
}

class RealProxy : public ::testing::TestWithParam<ProxyRow> {
protected:
    LobbyProcess lobby;
    MessageBoxes boxes;
};

TEST_P(RealProxy, LogsInOrTellsWhyNot) {
    const ProxyRow& row = GetParam();
    Microsocks proxy(row.proxyUser, row.proxyPassword);
    ASSERT_TRUE(proxy.Started());
    Peer server;
    app::StartUp(ProxyLaunchLine({.serverPort = row.serverUp ? server.Port() : UnusedPort(),
                                  .proxyPort = proxy.Port(),
                                  .proxyUser = row.clientUser,
                                  .proxyPassword = row.clientPassword}),
                 boxes.shower());
    if (!row.failure.isEmpty()) {
        ASSERT_TRUE(WaitFor([this] { return !boxes.texts.isEmpty(); }));
        Pump(50);
        EXPECT_EQ(boxes.texts, QStringList{row.failure});
        EXPECT_FALSE(app::tableClient->connected());
        EXPECT_TRUE(server.Received().isEmpty());
        return;
    }
    ASSERT_TRUE(server.WaitForBytes(272));
    EXPECT_EQ(FrameOf(server.Received()), ExpectedLoginFrame());
    EXPECT_TRUE(lobby.WaitForLine(QStringLiteral(" 0x303")));
    EXPECT_EQ(app::mainForm->Sysmsg[0]->item(0)->text(), QStringLiteral("连接代理服务器成功！"));
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Microsocks, RealProxy,
    ::testing::Values(ProxyRow{"NoAuthentication", {}, {}, "", "", true, {}},
                      ProxyRow{
                          "UserAndPassword", "vantrel", "s3cr3t!", "vantrel", "s3cr3t!", true, {}},
                      ProxyRow{"WrongPassword", "vantrel", "s3cr3t!", "vantrel", "guess", true,
                               kAuthenticationFailed},
                      ProxyRow{"GameServerDown", {}, {}, "", "", false, kConnectFailed}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScriptedProxy, AProxyThatAnswersTheGreetingWronglyFailsTheRequest) {
    LobbyProcess lobby;
    MessageBoxes boxes;
    Peer proxy;
    app::StartUp(
        ProxyLaunchLine(
            {.serverPort = 8080, .proxyPort = proxy.Port(), .proxyUser = "", .proxyPassword = ""}),
        boxes.shower());
    ASSERT_TRUE(proxy.WaitForBytes(4));
    proxy.Write(QByteArray("HTTP/1.1 400 Bad Request\r\n\r\n"));
    ASSERT_TRUE(WaitFor([&] { return !boxes.texts.isEmpty(); }));
    EXPECT_EQ(boxes.texts, QStringList{kRequestFailed});
}

// ---- rejoining after a lost connection
// -----------------------------------------------------------

class Rejoin : public ::testing::Test {
protected:
    // Logged in, with a game dealt that carries the rejoin key.
    void LogInAndDeal(Peer& server) {
        ASSERT_TRUE(server.WaitForBytes(272));
        wire::LoginReply reply;
        reply.result = wire::sub::loginAccepted;
        server.Write(wire::Encode(reply));
        wire::Deal deal;
        deal.cardsPerSeat = wire::layout::deal::firstDeal;
        deal.cards = {0x0103, 0x0204, 0x0405, 0x0806, 0x0107};
        deal.rejoinKey = 0x12345780;
        wire::Frame frame = wire::Encode(deal);
        frame[wire::offset::echoToken] = 0x34;
        frame[wire::offset::echoToken + 1] = 0x12;
        server.Write(frame);
        ASSERT_TRUE(WaitFor([] { return Session().table().gameInProgress; }));
    }

    LobbyProcess lobby;
    MessageBoxes boxes;
};

TEST_F(Rejoin, ALostConnectionIsRejoinedWithTheKeyOfTheGame) {
    Peer server;
    app::TableClientSettings settings = Direct(server.Port());
    settings.rejoinInterval = 100ms;
    settings.showMessage = boxes.shower();
    StartWith(std::move(settings));
    LogInAndDeal(server);

    server.CloseClient();
    ASSERT_TRUE(WaitFor([] { return app::tableClient->rejoining(); }));
    ASSERT_TRUE(WaitFor([&] { return server.Connections() == 2; }));
    ASSERT_TRUE(server.WaitForBytes(2 * 272));
    const wire::Frame rejoin = FrameOf(server.Received(), 272);
    EXPECT_EQ(rejoin[3], static_cast<std::uint8_t>(wire::ClientCommand::Rejoin));
    EXPECT_EQ(rejoin[260], 0x34);
    EXPECT_EQ(rejoin[261], 0x12);
    EXPECT_EQ((std::vector<int>{rejoin[268], rejoin[269], rejoin[270], rejoin[271]}),
              (std::vector<int>{0x80, 0x57, 0x34, 0x12}));
    EXPECT_EQ(app::mainForm->Sysmsg[0]->item(0)->text(), QStringLiteral("正在重新连接服务器..."));
    // The next attempt finds the connection up and ends the series.
    EXPECT_TRUE(WaitFor([] { return !app::tableClient->rejoining(); }));
    Pump(300);
    EXPECT_EQ(server.Connections(), 2);
    EXPECT_TRUE(boxes.texts.isEmpty());
}

TEST_F(Rejoin, AfterEveryAttemptFailedTheTableIsHandedBackWithANotice) {
    auto server = std::make_unique<Peer>();
    const quint16 port = server->Port();
    app::TableClientSettings settings = Direct(port);
    settings.rejoinInterval = 20ms;
    settings.showMessage = boxes.shower();
    StartWith(std::move(settings));
    LogInAndDeal(*server);

    server.reset(); // the game server is gone for good
    ASSERT_TRUE(WaitFor([] { return app::tableClient->rejoining(); }));
    ASSERT_TRUE(WaitFor([] {
        return vantrel::app::mainForm->frmOtherExit &&
               vantrel::app::mainForm->frmOtherExit->isVisible();
    }));
    EXPECT_FALSE(app::tableClient->rejoining());
    EXPECT_EQ(vantrel::app::mainForm->frmOtherExit->Label1.text(),
              QStringLiteral("网络已断开,请退出大厅重新登陆游戏"));
    EXPECT_FALSE(Session().table().gameInProgress);
    EXPECT_TRUE(Session().table().seats[0].account.empty()) << "the table was left";
    EXPECT_TRUE(app::mainForm->isMinimized());
    EXPECT_TRUE(lobby.WaitForLine(QStringLiteral("0x112 0xf120")));
    EXPECT_TRUE(boxes.texts.isEmpty()) << "no box per failed attempt";

    // The lobby seats the player again: a fresh login, not the rejoin of the lost game.
    Peer again(port);
    app::WindowProcedure({app::kConnectingNotice, 0, 0});
    ASSERT_TRUE(again.WaitForBytes(272));
    EXPECT_EQ(FrameOf(again.Received())[3], static_cast<std::uint8_t>(wire::ClientCommand::Login));
}

// A spectator holds no seat: a lost connection hands the table back at once, without a rejoin.
TEST_F(Rejoin, ASpectatorsLostConnectionHandsTheTableBackWithoutARejoin) {
    auto server = std::make_unique<Peer>();
    app::TableClientSettings settings = Direct(server->Port());
    settings.rejoinInterval = 20ms;
    settings.showMessage = boxes.shower();
    settings.game.watchMode = true;
    StartWith(std::move(settings));
    LogInAndDeal(*server);

    server.reset();
    ASSERT_TRUE(WaitFor([] { return !Session().table().gameInProgress; }));
    EXPECT_FALSE(app::tableClient->rejoining());
    EXPECT_TRUE(Session().table().seats[0].account.empty()) << "the table was left";
    EXPECT_TRUE(app::mainForm->isMinimized());
    EXPECT_TRUE(lobby.WaitForLine(QStringLiteral("0x112 0xf120")));
    Pump(200);
    EXPECT_FALSE(app::tableClient->rejoining());
}

// A table the spectator asked for that is not there: the server's notice, then its close. The
// notice is shown, and the spectator leaves through it.
TEST_F(Rejoin, ASpectatorToldTheTableIsGoneSeesTheNotice) {
    auto server = std::make_unique<Peer>();
    app::TableClientSettings settings = Direct(server->Port());
    settings.showMessage = boxes.shower();
    settings.game.watchMode = true;
    StartWith(std::move(settings));
    ASSERT_TRUE(server->WaitForBytes(272));
    wire::LoginReply reply;
    reply.result = wire::sub::loginAccepted;
    server->Write(wire::Encode(reply));
    server->Write(wire::Encode(wire::ServerNotice{"这张桌子已经不在了，旁观结束！"}));
    server->CloseClient();
    ASSERT_TRUE(WaitFor([] {
        return vantrel::app::mainForm->frmOtherExit &&
               vantrel::app::mainForm->frmOtherExit->isVisible();
    }));
    EXPECT_EQ(vantrel::app::mainForm->frmOtherExit->Label1.text(),
              QStringLiteral("这张桌子已经不在了，旁观结束！"));
    EXPECT_FALSE(app::tableClient->rejoining());
}

} // namespace
} // namespace vantrel::testing
