// Whole games played to their end by four sessions against the reference server's table, and a
// seat that loses its connection and rejoins in the middle of one.
#include "whole_game.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vantrel::game {
namespace {

TEST_F(WholeGame, EverySeatsSessionAgreesWithTheServerToTheEnd) {
    for (const std::uint64_t seed : {3u, 7u, 11u, 19u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        turnsPlayed = 0;
        Begin(seed);
        ASSERT_TRUE(Playing());
        PlayToEnd();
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
    LoseConnectionInATrick(0);
    ASSERT_FALSE(HasFatalFailure());
    Rejoin(0);
    ASSERT_FALSE(HasFatalFailure());
    const Session& session = *seats[0];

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

    PlayToEnd();
    EXPECT_FALSE(Playing());
    EXPECT_TRUE(settled[0]);
}

} // namespace
} // namespace vantrel::game
