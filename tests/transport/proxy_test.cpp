// The frame channel through a SOCKS 5 proxy: a real microsocks, with and without user/password
// authentication, and a scripted proxy for the replies a real one would not give.
#include "channel_support.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>

namespace vantrel::transport::testing {
namespace {

using namespace std::chrono_literals;

// Signed, so that it compares with QByteArray sizes without a cast.
constexpr qsizetype kFrame = static_cast<qsizetype>(wire::kFrameSize);

// Unlike the direct tests, these set a tick of 5 ms and never call tick() themselves: the channel
// moves on while WaitFor runs the event loop. The limit of 1500 ms is well under the 10 s deadline
// of WaitFor, so a proxy that stays silent ends as a reported failure and not as a stuck test.
ChannelSettings ThroughProxy(const std::string& serverHost, quint16 serverPort, quint16 proxyPort,
                             const std::string& user, const std::string& password) {
    return {.serverHost = serverHost,
            .serverPort = serverPort,
            .proxy = ProxySettings{"127.0.0.1", proxyPort, user, password},
            .proxyTimeLimit = 1500ms,
            .tick = 5ms};
}

// What the owner does once the connection is up: its login goes first.
const wire::Frame kLogin = ClientFrame(1000);

// ---- a real proxy -----------------------------------------------------------------------------

struct MicrosocksCase {
    const char* name;
    // This pair is what the proxy is started with; user and password below are what the channel
    // offers to it. A row makes authentication fail by letting the two pairs differ.
    std::string proxyUser;
    std::string proxyPassword;
    std::string user;
    std::string password;
    // When false, the channel asks for an unused port; the test's own server still listens, but on
    // another one.
    bool serverUp;
    std::optional<ProxyStage> failure; // none: connected
};

// A failing row prints its name, not its fields (which hold a password).
void PrintTo(const MicrosocksCase& row, std::ostream* out) {
    *out << row.name;
}

class ChannelThroughMicrosocks : public ::testing::TestWithParam<MicrosocksCase> {};

// Runs one row from open() to the first outcome. Either the login reaches the game server through
// the proxy and a frame comes back, or exactly one failure is reported, with the expected stage
// and no connection.
TEST_P(ChannelThroughMicrosocks, ConnectsOrFailsAsTheProxySays) {
    const MicrosocksCase& row = GetParam();
    Microsocks proxy(QString::fromStdString(row.proxyUser),
                     QString::fromStdString(row.proxyPassword));
    ASSERT_TRUE(proxy.Started());
    Peer server;
    // Declared before the channel, so it is destroyed after it and is there for every call the
    // channel makes.
    Recorder recorder;
    recorder.login = kLogin;
    FrameChannel channel(ThroughProxy("127.0.0.1", row.serverUp ? server.Port() : UnusedPort(),
                                      proxy.Port(), row.user, row.password),
                         recorder);
    // channelConnected() sends the login through this pointer, so it has to be set before open().
    recorder.channel = &channel;
    channel.open();
    // Ends at the first report of either kind, so a wrong outcome shows up in the checks below at
    // once and not as a timeout.
    ASSERT_TRUE(WaitFor([&] { return recorder.connects + recorder.failures.size() > 0; }));
    if (row.failure) {
        ASSERT_EQ(recorder.failures.size(), 1u);
        EXPECT_EQ(recorder.failures[0].first, *row.failure) << recorder.failures[0].second;
        EXPECT_EQ(recorder.connects, 0);
        EXPECT_FALSE(channel.connected());
        // Holds for every failing row: with wrong or absent credentials the proxy must not get as
        // far as the server, and with serverUp false the request went to another port.
        EXPECT_EQ(server.Connections(), 0);
        return;
    }
    EXPECT_TRUE(recorder.failures.empty());
    ASSERT_TRUE(server.WaitForBytes(kFrame));
    // Compares all that the server got, so a handshake byte that leaked through the proxy ahead of
    // the login would fail here.
    EXPECT_EQ(server.Received(), BytesOf(kLogin));
    // From now on the server's bytes are game frames.
    server.Write(BytesOf(ServerFrame(1)));
    ASSERT_TRUE(WaitFor([&] { return !recorder.frames.empty(); }));
    EXPECT_EQ(recorder.frames, std::vector{ServerFrame(1)});
}

// An empty last field means the row must connect. The two authentication rows keep the server up,
// so only the credentials can stop them; the last row passes the handshake and fails when the
// proxy tries the server's port.
INSTANTIATE_TEST_SUITE_P(
    Microsocks, ChannelThroughMicrosocks,
    ::testing::Values(MicrosocksCase{"NoAuthentication", "", "", "", "", true, {}},
                      MicrosocksCase{
                          "UserAndPassword", "vantrel", "s3cr3t!", "vantrel", "s3cr3t!", true, {}},
                      MicrosocksCase{"WrongPassword", "vantrel", "s3cr3t!", "vantrel", "guess",
                                     true, ProxyStage::Authentication},
                      MicrosocksCase{"NoCredentialsForAnAuthenticatingProxy", "vantrel", "s3cr3t!",
                                     "", "", true, ProxyStage::Authentication},
                      MicrosocksCase{"GameServerDown", "", "", "", "", false, ProxyStage::Connect}),
    [](const auto& info) { return std::string(info.param.name); });

// A lost connection is made again through the proxy: a new handshake, then the owner's frame.
TEST(ProxyReconnect, ANewConnectionGoesThroughTheProxyAgain) {
    Microsocks proxy("vantrel", "s3cr3t!");
    ASSERT_TRUE(proxy.Started());
    Peer server;
    Recorder recorder;
    recorder.login = kLogin;
    FrameChannel channel(
        ThroughProxy("127.0.0.1", server.Port(), proxy.Port(), "vantrel", "s3cr3t!"), recorder);
    recorder.channel = &channel;
    channel.open();
    // The login is sent from channelConnected(), so its arrival also shows that the first
    // connection was reported.
    ASSERT_TRUE(server.WaitForBytes(kFrame));
    // The proxy passes the server's hang-up on.
    server.CloseClient();
    ASSERT_TRUE(WaitFor([&] { return recorder.losses > 0; }));
    // The recorder only counts the loss; as the owner, the test has to ask for the new connection
    // itself.
    channel.reconnect();
    // The peer keeps the bytes of both connections in one buffer, so the second login brings the
    // total to two frames.
    ASSERT_TRUE(server.WaitForBytes(2 * kFrame));
    EXPECT_EQ(server.Connections(), 2);
    EXPECT_EQ(server.Received(), BytesOf({kLogin, kLogin}));
    EXPECT_EQ(recorder.connects, 2);
    // Still one: the reconnect itself must not be reported as another loss.
    EXPECT_EQ(recorder.losses, 1);
    EXPECT_TRUE(recorder.failures.empty());
}

// ---- a scripted proxy -------------------------------------------------------------------------

// One request of the channel and the proxy's answer to it, in pieces that arrive one by one.
struct Exchange {
    // The exact bytes the channel must send next, compared from where the previous request ended.
    QByteArray request;
    // Each element is written on its own, with a pause between them. An empty list means the proxy
    // reads the request and says nothing.
    std::vector<QByteArray> reply;
};

// The defaults from hangUp on let a row name only what differs. The default user and password are
// the ones spelled out in kAuthentication, so a row that changes them needs its own request bytes.
struct ScriptCase {
    const char* name;
    std::vector<Exchange> script;
    std::optional<ProxyStage> failure; // none: connected
    // The proxy closes the connection once the whole script has been played, which ends a reply
    // left half sent without waiting for the time limit.
    bool hangUp = false;
    std::string user = "alice";
    std::string password = "s3cret";
    std::string serverHost = "127.0.0.1";
    // When false there is no proxy object at all, so the script has to be empty: the exchanges use
    // the proxy without checking for it.
    bool listening = true;
};

void PrintTo(const ScriptCase& row, std::ostream* out) {
    *out << row.name;
}

// Game server 127.0.0.1:8080.
const QByteArray kGreeting = Bytes({5, 2, 0, 2});
// Version 1 of the user/password exchange, then each text after its length: 5 bytes of user name
// and 6 of password, 14 bytes in all.
const QByteArray kAuthentication =
    Bytes({1, 5, 'a', 'l', 'i', 'c', 'e', 6, 's', '3', 'c', 'r', 'e', 't'});
// Version 5, command 1 (connect), a reserved zero, address type 1 (IPv4), the four address bytes,
// then the port with its high byte first: 31 * 256 + 144 = 8080.
const QByteArray kConnect = Bytes({5, 1, 0, 1, 127, 0, 0, 1, 31, 144});
const QByteArray kConnected = Bytes({5, 0, 0, 1, 10, 0, 0, 1, 0x1f, 0x90});

// Lets a piece written by the proxy reach the channel before the next is written.
void LetArrive() {
    // The condition never holds, so this just runs the event loop for 30 ms, short against the
    // proxy time limit of 1500 ms. The result is false each time and is ignored.
    WaitFor([] { return false; }, 30);
}

class ChannelThroughScriptedProxy : public ::testing::TestWithParam<ScriptCase> {};

// Plays the script request by request, then waits for the one outcome. On success the login must
// follow the last request directly; on failure nothing may follow it.
TEST_P(ChannelThroughScriptedProxy, EachProxyAnswerGetsItsOutcome) {
    const ScriptCase& row = GetParam();
    // Without a listener the channel is given an unused port, so its connection to the proxy is
    // refused.
    std::optional<Peer> proxy;
    if (row.listening) proxy.emplace();
    Recorder recorder;
    recorder.login = kLogin;
    FrameChannel channel(ThroughProxy(row.serverHost, 8080, proxy ? proxy->Port() : UnusedPort(),
                                      row.user, row.password),
                         recorder);
    recorder.channel = &channel;
    channel.open();
    // Bytes of the requests matched so far. The peer never clears its buffer, so the next request
    // starts at this offset: after the 4-byte greeting, kAuthentication is looked for at 4 and
    // kConnect, if it follows, at 18.
    qsizetype seen = 0;
    for (const Exchange& exchange : row.script) {
        ASSERT_TRUE(proxy->WaitForBytes(seen + exchange.request.size()));
        // Hex text makes a mismatch readable in the test output.
        EXPECT_EQ(proxy->Received().mid(seen, exchange.request.size()).toHex(' '),
                  exchange.request.toHex(' '));
        seen += exchange.request.size();
        for (std::size_t i = 0; i < exchange.reply.size(); ++i) {
            proxy->Write(exchange.reply[i]);
            // The last piece may complete the reply and rightly bring an outcome, so only the
            // pieces before it are checked. With the connect reply cut into 1, 4 and 5 bytes,
            // nothing may be reported after 1 or after 5 of its 10 bytes.
            if (i + 1 == exchange.reply.size()) break;
            LetArrive();
            EXPECT_EQ(recorder.connects, 0) << "took a part of a reply as the whole";
            EXPECT_TRUE(recorder.failures.empty()) << "failed on a part of a reply";
        }
    }
    if (row.hangUp) proxy->CloseClient();
    // For rows that end in silence, the channel's own time limit brings the failure that ends this
    // wait.
    ASSERT_TRUE(WaitFor([&] { return recorder.connects + recorder.failures.size() > 0; }));
    if (!row.failure) {
        EXPECT_TRUE(recorder.failures.empty());
        ASSERT_TRUE(proxy->WaitForBytes(seen + kFrame));
        // Everything after the handshake must be the login and nothing else.
        EXPECT_EQ(proxy->Received().mid(seen), BytesOf(kLogin));
        EXPECT_TRUE(channel.connected());
        return;
    }
    ASSERT_EQ(recorder.failures.size(), 1u);
    EXPECT_EQ(recorder.failures[0].first, *row.failure) << recorder.failures[0].second;
    EXPECT_EQ(recorder.connects, 0);
    EXPECT_FALSE(channel.connected());
    if (proxy) {
        // For the row whose server host is a name, seen stays at the 4 bytes of the greeting: the
        // channel must fail at the connect stage without sending a connect request.
        EXPECT_EQ(proxy->Received().size(), seen) << "a request after the failure";
    }
}

// Values after the failure stage are, in order, hangUp, user, password, serverHost and listening.
// An empty failure means connected. The greeting is the same in every row, offering methods 0 and
// 2 even with an empty user and password, so the proxy's choice decides whether kAuthentication
// follows. The two bound-address rows have replies of other lengths: 11 bytes for the four-letter
// name and 22 for IPv6, against 10 for IPv4.
INSTANTIATE_TEST_SUITE_P(
    Socks5, ChannelThroughScriptedProxy,
    ::testing::Values(
        ScriptCase{"ChoosesNoAuthentication",
                   {{kGreeting, {Bytes({5, 0})}}, {kConnect, {kConnected}}},
                   {}},
        ScriptCase{"ChoosesUserPassword",
                   {{kGreeting, {Bytes({5, 2})}},
                    {kAuthentication, {Bytes({1, 0})}},
                    {kConnect, {kConnected}}},
                   {}},
        ScriptCase{"RepliesInPieces",
                   {{kGreeting, {Bytes({5}), Bytes({2})}},
                    {kAuthentication, {Bytes({1}), Bytes({0})}},
                    {kConnect, {Bytes({5}), Bytes({0, 0, 1, 10}), Bytes({0, 0, 1, 0x1f, 0x90})}}},
                   {}},
        ScriptCase{"BoundToADomainName",
                   {{kGreeting, {Bytes({5, 0})}},
                    {kConnect, {Bytes({5, 0, 0, 3, 4, 'h', 'o', 's', 't', 0, 80})}}},
                   {}},
        ScriptCase{"BoundToAnIPv6Address",
                   {{kGreeting, {Bytes({5, 0})}},
                    {kConnect,
                     {Bytes({5, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0}),
                      Bytes({0, 0, 0, 0, 0, 0, 0, 1, 0x1f, 0x90})}}},
                   {}},
        ScriptCase{"WrongVersion", {{kGreeting, {Bytes({4, 0})}}}, ProxyStage::MethodChoice},
        ScriptCase{
            "NoAcceptableMethod", {{kGreeting, {Bytes({5, 0xff})}}}, ProxyStage::MethodChoice},
        ScriptCase{"NotAProxy",
                   {{kGreeting, {QByteArray("HTTP/1.1 400 Bad Request\r\n\r\n")}}},
                   ProxyStage::MethodChoice},
        ScriptCase{"HalfAMethodChoiceThenHangUp",
                   {{kGreeting, {Bytes({5})}}},
                   ProxyStage::MethodChoice,
                   true},
        ScriptCase{"SilenceAfterTheGreeting", {{kGreeting, {}}}, ProxyStage::MethodChoice},
        ScriptCase{"AuthenticationRefused",
                   {{kGreeting, {Bytes({5, 2})}}, {kAuthentication, {Bytes({1, 1})}}},
                   ProxyStage::Authentication},
        ScriptCase{"AuthenticationReplyOfAnotherVersion",
                   {{kGreeting, {Bytes({5, 2})}}, {kAuthentication, {Bytes({5, 0})}}},
                   ProxyStage::Authentication},
        ScriptCase{"HalfAnAuthenticationReplyThenHangUp",
                   {{kGreeting, {Bytes({5, 2})}}, {kAuthentication, {Bytes({1})}}},
                   ProxyStage::Authentication,
                   true},
        ScriptCase{"EmptyUserNameAndPasswordRefused",
                   {{kGreeting, {Bytes({5, 2})}}, {Bytes({1, 0, 0}), {Bytes({1, 1})}}},
                   ProxyStage::Authentication,
                   false,
                   "",
                   ""},
        ScriptCase{
            "ConnectRefused",
            {{kGreeting, {Bytes({5, 0})}}, {kConnect, {Bytes({5, 5, 0, 1, 0, 0, 0, 0, 0, 0})}}},
            ProxyStage::Connect},
        ScriptCase{
            "ConnectReplyOfAnotherVersion",
            {{kGreeting, {Bytes({5, 0})}}, {kConnect, {Bytes({4, 0, 0, 1, 0, 0, 0, 0, 0, 0})}}},
            ProxyStage::Connect},
        ScriptCase{
            "UnknownAddressType",
            {{kGreeting, {Bytes({5, 0})}}, {kConnect, {Bytes({5, 0, 0, 9, 0, 0, 0, 0, 0, 0})}}},
            ProxyStage::Connect},
        ScriptCase{"HalfAConnectReplyThenSilence",
                   {{kGreeting, {Bytes({5, 0})}}, {kConnect, {Bytes({5, 0, 0})}}},
                   ProxyStage::Connect},
        ScriptCase{"ServerHostIsAName",
                   {{kGreeting, {Bytes({5, 0})}}},
                   ProxyStage::Connect,
                   false,
                   "alice",
                   "s3cret",
                   "localhost"},
        ScriptCase{"NoProxyListening",
                   {},
                   ProxyStage::Connect,
                   false,
                   "alice",
                   "s3cret",
                   "127.0.0.1",
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

// The server's first frames can come in the same read as the proxy's connect reply: they are the
// start of the game stream, and a frame split between that read and the next arrives whole.
TEST(ProxyStream, BytesAfterTheConnectReplyStartTheStream) {
    Peer proxy;
    Recorder recorder;
    // No credentials are needed because the scripted proxy chooses method 0. No login is set
    // either, so the proxy receives only the handshake.
    FrameChannel channel(ThroughProxy("127.0.0.1", 8080, proxy.Port(), "", ""), recorder);
    recorder.channel = &channel;
    channel.open();
    ASSERT_TRUE(proxy.WaitForBytes(kGreeting.size()));
    proxy.Write(Bytes({5, 0}));
    // Waits for greeting and connect request together, 4 + 10 bytes, so the reply is not written
    // before the channel has asked for it.
    ASSERT_TRUE(proxy.WaitForBytes(kGreeting.size() + kConnect.size()));
    const QByteArray stream = BytesOf({ServerFrame(1), ServerFrame(2)});
    // One write joins the 10 bytes of the reply and the first 400 of the stream. The channel has
    // to stop the handshake right after the reply and keep the rest as frame data.
    proxy.Write(kConnected + stream.left(400));
    // Waiting for the connection before writing the rest makes sure the remaining bytes come in a
    // later read.
    ASSERT_TRUE(WaitFor([&] { return recorder.connects > 0; }));
    proxy.Write(stream.mid(400));
    ASSERT_TRUE(WaitFor([&] { return recorder.frames.size() >= 2; }));
    // A byte lost or taken twice at the handover would shift the frames, and they would no longer
    // compare equal.
    EXPECT_EQ(recorder.frames, (std::vector{ServerFrame(1), ServerFrame(2)}));
    EXPECT_EQ(recorder.losses, 0);
}

} // namespace
} // namespace vantrel::transport::testing
