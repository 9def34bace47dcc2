// The reference server's table state machine feeding the real dispatcher and table window: every
// frame the own seat receives goes through the client, and once the frames of each server event
// are in, the table shows what the server holds. The own turns are played through the client's own
// buttons and the frame it queues goes back to the server, as over a connection.
#include "app/app.h"
#include "net/net.h"
#include "protocol/dispatch/handlers.h"
#include "protocol/table_state.h"
#include "table.h"
#include "table/own_play.h"
#include "table/play_display.h"
#include "table/select_form.h"
#include "table/table.h"
#include "table_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTcpServer>
#include <optional>

namespace vantrel::testing {
namespace {

using protocol::table;
using server::Millis;

constexpr int kOwnSeat = 0; // seat code 1: every position equals its seat index
constexpr int kTurnSeconds = 20;

bool isReport(const wire::Frame& frame) {
    return frame[wire::offset::command] ==
           static_cast<std::uint8_t>(wire::ServerCommand::PlayReport);
}

// What lies on the table for one position: the number of cards of its last play in the trick.
struct TrickView {
    std::array<int, protocol::kPositions> lying{};
    void see(const wire::PlayReport& r) {
        const int actor = rules::bitIndex(r.actor);
        const bool opens = r.turnKind == wire::sub::firstPlay || r.turnKind == wire::sub::newTrick;
        if (opens) lying.fill(0);
        if (actor >= 0 && actor < protocol::kPositions) lying[std::size_t(actor)] = r.playedCount;
    }
};

class ServerFedTable : public TableTest {
protected:
    void Begin(std::uint64_t seed) {
        server::TableConfig config;
        config.botDelayMs = 1; // one action per step of the clock
        config.turnSeconds = kTurnSeconds;
        config.rejoinGraceSeconds = 600;
        t = server::makeTable(1, config, seed);
        server::Profile me = server::newProfile("me", 100000);
        me.nickname = "我";
        server::seatHuman(t, kOwnSeat, me, now);
        server::fillWithBots(t, now);
        server::onReady(t, kOwnSeat, now);
        ConnectSocket();
        net::countdownsActive = true;
        Deliver();
    }

