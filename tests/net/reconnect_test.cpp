// A connection lost after the login: attempts at a short interval, the rejoin frame the poll sends
// once the socket is back, and the table handed back to the lobby when every attempt fails.
#include "app/app.h"
#include "app/forward.h"
#include "net/net.h"
#include "protocol/dispatch/dispatch.h"
#include "protocol/dispatch/end_handlers.h"
#include "protocol/dispatch/handlers.h"
#include "protocol/table_state.h"
#include "protocol/wire/wire.h"
#include "proxy_support.h"

#include <QListWidget>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vantrel::testing {
namespace {

namespace forward = app::forward;
using Strings = std::vector<std::string>;

class Reconnect : public ::testing::Test {
protected:
    void SetUp() override {
        net::Install();
        server.emplace();
        LineFields fields;
        fields.port = server->Port();
        StartClient(LaunchLine(fields));
        ASSERT_TRUE(server->WaitForClient());
        ASSERT_TRUE(WaitFor([] { return Connected(); }));
        ManualTick(4);
        ASSERT_TRUE(server->WaitForBytes(272));
        // What a login reply and a deal would have left behind.
        net::rejoinAllowed = true;
        net::countdownsActive = true;
        net::echoToken = {0x34, 0x12};
        dispatch::rejoinKey = 0x12345780;
        forward::LeaveProcedure = [this] { calls.push_back("LeaveProcedure"); };
        forward::ResetTable = [this] { calls.push_back("ResetTable"); };
        dispatch::SetOtherExitText = [this](const QString& text) {
            calls.push_back("SetOtherExitText " + text.toStdString());
        };
        dispatch::ShowOtherExit = [this] { calls.push_back("ShowOtherExit"); };
    }

    void TearDown() override {
        forward::LeaveProcedure = nullptr;
        forward::ResetTable = nullptr;
        dispatch::SetOtherExitText = nullptr;
        dispatch::ShowOtherExit = nullptr;
        net::rejoinAttemptMs = 3000;
        // Nothing of this client may tick on while the next test starts its lobby.
        net::ResetRejoin();
        net::StopTimers();
        net::DisarmAll();
        net::Winsock1->Close();
    }

    static bool Connected() { return net::Winsock1->State() == platform::StreamSocket::kConnected; }

    // The server hangs up; the connection watch notices within two ticks.
    void LoseConnection() {
        server->CloseClient();
        ASSERT_TRUE(WaitFor([] { return !Connected(); }));
        ManualTick(2);
    }

