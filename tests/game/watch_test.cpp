// A spectator's session: it sits behind position 0 and sees that seat as it sees the others. Its
// hand is face down, its plays lie on the table, its turn shows only the clock, and nothing of the
// own play, the ready countdown, the own-seat endings or the own chat rules applies.
#include "game/exit_status.h"
#include "golden_game.h"
#include "session_fixture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vantrel::game {
namespace {

struct Driver : SessionDriver {
    explicit Driver(bool watching) {
        session = Session{SessionConfig{"carol", watching, false, "http://127.0.0.1", false, 3}};
        session.takeEvents();
    }
    // Logged in, the four seats taken, a game dealt: position 0's cards come as the server shows
    // them to a spectator (blank) and as a player (faces).
    void StartGame(bool watching) {
        LogIn();
        SeatFour();
        const rules::CardCode blank = 0;
        if (watching)
            DealHand({blank, blank, blank, blank});
        else
            DealHand({Card(9, kHearts), Card(4, kClubs), Card(7, kSpades), Card(11, kDiamonds)});
        session.takeFrames();
    }
    std::vector<Event> Report(std::uint8_t actor, std::uint8_t next,
                              const std::vector<wire::CardWord>& played, int cardsLeft) {
        wire::PlayReport report;
        report.actor = actor;
        report.next = next;
        report.turnKind = 2;
        report.kind = played.empty() ? 0 : 1;
        report.playedCount = static_cast<std::uint8_t>(played.size());
        report.played = played;
        report.cardsLeft = static_cast<std::uint8_t>(cardsLeft);
        report.multiplier = 1;
        report.turnSeconds = 15;
        return Send(report);
    }
};

class Watching : public ::testing::Test, public Driver {
protected:
    Watching() : Driver(true) {}
};

TEST_F(Watching, TheSeatWatchedHoldsItsCardsFaceDownAndTheTableNumber) {
    StartGame(true);
    const SeatRecord& seat = session.table().seats[0];
    ASSERT_EQ(seat.cardCount, 4);
    for (int j = 0; j < seat.cardCount; ++j) {
        EXPECT_EQ(seat.cards[std::size_t(j)].code, 0U) << j;
        EXPECT_GE(seat.cards[std::size_t(j)].pictureSlot, 0) << j;
    }
    EXPECT_EQ(session.table().players[0].seatValue, 3);
    // The buttons that serve the own hand stay away.
    for (const Event& event : DealHand({0, 0, 0}))
        if (const auto* buttons = std::get_if<HandButtonsShown>(&event)) {
            EXPECT_FALSE(buttons->shown);
        }
}

TEST_F(Watching, TheTurnAtPositionZeroShowsTheClockAndOpensNothing) {
    StartGame(true);
    const std::vector<Event> events = Report(kSeatAt[3], kOwn, {Played(9, kClubs)}, 3);
    EXPECT_TRUE(Contains(events, ClockPlaced{0}));
    EXPECT_TRUE(All<OwnTurnOpened>(events).empty());
    EXPECT_FALSE(session.table().ownTurn);
    EXPECT_FALSE(session.table().turnOpen);
    EXPECT_EQ(session.turnCountdown(), 15);
    // Nothing of the own play acts: no raised card, no play, no pass, no ready.
    session.toggleCard(0);
    session.rightClicked();
    for (auto button : {Session::OperationButton::play, Session::OperationButton::hint,
                        Session::OperationButton::pass, Session::OperationButton::arrange})
        session.operationClicked(button);
    session.declareReady();
    EXPECT_EQ(session.raised(), 0U);
    EXPECT_TRUE(session.takeFrames().empty());
    // The turn runs out at the server's pace, not the spectator's: nothing is played for it.
    ExpireTurn();
    EXPECT_FALSE(SentPlay());
}

TEST_F(Watching, APlayOfPositionZeroLiesOnTheTableFromItsRowLikeAnotherSeats) {
    StartGame(true);
    const std::int16_t lastSlot = session.table().seats[0].cards[3].pictureSlot;
    const std::int16_t thirdSlot = session.table().seats[0].cards[2].pictureSlot;
    const wire::CardWord wild = Played(15, kHearts, true, 10);
    const std::vector<Event> events = Report(kOwn, kSeatAt[1], {Played(10, kSpades), wild}, 2);
    const std::vector<OwnPlayShown> shown = All<OwnPlayShown>(events);
    ASSERT_EQ(shown.size(), 1U);
    ASSERT_EQ(shown[0].cards.size(), 2U);
    EXPECT_EQ(shown[0].cards[0],
              (OwnPlayedCard{thirdSlot, rules::CardCode(Played(10, kSpades)), false, 0}));
    EXPECT_EQ(shown[0].cards[1].pictureSlot, lastSlot);
    EXPECT_EQ(shown[0].cards[1].code, rules::CardCode(wild));
    EXPECT_TRUE(shown[0].cards[1].wild);
    EXPECT_EQ(session.table().seats[0].cardCount, 2);
    EXPECT_EQ(All<PlayShown>(events).size(), 1U);
    EXPECT_EQ(session.tablePlay().tablePlayCount, 2);
    // A pass of position 0 later in the trick takes its cards off the table as another seat's.
    Report(kSeatAt[1], kSeatAt[2], {}, 5);
    Advance(kBubbleMs);
    Report(kSeatAt[2], kSeatAt[3], {}, 5);
    Advance(kBubbleMs);
    Report(kSeatAt[3], kOwn, {}, 5);
    Advance(kBubbleMs);
    const std::vector<Event> passed = Report(kOwn, kSeatAt[1], {}, 2);
    EXPECT_TRUE(Contains(passed, PlayWithdrawn{0}));
}

TEST_F(Watching, TheSettlementRevealsPositionZeroAndStartsNoCountdown) {
    StartGame(true);
    std::array<wire::GameResult, 4> results = vantrel::testing::GoldenResults(kSeatAt);
    results[0].remainingCount = 2;
    results[0].remaining = {Card(13, kSpades), Card(5, kHearts)};
    std::vector<Event> events;
    for (const wire::GameResult& result : results)
        events = Send(result);
    const std::vector<GameSettled> settled = All<GameSettled>(events);
    ASSERT_EQ(settled.size(), 1U);
    EXPECT_EQ(settled[0].settlement.revealed, (std::array<bool, 4>{true, true, true, true}));
    const SeatRecord& seat = session.table().seats[0];
    ASSERT_EQ(seat.cardCount, 2);
    std::vector<rules::CardCode> codes{seat.cards[0].code & 0xFFFF, seat.cards[1].code & 0xFFFF};
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (std::vector<rules::CardCode>{Card(5, kHearts), Card(13, kSpades)}));
    EXPECT_FALSE(session.waitCountdown());
    // No continue button to press and no start to promise: the lines say the game is over.
    std::vector<std::string> lines;
    for (const SystemLineAdded& line : All<SystemLineAdded>(events))
        lines.push_back(line.text);
    EXPECT_EQ(lines, std::vector<std::string>{kWatchedGameOver});
}

