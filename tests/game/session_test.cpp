// The session between games: players seated, ready marks, the login and rejoin answers, money
// changes, departures and the wait's clock. Frames and times in, events and frames out.
#include "game/exit_status.h"
#include "session_fixture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vantrel::game {
namespace {

// Send drains the event queue after its one frame, so an EXPECT_EQ here compares the full list for
// that frame, order included. An extra or reordered event fails the test just like a missing one.
TEST_F(SessionTest, SeatingFourPlayersMapsSeatsToPositionsAndOpensTheWait) {
    // 25000 coins give ready level 1, while the default 1000 coins of the later players give 0.
    // The avatar code "w3" gives picture 12 in both cases.
    EXPECT_EQ(Send(Player(kOwn, "me", 25000)),
              (std::vector<Event>{StartButtonReleased{}, SeatFilled{0, "25000金币", 12, 1},
                                  WealthHidden{}}));
    EXPECT_EQ(ownSeatCode(session.table()), kOwn);
    // A later PlayerInfo's own seat byte no longer counts.
    wire::PlayerInfo right = Player(kSeatAt[1], "right");
    // If this byte were taken over, the own seat code checked below would turn from 2 into 8, and
    // all positions, which are counted from it, would shift.
    right.ownSeat = 8;
    // A player who arrives already marked ready gets the mark straight after the seat is filled,
    // without a separate ReadyMark frame.
    right.ready = 1;
    EXPECT_EQ(Send(right), (std::vector<Event>{SeatFilled{1, "1000金币", 12, 0}, ReadyMarkShown{1},
                                               WealthHidden{}}));
    EXPECT_EQ(ownSeatCode(session.table()), kOwn);

    // The third releases the two table buttons that wait for the table to fill.
    const std::vector<Event> third = Send(Player(kSeatAt[2], "across"));
    // Contains looks at these two events alone and leaves the rest of the list and its order
    // unchecked.
    EXPECT_TRUE(Contains(third, TableButtonReleased{5}));
    EXPECT_TRUE(Contains(third, TableButtonReleased{6}));

    // The fourth player completes the table. The order is part of the check: the table comes up
    // before the seat is filled, and the lines of channel 0 are cleared before the new line is
    // added, or the clear would take it away too.
    EXPECT_EQ(Send(Player(kSeatAt[3], "left")),
              (std::vector<Event>{TableBroughtUp{}, SeatFilled{3, "1000金币", 12, 0},
                                  TableCleared{}, SystemLinesCleared{0},
                                  SystemLineAdded{0, kGameStartsSoon}, WealthHidden{}}));
    const TableState& table = session.table();
    // Checks that the two per-position records, players and seats, name the same account, and that
    // a stored seat code maps back to its index. With the own seat 2, seat 4 gives 1, seat 8 gives
    // 2 and seat 1 gives 3.
    for (int p = 0; p < kPositions; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(table.players[std::size_t(p)].account, table.seats[std::size_t(p)].account);
        // A seat code of 0 is replaced by the own seat, which maps to position 0. That is
        // acceptable for p = 0 alone: at p = 1 to 3 a code left at 0 would yield 0 and fail.
        EXPECT_EQ(position(table.seats[std::size_t(p)].seatCode == 0
                               ? kOwn
                               : table.seats[std::size_t(p)].seatCode,
                           kOwn),
                  p);
    }
    EXPECT_EQ(table.seats[3].account, "left");
    EXPECT_EQ(table.seatedCount, 4);
    EXPECT_TRUE(table.roundResetDone);
}

// The own seat sends no mark in this test. The marks of the three others are enough to spend the
// start button and clear the table.
TEST_F(SessionTest, TheLastOfTheOthersReadyClearsTheTableForTheDeal) {
    SeatFour();
    // A mark that says not ready shows nothing.
    EXPECT_TRUE(Send(wire::ReadyMark{0, "right"}).empty());
    EXPECT_EQ(Send(wire::ReadyMark{wire::sub::ready, "right"}),
              (std::vector<Event>{ReadyMarkShown{1}}));
    // Nobody holds an empty account, and a stranger's mark shows nothing.
    EXPECT_TRUE(Send(wire::ReadyMark{wire::sub::ready, ""}).empty());
    EXPECT_TRUE(Send(wire::ReadyMark{wire::sub::ready, "stranger"}).empty());
    Send(wire::ReadyMark{wire::sub::ready, "across"});
    // This is the third valid mark, after "right" and "across". The player's own mark is still
    // shown first, then the button and the table change.
    EXPECT_EQ(Send(wire::ReadyMark{wire::sub::ready, "left"}),
              (std::vector<Event>{ReadyMarkShown{3}, StartButtonSpent{}, TableCleared{}}));
}

// The value shown is the minimum over the seated players. Empty positions do not count as 0: with
// the own 300 alone at the table, 300 is shown, and a second player with 200 lowers it to 200.
TEST_F(SessionTest, WealthDoublingShowsTheSmallestValueOfTheTable) {
    wire::PlayerInfo own = Player(kOwn, "me");
    own.wealthDoubling = 300;
    EXPECT_TRUE(Contains(Send(own), WealthShown{300, true}));
    wire::PlayerInfo right = Player(kSeatAt[1], "right");
    right.wealthDoubling = 200;
    EXPECT_TRUE(Contains(Send(right), WealthShown{200, true}));
    // Position 1 leaving takes its value out.
    wire::PlayerLeft left;
    left.account = "right";
    // The minimum has to be worked out again from those who remain, since it rises here from 200
    // to 300. The flag is true when a player sits down and false for this departure.
    EXPECT_TRUE(Contains(Send(left), WealthShown{300, false}));
}

TEST_F(SessionTest, TheLoginReplyEitherOpensTheTableOrEndsTheSession) {
    struct Row {
        const char* name;
        std::uint8_t result;
        int status; // -1: the session goes on
        const char* line;
    };
    const Row rows[] = {
        {"accepted", wire::sub::loginAccepted, -1, "连接服务器成功！"},
        {"start failed", wire::sub::startFailed, kExitStartFailed,
         "启动游戏失败，请检查您的防火墙，并重新在大厅就座后进入游戏！"},
        {"refused", 0, kExitLoginRefused, "验证错误，请重新在大厅就座后进入游戏！"},
    };
    // Two of the three replies end their session, and an ended session ignores further frames, so
    // a row needs a session of its own and the fixture's stays unused.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Session fresh{SessionConfig{"me", false, false, "http://127.0.0.1"}};
        wire::LoginReply reply;
        reply.result = row.result;
        reply.advertAddress = "http://127.0.0.1/ad";
        fresh.receive(wire::Encode(reply), 0);
        const std::vector<Event> events = fresh.takeEvents();
        EXPECT_TRUE(Contains(events, SystemLineAdded{0, row.line}));
        EXPECT_EQ(fresh.ended(), row.status >= 0);
        if (row.status >= 0) {
            // back() on an empty vector is undefined, so this has to stop the test first. The null
            // check below does the same for the pointer, because get_if returns null when the last
            // event is of another kind.
            ASSERT_FALSE(events.empty());
            const auto* ended = std::get_if<Ended>(&events.back());
            ASSERT_NE(ended, nullptr);
            EXPECT_EQ(ended->status, row.status);
            EXPECT_TRUE(ended->restoreLobby);
            EXPECT_TRUE(Contains(events, LobbyNotified{kConnectingNotice}));
            // An ended session names no deadline, so a caller that sleeps until the next one has
            // nothing left to wake up for.
            EXPECT_FALSE(fresh.nextDeadline());
        } else {
            EXPECT_TRUE(Contains(events, LobbyNotified{kReadyNotice}));
            // The welcome goes to channel 1, while the connection line above goes to channel 0.
            // Its text ends with the last string of the SessionConfig.
            EXPECT_TRUE(Contains(events, SystemLineAdded{1, "欢迎进入http://127.0.0.1"}));
            EXPECT_TRUE(Contains(events, AdvertLoaded{"http://127.0.0.1/ad"}));
            // The shuffle page is the advertisement address of the login reply with ".gamead"
            // appended. It is stored now and used when a shuffle starts.
            EXPECT_EQ(fresh.table().shuffleAdvertAddress, "http://127.0.0.1/ad.gamead");
        }
    }
}