    LobbyProcess lobby;
    std::optional<Peer> server;
    Strings calls;
};

TEST_F(Reconnect, LostConnectionIsRejoinedWithTheRejoinFrame) {
    net::rejoinAttemptMs = 100;
    LoseConnection();
    ASSERT_TRUE(net::rejoinRunning);
    EXPECT_FALSE(net::countdownsActive);
    EXPECT_FALSE(net::tickSlots[net::kWatchSlot].armed);
    ASSERT_TRUE(net::reconnectForm);
    EXPECT_TRUE(net::reconnectForm->isHidden());
    EXPECT_TRUE(net::reconnectForm->isWindow());
    EXPECT_TRUE(net::reconnectForm->windowFlags().testFlag(Qt::Tool));

    ASSERT_TRUE(WaitFor([] { return net::rejoinAttempts == 1 && Connected(); }));
    EXPECT_EQ(app::mainForm->Sysmsg[0]->item(0)->text(), QStringLiteral("正在重新连接服务器..."));
    ManualTick(4);
    ASSERT_TRUE(server->WaitForBytes(2 * 272));
    wire::Frame want = ExpectedLoginFrame();
    want[3] = 28;
    want[260] = 0x34;
    want[261] = 0x12;
    want[268] = 0x80;
    want[269] = 0x57;
    want[270] = 0x34;
    want[271] = 0x12;
    EXPECT_EQ(FrameOf(server->Received(), 272), want);
    EXPECT_TRUE(net::tickSlots[net::kWatchSlot].armed);

    // The next attempt-timer run finds the socket up and ends the series without an attempt.
    EXPECT_TRUE(WaitFor([] { return !net::rejoinRunning; }));
    EXPECT_FALSE(net::reconnectForm->TimerAttempt.isActive());
    EXPECT_EQ(net::rejoinAttempts, 1);
    EXPECT_TRUE(calls.empty());

    // The lobby's reconnect request after that sends the rejoin frame too, not a login.
    app::WindowProcedure({app::kConnectingNotice, 0, 0});
    ASSERT_TRUE(WaitFor([] { return Connected(); }));
    ManualTick(4);
    ASSERT_TRUE(server->WaitForBytes(3 * 272));
    EXPECT_EQ(FrameOf(server->Received(), 2 * 272), want);
}

TEST_F(Reconnect, EveryAttemptFailsThenTheTableIsLeftWithANotice) {
    net::rejoinAttemptMs = 20;
    protocol::table.roundResetDone = true;
    server.reset(); // nothing listens any more: every attempt is refused
    ASSERT_TRUE(WaitFor([] { return !Connected(); }));
    ManualTick(2);
    ASSERT_TRUE(net::rejoinRunning);

    ASSERT_TRUE(WaitFor([&] { return !calls.empty(); }, 10000));
    Pump(100);
    EXPECT_EQ(calls, (Strings{"LeaveProcedure", "ResetTable",
                              "SetOtherExitText 网络已断开,请退出大厅重新登陆游戏",
                              "ShowOtherExit"}));
    EXPECT_EQ(net::rejoinAttempts, net::kRejoinAttemptLimit);
    EXPECT_FALSE(net::reconnectForm->TimerAttempt.isActive());
    EXPECT_FALSE(protocol::table.roundResetDone);
    EXPECT_TRUE(app::mainForm->windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(lobby.WaitForLine(QStringLiteral(" 0x112 0xf120")));

    // Once given up, a later loss (after the lobby has connected the table again) starts afresh.
    net::StartRejoin();
    EXPECT_TRUE(net::rejoinRunning);
    EXPECT_EQ(net::rejoinAttempts, 0);
}

TEST_F(Reconnect, ConnectionBackBeforeTheFirstAttemptEndsTheSeries) {
    net::rejoinAttemptMs = 400;
    LoseConnection();
    ASSERT_TRUE(net::rejoinRunning);
    app::WindowProcedure({app::kConnectingNotice, 0, 0});
    ASSERT_TRUE(WaitFor([] { return Connected(); }));
    EXPECT_TRUE(WaitFor([] { return !net::rejoinRunning; }));
    EXPECT_EQ(net::rejoinAttempts, 0);
}

TEST_F(Reconnect, NothingIsAttemptedBeforeALogin) {
    net::rejoinAllowed = false;
    LoseConnection();
    EXPECT_FALSE(net::rejoinRunning);
    EXPECT_TRUE(calls.empty());
}

// What a server sends before the stream breaks: stray bytes that put every later frame out of
// step (the client drops the connection), or half a frame before it hangs up. Either way the
// client rejoins on a new connection and acts on the frames that come there, whole.
struct BrokenStreamCase {
    const char* name;
    QByteArray sent;
    bool serverHangsUp;
};

void PrintTo(const BrokenStreamCase& row, std::ostream* out) {
    *out << row.name;
}

wire::Frame Mark(const std::string& account) {
    return wire::Encode(wire::ReadyMark{.ready = wire::sub::ready, .account = account});
}

class BrokenStream : public Reconnect, public ::testing::WithParamInterface<BrokenStreamCase> {
protected:
    void TearDown() override {
        dispatch::SetHandler(wire::ServerCommand::ReadyMark, {});
        Reconnect::TearDown();
    }
};

TEST_P(BrokenStream, TheClientRejoinsOnANewConnectionAndActsOnItsFrames) {
    std::vector<wire::Frame> dispatched;
    dispatch::SetHandler(wire::ServerCommand::ReadyMark,
                         [&dispatched](const wire::Frame& f) { dispatched.push_back(f); });
    net::rejoinAttemptMs = 100;
    const BrokenStreamCase& row = GetParam();
    server->Write(row.sent);
    const auto sent = static_cast<std::uint32_t>(row.sent.size());
    ASSERT_TRUE(WaitFor([sent] { return net::RecvQueued() == sent; }));
    if (row.serverHangsUp) {
        server->CloseClient();
        ASSERT_TRUE(WaitFor([] { return !Connected(); }));
    }
    ManualTick(2);
    EXPECT_FALSE(Connected());
    EXPECT_TRUE(dispatched.empty());
    ASSERT_TRUE(net::rejoinRunning);

    ASSERT_TRUE(WaitFor([&] { return server->Connections() == 2 && Connected(); }));
    ManualTick(4);
    ASSERT_TRUE(server->WaitForBytes(2 * 272));
    EXPECT_EQ(FrameOf(server->Received(), 272)[3], 28);
    const wire::Frame mark = Mark("player3");
    server->Write(mark);
    ASSERT_TRUE(WaitFor([] { return net::RecvQueued() >= 272; }));
    ManualTick(2);
    EXPECT_EQ(dispatched, std::vector<wire::Frame>{mark});
    EXPECT_TRUE(Connected());
}

QByteArray StrayBytesThenFrames() {
    return QByteArray(7, static_cast<char>(0xAB)) + BytesOf(Mark("player2")) +
           BytesOf(Mark("player4"));
}

INSTANTIATE_TEST_SUITE_P(
    Stream, BrokenStream,
    ::testing::Values(BrokenStreamCase{"SevenStrayBytes", StrayBytesThenFrames(), false},
                      BrokenStreamCase{"HalfAFrameThenHangUp", BytesOf(Mark("player2")).left(100),
                                       true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vantrel::testing
