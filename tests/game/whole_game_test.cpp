// Whole games without sockets: the reference server's table state machine with four human seats,
// and one session per seat fed with every frame the server sends that seat. Each seat's turn is
// played through its session's own play (hint, play, the first listed reading, else pass) and
// the frame it hands out goes back to the server. After every server event each session's table
// agrees with the server's. A seat may lose its connection and rejoin in the middle of a game.
#include "protocol/wire/client_messages.h"
#include "protocol/wire/server_messages.h"
#include "session_fixture.h"
#include "store.h"
#include "table.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

namespace vantrel::game {
namespace {

using server::Millis;

constexpr int kSeats = 4;

bool IsPlay(const wire::Frame& frame) {
    return frame[wire::offset::command] ==
           static_cast<std::uint8_t>(wire::ClientCommand::PlayCards);
}

class WholeGame : public ::testing::Test {
protected:
    void Begin(std::uint64_t seed) {
        server::TableConfig config;
        config.botDelayMs = 1;
        config.turnSeconds = 20;
        t = server::makeTable(1, config, seed);
        for (int s = 0; s < kSeats; ++s) {
            const std::string account = "p" + std::to_string(s);
            server::seatHuman(t, s, server::newProfile(account, 100000), now);
            seats[std::size_t(s)] =
                std::make_unique<Session>(SessionConfig{account, false, false, ""});
            wire::LoginReply login;
            login.result = wire::sub::loginAccepted;
            login.turnSeconds = 20;
            seats[std::size_t(s)]->receive(wire::Encode(login), now);
        }
        for (int s = 0; s < kSeats; ++s)
            server::onReady(t, s, now);
        Deliver();
    }

    bool TrickHasPlays() const {
        for (const wire::Frame& frame : t.trickReports)
            if (const auto report = wire::Decode<wire::PlayReport>(frame);
                report && report->playedCount > 0)
                return true;
        return false;
    }

    bool Away(int seat) const { return !t.seats[std::size_t(seat)].connected; }

    // The frames of one server event into the sessions; a session that shows a bubble goes on
    // once it has been seen.
    void Deliver() {
        std::vector<server::Delivery> out;
        out.swap(t.out);
        t.settled.clear();
        for (const server::Delivery& d : out) {
            // A draw the stock cannot give every seat.
            const auto deal = wire::Decode<wire::Deal>(d.frame);
            if (deal && deal->cardsPerSeat != wire::layout::deal::firstDeal &&
                deal->receivers != 0x0F)
                ++partialDraws;
            seats[std::size_t(d.seat)]->receive(d.frame, now);
        }
        for (int s = 0; s < kSeats; ++s) {
            Session& session = *seats[std::size_t(s)];
            Millis local = now;
            while (session.holdsFrames()) {
                local += kBubbleMs;
                session.advance(local);
            }
            delivered[std::size_t(s)] = session.takeEvents();
            for (const Event& event : delivered[std::size_t(s)])
                if (const auto* done = std::get_if<GameSettled>(&event))
                    settled[std::size_t(s)] = done->settlement;
        }
        if (Playing()) ExpectSessionsShowServer();
    }

    void Step() {
        if (Playing() && t.turn >= 0 && !Away(t.turn)) {
            PlayTurn(t.turn);
        } else {
            now = std::max(now, server::nextDeadline(t));
            server::onTimer(t, now);
        }
        Deliver();
    }

    void PlayTurn(int seat) {
        Session& session = *seats[std::size_t(seat)];
        session.takeFrames();
        session.operationClicked(Session::OperationButton::hint);
        session.operationClicked(Session::OperationButton::play);
        if (!session.listedReadings().empty()) session.chooseListedReading(0);
        std::optional<wire::Frame> sent = PlayFrame(session);
        if (!sent) {
            session.operationClicked(Session::OperationButton::pass);
            sent = PlayFrame(session);
        }
        ASSERT_TRUE(sent) << "seat " << seat << " sent nothing in its turn";
        const auto play = wire::Decode<wire::PlayCards>(*sent);
        ASSERT_TRUE(play);
        const server::Verdict verdict =
            play->subCode == wire::sub::pass
                ? server::onPass(t, seat, now)
                : server::onPlay(t, seat, server::requestOf(*play), now);
        ASSERT_NE(verdict, server::Verdict::refused)
            << "the server refused a play the session made";
        ++turnsPlayed;
    }

    static std::optional<wire::Frame> PlayFrame(Session& session) {
        for (const wire::Frame& frame : session.takeFrames())
            if (IsPlay(frame)) return frame;
        return std::nullopt;
    }

    bool Playing() const { return t.phase == server::Phase::playing; }

    // The cards as the server deals them: the client's arrangement marks its threes in the high
    // four bits of byte 2, which the server never reads.
    static std::vector<rules::CardCode> Codes(const rules::HandCards& cards, int count) {
        std::vector<rules::CardCode> codes;
        for (int j = 0; j < count; ++j)
            codes.push_back(cards[std::size_t(j)].code & ~0x00F00000);
        std::sort(codes.begin(), codes.end());
        return codes;
    }

    void ExpectSessionsShowServer() {
        for (int s = 0; s < kSeats; ++s) {
            if (Away(s)) continue;
            SCOPED_TRACE("seat " + std::to_string(s));
            const Session& session = *seats[std::size_t(s)];
            const TableState& seen = session.table();
            for (int q = 0; q < kSeats; ++q) {
                const int p = position(server::seatCode(q), server::seatCode(s));
                EXPECT_EQ(seen.seats[std::size_t(p)].cardCount, t.seats[std::size_t(q)].cardCount)
                    << "position " << p;
            }
            const server::Seat& own = t.seats[std::size_t(s)];
            EXPECT_EQ(Codes(seen.seats[0].cards, seen.seats[0].cardCount),
                      Codes(own.hand, own.cardCount));
            EXPECT_EQ(seen.ownTurn, t.turn == s);
            EXPECT_EQ(session.tableMultiplier(), t.multiplier);
        }
    }