// The own player is seated before the login so that the frames can carry the seat code 2, which
// the loop compares.
TEST_F(SessionTest, AKeepAliveGoesOutEveryFiveSecondsAfterTheLogin) {
    EXPECT_FALSE(session.nextDeadline());
    Send(Player(kOwn, "me"));
    LogIn();
    // The login arrives at time 0, so the first deadline equals the interval itself. ASSERT is
    // needed because the loop below dereferences the optional.
    ASSERT_EQ(session.nextDeadline(), kKeepAliveMs);
    Advance(kKeepAliveMs - 1);
    EXPECT_TRUE(session.takeFrames().empty());
    for (int beat = 0; beat < 3; ++beat) {
        // Jumps exactly to the named deadline instead of adding the interval, so the session's own
        // schedule is what gets measured. The check after the loop then proves that three beats
        // lie exactly one interval apart.
        now = *session.nextDeadline();
        session.advance(now);
        const std::vector<wire::Frame> frames = session.takeFrames();
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(wire::Decode<wire::KeepAlive>(frames[0]), wire::KeepAlive{kOwn});
    }
    EXPECT_EQ(now, 3 * kKeepAliveMs);
}

// The login has to come first, because the wait's countdown does not run without it.
TEST_F(SessionTest, APlayerLeavingBetweenGamesStartsTheWaitWhichEndsWithAReadyFrame) {
    LogIn();
    SeatFour();
    wire::PlayerLeft left;
    left.account = "left";
    // Selects the wait of 10 seconds; with the field left unset it is 12.
    left.shortWait = 1;
    const std::vector<Event> departure = Send(left);
    // The space at the end of the departure line belongs to the expected text. The first clock
    // value is black and appears at once, before a second has passed.
    EXPECT_EQ(departure, (std::vector<Event>{SeatEmptied{3, true}, SystemLinesCleared{0},
                                             SystemLineAdded{0, "left昵称退出了游戏 ", true},
                                             SystemLinesCleared{1}, StartButtonReleased{},
                                             ClockShown{10, ClockColour::black}}));
    EXPECT_TRUE(session.table().seats[3].account.empty());
    EXPECT_EQ(session.table().seatedCount, 3);
    EXPECT_EQ(session.waitCountdown(), 10);

    // One step a second: green down to 6, red below.
    std::vector<Event> steps;
    // Ten steps give exactly one event apiece: steps[i] shows 9 - i. So steps[3] is 6, the last
    // green value, steps[4] is 5, the first red one, and steps[9] is 0.
    for (int second = 0; second < 10; ++second)
        for (Event& event : Advance(kClockStepMs))
            steps.push_back(event);
    ASSERT_EQ(steps.size(), 10u);
    EXPECT_EQ(steps.front(), Event(ClockShown{9, ClockColour::green}));
    EXPECT_EQ(steps[3], Event(ClockShown{6, ClockColour::green}));
    EXPECT_EQ(steps[4], Event(ClockShown{5, ClockColour::red}));
    EXPECT_EQ(steps.back(), Event(ClockShown{0, ClockColour::red}));
    session.takeFrames(); // the keep-alives of the ten seconds

    // The 0 stays visible for a full second, so the ready frame goes out on the eleventh step, not
    // on the tenth.
    EXPECT_EQ(Advance(kClockStepMs), (std::vector<Event>{ClockHidden{}, StartButtonSpent{},
                                                         TableCleared{}, QueuesEmptied{}}));
    const std::vector<wire::Frame> frames = session.takeFrames();
    // With a keep-alive every five seconds, none is due in the eleventh second. The single frame
    // must therefore be the ready one.
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(wire::Decode<wire::ReadyOrLeave>(frames[0]),
              (wire::ReadyOrLeave{kOwn, wire::sub::ready}));
    EXPECT_FALSE(session.waitCountdown());
}