// What ends a player's table because it names the own seat is another seat's news to a spectator.
TEST(WatchEndings, NewsOfPositionZeroIsAnotherSeatsToASpectator) {
    struct Row {
        const char* name;
        bool watching;
        int status; // how the session ends
    };
    const Row rows[] = {
        {"a player, its seat gone", false, kExitRemovedFromTable},
        {"a spectator, the seat watched gone", true, kExitNormal},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Driver d(row.watching);
        d.StartGame(row.watching);
        std::vector<Event> events =
            d.Send(wire::TableStatus{wire::sub::departures, std::uint8_t(0x0F & ~kOwn), 0, 0, 0});
        for (const Event& e : d.Advance(kBreakUpMs))
            events.push_back(e);
        const std::vector<Ended> ended = All<Ended>(events);
        ASSERT_EQ(ended.size(), 1U);
        EXPECT_EQ(ended[0].status, row.status);
        EXPECT_EQ(Contains(events, MessageShown{"有用户退出，旁观结束！"}), row.watching);
        if (row.watching) {
            EXPECT_TRUE(Contains(events, ExitNoticeText{"玩家me昵称退出了游戏！游戏结束！"}));
        }
    }
    const std::pair<bool, bool> shortages[] = {{false, true}, {true, false}};
    for (const auto& [watching, ownShortage] : shortages) {
        SCOPED_TRACE(watching ? "a spectator, the player watched short of money"
                              : "a player short of money");
        Driver d(watching);
        d.StartGame(watching);
        const std::vector<Event> events = d.Send(wire::TableStatus{3, kOwn, 0, 0, 0});
        EXPECT_TRUE(Contains(events, SystemLineAdded{0, "玩家me昵称金币不够，退出游戏！"}));
        EXPECT_EQ(Contains(events, ExitNoticeShown{true}), ownShortage);
        EXPECT_FALSE(d.session.ended());
    }
    for (const bool watching : {false, true}) {
        SCOPED_TRACE(watching ? "a spectator, the player watched left" : "a player, taken away");
        Driver d(watching);
        d.LogIn();
        d.SeatFour();
        wire::PlayerLeft left;
        left.account = "me";
        const std::vector<Event> events = d.Send(left);
        const std::vector<Ended> ended = All<Ended>(events);
        ASSERT_EQ(ended.size(), 1U);
        EXPECT_EQ(ended[0].status, watching ? kExitNormal : kExitRemovedFromTable);
        EXPECT_EQ(Contains(events, SeatEmptied{0, true}), watching);
    }
}

