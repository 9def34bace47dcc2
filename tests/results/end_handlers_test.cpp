// Departures, players short of money, refusals, notices and money changes, on the real table.
#include "app/app.h"
#include "app/forward.h"
#include "net/net.h"
#include "protocol/dispatch/dispatch.h"
#include "protocol/dispatch/end_handlers.h"
#include "protocol/table_state.h"
#include "protocol/wire/commands.h"
#include "results/results.h"
#include "support.h"
#include "table/play_display.h"
#include "table/table.h"
#include "table_fixture.h"

#include <QListWidget>
#include <QStringList>

namespace {

using vantrel::protocol::table;
namespace dispatch = vantrel::dispatch;
namespace results = vantrel::results;
namespace wire = vantrel::wire;

using EndHandlers = SeatedTable;
using EndHandlersDeathTest = SeatedTable;

// How seats is read depends on subCode: for departures its bits are the seats still taken, for
// sub-code 3 the seat that is short of money.
wire::Frame TableStatusFrame(std::uint8_t subCode, std::uint8_t seats, std::uint8_t detail = 0) {
    wire::TableStatus status{};
    status.subCode = subCode;
    status.seats = seats;
    status.detail = detail;
    return wire::Encode(status);
}

// The notice line without its clock.
QString WithoutClock(const QString& line) {
    // Cuts behind the last space and keeps that space, so an expected text has to end with one. A
    // line without a space becomes empty.
    return line.left(line.lastIndexOf(' ') + 1);
}

TEST_F(EndHandlers, DeparturesNameTheSeatsThatLeftInSeatOrder) {
    struct Row {
        const char* name;
        std::uint8_t remaining;
        const char* names;
        int seatedAfter;
    };
    // 11 is 8 + 2 + 1, so only seat 4 is missing; 5 is 4 + 1, so seats 2 and 8 are. Just the first
    // name carries the prefix 玩家; a second one follows after the separator without it.
    const Row rows[] = {
        {"seat 4 gone", 11, "玩家丙", 3},
        {"seats 2 and 8 gone", 5, "玩家乙、丁", 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A break-up empties the table, so each row is seated again.
        SetUp();
        dispatch::OnTableChange(TableStatusFrame(wire::sub::departures, row.remaining));
        const QString names = QString::fromUtf8(row.names);
        // The break-up clears the system line again; the notice keeps the names.
        EXPECT_TRUE(Sysmsg(0).isEmpty());
        EXPECT_EQ(noticeTexts_, QStringList{names + QStringLiteral("退出了游戏！游戏结束！")});
        EXPECT_EQ(noticesShown_, 1);
        EXPECT_EQ(noticeFontSize_, 14);
        // Broken up: the other seats emptied, the records windows shown, the counters cleared.
        EXPECT_EQ(table.seatedCount, 0);
        EXPECT_TRUE(table.seats[1].account.empty());
        // The own seat is kept here, unlike the own shortage further down, where the leave
        // procedure empties it as well.
        EXPECT_EQ(table.seats[0].account, "acct0");
        EXPECT_FALSE(results::Hero().isHidden());
        EXPECT_FALSE(results::Score().isHidden());
        EXPECT_EQ(results::gameCount, 0);
        TearDown();
    }
}

TEST_F(EndHandlers, AllSeatsStillThereOrNothingToDoChangesNothing) {
    // 15 has all four seat bits set, so nobody is missing.
    dispatch::OnTableChange(TableStatusFrame(wire::sub::departures, 15));
    // Under departures, seats 0 would mean that everybody has left; the sub-code has to decide
    // before the seats are read.
    dispatch::OnTableChange(TableStatusFrame(wire::sub::nothingToDo, 0));
    EXPECT_TRUE(Sysmsg(0).isEmpty());
    EXPECT_EQ(table.seatedCount, 4);
    EXPECT_EQ(noticesShown_, 0);
    EXPECT_EQ(noticeFontSize_, 14);
}

TEST_F(EndHandlers, AShortageOfAnotherSeatIsOneLineAndNoWindow) {
    // Here 4 names the seat that is short, position 2, and not the seats that remain.
    dispatch::OnTableChange(TableStatusFrame(3, 4));
    EXPECT_EQ(Sysmsg(0), QStringList{"玩家丙金币不够，退出游戏！"});
    EXPECT_EQ(noticesShown_, 0);
    EXPECT_TRUE(noticeTexts_.isEmpty());
    EXPECT_TRUE(results::Score().isHidden());
    EXPECT_EQ(table.seats[2].account, "acct2");
}

TEST_F(EndHandlers, OwnShortageLeavesTheTableWithTheNoticeOpen) {
    // The real notice window and leave procedure.
    const auto recordedLeave = vantrel::app::forward::LeaveProcedure;
    struct Row {
        std::uint8_t detail;
        const char* notice;
    };
    // Seat 1 is the own one, and detail picks the advice: 0 offers the allowance, 1 a change of
    // room.
    for (const Row& row : {Row{0, "您的金币不够，请领取低保或充值后继续游戏！"},
                           Row{1, "您的金币不够，请更换房间或充值后继续游戏！"}}) {
        SetUp();
        vantrel::app::Install();
        dispatch::OnTableChange(TableStatusFrame(3, 1, row.detail));
        ASSERT_TRUE(vantrel::app::frmOtherExit);
        EXPECT_FALSE(vantrel::app::frmOtherExit->isHidden());
        EXPECT_EQ(vantrel::app::frmOtherExit->Label1.text(), QString::fromUtf8(row.notice));
        EXPECT_TRUE(table.seats[1].account.empty());
        EXPECT_TRUE(table.seats[0].account.empty()); // the leave procedure ran
        EXPECT_FALSE(table.gameInProgress);
    }
    // The dialog is held outside the fixture and would stay open for later tests.
    vantrel::app::CloseOtherExitDialog();
    vantrel::app::forward::LeaveProcedure = recordedLeave;
}

TEST_F(EndHandlers, PlayerLeftEmptiesItsSeatAndRestartsTheWait) {
    // The flag is set beforehand to show that a departure leaves it alone.
    table.nextGameArmed = true;
    wire::PlayerLeft left{};
    left.account = "acct3";
    // A shortWait of 1 gives the countdown of 10; the second departure below sends 0 and gets 12.
    left.shortWait = 1;
    dispatch::OnPlayerLeft(wire::Encode(left));
    ASSERT_EQ(Sysmsg(0).size(), 1);
    EXPECT_EQ(WithoutClock(Sysmsg(0)[0]), QStringLiteral("丁退出了游戏 "));
    EXPECT_TRUE(table.seats[3].account.empty());
    EXPECT_EQ(vantrel::table::Nid[3]->text(), "");
    EXPECT_EQ(table.seatedCount, 3);
    EXPECT_TRUE(vantrel::net::tickSlots[vantrel::net::kContinueSlot].armed);
    EXPECT_EQ(table.countdown, 10);
    EXPECT_EQ(vantrel::table::Number->text(), "10");
    EXPECT_TRUE(table.nextGameArmed);

    // An account nobody holds still restarts the wait.
    vantrel::net::DisarmAll();
    // No seat matches, so the count stays at 3; only the wait starts over, now from 12.
    left.account = "stranger";
    left.shortWait = 0;
    dispatch::OnPlayerLeft(wire::Encode(left));
    EXPECT_EQ(table.seatedCount, 3);
    EXPECT_EQ(table.countdown, 12);
}

TEST_F(EndHandlers, PlayersLeavingAndTheOwnLeaveTakeTheShuffleDisplayAndItsPageDown) {
    struct Row {
        const char* name;
        void (*act)();
    };
    const Row rows[] = {
        {"a player left", [] {
             wire::PlayerLeft left{};
             left.account = "acct3";
             dispatch::OnPlayerLeft(wire::Encode(left));
         }},
        {"a player short of money", [] { dispatch::OnTableChange(TableStatusFrame(3, 4)); }},
        {"the own leave", [] { vantrel::app::SendLeave(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        vantrel::table::StartShuffleDisplay(QStringLiteral("http://127.0.0.1/ad.gamead"));
        table.shufflePending = true;
        table.shuffleShown = true;
        // Without a page on view first, the hidden checks below would pass for nothing.
        ASSERT_FALSE(vantrel::table::WebBrowser2()->isHidden());
        row.act();
        EXPECT_TRUE(vantrel::table::LblShuffle->isHidden());
        EXPECT_TRUE(vantrel::table::ImgShuffle->isHidden());
        EXPECT_FALSE(vantrel::table::TimerShuffle->isActive());
        EXPECT_TRUE(vantrel::table::WebBrowser2()->isHidden());
        EXPECT_FALSE(table.shufflePending);
        EXPECT_FALSE(table.shuffleShown);
        TearDown();
    }
}

TEST_F(EndHandlers, APlayerLeftWaitsUntilTheSettlementIsShown) {
    dispatch::InstallEndHandlers();
    const auto results = GoldenFrames();
    // Three of the four results leave the settlement incomplete.
    for (int i = 0; i < 3; ++i)
        dispatch::Dispatch(results[std::size_t(i)]);
    wire::PlayerLeft left{};
    left.account = "acct2";
    const wire::Frame frame = wire::Encode(left);
    // One whole frame is placed at the start of the receive ring: read index 0, write index one
    // frame on. The handler is then reached through the tick, as with network data, and not by a
    // direct call.
    std::copy(frame.begin(), frame.end(), vantrel::net::recvRing.begin());
    vantrel::net::recvRead = 0;
    vantrel::net::recvWrite = wire::kFrameSize;
    vantrel::net::Arm(vantrel::net::kReceiveSlot);
    vantrel::testing::ManualTick(4);
    EXPECT_EQ(table.seats[2].account, "acct2");

    dispatch::Dispatch(results[3]);
    // The ring is not filled again, so the seat can only empty if the waiting frame was kept and
    // not dropped.
    vantrel::net::Arm(vantrel::net::kReceiveSlot);
    vantrel::testing::ManualTick(4);
    EXPECT_TRUE(table.seats[2].account.empty());
}

TEST_F(EndHandlers, CoinChangesNeverGoBelowZero) {
    wire::OwnCoinsChange own{};
    own.subtract = 1;
    own.amount = 5000;
    dispatch::OnOwnCoinsChange(wire::Encode(own));
    EXPECT_EQ(vantrel::table::Cash[0]->text(), "0金币");
    own.subtract = 0;
    // Counting from a balance of 0 gives 250. Had the subtraction left a negative balance, the sum
    // would be lower, so the clamp is on the stored amount and not just on the text.
    own.amount = 250;
    dispatch::OnOwnCoinsChange(wire::Encode(own));
    EXPECT_EQ(vantrel::table::Cash[0]->text(), "250金币");

    wire::OtherCoinsChange other{};
    other.amount = 40;
    other.account = "acct2";
    dispatch::OnOtherCoinsChange(wire::Encode(other));
    EXPECT_EQ(vantrel::table::Cash[2]->text(), "140金币");
    // An account nobody holds must leave the seats alone; seat 1 is checked for it.
    other.account = "nobody";
    dispatch::OnOtherCoinsChange(wire::Encode(other));
    EXPECT_EQ(table.players[1].coins, 1000);
    EXPECT_EQ(vantrel::table::Cash[1]->text(), "1000金币");
}

TEST_F(EndHandlers, AcceptedLoginAndRejoin) {
    wire::LoginReply reply{};
    reply.result = wire::sub::loginAccepted;
    reply.autoTurnLimit = 3;
    reply.turnSeconds = 15;
    table.shuffleAdvertAddress = "kept";
    dispatch::OnLoginReply(wire::Encode(reply));
    EXPECT_EQ(Sysmsg(0), QStringList{"连接服务器成功！"});
    EXPECT_EQ(Sysmsg(1), QStringList{QStringLiteral("欢迎进入") + dispatch::WelcomeAddress()});
    EXPECT_TRUE(vantrel::net::rejoinAllowed);
    EXPECT_EQ(vantrel::net::autoTurnLimit, 3);
    // The 15 seconds of the reply are not taken over on a hosted table.
    EXPECT_EQ(vantrel::app::turnSeconds, 1); // the test table is hosted
    EXPECT_EQ(table.shuffleAdvertAddress, "kept");

    wire::RejoinReply rejoin{};
    rejoin.result = wire::sub::accepted;
    dispatch::OnRejoinReply(wire::Encode(rejoin));
    EXPECT_TRUE(table.rejoinDone);
    // The rejoin clears both message lists before its own line, so the login texts are gone.
    EXPECT_EQ(Sysmsg(0), QStringList{"正在重连服务器，请等待...！"});
    EXPECT_TRUE(Sysmsg(1).isEmpty());
}

TEST_F(EndHandlersDeathTest, TheServerRefusingOrRemovingTheClientEndsTheProcess) {
    // This style starts the test program anew for each child instead of only forking, which
    // matters once threads run.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this body again from the start: its message boxes become stderr lines.
    qputenv("VANTREL_MESSAGEBOX", "log");
    wire::LoginReply firewall{};
    firewall.result = wire::sub::startFailed;
    // Each EXPECT_EXIT runs its statement in a child process, so the ending leaves this one to go
    // on with the next case.
    EXPECT_EXIT(dispatch::OnLoginReply(wire::Encode(firewall)),
                ::testing::ExitedWithCode(vantrel::app::kExitStartFailed), "");
    wire::LoginReply refused{};
    refused.result = 0;
    EXPECT_EXIT(dispatch::OnLoginReply(wire::Encode(refused)),
                ::testing::ExitedWithCode(vantrel::app::kExitLoginRefused), "");

    wire::RejoinReply rejoin{};
    rejoin.result = 0;
    // The last argument is matched against the child's stderr; the empty ones elsewhere accept any
    // output.
    EXPECT_EXIT(dispatch::OnRejoinReply(wire::Encode(rejoin)),
                ::testing::ExitedWithCode(vantrel::app::kExitRejoinRefused),
                "messagebox: Vantrel: 重连服务器失败，退出后请重新入座！");

    // 14 is 8 + 4 + 2: the bit of the own seat is missing, so this departure means the own
    // removal.
    EXPECT_EXIT(dispatch::OnTableChange(TableStatusFrame(wire::sub::departures, 14)),
                ::testing::ExitedWithCode(vantrel::app::kExitRemovedFromTable), "");
    wire::PlayerLeft own{};
    own.account = "acct0";
    EXPECT_EXIT(dispatch::OnPlayerLeft(wire::Encode(own)),
                ::testing::ExitedWithCode(vantrel::app::kExitRemovedFromTable), "");
}

} // namespace