TEST_F(SessionTest, TheWaitTakesTwelveSecondsUnlessShortAndCountsOnlyOnceLoggedIn) {
    SeatFour();
    wire::PlayerLeft left;
    // The account matches no seat, so no seat is emptied and no departure line appears. The frame
    // still counts for arming and then starting the wait.
    left.account = "stranger";
    // Without a login nothing has armed the next game yet: the first departure arms it.
    EXPECT_TRUE(Send(left).empty());
    EXPECT_TRUE(Contains(Send(left), ClockShown{12, ClockColour::black}));
    // Before the login the countdowns stand still.
    EXPECT_TRUE(Advance(5 * kClockStepMs).empty());
    // Five steps have passed and the count is still at its starting value, so the missing events
    // mean a stopped clock and not merely a hidden one.
    EXPECT_EQ(session.waitCountdown(), 12);
}

TEST_F(SessionTest, ARejoinWaitsWithALineThatTheTableTakesAway) {
    const std::vector<Event> accepted = Send(wire::RejoinReply{wire::sub::accepted});
    EXPECT_TRUE(Contains(accepted, SystemLineAdded{0, kRejoinWaitLine}));
    EXPECT_TRUE(session.table().rejoinDone);
    // The line is removed by its text, so adding and removing must use the same constant. A
    // changed wording in one place would leave the old line standing.
    EXPECT_EQ(Send(wire::TableStatus{wire::sub::tableWait, 0, 0, 0, 0}),
              (std::vector<Event>{SystemLineRemoved{0, kRejoinWaitLine}, WealthHidden{}}));

    // The refusal ends the session, so it cannot share the one that was accepted above. The
    // message has to come before Ended.
    Session refused{SessionConfig{"me", false, false, ""}};
    refused.receive(wire::Encode(wire::RejoinReply{0}), 0);
    EXPECT_EQ(refused.takeEvents(),
              (std::vector<Event>{
                  MessageShown{"重连服务器失败，退出后请重新入座！"},
                  Ended{kExitRejoinRefused, true, false, "the server refused the rejoin"}}));
}

TEST_F(SessionTest, MoneyChangesOutsideTheSettlementNeverGoBelowZero) {
    SeatFour();
    // The first field 1 takes coins away: 1000 - 300 = 700. The next frame would give 700 - 5000 =
    // -4300 and is held at 0.
    EXPECT_EQ(Send(wire::OwnCoinsChange{1, 300}), (std::vector<Event>{CoinsChanged{0, "700金币"}}));
    EXPECT_EQ(Send(wire::OwnCoinsChange{1, 5000}), (std::vector<Event>{CoinsChanged{0, "0金币"}}));
    // Here the first field is 0 and the amount is added, 1000 + 250 = 1250. Other players are
    // found by account, so an unknown or empty name changes nothing.
    EXPECT_EQ(Send(wire::OtherCoinsChange{0, 250, "across"}),
              (std::vector<Event>{CoinsChanged{2, "1250金币"}}));
    EXPECT_TRUE(Send(wire::OtherCoinsChange{0, 250, "stranger"}).empty());
    EXPECT_TRUE(Send(wire::OtherCoinsChange{0, 250, ""}).empty());
    // The stored amount is limited as well, not just the text shown; otherwise a later gain would
    // start from -4300.
    EXPECT_EQ(session.table().players[0].coins, 0);
}

