// The window procedure's answers to the lobby, the leave procedure, the whole leave path and the
// hide key, on the real client connected to a scripted peer with the headless lobby running.
#include "connected_table.h"
#include "platform/platform.h"

#include <QFile>
#include <QListWidget>
#include <algorithm>
#include <filesystem>

namespace vantrel::testing {
namespace {

using protocol::table;

// ---- the window procedure ---------------------------------------------------------------------

struct LobbyQuestion {
    const char* name;
    std::uint32_t message;
    bool notLoggedIn;
    bool inGame;
    const char* reply; // the one message the lobby gets back, or nullptr
    bool leaves;       // the leave frame is sent and the table cleaned up
};

class WindowProcedure : public ConnectedTable,
                        public ::testing::WithParamInterface<LobbyQuestion> {};

TEST_P(WindowProcedure, AnswersTheLobby) {
    const LobbyQuestion& row = GetParam();
    net::readyNoticeSent = row.notLoggedIn;
    table.gameInProgress = row.inGame;

    EXPECT_EQ(app::WindowProcedure({row.message, 0, 0}), 0);

    if (row.reply != nullptr) {
        ASSERT_TRUE(lobby.WaitForLine(QString::fromLatin1(row.reply)));
    } else {
        Pump(300);
    }
    QStringList answers;
    for (const char* reply : {"0x400", "0x465", "0x466"})
        answers << lobby.Messages(QString::fromLatin1(reply));
    EXPECT_EQ(answers.size(), row.reply != nullptr ? 1 : 0) << answers.join('\n').toStdString();
    if (row.leaves) {
        EXPECT_EQ(ReadyOrLeave(), std::vector<std::uint8_t>{0});
        EXPECT_FALSE(Connected());
        EXPECT_TRUE(table.seats[1].account.empty());
        EXPECT_EQ(protocol::ownSeatCode(), 0);
        EXPECT_FALSE(table::AnNiu[2]->isEnabled());
    } else {
        EXPECT_TRUE(ReadyOrLeave().empty());
        EXPECT_TRUE(Connected());
        EXPECT_EQ(table.seats[1].account, "left");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lobby, WindowProcedure,
    ::testing::Values(
        LobbyQuestion{"StatusBeforeLogin", 0x303, true, false, " 0x466", false},
        LobbyQuestion{"StatusInGame", 0x303, false, true, " 0x465", false},
        LobbyQuestion{"StatusBetweenGamesLeaves", 0x303, false, false, " 0x400", true},
        LobbyQuestion{"InGameQuestionDuringAGame", 0x465, false, true, " 0x465", false},
        LobbyQuestion{"InGameQuestionBetweenGames", 0x465, false, false, " 0x400", false},
        LobbyQuestion{"LeaveRequestGetsNoReply", 0x400, false, false, nullptr, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the leave procedure ------------------------------------------------------------------------

TEST_F(ConnectedTable, LeaveProcedureEmptiesTheTable) {
    const std::filesystem::path records = platform::ProgramDir() / "info.qv";
    QFile file(QString::fromStdString(records.string()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[juNum:1]\n");
    file.close();
    results::Hero().Grade[1]->addItem(QStringLiteral("12"));
    results::Score().ID[2]->setText(QStringLiteral("top"));
    results::scoreTotals = {1, 2, 3, 4};
    net::QueueFrame(wire::Frame{});
    net::autoTurnCount = 3;
    net::autoTurnPaused = true;
    table.gameInProgress = true;
    table.settlementHold = true;
    table.seatWealth = {2, 3, 4, 5};
    for (QLabel* mark : {table::OK[1], table::Speak[3], table::Imgwealth, table::lbwealth})
        mark->show();
    app::ToggleExitDialog();
    app::ShowOtherExit();
    app::AddSysmsg(1, QStringLiteral("line"));
    net::StartRejoin(); // an outage under way

    app::LeaveProcedure();

    EXPECT_FALSE(Connected());
    EXPECT_FALSE(table.gameInProgress);
    EXPECT_FALSE(table.settlementHold);
    EXPECT_FALSE(net::TimerBong->isActive());
    EXPECT_FALSE(net::TimerKeepAlive->isActive());
    EXPECT_EQ(net::TimerKeepAlive->interval(), 5000);
    EXPECT_TRUE(std::none_of(net::tickSlots.begin(), net::tickSlots.end(),
                             [](const net::Slot& s) { return s.armed || s.counter != 0; }));
    EXPECT_EQ(net::SendQueued(), 0U);
    EXPECT_EQ(net::autoTurnCount, 0);
    EXPECT_FALSE(net::autoTurnPaused);
    EXPECT_FALSE(net::rejoinRunning);
    EXPECT_FALSE(net::reconnectForm->TimerStart.isActive());
    EXPECT_FALSE(net::reconnectForm->TimerAttempt.isActive());
    for (std::size_t p = 0; p < 4; ++p) {
        EXPECT_TRUE(table.seats[p].account.empty()) << p;
        EXPECT_EQ(table.seats[p].seatCode, 0) << p;
        EXPECT_TRUE(table.players[p].nickname.empty()) << p;
        for (QLabel* label : {table::Nid[p], table::Cash[p], table::Level[p]})
            EXPECT_TRUE(label->text().isEmpty()) << p;
        EXPECT_TRUE(table::OK[p]->isHidden()) << p;
        EXPECT_TRUE(table::Speak[p]->isHidden()) << p;
        EXPECT_EQ(table.seatWealth[p], 0) << p;
        EXPECT_EQ(results::scoreTotals[p], 0) << p;
    }
    EXPECT_EQ(protocol::ownSeatCode(), 0);
    EXPECT_EQ(results::Hero().Grade[1]->count(), 0);
    EXPECT_TRUE(results::Score().ID[2]->text().isEmpty());
    EXPECT_FALSE(std::filesystem::exists(records));
    EXPECT_EQ(app::mainForm->Sysmsg[1]->count(), 0);
    EXPECT_TRUE(table::Imgwealth->isHidden());
    EXPECT_TRUE(table::lbwealth->isHidden());
    EXPECT_FALSE(app::frmExit);
    EXPECT_FALSE(app::frmOtherExit);
    EXPECT_FALSE(table::AnNiu[2]->isEnabled());
    EXPECT_EQ(PictureId(table::AnNiu[2]), table::buttonPictureIds[4]);
    EXPECT_TRUE(dispatch::startPictureMark);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "ClearChatHistory"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "ClearQuickPhraseHover"), calls.end());

    // The start button stays off until the lobby asks for a new connection.
    Click(table::AnNiu[2]);
    EXPECT_EQ(net::SendQueued(), 0U);
    app::WindowProcedure({0x16, 0, 0});
    EXPECT_TRUE(table::AnNiu[2]->isEnabled());
    EXPECT_TRUE(table::Time_Img->isHidden());
}

// ---- the whole leave path -----------------------------------------------------------------------

TEST_F(ConnectedTable, ExitQuestionOkLeavesInOrderAndHandsBackToTheLobby) {
    // At the table reset the connection is gone and the table empty, and the lobby not yet back.
    struct AtReset {
        bool connected = true;
        bool seated = true;
        qsizetype restores = -1;
    };
    std::optional<AtReset> atReset;
    const auto restores = [&] {
        return lobby.Lines().filter(QStringLiteral("0x112 0xf120")).size();
    };
    const auto reset = app::forward::ResetTable;
    app::forward::ResetTable = [&] {
        atReset = AtReset{Connected(), !table.seats[2].account.empty(), restores()};
        reset();
    };
    table.gameInProgress = true;
    table.roundResetDone = true;
    app::ToggleExitDialog();
    ASSERT_TRUE(app::frmExit);

    Click(&app::frmExit->pbCloseMe);
    app::forward::ResetTable = reset;

    ASSERT_TRUE(atReset.has_value());
    EXPECT_FALSE(atReset->connected);
    EXPECT_FALSE(atReset->seated);
    EXPECT_EQ(atReset->restores, 0);
    EXPECT_EQ(ReadyOrLeave(), std::vector<std::uint8_t>{0});
    EXPECT_FALSE(table.roundResetDone);
    EXPECT_TRUE(app::mainForm->isMinimized());
    EXPECT_TRUE(lobby.WaitForLine(QStringLiteral("0x112 0xf120")));
    EXPECT_FALSE(app::frmExit);
}

TEST_F(ConnectedTable, NoticeOkLeavesAndCancelOnlyCloses) {
    app::ShowOtherExit();
    Click(&app::frmOtherExit->imgCancel);
    EXPECT_FALSE(app::frmOtherExit);
    EXPECT_TRUE(Connected());

    dispatch::SetOtherExitText(QStringLiteral("网络已断开,请退出大厅重新登陆游戏"));
    app::ShowOtherExit();
    Click(&app::frmOtherExit->imgOK);
    EXPECT_FALSE(app::frmOtherExit);
    EXPECT_FALSE(Connected());
    EXPECT_TRUE(table.seats[0].account.empty());
    EXPECT_TRUE(lobby.WaitForLine(QStringLiteral("0x112 0xf120")));
}

using ConnectedTableDeathTest = ConnectedTable;

TEST_F(ConnectedTableDeathTest, LeavingWithoutTheLobbyEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    lobby.process.kill();
    ASSERT_TRUE(WaitFor([] { return !app::LobbyExists(); }));
    app::ToggleExitDialog();
    EXPECT_EXIT(Click(&app::frmExit->pbCloseMe), ::testing::ExitedWithCode(app::kExitLobbyGone),
                "");
}

// ---- the hide key -------------------------------------------------------------------------------

struct HideRow {
    const char* name;
    bool hosted;
    int turnSeconds;
};

class HideKey : public ConnectedTable, public ::testing::WithParamInterface<HideRow> {};

TEST_P(HideKey, HidesTheDialogsAndTurnsOnAutomaticTurns) {
    app::launch.hostedMode = GetParam().hosted;
    app::ToggleExitDialog();
    results::Score().show();
    results::Hero().show();
    table::showRuleNotice(QString());

    Key(&app::mainForm->Pic1, Qt::Key_F1);

    EXPECT_TRUE(net::autoTurnPaused);
    EXPECT_TRUE(app::autoTurns);
    EXPECT_EQ(app::turnSeconds, GetParam().turnSeconds);
    EXPECT_TRUE(app::windowHidden);
    const std::vector<QWidget*> dialogs = {app::frmExit.data(), &results::Score(), &results::Hero(),
                                           table::ChuPai.data()};
    for (const QWidget* window : dialogs)
        EXPECT_FALSE(window->isVisible()) << window->objectName().toStdString();
    for (const char* hook : {"HideTalk", "HideHuifu", "HideSoundSettings"})
        EXPECT_NE(std::find(calls.begin(), calls.end(), hook), calls.end()) << hook;
    EXPECT_TRUE(app::mainForm->isMinimized());
    EXPECT_TRUE(lobby.WaitForLine(QStringLiteral("0x112 0xf020")));
    app::launch.hostedMode = false;
}

INSTANTIATE_TEST_SUITE_P(Modes, HideKey,
                         ::testing::Values(HideRow{"NotHosted", false, 0},
                                           HideRow{"Hosted", true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vantrel::testing