    // The own play is sent only over a connected socket; the frames it queues are read from the
    // send queue, so the socket's peer only has to accept it.
    void ConnectSocket() {
        ASSERT_TRUE(peer.listen(QHostAddress::LocalHost));
        if (!net::Winsock1) net::Winsock1 = std::make_unique<platform::StreamSocket>();
        net::Winsock1->remoteHost = QStringLiteral("127.0.0.1");
        net::Winsock1->remotePort = peer.serverPort();
        net::Winsock1->Connect();
        QElapsedTimer waited;
        waited.start();
        while (net::Winsock1->State() != platform::StreamSocket::kConnected &&
               waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_EQ(net::Winsock1->State(), platform::StreamSocket::kConnected);
    }

    // The server's frames of one event for the own seat through the dispatcher, then the check.
    void Deliver() {
        std::vector<server::Delivery> out;
        out.swap(t.out);
        t.settled.clear();
        for (const server::Delivery& d : out) {
            if (d.seat != kOwnSeat) continue;
            if (isReport(d.frame)) trick.see(*wire::Decode<wire::PlayReport>(d.frame));
            const bool draw =
                d.frame[wire::offset::command] ==
                    static_cast<std::uint8_t>(wire::ServerCommand::Deal) &&
                wire::Decode<wire::Deal>(d.frame)->cardsPerSeat != wire::layout::deal::firstDeal;
            if (draw && wire::Decode<wire::Deal>(d.frame)->receivers != 0x0F) ++partialDraws;
            lastToken = wire::ReadEchoToken(d.frame);
            Send(d.frame);
        }
        if (connected) ExpectTableShowsServer();
    }

    // One step of the game: the own turn through the client's buttons, else the server's clock.
    void Step() {
        if (t.turn == kOwnSeat && connected) {
            PlayOwnTurn();
        } else {
            now = std::max(now, server::nextDeadline(t));
            server::onTimer(t, now);
        }
        Deliver();
    }

    void PlayOwnTurn() {
        net::ResetQueues();
        table::onOperationClick(1); // hint
        table::onOperationClick(0); // play
        if (net::SendQueued() == 0 && !table::frmSelect.isNull()) table::chooseListedReading(0);
        if (net::SendQueued() == 0) table::onOperationClick(2); // nothing beats the table: pass
        ASSERT_GE(net::SendQueued(), wire::kFrameSize) << "the own turn sent nothing";
        wire::Frame sent{};
        for (std::size_t i = 0; i < sent.size(); ++i)
            sent[i] = net::sendRing[(net::sendRead + i) % net::sendRing.size()];
        net::ResetQueues();
        const auto play = wire::Decode<wire::PlayCards>(sent);
        ASSERT_TRUE(play);
        const server::Verdict verdict =
            play->subCode == wire::sub::pass
                ? server::onPass(t, kOwnSeat, now)
                : server::onPlay(t, kOwnSeat, server::requestOf(*play), now);
        ASSERT_NE(verdict, server::Verdict::refused) << "the server refused a play the client made";
    }

    bool Playing() const { return t.phase == server::Phase::playing; }

    static int ShownOwnCards() {
        int shown = 0;
        for (const QLabel* card : table::cardImage[0])
            if (!card->isHidden() && card->y() >= table::ownRowTop - card->height() / 2) ++shown;
        return shown;
    }

    // A fan of k cards is picture 260 + k - 1.
    static int ShownFan(int position) {
        const QLabel* fan = table::shanImage[std::size_t(position - 1)];
        return fan->isHidden() ? 0 : PictureId(fan) - 259;
    }

    // Played pictures of a position lying on the table.
    static int ShownPlay(int position) {
        const table::PlaySlots& play = table::currentPlay[std::size_t(position)];
        int shown = 0;
        for (int i = 0; i < play.count; ++i)
            if (!table::cardImage[std::size_t(position)][std::size_t(play.slots[std::size_t(i)])]
                     ->isHidden())
                ++shown;
        return shown;
    }

    void ExpectTableShowsServer() {
        if (!Playing()) return;
        for (int p = 0; p < protocol::kPositions; ++p) {
            const int held = t.seats[std::size_t(p)].cardCount;
            SCOPED_TRACE("position " + std::to_string(p));
            EXPECT_EQ(table.seats[std::size_t(p)].cardCount, held);
            EXPECT_EQ(p == 0 ? ShownOwnCards() : ShownFan(p), std::min(held, 14));
        }
        if (table.reportCount > 0) {
            EXPECT_EQ(table::lblBeishu->text(), QString::number(t.multiplier));
        }
        EXPECT_TRUE(table::OK[0]->isHidden()) << "no ready mark during a game";
        if (table.ownTurn) {
            EXPECT_FALSE(table::Operation[0]->isHidden());
            EXPECT_TRUE(table::Operation[0]->isEnabled());
        }
    }

    QTcpServer peer;
    server::Table t;
    Millis now = 0;
    bool connected = true;
    wire::EchoToken lastToken = 0;
    int partialDraws = 0;
    TrickView trick;
};

// The stock runs out part-way through a round of draws: the seats that draw nothing keep their
// cards on show, the own turn stays open and the multiplier keeps its value.
TEST_F(ServerFedTable, DrawsOnlyAddCardsUpToTheLastOfTheStock) {
    Begin(7);
    for (int steps = 0; Playing() && steps < 2000 && !HasFailure(); ++steps)
        Step();
    EXPECT_FALSE(Playing()) << "the game ended";
    EXPECT_GE(partialDraws, 1) << "the game reached a round of draws the stock could not finish";
}

// A connection lost in the middle of a trick: after the rejoin every seat shows its cards, the
// plays of the trick lie on the table again, the clock stands at the seat whose turn it is and
// the wait line is gone.
TEST_F(ServerFedTable, ARejoinShowsTheTableAsItStands) {
    Begin(11);
    // Into the game, to a moment when cards lie on the table and it is not the own turn.
    int steps = 0;
    for (; Playing() && steps < 2000 && !HasFailure(); ++steps) {
        Step();
        const int lying = trick.lying[1] + trick.lying[2] + trick.lying[3];
        if (steps > 8 && lying > 0 && t.turn != kOwnSeat) break;
    }
    ASSERT_TRUE(Playing());
    const wire::EchoToken token = lastToken;
    connected = false;
    server::onDisconnect(t, kOwnSeat, now);
    for (int i = 0; i < 3 && Playing(); ++i)
        Step();
    ASSERT_TRUE(Playing());
    ASSERT_TRUE(server::mayRejoin(t, kOwnSeat, t.seats[0].rejoinKey, token, now));
    connected = true;
    server::onRejoin(t, kOwnSeat, now);
    Deliver();

    for (int p = 1; p < protocol::kPositions; ++p)
        EXPECT_EQ(ShownPlay(p), trick.lying[std::size_t(p)]) << "position " << p;
    const int turn = t.turn;
    EXPECT_EQ(table.ownTurn, turn == kOwnSeat);
    EXPECT_FALSE(table::Time_Img->isHidden());
    const QListWidget* lines = app::mainForm->Sysmsg[0];
    EXPECT_TRUE(lines->findItems(QStringLiteral("正在重连服务器，请等待...！"), Qt::MatchExactly)
                    .isEmpty());
    // And the game goes on to its end from there.
    for (int more = 0; Playing() && more < 2000 && !HasFailure(); ++more)
        Step();
    EXPECT_FALSE(Playing());
}

} // namespace
} // namespace vantrel::testing