TEST_F(SessionTest, TheOwnSeatTakenAwayOrAWatchedPlayerLeavingEndsTheSession) {
    SeatFour();
    wire::PlayerLeft own;
    own.account = "me";
    // Only the last event is compared; what the departure shows before it is left open here. Ended
    // has to come last.
    EXPECT_EQ(Send(own).back(), Event(Ended{kExitRemovedFromTable, false, false,
                                            "the server took the own seat away"}));
    // Nothing happens after the end.
    EXPECT_TRUE(Send(Player(kSeatAt[1], "again")).empty());
    EXPECT_FALSE(session.nextDeadline());

    // The first flag of the config makes this session a watching one. No player has been seated in
    // it, and still a departure ends it instead of starting the twelve-second wait.
    Session watching{SessionConfig{"me", true, false, ""}};
    wire::PlayerLeft other;
    other.account = "right";
    watching.receive(wire::Encode(other), 0);
    const std::vector<Event> events = watching.takeEvents();
    EXPECT_TRUE(Contains(events, MessageShown{"有用户退出，旁观结束！"}));
    EXPECT_FALSE(Contains(events, ClockShown{12, ClockColour::black}));
    EXPECT_TRUE(watching.ended());
}

// Builds one seat's result: the score fills both the final score and the subtotal, and the outcome
// also serves as the subtotal gain. The tests pass outcome 1 for the own seat and 0 for the
// others.
wire::GameResult Result(std::uint8_t seat, std::uint8_t outcome, double score) {
    wire::GameResult result;
    result.seat = seat;
    result.outcome = outcome;
    result.finalScore = score;
    result.subtotal = score;
    result.subtotalGain = outcome;
    return result;
}

TEST_F(SessionTest, ADepartureWaitsUntilTheSettlementIsShownAndSoDoesWhatFollowsIt) {
    LogIn();
    SeatFour();
    wire::PlayerLeft left;
    left.account = "left";
    // Two of four results open a settlement that is not complete yet. That is the state in which a
    // departure is held back.
    Send(Result(kSeatAt[0], 1, 300));
    Send(Result(kSeatAt[1], 0, 100));
    // The two other results come after the departure in this (unusual) order: everything waits.
    EXPECT_TRUE(Send(left).empty());
    // An empty list means the result was queued behind the departure, not handled ahead of it:
    // frames keep the order in which they arrived.
    EXPECT_TRUE(Send(Result(kSeatAt[2], 0, 100)).empty());
    EXPECT_TRUE(session.holdsFrames());

    // In the usual order the departure follows the four results and is shown after them.
    Session usual{SessionConfig{"me", false, false, ""}};
    for (const auto& info : {Player(kSeatAt[0], "me"), Player(kSeatAt[1], "right"),
                             Player(kSeatAt[2], "across"), Player(kSeatAt[3], "left")})
        usual.receive(wire::Encode(info), 0);
    // s == 0 becomes outcome 1 for the own seat and 0 for the rest. With all four results in
    // before the departure, the settlement is complete when it arrives.
    for (int s = 0; s < 4; ++s)
        usual.receive(wire::Encode(Result(kSeatAt[std::size_t(s)], s == 0, 100)), 0);
    usual.receive(wire::Encode(left), 0);
    // leftAfter copies settledFirst at the moment the seat empties. If the seat emptied before the
    // settlement it would stay false, and it also stays false if either event is missing.
    bool settledFirst = false;
    bool leftAfter = false;
    for (const Event& event : usual.takeEvents()) {
        if (std::holds_alternative<GameSettled>(event)) settledFirst = true;
        if (std::holds_alternative<SeatEmptied>(event)) leftAfter = settledFirst;
    }
    EXPECT_TRUE(leftAfter);
    EXPECT_FALSE(usual.holdsFrames());
}

TEST_F(SessionTest, FramesPilingUpBehindAHeldDepartureOverflowLikeTheReceiveQueue) {
    SeatFour();
    // One result is enough to open the settlement, so the departure sent next is held and later
    // frames pile up behind it.
    Send(Result(kSeatAt[0], 1, 300));
    wire::PlayerLeft left;
    left.account = "left";
    Send(left);
    std::vector<Event> last;
    // The bound keeps the test finite if the overflow never comes; the ASSERT below then fails.
    // last is overwritten on each pass, so it ends up with the events of the frame that
    // overflowed.
    for (std::size_t i = 0; i < kMaxWaitingFrames && !session.ended(); ++i)
        last = Send(wire::ChatLine{});
    ASSERT_TRUE(session.ended());
    EXPECT_EQ(last, (std::vector<Event>{Ended{kExitQueueOverflow, true, false,
                                              "frames kept arriving behind a held one"}}));
}

