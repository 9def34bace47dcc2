// The SOCKS 5 handshake on its own: scripts of proxy replies, each fed whole and byte by byte,
// with the exact requests, the bytes that follow a reply and the reason of every failure.
#include "transport/socks5.h"

#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

namespace vantrel::transport {
namespace {

using Step = Socks5Handshake::Step;

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

Bytes Join(Bytes head, const Bytes& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// One reply of the proxy and what the client writes next. `after` comes in the same read as
// the reply's last byte: before a request it is dropped, after the connect reply it is the
// stream.
struct Exchange {
    Bytes reply;
    Bytes after;
    Bytes next; // the next request; empty after the last reply
};

struct Failure {
    ProxyStage stage;
    std::string reason;
};

struct ScriptCase {
    const char* name;
    std::vector<Exchange> script;
    std::optional<Failure> failure; // none: done, with the last `after` as the stream
    std::string user = "alice";
    std::string password = "s3cret";
};

void PrintTo(const ScriptCase& row, std::ostream* out) {
    *out << row.name;
}

// Game server 127.0.0.1:8080.
const Bytes kAuthentication = Join({1, 5}, Join(Text("alice"), Join({6}, Text("s3cret"))));
const Bytes kConnect = {5, 1, 0, 1, 127, 0, 0, 1, 0x1f, 0x90};
const Bytes kConnected = {5, 0, 0, 1, 10, 0, 0, 1, 0x1f, 0x90};
const Bytes kLongestDomainReply = Join(Join({5, 0, 0, 3, 255}, Bytes(255, 'h')), {0, 80});

enum class Pieces { Whole, ByteByByte };

void PrintTo(Pieces pieces, std::ostream* out) {
    *out << (pieces == Pieces::Whole ? "whole" : "byte by byte");
}

class Socks5Script : public ::testing::TestWithParam<std::tuple<ScriptCase, Pieces>> {};

// Every byte before a reply's last is a wait; the last decides, with what came after it.
TEST_P(Socks5Script, EachReplyDecidesAtItsLastByte) {
    const auto& [row, pieces] = GetParam();
    Socks5Handshake handshake(row.user, row.password, "127.0.0.1", 8080);
    EXPECT_EQ(handshake.stage(), ProxyStage::Connect) << "a proxy not reached";
    EXPECT_EQ(handshake.greeting(), (Bytes{5, 2, 0, 2}));
    Step step;
    for (const Exchange& exchange : row.script) {
        const ProxyStage waitingFor = handshake.stage();
        std::size_t fed = 0;
        if (pieces == Pieces::ByteByByte) {
            for (; fed + 1 < exchange.reply.size(); ++fed) {
                step = handshake.receive({&exchange.reply[fed], 1});
                ASSERT_TRUE(std::holds_alternative<Socks5Handshake::Waiting>(step))
                    << "decided at byte " << fed << " of a reply";
            }
        }
        const Bytes rest(exchange.reply.begin() + static_cast<std::ptrdiff_t>(fed),
                         exchange.reply.end());
        step = handshake.receive(Join(rest, exchange.after));
        if (const auto* send = std::get_if<Socks5Handshake::Send>(&step)) {
            EXPECT_EQ(send->request, exchange.next);
        } else if (const auto* failed = std::get_if<Socks5Handshake::Failed>(&step)) {
            EXPECT_EQ(failed->stage, waitingFor) << "the stage a hang-up would have had";
        } else {
            EXPECT_TRUE(exchange.next.empty());
        }
    }
    if (row.failure) {
        const auto* failed = std::get_if<Socks5Handshake::Failed>(&step);
        ASSERT_NE(failed, nullptr);
        EXPECT_EQ(failed->stage, row.failure->stage);
        EXPECT_EQ(failed->reason, row.failure->reason);
    } else {
        const auto* done = std::get_if<Socks5Handshake::Done>(&step);
        ASSERT_NE(done, nullptr);
        EXPECT_EQ(done->stream, row.script.back().after);
    }
    // Once over, the proxy's bytes mean nothing more.
    EXPECT_TRUE(std::holds_alternative<Socks5Handshake::Waiting>(handshake.receive(kConnected)));
}

const ScriptCase kScripts[] = {
    {"NoAuthentication", {{{5, 0}, {}, kConnect}, {kConnected, {}, {}}}, {}},
    {"UserPassword",
     {{{5, 2}, {}, kAuthentication}, {{1, 0}, {}, kConnect}, {kConnected, {}, {}}},
     {}},
    // Only as much of a name as its one-byte length can say is sent.
    {"LongCredentialsCut",
     {{{5, 2}, {}, Join(Join({1, 255}, Bytes(255, 'u')), {0})},
      {{1, 0}, {}, kConnect},
      {kConnected, {}, {}}},
     {},
     std::string(300, 'u'),
     ""},
    {"BoundToTheLongestDomainName", {{{5, 0}, {}, kConnect}, {kLongestDomainReply, {}, {}}}, {}},
    {"BoundToAnEmptyDomainName", {{{5, 0}, {}, kConnect}, {{5, 0, 0, 3, 0, 0, 80}, {}, {}}}, {}},
    {"BoundToAnIPv6Address",
     {{{5, 0}, {}, kConnect}, {Join({5, 0, 0, 4}, Join(Bytes(15, 0), {1, 0x1f, 0x90})), {}, {}}},
     {}},
    {"BytesAfterEachReply",
     {{{5, 2}, {9, 9}, kAuthentication},
      {{1, 0}, {5, 0}, kConnect},
      {kConnected, Text("first frame"), {}}},
     {}},
    {"GreetingAnsweredWithAnotherVersion",
     {{{4}, {}, {}}},
     Failure{ProxyStage::MethodChoice, "the proxy answered the greeting with version 4"}},
    {"NotAProxy",
     {{Text("H"), Text("TTP/1.1 400 Bad Request\r\n\r\n"), {}}},
     Failure{ProxyStage::MethodChoice, "the proxy answered the greeting with version 72"}},
    {"NoAcceptableMethod",
     {{{5, 0xff}, {}, {}}},
     Failure{ProxyStage::MethodChoice, "the proxy accepts neither method offered; it chose 255"}},
    {"AuthenticationAnsweredWithAnotherVersion",
     {{{5, 2}, {}, kAuthentication}, {{5}, {}, {}}},
     Failure{ProxyStage::Authentication,
             "the proxy answered the user name and password with version 5"}},
    {"AuthenticationRefused",
     {{{5, 2}, {}, kAuthentication}, {{1, 1}, {}, {}}},
     Failure{ProxyStage::Authentication, "the proxy refused the user name and password, status 1"}},
    {"ConnectAnsweredWithAnotherVersion",
     {{{5, 0}, {}, kConnect}, {{4}, {}, {}}},
     Failure{ProxyStage::Connect, "the proxy answered the connect request with version 4"}},
    {"ConnectRefused",
     {{{5, 0}, {}, kConnect}, {{5, 5}, {}, {}}},
     Failure{ProxyStage::Connect, "the proxy could not connect to the game server, reply 5"}},
    {"UnknownAddressType",
     {{{5, 0}, {}, kConnect}, {{5, 0, 0, 9}, {}, {}}},
     Failure{ProxyStage::Connect, "the proxy's connect reply has address type 9"}},
};

INSTANTIATE_TEST_SUITE_P(Replies, Socks5Script,
                         ::testing::Combine(::testing::ValuesIn(kScripts),
                                            ::testing::Values(Pieces::Whole, Pieces::ByteByByte)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Pieces::Whole ? "_Whole"
                                                                              : "_ByteByByte");
                         });

// The connect request has only the IPv4 form; any other host fails once the method is chosen,
// before a request is written.
TEST(Socks5ServerHost, OnlyADottedIPv4AddressIsRequested) {
    struct HostCase {
        std::string host;
        std::uint16_t port;
        Bytes request; // empty: refused
    };
    const HostCase cases[] = {
        {"127.0.0.1", 8080, kConnect},
        {"255.0.010.9", 65535, {5, 1, 0, 1, 255, 0, 10, 9, 255, 255}},
        {"0.0.0.0", 1, {5, 1, 0, 1, 0, 0, 0, 0, 0, 1}},
        {"localhost", 8080, {}},
        {"256.0.0.1", 8080, {}},
        {"1.2.3", 8080, {}},
        {"1.2.3.4.", 8080, {}},
        {"1.2.3.4.5", 8080, {}},
        {"1..2.3", 8080, {}},
        {"0001.2.3.4", 8080, {}},
        {"+1.2.3.4", 8080, {}},
        {" 1.2.3.4", 8080, {}},
        {"", 8080, {}},
    };
    for (const HostCase& row : cases) {
        SCOPED_TRACE(row.host);
        Socks5Handshake handshake("", "", row.host, row.port);
        handshake.greeting();
        const Step step = handshake.receive(Bytes{5, 0});
        if (!row.request.empty()) {
            const auto* send = std::get_if<Socks5Handshake::Send>(&step);
            ASSERT_NE(send, nullptr);
            EXPECT_EQ(send->request, row.request);
            continue;
        }
        const auto* failed = std::get_if<Socks5Handshake::Failed>(&step);
        ASSERT_NE(failed, nullptr);
        EXPECT_EQ(failed->stage, ProxyStage::Connect);
        EXPECT_EQ(failed->reason,
                  "the game server host \"" + row.host + "\" is not a dotted IPv4 address");
    }
}

} // namespace
} // namespace vantrel::transport
