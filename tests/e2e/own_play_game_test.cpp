// A whole game against the reference server: the headless lobby launches the real client in
// hosted mode, three bots fill the table, and every own turn is answered by a play message the
// server accepts until the first game result arrives. Nobody clicks: the client answers each
// turn when its clock runs out, with the lead hint when it leads (the seed makes it lead the
// first trick) and a pass otherwise. A relay in this process carries the bytes
// between client and server and cuts the frames of both directions, so the test sees each turn
// the server opens for the client and the client's answer to it.
#include "game_server.h"
#include "protocol/wire/wire.h"
#include "support.h"

#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace vantrel::testing {
namespace {

// One direction of the relay, cut into frames as they pass.
struct Stream {
    QByteArray pending;
    std::vector<wire::Frame> frames;
    void Add(const QByteArray& bytes) {
        pending += bytes;
        while (pending.size() >= static_cast<qsizetype>(wire::kFrameSize)) {
            frames.push_back(FrameOf(pending));
            pending.remove(0, wire::kFrameSize);
        }
    }
};

// Everything the two sides said, in the order the relay saw it.
struct Event {
    bool fromClient = false;
    wire::Frame frame{};
};

class Relay {
public:
    explicit Relay(quint16 serverPort) : serverPort_(serverPort) {
        // The launch line carries the port as a signed 16-bit value.
        server_.listen(QHostAddress::LocalHost, UnusedPort());
        QObject::connect(&server_, &QTcpServer::newConnection, [this] { Accept(); });
    }
    quint16 Port() const { return server_.serverPort(); }
    const std::vector<Event>& Events() const { return events_; }

private:
    void Accept() {
        client_.reset(server_.nextPendingConnection());
        upstream_ = std::make_unique<QTcpSocket>();
        QObject::connect(client_.get(), &QTcpSocket::readyRead,
                         [this] { Carry(*client_, *upstream_, true); });
        QObject::connect(upstream_.get(), &QTcpSocket::readyRead,
                         [this] { Carry(*upstream_, *client_, false); });
        QObject::connect(upstream_.get(), &QTcpSocket::connected,
                         [this] { Carry(*client_, *upstream_, true); });
        upstream_->connectToHost(QHostAddress::LocalHost, serverPort_);
    }
    void Carry(QTcpSocket& from, QTcpSocket& to, bool fromClient) {
        if (to.state() != QAbstractSocket::ConnectedState) return; // the bytes wait in `from`
        const QByteArray bytes = from.readAll();
        to.write(bytes);
        Stream& stream = fromClient ? up_ : down_;
        const std::size_t before = stream.frames.size();
        stream.Add(bytes);
        for (std::size_t i = before; i < stream.frames.size(); ++i)
            events_.push_back({fromClient, stream.frames[i]});
    }

    quint16 serverPort_;
    QTcpServer server_;
    std::unique_ptr<QTcpSocket> client_;
    std::unique_ptr<QTcpSocket> upstream_;
    Stream up_, down_;
    std::vector<Event> events_;
};

bool Is(const wire::Frame& frame, auto command) {
    return frame[wire::offset::command] == static_cast<std::uint8_t>(command);
}

TEST(OwnPlayGame, EveryOwnTurnIsAnsweredByAPlayTheServerAcceptsUntilTheFirstResult) {
    QTemporaryDir folder;
    GameServer server(folder.path(), 7, 0);
    ASSERT_NE(server.port, 0) << server.Log().toStdString();
    Relay relay(server.port);
    LobbyProcess lobby({QStringLiteral("--client"), ClientProgram(), QStringLiteral("--hosted"),
                        QStringLiteral("--server-port"), QString::number(relay.Port()),
                        QStringLiteral("--account"), QStringLiteral("ownplayer")},
                       QStringLiteral("Halvorn"), {QStringLiteral("pw123456")});

    const auto resultArrived = [&] {
        for (const Event& e : relay.Events())
            if (!e.fromClient && Is(e.frame, wire::ServerCommand::GameResult)) return true;
        return false;
    };
    const bool finished = WaitFor(resultArrived, 240000);
    ASSERT_TRUE(finished) << server.Log().toStdString() << lobby.Lines().join('\n').toStdString();

    // The own seat code, from the first PlayerInfo the client received.
    std::uint8_t own = 0;
    for (const Event& e : relay.Events())
        if (!e.fromClient && Is(e.frame, wire::ServerCommand::PlayerInfo)) {
            own = e.frame[6];
            break;
        }
    ASSERT_NE(own, 0);

    // Each report that opens the own turn is followed by one play message of the client before
    // the server reports the own seat's action: a play when the own seat leads (the lead hint),
    // a pass when it follows.
    int ownTurns = 0;
    int leads = 0;
    int plays = 0;
    bool turnOpen = false;
    bool leading = false;
    for (const Event& e : relay.Events()) {
        if (e.fromClient && Is(e.frame, wire::ClientCommand::PlayCards)) {
            EXPECT_TRUE(turnOpen) << "a play message outside the own turn";
            EXPECT_EQ(e.frame[6], own);
            EXPECT_EQ(e.frame[15], leading ? wire::sub::play : wire::sub::pass)
                << "own turn " << ownTurns;
            if (e.frame[15] == wire::sub::play) ++plays;
            turnOpen = false;
            continue;
        }
        if (e.fromClient || !Is(e.frame, wire::ServerCommand::PlayReport)) continue;
        const std::optional<wire::PlayReport> report = wire::Decode<wire::PlayReport>(e.frame);
        ASSERT_TRUE(report);
        if (report->actor == own) {
            EXPECT_FALSE(turnOpen) << "the server acted for the client in own turn " << ownTurns;
        }
        turnOpen = report->next == own;
        leading = report->turnKind == wire::sub::firstPlay ||
                  report->turnKind == wire::sub::newTrick ||
                  report->turnKind == wire::sub::handEmptied;
        if (turnOpen) {
            ++ownTurns;
            if (leading) ++leads;
        }
    }
    std::printf("own turns %d, leads %d, plays %d\n", ownTurns, leads, plays);
    EXPECT_GT(ownTurns, 0);
    EXPECT_EQ(plays, leads);
    EXPECT_FALSE(server.Log().contains(QStringLiteral("refused play")))
        << server.Log().toStdString();
    EXPECT_FALSE(server.Log().contains(QStringLiteral("may not pass")))
        << server.Log().toStdString();
}

} // namespace
} // namespace vantrel::testing
