// The client reaches its game server through a SOCKS 5 proxy: a real microsocks, with and without
// user/password authentication, and a scripted proxy for replies a real one would not give.
#include "app/app.h"
#include "net/net.h"
#include "protocol/dispatch/dispatch.h"
#include "protocol/dispatch/handlers.h"
#include "protocol/wire/wire.h"
#include "proxy_support.h"

#include <QListWidget>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <vector>

namespace vantrel::testing {
namespace {

// Each text belongs to a stage of the handshake: the choice of a method, the check of user and
// password, and the connection to the game server. A proxy that cannot be reached at all is
// reported with the third.
const QString kRequestFailed = QStringLiteral("请求代理失败！");
const QString kAuthenticationFailed = QStringLiteral("代理服务器用户验证失败！");
const QString kConnectFailed = QStringLiteral("通过代理连接主站失败！");

// An empty list gives an empty string, so a missing line fails the comparison instead of
// dereferencing a null item.
QString FirstSystemLine() {
    QListWidget* list = app::mainForm->Sysmsg[0];
    return list->count() > 0 ? list->item(0)->text() : QString();
}

class ProxyTest : public ::testing::Test {
protected:
    // The shorter limit lets the row with a silent proxy fail soon. It is a global, so TearDown
    // has to put the longer value back.
    void SetUp() override {
        net::Install();
        net::proxyTimeLimitMs = 1500;
    }
    void TearDown() override {
        dispatch::SetHandler(wire::ServerCommand::ReadyMark, {});
        net::proxyTimeLimitMs = 10000;
        net::rejoinAttemptMs = 3000;
        // Nothing of this client may tick on while the next test starts its lobby.
        net::ResetRejoin();
        net::StopTimers();
        net::DisarmAll();
        net::Winsock1->Close();
    }

    // What every successful handshake ends with: the game protocol, the lobby told, the login
    // frame sent right after the proxy's reply, the tick running.
    void ExpectLoggedIn(Peer& receiver, qsizetype loginAt) {
        // loginAt is the number of bytes the receiver got before the login frame. It is 0 for a
        // game server behind a real proxy, which never sees the handshake. A scripted proxy gets
        // both: after a greeting of 4 bytes and a connect request of 10, the login frame starts at
        // 14.
        ASSERT_TRUE(receiver.WaitForBytes(loginAt + 272));
        EXPECT_EQ(receiver.Received().size(), loginAt + 272);
        EXPECT_EQ(FrameOf(receiver.Received(), loginAt), ExpectedLoginFrame());
        EXPECT_TRUE(net::frameMode);
        EXPECT_TRUE(net::readyNoticeSent);
        EXPECT_TRUE(net::TimerBong->isActive());
        EXPECT_TRUE(lobby.WaitForLine(QStringLiteral(" 0x303")));
        EXPECT_EQ(FirstSystemLine(), QStringLiteral("连接代理服务器成功！"));
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(' ').toStdString();
    }

    // The events run on for a moment after the first box, so a second one would be caught too.
    // Comparing the whole list demands exactly one message, and the socket and tick must be
    // stopped by then.
    void ExpectFailed(const QString& failure) {
        ASSERT_TRUE(WaitFor([&] { return !boxes.texts.isEmpty(); }));
        Pump(50);
        EXPECT_EQ(boxes.texts, QStringList{failure});
        EXPECT_EQ(net::Winsock1->State(), platform::StreamSocket::kClosed);
        EXPECT_FALSE(net::frameMode);
        EXPECT_FALSE(net::TimerBong->isActive());
    }