    server::Table t;
    Millis now = 0;
    std::array<std::unique_ptr<Session>, kSeats> seats;
    int turnsPlayed = 0;
    int partialDraws = 0;
    std::array<std::optional<Settlement>, kSeats> settled;
    std::array<std::vector<Event>, kSeats> delivered; // each seat's events of the last event
};

TEST_F(WholeGame, EverySeatsSessionAgreesWithTheServerToTheEnd) {
    for (const std::uint64_t seed : {3u, 7u, 11u, 19u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        turnsPlayed = 0;
        Begin(seed);
        ASSERT_TRUE(Playing());
        for (int steps = 0; Playing() && steps < 4000 && !HasFailure(); ++steps)
            Step();
        EXPECT_FALSE(Playing()) << "the game ended";
        EXPECT_GT(turnsPlayed, 8);
        // Every seat settled the game as the server did: money and wins; the others' hands shown as
        // they hold them.
        for (int s = 0; s < kSeats; ++s) {
            SCOPED_TRACE("seat " + std::to_string(s));
            ASSERT_TRUE(settled[std::size_t(s)]);
            const Settlement& settlement = *settled[std::size_t(s)];
            EXPECT_EQ(settlement.gameCount, 1);
            const TableState& seen = seats[std::size_t(s)]->table();
            for (int q = 0; q < kSeats; ++q) {
                const auto p = std::size_t(position(server::seatCode(q), server::seatCode(s)));
                const server::Seat& seat = t.seats[std::size_t(q)];
                EXPECT_EQ(seen.players[p].coins, double(seat.profile.coins)) << "position " << p;
                EXPECT_EQ(seen.players[p].wins, std::int32_t(seat.profile.wins));
                EXPECT_EQ(settlement.cash[p], std::to_string(seat.profile.coins) + "金币");
                EXPECT_EQ(settlement.revealed[p], p != 0);
                // The cards turned face up are the ones that seat's own session still holds.
                const SeatRecord& ownOfSeat = seats[std::size_t(q)]->table().seats[0];
                if (p != 0) {
                    EXPECT_EQ(Codes(seen.seats[p].cards, seen.seats[p].cardCount),
                              Codes(ownOfSeat.cards, ownOfSeat.cardCount));
                }
                EXPECT_FALSE(settlement.lines[p].empty());
            }
            EXPECT_FALSE(seen.gameInProgress);
            EXPECT_EQ(seats[std::size_t(s)]->waitCountdown(), 12);
        }
        settled = {};
    }
    // Some game reached a round of draws that the stock could not give every seat.
    EXPECT_GE(partialDraws, 1);
}

// A connection lost in the middle of a trick: the server plays on for the seat, which then
// rejoins. Its session shows the table as it stands (checked after every event from then on),
// the plays of the trick again, the clock at the seat whose turn it is and no wait line; and the
// game goes on to its end.
TEST_F(WholeGame, ASeatThatLostItsConnectionRejoinsToTheTableAsItStands) {
    Begin(11);
    for (int steps = 0; Playing() && steps < 4000 && !HasFailure(); ++steps) {
        Step();
        if (steps > 8 && TrickHasPlays() && t.turn != 0) break;
    }
    ASSERT_TRUE(Playing());
    Session& session = *seats[0];
    ASSERT_TRUE(session.connectionLost());
    server::onDisconnect(t, 0, now);
    // The server plays on; the rejoin comes while cards lie on the table.
    Step();
    for (int i = 0; i < 200 && Playing() && !TrickHasPlays(); ++i)
        Step();
    ASSERT_TRUE(Playing());

    const auto rejoin =
        wire::Decode<wire::Rejoin>(session.rejoinFrame(wire::Encode(wire::Login{"p0", "pw"})));
    ASSERT_TRUE(rejoin);
    ASSERT_TRUE(server::mayRejoin(t, 0, rejoin->rejoinKey, rejoin->echoToken, now));
    server::onRejoin(t, 0, now);
    Deliver();

    const std::vector<Event>& events = delivered[0];
    EXPECT_TRUE(Contains(events, SystemLineAdded{0, kRejoinWaitLine}));
    EXPECT_TRUE(Contains(events, SystemLineRemoved{0, kRejoinWaitLine}));
    EXPECT_FALSE(session.table().rejoinRebuilding);
    int plays = 0;
    for (const wire::Frame& frame : t.trickReports) {
        const auto report = wire::Decode<wire::PlayReport>(frame);
        ASSERT_TRUE(report);
        if (report->playedCount == 0) continue;
        const int actor = position(report->actor, server::seatCode(0));
        ++plays;
        EXPECT_TRUE(
            Contains(events, PlayShown{actor, report->kind, report->played, report->cardsLeft}))
            << "position " << actor;
    }
    EXPECT_GT(plays, 0) << "the trick had plays to show again";
    ASSERT_GE(t.turn, 0);
    EXPECT_TRUE(
        Contains(events, ClockPlaced{position(server::seatCode(t.turn), server::seatCode(0))}));

    for (int steps = 0; Playing() && steps < 4000 && !HasFailure(); ++steps)
        Step();
    EXPECT_FALSE(Playing());
    EXPECT_TRUE(settled[0]);
}

} // namespace
} // namespace vantrel::game