TEST_F(SessionTest, TheTableBreaksUpShowsItsBoardsForTwoSecondsThenItsNotice) {
    struct Row {
        const char* name;
        wire::TableStatus status;
        std::string notice;
        bool leaves; // the leave procedure runs before the notice
    };
    // For departures the second field is the mask of seats still present: 0x0F without seat 4 is
    // 0x0B. Names follow the seat codes, not the positions, so "left" on seat 1 comes before
    // "right" on seat 4. In the money rows the second field names the seats that are short, and
    // the own seat in the third as well selects the text about changing rooms.
    const Row rows[] = {
        {"a player left",
         {wire::sub::departures, 0x0F & ~kSeatAt[1], 0, 0, 0},
         "玩家right昵称退出了游戏！游戏结束！",
         false},
        {"two players left, named in seat order",
         {wire::sub::departures, 0x0F & ~(kSeatAt[1] | kSeatAt[3]), 0, 0, 0},
         "玩家left昵称、right昵称退出了游戏！游戏结束！",
         false},
        {"the own money is short",
         {3, kOwn, 0, 0, 0},
         "您的金币不够，请领取低保或充值后继续游戏！",
         true},
        {"the own money is short for this room",
         {3, kOwn, kOwn, 0, 0},
         "您的金币不够，请更换房间或充值后继续游戏！",
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Session table{SessionConfig{"me", false, false, ""}};
        for (const auto& info : {Player(kSeatAt[0], "me"), Player(kSeatAt[1], "right"),
                                 Player(kSeatAt[2], "across"), Player(kSeatAt[3], "left")})
            table.receive(wire::Encode(info), 0);
        // Drops the events of the seating, so that breakUp holds only what the status frame
        // causes.
        table.takeEvents();
        table.receive(wire::Encode(row.status), 0);
        const std::vector<Event> breakUp = table.takeEvents();
        EXPECT_TRUE(Contains(breakUp, ConnectionClosed{}));
        EXPECT_TRUE(Contains(breakUp, BoardsShown{true, true, true}));
        EXPECT_TRUE(Contains(breakUp, ExitNoticeFontSize{14}));
        // Holds for the money rows too, where "right" has not left: a break-up empties the other
        // seats whatever its cause.
        EXPECT_TRUE(table.table().seats[1].account.empty());
        // A frame in the meantime waits; the notice comes after two seconds.
        table.receive(wire::Encode(wire::OwnCoinsChange{0, 5}), 0);
        EXPECT_TRUE(table.takeEvents().empty());
        // The status came at time 0 and there was no login, hence no keep-alive; the end of the
        // pause is the next thing due.
        EXPECT_EQ(table.nextDeadline(), kBreakUpMs);
        table.advance(kBreakUpMs);
        const std::vector<Event> after = table.takeEvents();
        // The text is looked up in the first batch on purpose. It is set as soon as the table
        // breaks up, and just its display waits for the two seconds.
        EXPECT_TRUE(Contains(breakUp, ExitNoticeText{row.notice}));
        EXPECT_TRUE(Contains(after, ExitNoticeShown{}));
        EXPECT_EQ(Contains(after, LeaveAsked{}), row.leaves);
        // The leave closes the notice: it opens again after it.
        if (row.leaves) {
            // The search for the notice starts at LeaveAsked, so one shown before the leave does
            // not satisfy the check.
            const auto leave = std::find(after.begin(), after.end(), Event(LeaveAsked{}));
            EXPECT_NE(std::find(leave, after.end(), Event(ExitNoticeShown{})), after.end());
        }
        EXPECT_TRUE(Contains(after, QueuesEmptied{}));
        EXPECT_EQ(table.gameCount(), 0);
        EXPECT_EQ(table.table().seatedCount, 0);
        // The own account stays at position 0 although no one counts as seated any more.
        EXPECT_EQ(table.table().seats[0].account, "me");
    }
}

TEST_F(SessionTest, TableChangesThatLeaveTheTableStandingOrEndTheSession) {
    struct Row {
        const char* name;
        wire::TableStatus status;
        std::vector<Event> events;
        bool ends;
    };
    // The lists are complete, so they also prove what does not happen: no boards, no pause and, in
    // the first three rows, no closed connection. The font size is set first in all four, even
    // when no notice follows.
    const Row rows[] = {
        {"every seat still there",
         {wire::sub::departures, 0x0F, 0, 0, 0},
         {ExitNoticeFontSize{14}},
         false},
        {"nothing to do", {wire::sub::nothingToDo, 0, 0, 0, 0}, {ExitNoticeFontSize{14}}, false},
        {"another seat short of money: one line, no notice",
         {3, kSeatAt[2], 0, 0, 0},
         {ExitNoticeFontSize{14}, SystemLinesCleared{0},
          SystemLineAdded{0, "玩家across昵称金币不够，退出游戏！"}},
         false},
        {"the own seat gone",
         {wire::sub::departures, 0x0F & ~kOwn, 0, 0, 0},
         {ExitNoticeFontSize{14}, ConnectionClosed{},
          Ended{kExitRemovedFromTable, false, true, "the server says the own seat left"}},
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A driver per row gives a full table untouched by the row before; the last row ends its
        // session.
        SessionDriver table;
        table.SeatFour();
        EXPECT_EQ(table.Send(row.status), row.events);
        EXPECT_EQ(table.session.ended(), row.ends);
        // A player short of money is only announced: "across" keeps the seat, and the count stays
        // at 4.
        if (!row.ends) {
            EXPECT_EQ(table.session.table().seatedCount, 4);
            EXPECT_EQ(table.session.table().seats[2].account, "across");
        }
    }
}

TEST_F(SessionTest, SeatFilledCarriesTheAvatarAndTheReadyMarksPicture) {
    struct Row {
        const char* name;
        const char* avatarCode;
        double coins;
        int avatar;
        int readyLevel;
    };
    // A man's number n gives picture n - 1, so "m10" is 9; a woman's gives n + 9, so "w3" is 12. A
    // number past the range falls back to the first picture of its letter, 0 or 10, and a
    // malformed code gives 0.
    const Row rows[] = {
        {"woman 3, poor", "w3", 19999, 12, 0},
        {"man 10, middle", "m10", 25000, 9, 1},
        {"man 12 is past the men, at 60000", "m12", 60000, 0, 2},
        {"woman 12 is the first woman, rich", "w12", 1e9, 10, 2},
        {"empty", "", 0, 0, 0},
        {"four characters", "m101", 0, 0, 0},
        {"man 0 has no picture", "m0", 0, 0, 0},
        {"a letter for a digit", "mx", 0, 0, 0},
    };
    Send(Player(kOwn, "me"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        wire::PlayerInfo info = Player(kSeatAt[1], "right", row.coins);
        info.avatarCode = row.avatarCode;
        // The same account sits down again on the same seat for each row, and every time exactly
        // one SeatFilled must come out. The size check protects the index below.
        const std::vector<SeatFilled> filled = All<SeatFilled>(Send(info));
        ASSERT_EQ(filled.size(), 1u);
        EXPECT_EQ(filled[0].position, 1);
        EXPECT_EQ(filled[0].avatar, row.avatar);
        EXPECT_EQ(filled[0].readyLevel, row.readyLevel);
        // The boards show the same picture.
        EXPECT_EQ(session.table().boardPlayers[1].avatar, std::to_string(row.avatar));
    }
}

TEST_F(SessionTest, TheWaitStatusShowsTheSeatShuffleOrTheNewWealth) {
    wire::LoginReply login;
    login.result = wire::sub::loginAccepted;
    login.advertAddress = "http://127.0.0.1/ad";
    Send(login);
    // A login without an advertisement keeps the shuffle's page.
    LogIn();
    wire::PlayerInfo own = Player(kOwn, "me");
    own.wealthDoubling = 300;
    Send(own);
    // The last field brings a wealth value of 500, but while the seats are shuffled it is not
    // shown: the list ends with WealthHidden. The page is the one kept from the first login.
    EXPECT_EQ(Send(wire::TableStatus{wire::sub::tableWait, 0, 1, 1, 500}),
              (std::vector<Event>{WaitDisplayPlaced{}, ShuffleStarted{"http://127.0.0.1/ad.gamead"},
                                  WealthHidden{}}));
    const TableState& table = session.table();
    EXPECT_TRUE(table.shuffleOn && table.shufflePending && table.shuffleShown);
    // A player seated, a player leaving or short of money ends the shuffle display.
    wire::PlayerLeft left;
    left.account = "left";
    // The three messages have different types; encoding them first lets them share one array.
    const wire::Frame ends[] = {wire::Encode(Player(kSeatAt[3], "left")), wire::Encode(left),
                                wire::Encode(wire::TableStatus{3, kSeatAt[3], 0, 0, 0})};
    for (const wire::Frame& end : ends) {
        SessionDriver shuffling;
        shuffling.Send(login);
        shuffling.Send(own);
        shuffling.Send(wire::TableStatus{wire::sub::tableWait, 0, 1, 1, 500});
        // The frame is already encoded, so it goes straight to the session. Send would try to
        // encode it again.
        shuffling.session.receive(end, shuffling.now);
        EXPECT_TRUE(Contains(shuffling.session.takeEvents(), ShuffleStopped{}));
        EXPECT_FALSE(shuffling.session.table().shufflePending ||
                     shuffling.session.table().shuffleShown);
    }

    // Without a shuffle the wait shows the table's new wealth value.
    SessionDriver plain;
    plain.LogIn();
    plain.Send(own);
    // The table's value replaces the one worked out from the players: 1500 is shown although the
    // own player brought 300.
    EXPECT_EQ(plain.Send(wire::TableStatus{wire::sub::tableWait, 0, 0, 0, 1500}),
              (std::vector<Event>{WaitDisplayPlaced{}, WealthShown{1500, false}}));
    EXPECT_EQ(plain.session.table().wealthDoubling, 1500);
    EXPECT_FALSE(plain.session.table().shuffleShown);
}

TEST_F(SessionTest, AServerNoticeShowsTheScoreboardThenTheNoticeAfterTwoSeconds) {
    Send(Player(kOwn, "me"));
    EXPECT_EQ(Send(wire::ServerNotice{"服务器维护"}),
              (std::vector<Event>{BoardsShown{true, false, false}}));
    // One millisecond short of the pause nothing may come out. Unlike in a break-up of the table,
    // the text is not set early but arrives together with the display.
    EXPECT_EQ(Advance(kBreakUpMs - 1), std::vector<Event>{});
    EXPECT_EQ(Advance(1), (std::vector<Event>{ExitNoticeText{"服务器维护"}, ExitNoticeShown{}}));
}

// The first deal step with its five own cards, which the fixture's DealHand leaves out. The rejoin
// key 4242 is what the rejoin frame must carry later.
wire::Deal FirstDeal() {
    wire::Deal deal;
    deal.cardsPerSeat = wire::layout::deal::firstDeal;
    deal.cards = {0x0103, 0x0204, 0x0405, 0x0806, 0x0107};
    deal.caption = "第一局";
    deal.rejoinKey = 4242;
    return deal;
}

TEST_F(SessionTest, TheStartButtonDeclaresReadyOnceBetweenGames) {
    LogIn();
    SeatFour();
    session.takeFrames();
    EXPECT_TRUE(session.startButtonShowsStart());
    // The comma operator guarantees that the button is pressed before the events are taken.
    const std::vector<Event> events = (session.declareReady(), session.takeEvents());
    EXPECT_TRUE(Contains(events, ReadyMarkShown{0}));
    EXPECT_TRUE(Contains(events, StartButtonSpent{}));
    EXPECT_FALSE(session.startButtonShowsStart());
    const std::vector<wire::Frame> frames = session.takeFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(wire::Decode<wire::ReadyOrLeave>(frames[0]),
              (wire::ReadyOrLeave{kOwn, wire::sub::ready}));
    // Pressed: a second click sends nothing until the next wait releases the button.
    session.declareReady();
    EXPECT_TRUE(session.takeFrames().empty());
    // The leave disables it until the lobby connects the table again.
    session.leave();
    EXPECT_TRUE(session.table().seats[0].account.empty());
    EXPECT_EQ(session.gameCount(), 0);
    EXPECT_FALSE(session.nextDeadline());
    EXPECT_TRUE(session.startButtonShowsStart());
    session.declareReady();
    EXPECT_TRUE(session.takeFrames().empty());
}

TEST_F(SessionTest, ARejoinFrameCarriesTheLastEchoTokenAndTheDealsKey) {
    LogIn();
    Send(Player(kOwn, "me"));
    wire::Frame deal = wire::Encode(FirstDeal());
    // The token is written into the finished frame, so this frame bypasses Send, which would
    // encode a fresh one without it.
    wire::WriteEchoToken(deal, 0x1234);
    session.receive(deal, now);
    // The rejoin reply carries no token of its own: the one before the loss stays.
    session.receive(wire::Encode(wire::RejoinReply{wire::sub::accepted}), now);
    wire::Login login;
    login.account = "me";
    login.password = "secret";
    wire::Frame expected = wire::Encode(login);
    wire::RewriteAsRejoin(expected, 0x1234, 4242);
    // Compares whole frames: a token taken from the rejoin reply, or a key other than the deal's,
    // would make the bytes differ.
    EXPECT_EQ(session.rejoinFrame(wire::Encode(login)), expected);
}

TEST_F(SessionTest, EveryFrameSentCarriesTheLastEchoTokenReceived) {
    const auto receive = [&](const wire::Frame& plain, wire::EchoToken token) {
        wire::Frame frame = plain;
        wire::WriteEchoToken(frame, token);
        session.receive(frame, now);
        session.takeEvents();
    };
    // takeFrames empties the queue, so a call sees only what was sent since the last one.
    // Comparing with a vector of one token also checks that exactly one frame went out.
    const auto sentTokens = [&] {
        std::vector<wire::EchoToken> tokens;
        for (const wire::Frame& frame : session.takeFrames())
            tokens.push_back(wire::ReadEchoToken(frame));
        return tokens;
    };
    LogIn();
    SeatFour();
    session.takeFrames();
    receive(wire::Encode(wire::OwnCoinsChange{0, 5}), 0x1234);
    session.chatSendClicked("你好");
    EXPECT_EQ(sentTokens(), std::vector<wire::EchoToken>{0x1234});
    session.declareReady();
    EXPECT_EQ(sentTokens(), std::vector<wire::EchoToken>{0x1234});
    now = *session.nextDeadline(); // the keep-alive
    session.advance(now);
    EXPECT_EQ(sentTokens(), std::vector<wire::EchoToken>{0x1234});

    // The deal's token is replaced by that of the turn report before anything is sent, so the play
    // below must carry 0x4321 and neither 0x2345 nor 0x9999.
    receive(wire::Encode(FirstDeal()), 0x2345);
    wire::PlayReport turn;
    turn.actor = kSeatAt[3];
    turn.next = kOwn;
    turn.turnKind = wire::sub::newTrick;
    turn.turnSeconds = 20;
    receive(wire::Encode(turn), 0x4321);
    // A rejoin reply's bytes are no token.
    receive(wire::Encode(wire::RejoinReply{wire::sub::accepted}), 0x9999);
    // A play needs a raised card; the first of the hand is enough to lead the new trick.
    session.toggleCard(0);
    session.operationClicked(Session::OperationButton::play);
    EXPECT_EQ(sentTokens(), std::vector<wire::EchoToken>{0x4321});
}

TEST_F(SessionTest, ALostConnectionStartsARejoinOnlyAfterTheLogin) {
    EXPECT_FALSE(session.connectionLost());
    LogIn();
    EXPECT_TRUE(session.connectionLost());
    // The countdowns stand still until the server answers again.
    SeatFour();
    wire::PlayerLeft left;
    left.account = "left";
    Send(left);
    // The departure would normally start the wait. Three seconds without an event show that frames
    // still being taken in do not by themselves set the countdowns going again.
    EXPECT_TRUE(Advance(3 * kClockStepMs).empty());
}

TEST_F(SessionTest, AGameWithoutAFrameForLongTakesTheConnectionAsDead) {
    Send(Player(kOwn, "me"));
    Send(FirstDeal());
    ASSERT_TRUE(session.table().gameInProgress);
    EXPECT_FALSE(Contains(Advance(kDeadConnectionMs - 1), ConnectionDead{}));
    // Any frame restarts the measurement, even a chat line. The silence counts from here, so the
    // second stretch of one millisecond less than the limit passes too, and the next millisecond
    // completes it.
    Send(wire::ChatLine{kOwn, 0, 0, 0, 0, "还在吗"});
    EXPECT_FALSE(Contains(Advance(kDeadConnectionMs - 1), ConnectionDead{}));
    EXPECT_TRUE(Contains(Advance(1), ConnectionDead{}));
}

// While a bubble is being seen, the clocks of the tick stand still: the session asks to be called
// at the end of the wait, not at a clock that is due meanwhile and cannot run.
TEST_F(SessionTest, ABubbleWaitHoldsTheTurnClockAndAsksOnlyForItsOwnEnd) {
    LogIn();
    SeatFour();
    Send(FirstDeal());
    wire::PlayReport opening;
    opening.turnKind = wire::sub::firstPlay;
    opening.next = kSeatAt[1];
    opening.turnSeconds = 20;
    Send(opening);
    ASSERT_EQ(session.turnCountdown(), 20);

    // The time is moved without calling advance, so the clock step has not run yet and falls due
    // 100 ms after the bomb arrives.
    now = kClockStepMs - 100; // the turn clock's first second falls due inside the wait
    wire::PlayReport bomb;
    bomb.actor = kSeatAt[1];
    bomb.next = kSeatAt[2];
    bomb.turnKind = 2;
    bomb.kind = 10;
    bomb.playedCount = 4;
    bomb.played = {0x0105, 0x0205, 0x0405, 0x0805};
    bomb.cardsLeft = 1;
    bomb.turnSeconds = 20;
    EXPECT_TRUE(Contains(Send(bomb), BubbleShown{1, Bubble::bomb}));
    ASSERT_TRUE(session.holdsFrames());
    // The turn clock would be due earlier, at kClockStepMs. Naming that time would wake the caller
    // for a step that cannot run during the wait.
    EXPECT_EQ(session.nextDeadline(), now + kBubbleMs);

    // Called at every deadline it names, the session gets through the wait and on with the turn.
    int calls = 0;
    // Plays the part of the caller, who advances to whatever deadline is named. A deadline that
    // never gets served would come back unchanged forever; the limit of 20 calls turns that
    // endless loop into a failed check.
    for (auto due = session.nextDeadline(); due && *due <= now + 3 * kClockStepMs && calls < 20;
         due = session.nextDeadline(), ++calls)
        session.advance(*due);
    EXPECT_LT(calls, 20);
    EXPECT_FALSE(session.holdsFrames());
    // The report's cardsLeft has reached the seat, so the held play was carried through to its end
    // and not dropped.
    EXPECT_EQ(session.table().seats[1].cardCount, 1);
}

} // namespace
} // namespace vantrel::game