TEST(WatchChat, NoLineIsTheSpectatorsOwnAndTypedLinesGoOutAsTyped) {
    struct Row {
        bool watching;
        const char* shown; // the line from position 0 naming its player
        const char* sent;  // what "你好" typed sends
    };
    const Row rows[] = {
        {false, "你说道：你好", "me昵称说道： 你好"},
        {true, "me昵称说道：me昵称好", "你好"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.watching ? "watching" : "playing");
        Driver d(row.watching);
        d.LogIn();
        d.SeatFour();
        wire::ChatLine line;
        line.sender = kOwn;
        line.text = row.watching ? "me昵称说道：me昵称好" : "me昵称说道：你好";
        const std::vector<Event> events = d.Send(line);
        EXPECT_TRUE(Contains(events, ChatShown{row.shown}));
        // A line from another seat makes the chat button blink.
        EXPECT_EQ(All<ChatButtonLit>(d.Advance(kChatBlinkMs)).empty(), !row.watching);
        d.session.takeFrames();
        d.session.chatSendClicked("你好");
        const std::vector<wire::Frame> frames = d.session.takeFrames();
        std::vector<std::string> texts;
        for (const wire::Frame& frame : frames)
            if (const auto sent = wire::Decode<wire::ChatSend>(frame)) texts.push_back(sent->text);
        EXPECT_EQ(texts, std::vector<std::string>{row.sent});
    }
}

// A spectator never rejoins: its table goes back at once, unless the server's notice of the
// table's end is still to be shown.
TEST(WatchConnection, ASpectatorHasNoSeatToRejoin) {
    struct Row {
        const char* name;
        bool watching;
        bool notice; // the server's notice came just before the loss
        bool rejoins;
        bool handedBack;
    };
    const Row rows[] = {
        {"a player", false, false, true, false},
        {"a spectator", true, false, false, true},
        {"a spectator told the table is gone", true, true, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Driver d(row.watching);
        d.LogIn();
        if (row.notice) d.Send(wire::ServerNotice{"这张桌子已经不在了，旁观结束！"});
        EXPECT_EQ(d.session.connectionLost(), row.rejoins);
        EXPECT_EQ(!All<ConnectionDead>(d.session.takeEvents()).empty(), row.handedBack);
        if (!row.notice) continue;
        const std::vector<Event> later = d.Advance(kBreakUpMs);
        EXPECT_TRUE(Contains(later, ExitNoticeText{"这张桌子已经不在了，旁观结束！"}));
        EXPECT_TRUE(Contains(later, ExitNoticeShown{}));
    }
}

} // namespace
} // namespace vantrel::game