    LobbyProcess lobby;
    MessageBoxes boxes;
    std::vector<wire::Frame> dispatched; // the ready marks the client dispatches
};

// ---- a real proxy -----------------------------------------------------------------------------

struct MicrosocksCase {
    const char* name;
    // The proxy fields are what the proxy demands and the client fields are what the launch line
    // offers. Keeping them apart makes it possible to write rows in which they disagree.
    QString proxyUser;
    QString proxyPassword;
    std::string clientUser;
    std::string clientPassword;
    bool serverUp;
    QString failure; // empty: logged in
};

// A failing row prints its name, not its bytes (which hold a password).
void PrintTo(const MicrosocksCase& row, std::ostream* out) {
    *out << row.name;
}

class RealProxy : public ProxyTest, public ::testing::WithParamInterface<MicrosocksCase> {};

TEST_P(RealProxy, LogsInOrFailsAsTheProxySays) {
    const MicrosocksCase& row = GetParam();
    Microsocks proxy(row.proxyUser, row.proxyPassword);
    ASSERT_TRUE(proxy.Started());
    // The server listens in every row. When serverUp is false the client is sent to an unused port
    // instead, and this server must then have received nothing.
    Peer server;
    StartClient(ProxyLaunchLine({.serverPort = row.serverUp ? server.Port() : UnusedPort(),
                                 .proxyPort = proxy.Port(),
                                 .proxyUser = row.clientUser,
                                 .proxyPassword = row.clientPassword}));
    if (!row.failure.isEmpty()) {
        ExpectFailed(row.failure);
        EXPECT_TRUE(server.Received().isEmpty());
        return;
    }
    ExpectLoggedIn(server, 0);
    // From now on the server's bytes are game frames.
    net::TimerBong->stop();
    // The tick is stopped first so that it cannot take the frame out of the queue before it is
    // counted. All 272 bytes have to be queued, none of them swallowed as part of the handshake.
    wire::Frame frame{};
    frame[3] = 18;
    server.Write(frame);
    EXPECT_TRUE(WaitFor([] { return net::RecvQueued() == 272; }));
}

INSTANTIATE_TEST_SUITE_P(
    Microsocks, RealProxy,
    ::testing::Values(
        MicrosocksCase{"NoAuthentication", {}, {}, "", "", true, {}},
        MicrosocksCase{"UserAndPassword", "vantrel", "s3cr3t!", "vantrel", "s3cr3t!", true, {}},
        MicrosocksCase{"WrongPassword", "vantrel", "s3cr3t!", "vantrel", "guess", true,
                       kAuthenticationFailed},
        MicrosocksCase{"NoCredentialsForAnAuthenticatingProxy", "vantrel", "s3cr3t!", "", "",
                       true, kAuthenticationFailed},
        MicrosocksCase{"GameServerDown", {}, {}, "", "", false, kConnectFailed}),
    [](const auto& info) { return std::string(info.param.name); });

// A lost connection is rejoined through the proxy: a new handshake, then the rejoin frame.
TEST_F(ProxyTest, RejoinGoesThroughTheProxyAgain) {
    Microsocks proxy(QStringLiteral("vantrel"), QStringLiteral("s3cr3t!"));
    ASSERT_TRUE(proxy.Started());
    Peer server;
    StartClient(ProxyLaunchLine({.serverPort = server.Port(),
                                 .proxyPort = proxy.Port(),
                                 .proxyUser = "vantrel",
                                 .proxyPassword = "s3cr3t!"}));
    ASSERT_TRUE(server.WaitForBytes(272));
    // The scripted server plays no real game, so the state a rejoin needs is set by hand. The
    // values are chosen so that every byte can be recognised in the frame checked below.
    net::rejoinAllowed = true;
    net::echoToken = {0x34, 0x12};
    dispatch::rejoinKey = 0x12345780;
    net::rejoinAttemptMs = 500;

    // The tick runs on its own timer here; the proxy passes the server's hang-up on.
    server.CloseClient();
    ASSERT_TRUE(WaitFor([] { return net::rejoinAttempts == 1; }));
    // The server keeps the bytes of both connections in one array: the login frame fills 0 to 271,
    // and the rejoin frame starts at 272.
    ASSERT_TRUE(server.WaitForBytes(2 * 272));
    const wire::Frame rejoin = FrameOf(server.Received(), 272);
    EXPECT_EQ(rejoin[3], 28);
    EXPECT_EQ(rejoin[260], 0x34);
    EXPECT_EQ(rejoin[261], 0x12);
    // The key is sent with its lowest byte first, so 0x12345780 becomes 80 57 34 12.
    EXPECT_EQ((std::vector<int>{rejoin[268], rejoin[269], rejoin[270], rejoin[271]}),
              (std::vector<int>{0x80, 0x57, 0x34, 0x12}));
    EXPECT_TRUE(WaitFor([] { return !net::rejoinRunning; }));
    // The count is still one, so the first attempt was enough and no other was started while its
    // handshake ran.
    EXPECT_EQ(net::rejoinAttempts, 1);
    EXPECT_TRUE(boxes.texts.isEmpty());
}

// ---- a scripted proxy -------------------------------------------------------------------------

// One request of the client and the proxy's answer to it, in pieces that arrive one by one.
struct Exchange {
    QByteArray request;
    std::vector<QByteArray> reply;
};

struct ScriptCase {
    const char* name;
    std::vector<Exchange> script;
    QString failure; // empty: logged in
    // When set, the proxy closes the connection after its last reply, so the client learns of the
    // failure from the hang-up and not from the time limit.
    bool hangUp = false;
    std::string user = "alice";
    std::string password = "s3cret";
    std::string serverHost = "127.0.0.1";
    bool listening = true;
};

// Game server 127.0.0.1:8080.
const QByteArray kGreeting = Bytes({5, 2, 0, 2});
// Version 1, then each text after its length: 5 for "alice" and 6 for "s3cret". These must match
// the default user and password of ScriptCase.
const QByteArray kAuthentication = Bytes({1, 5, 'a', 'l', 'i', 'c', 'e', 6, 's', '3', 'c', 'r', 'e', 't'});
// Version 5, command 1 for connect, a reserved zero, type 1 for an IPv4 address, the four address
// bytes, and the port with its high byte first: 31 * 256 + 144 = 8080.
const QByteArray kConnect = Bytes({5, 1, 0, 1, 127, 0, 0, 1, 31, 144});
const QByteArray kConnected = Bytes({5, 0, 0, 1, 10, 0, 0, 1, 0x1f, 0x90});

void PrintTo(const ScriptCase& row, std::ostream* out) {
    *out << row.name;
}

class ScriptedProxy : public ProxyTest, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(ScriptedProxy, EachProxyAnswerGetsItsOutcome) {
    const ScriptCase& row = GetParam();
    // The proxy is left out for the row where nothing listens. That row's script must be empty and
    // its hangUp false, because both uses below reach through the optional.
    std::optional<Peer> proxy;
    if (row.listening) proxy.emplace();
    StartClient(ProxyLaunchLine({.serverHost = row.serverHost,
                                 .serverPort = 8080,
                                 .proxyPort = proxy ? proxy->Port() : UnusedPort(),
                                 .proxyUser = row.user,
                                 .proxyPassword = row.password}));
    // Counts the request bytes already checked, so each exchange compares just its own part of
    // what the proxy has received.
    qsizetype seen = 0;
    for (const Exchange& exchange : row.script) {
        ASSERT_TRUE(proxy->WaitForBytes(seen + exchange.request.size()));
        EXPECT_EQ(proxy->Received().mid(seen, exchange.request.size()).toHex(' '),
                  exchange.request.toHex(' '));
        seen += exchange.request.size();
        for (std::size_t i = 0; i < exchange.reply.size(); ++i) {
            // The write position is read before the piece is sent, and the next piece waits until
            // it has grown by that piece's size. In "RepliesInPieces" the 5 must be in the buffer
            // before the 2 is sent, otherwise both could arrive in one read. The last piece is not
            // waited for, as the next request or the outcome shows that it was taken.
            const std::uint32_t before = net::proxyWrite;
            proxy->Write(exchange.reply[i]);
            if (i + 1 == exchange.reply.size()) break;
            const auto expected = before + static_cast<std::uint32_t>(exchange.reply[i].size());
            ASSERT_TRUE(WaitFor([&] { return net::proxyWrite == expected; }));
            EXPECT_FALSE(net::frameMode) << "took a part of a reply as the whole";
        }
    }
    if (row.hangUp) proxy->CloseClient();
    if (row.failure.isEmpty()) {
        ExpectLoggedIn(*proxy, seen);
        return;
    }
    ExpectFailed(row.failure);
    if (proxy) {
        // After a failure the client must fall silent, so the total has to equal the scripted
        // requests. For "ServerHostIsAName" this means no connect request follows the method
        // choice.
        EXPECT_EQ(proxy->Received().size(), seen) << "a request after the failure";
    }
}

// Rows without a failure text must end logged in, and the others must stop at the stage their text
// belongs to. In "BoundToADomainName" the reply has 11 bytes instead of the 10 of an IPv4 reply; a
// client that assumed 10 would leave one byte at the head of the game stream and shift every frame
// after it.
INSTANTIATE_TEST_SUITE_P(
    Socks5, ScriptedProxy,
    ::testing::Values(
        ScriptCase{"ChoosesNoAuthentication", {{kGreeting, {Bytes({5, 0})}}, {kConnect, {kConnected}}}, {}},
        ScriptCase{"ChoosesUserPassword",
                   {{kGreeting, {Bytes({5, 2})}}, {kAuthentication, {Bytes({1, 0})}}, {kConnect, {kConnected}}}, {}},
        ScriptCase{"RepliesInPieces",
                   {{kGreeting, {Bytes({5}), Bytes({2})}},
                    {kAuthentication, {Bytes({1}), Bytes({0})}},
                    {kConnect, {Bytes({5}), Bytes({0, 0, 1, 10}), Bytes({0, 0, 1, 0x1f, 0x90})}}},
                   {}},
        ScriptCase{"BoundToADomainName",
                   {{kGreeting, {Bytes({5, 0})}}, {kConnect, {Bytes({5, 0, 0, 3, 4, 'h', 'o', 's', 't', 0, 80})}}},
                   {}},
        ScriptCase{"WrongVersion", {{kGreeting, {Bytes({4, 0})}}}, kRequestFailed},
        ScriptCase{"NoAcceptableMethod", {{kGreeting, {Bytes({5, 0xff})}}}, kRequestFailed},
        ScriptCase{"NotAProxy", {{kGreeting, {QByteArray("HTTP/1.1 400 Bad Request\r\n\r\n")}}}, kRequestFailed},
        ScriptCase{"HalfAMethodChoiceThenHangUp", {{kGreeting, {Bytes({5})}}}, kRequestFailed, true},
        ScriptCase{"AuthenticationRefused",
                   {{kGreeting, {Bytes({5, 2})}}, {kAuthentication, {Bytes({1, 1})}}}, kAuthenticationFailed},
        ScriptCase{"AuthenticationReplyOfAnotherVersion",
                   {{kGreeting, {Bytes({5, 2})}}, {kAuthentication, {Bytes({5, 0})}}}, kAuthenticationFailed},
        ScriptCase{"HalfAnAuthenticationReplyThenHangUp",
                   {{kGreeting, {Bytes({5, 2})}}, {kAuthentication, {Bytes({1})}}}, kAuthenticationFailed, true},
        ScriptCase{"EmptyUserNameAndPasswordRefused",
                   {{kGreeting, {Bytes({5, 2})}}, {Bytes({1, 0, 0}), {Bytes({1, 1})}}},
                   kAuthenticationFailed, false, "", ""},
        ScriptCase{"ConnectRefused",
                   {{kGreeting, {Bytes({5, 0})}}, {kConnect, {Bytes({5, 5, 0, 1, 0, 0, 0, 0, 0, 0})}}},
                   kConnectFailed},
        ScriptCase{"ConnectReplyOfAnotherVersion",
                   {{kGreeting, {Bytes({5, 0})}}, {kConnect, {Bytes({4, 0, 0, 1, 0, 0, 0, 0, 0, 0})}}},
                   kConnectFailed},
        ScriptCase{"UnknownAddressType",
                   {{kGreeting, {Bytes({5, 0})}}, {kConnect, {Bytes({5, 0, 0, 9, 0, 0, 0, 0, 0, 0})}}},
                   kConnectFailed},
        ScriptCase{"HalfAConnectReplyThenSilence",
                   {{kGreeting, {Bytes({5, 0})}}, {kConnect, {Bytes({5, 0, 0})}}}, kConnectFailed},
        ScriptCase{"ServerHostIsAName", {{kGreeting, {Bytes({5, 0})}}}, kConnectFailed, false, "alice",
                   "s3cret", "localhost"},
        ScriptCase{"NoProxyListening", {}, kConnectFailed, false, "alice", "s3cret", "127.0.0.1", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The server's first frames can come in the same read as the proxy's connect reply: they are the
// start of the game stream, and a frame split between that read and the next arrives whole.
TEST_F(ProxyTest, FramesInTheReadOfTheConnectReplyBelongToTheStream) {
    // The handler is set before the client starts, so no ready mark can be dispatched unseen.
    dispatch::SetHandler(wire::ServerCommand::ReadyMark,
                         [this](const wire::Frame& f) { dispatched.push_back(f); });
    Peer proxy;
    StartClient(ProxyLaunchLine(
        {.serverPort = 8080, .proxyPort = proxy.Port(), .proxyUser = "", .proxyPassword = ""}));
    ASSERT_TRUE(proxy.WaitForBytes(kGreeting.size()));
    proxy.Write(Bytes({5, 0}));
    // The greeting has 4 bytes and the connect request 10, so the login frame is expected at 14.
    const qsizetype handshake = kGreeting.size() + kConnect.size();
    ASSERT_TRUE(proxy.WaitForBytes(handshake));
    std::vector<wire::Frame> marks;
    QByteArray stream;
    for (const char* account : {"player2", "player3"}) {
        marks.push_back(
            wire::Encode(wire::ReadyMark{.ready = wire::sub::ready, .account = account}));
        stream += BytesOf(marks.back());
    }
    // The two marks make 544 bytes. The first 400 follow the 10 bytes of the connect reply, which
    // brings the first mark whole and 128 bytes of the second; the remaining 144 are sent after
    // the login has been seen.
    proxy.Write(kConnected + stream.left(400));
    ExpectLoggedIn(proxy, handshake);
    proxy.Write(stream.mid(400));
    // The tick runs on its own timer now.
    EXPECT_TRUE(WaitFor([this] { return dispatched.size() == 2; }));
    // Comparing the frames themselves, and not just their number, shows that the second mark was
    // joined without a lost or shifted byte and that the order was kept.
    EXPECT_EQ(dispatched, marks);
}

} // namespace
} // namespace vantrel::testing
