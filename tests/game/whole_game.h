// Whole games without sockets: the reference server's table state machine with four human seats,
// and one session per seat fed with every frame the server sends that seat. Each seat's turn is
// played through its session's own play (hint, play, the first listed reading, else pass) and
// the frame it hands out goes back to the server. After every server event each session's table
// agrees with the server's. A seat may lose its connection and rejoin in the middle of a game.
// The table's dealer is seeded and every time is the fixture's own, so a seed plays the same game
// again, and every event the sessions hand out is kept in order with its seat and time.
#pragma once

#include "protocol/wire/client_messages.h"
#include "protocol/wire/server_messages.h"
#include "session_fixture.h"
#include "store.h"
#include "table.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::game {

class WholeGame : public ::testing::Test {
protected:
    static constexpr int kSeats = 4;

    // An event as a seat's session handed it out, with the time the session was given then.
    struct HandedEvent {
        Millis at = 0;
        int seat = 0;
        Event event;
    };

    static std::string Account(int seat) { return "p" + std::to_string(seat); }

    void Begin(std::uint64_t seed) {
        server::TableConfig config;
        config.botDelayMs = 1;
        config.turnSeconds = 20;
        t = server::makeTable(1, config, seed);
        for (int s = 0; s < kSeats; ++s) {
            server::seatHuman(t, s, server::newProfile(Account(s), 100000), now);
            seats[std::size_t(s)] =
                std::make_unique<Session>(SessionConfig{Account(s), false, false, ""});
            wire::LoginReply login;
            login.result = wire::sub::loginAccepted;
            login.turnSeconds = 20;
            seats[std::size_t(s)]->receive(wire::Encode(login), now);
            Take(s, now);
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

    bool Playing() const { return t.phase == server::Phase::playing; }

    // The frames of one server event into the sessions; a session that shows a bubble goes on
    // once it has been seen, and the game goes on after the longest of those waits, so that no
    // session is ever given an earlier time than before.
    void Deliver() {
        std::vector<server::Delivery> out;
        out.swap(t.out);
        t.settled.clear();
        for (std::vector<Event>& events : delivered)
            events.clear();
        for (const server::Delivery& d : out) {
            // A draw the stock cannot give every seat.
            const auto deal = wire::Decode<wire::Deal>(d.frame);
            if (deal && deal->cardsPerSeat != wire::layout::deal::firstDeal &&
                deal->receivers != 0x0F)
                ++partialDraws;
            seats[std::size_t(d.seat)]->receive(d.frame, now);
            Take(d.seat, now);
        }
        Millis waitedUntil = now;
        for (int s = 0; s < kSeats; ++s) {
            Session& session = *seats[std::size_t(s)];
            Millis local = now;
            while (session.holdsFrames()) {
                local += kBubbleMs;
                session.advance(local);
                Take(s, local);
            }
            waitedUntil = std::max(waitedUntil, local);
            for (const Event& event : delivered[std::size_t(s)])
                if (const auto* done = std::get_if<GameSettled>(&event))
                    settled[std::size_t(s)] = done->settlement;
        }
        now = waitedUntil;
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

    void PlayToEnd() {
        for (int steps = 0; Playing() && steps < 4000 && !HasFailure(); ++steps)
            Step();
    }

    // Plays on until cards lie on the table in a trick where it is not `seat`'s turn, and drops
    // that seat's connection there. The server plays on for the seat until a trick has plays
    // again, so that the rejoin comes while cards lie on the table.
    void LoseConnectionInATrick(int seat) {
        for (int steps = 0; Playing() && steps < 4000 && !HasFailure(); ++steps) {
            Step();
            if (steps > 8 && TrickHasPlays() && t.turn != seat) break;
        }
        ASSERT_TRUE(Playing());
        ASSERT_TRUE(seats[std::size_t(seat)]->connectionLost());
        Take(seat, now);
        server::onDisconnect(t, seat, now);
        Step();
        for (int i = 0; i < 200 && Playing() && !TrickHasPlays(); ++i)
            Step();
        ASSERT_TRUE(Playing());
    }

    // The seat's session logs in again with its rejoin key and the last echo token.
    void Rejoin(int seat) {
        const Session& session = *seats[std::size_t(seat)];
        const auto rejoin = wire::Decode<wire::Rejoin>(
            session.rejoinFrame(wire::Encode(wire::Login{Account(seat), "pw"})));
        ASSERT_TRUE(rejoin);
        ASSERT_TRUE(server::mayRejoin(t, seat, rejoin->rejoinKey, rejoin->echoToken, now));
        server::onRejoin(t, seat, now);
        Deliver();
    }

    // The seat's events since the last look, handed out at `at`.
    void Take(int seat, Millis at) {
        for (Event& event : seats[std::size_t(seat)]->takeEvents()) {
            delivered[std::size_t(seat)].push_back(event);
            handed.push_back({at, seat, std::move(event)});
        }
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
        Take(seat, now);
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

    static bool IsPlay(const wire::Frame& frame) {
        return frame[wire::offset::command] ==
               static_cast<std::uint8_t>(wire::ClientCommand::PlayCards);
    }

    static std::optional<wire::Frame> PlayFrame(Session& session) {
        for (const wire::Frame& frame : session.takeFrames())
            if (IsPlay(frame)) return frame;
        return std::nullopt;
    }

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
    // Each seat's events of the last server event, its bubbles' waits included.
    std::array<std::vector<Event>, kSeats> delivered;
    // Every event of every seat since the table was made, in the order they were handed out.
    std::vector<HandedEvent> handed;
};

} // namespace vantrel::game
