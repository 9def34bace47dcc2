// The window procedure's answers to the lobby, the leave procedure, the whole leave path and the
// hide key, on the real client connected to a scripted game server with the headless lobby running.
#include "app/app.h"
#include "client_fixture.h"
#include "platform/platform.h"
#include "ui/chat/chat.h"
#include "ui/results/results.h"
#include "ui/sound/settings_dialog.h"
#include "ui/table/select_form.h"
#include "ui/table/table.h"
#include "ui/widgets/image_catalogue.h"

#include <QFile>
#include <QListWidget>
#include <filesystem>

namespace vantrel::testing {
namespace {

// ---- the window procedure ---------------------------------------------------------------------

enum class TableState { connected, loggedIn, inGame };

// One message from the lobby, the state of the client when it arrives, and what must follow.
struct LobbyQuestion {
    const char* name;
    std::uint32_t message;
    TableState state;
    const char* reply; // the one message the lobby gets back, or nullptr
    bool leaves;       // the leave frame is sent and the table cleaned up
};

// Brings the client into the row's state before the test body runs, so the body can send the
// message at once.
class WindowProcedure : public ConnectedTable, public ::testing::WithParamInterface<LobbyQuestion> {
protected:
    // The connected table is logged in; the state before the login's answer is its own fixture.
    void SetUp() override {
        // Calling ClientTest::SetUp by its full name skips what ConnectedTable adds, which leaves
        // the client connected but not logged in.
        if (GetParam().state == TableState::connected)
            ClientTest::SetUp();
        else
            ConnectedTable::SetUp();
        if (HasFatalFailure()) return;
        // A game is dealt on top of a finished login, so this has to follow the failure check.
        if (GetParam().state == TableState::inGame) Deal();
    }
};

TEST_P(WindowProcedure, AnswersTheLobby) {
    const LobbyQuestion& row = GetParam();
    // The message counts as handled in each state, whether or not a reply goes to the lobby.
    EXPECT_EQ(app::WindowProcedure({row.message, 0, 0}), 0);

    if (row.reply != nullptr) {
        ASSERT_TRUE(lobby.WaitForLine(QString::fromLatin1(row.reply)));
    } else {
        // With no reply to wait for, events are run for a while so that an unwanted one has time
        // to arrive.
        Pump(300);
    }
    // Collects the lines for all three possible replies. A second or a wrong answer then shows up
    // too, and not just the absence of the right one.
    QStringList answers;
    for (const char* reply : {"0x400", "0x465", "0x466"})
        answers << lobby.Messages(QString::fromLatin1(reply));
    EXPECT_EQ(answers.size(), row.reply != nullptr ? 1 : 0) << answers.join('\n').toStdString();
    if (row.leaves) {
        // Exactly one frame with sub-code 0, the leave, may have been sent.
        EXPECT_EQ(ReadyOrLeave(), std::vector<std::uint8_t>{0});
        EXPECT_FALSE(app::tableClient->connected());
        // Another player's seat is checked as well as the own one, since leaving empties the whole
        // table.
        EXPECT_TRUE(Table().seats[1].account.empty());
        EXPECT_EQ(game::ownSeatCode(Table()), 0);
        EXPECT_FALSE(vantrel::app::tablePresentation->AnNiu[2]->isEnabled());
    } else {
        EXPECT_TRUE(ReadyOrLeave().empty());
        EXPECT_TRUE(app::tableClient->connected());
    }
}

// The status question 0x303 has three answers: 0x466 before the login, 0x465 during a game, and
// 0x400 between games, when the client also leaves. The question 0x465 gives the same answers for
// the last two states but leaves nothing. The request 0x400 leaves without an answer.
INSTANTIATE_TEST_SUITE_P(
    Lobby, WindowProcedure,
    ::testing::Values(
        LobbyQuestion{"StatusBeforeLogin", 0x303, TableState::connected, " 0x466", false},
        LobbyQuestion{"StatusInGame", 0x303, TableState::inGame, " 0x465", false},
        LobbyQuestion{"StatusBetweenGamesLeaves", 0x303, TableState::loggedIn, " 0x400", true},
        LobbyQuestion{"InGameQuestionDuringAGame", 0x465, TableState::inGame, " 0x465", false},
        LobbyQuestion{"InGameQuestionBetweenGames", 0x465, TableState::loggedIn, " 0x400", false},
        LobbyQuestion{"LeaveRequestGetsNoReply", 0x400, TableState::loggedIn, nullptr, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the leave procedure ------------------------------------------------------------------------

TEST_F(ConnectedTable, LeaveProcedureEmptiesTheTable) {
    // The records file is made here with some content, so that its absence later proves that
    // leaving deleted it.
    const std::filesystem::path records = platform::ProgramDir() / "info.qv";
    QFile file(QString::fromStdString(records.string()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[juNum:1]\n");
    file.close();
    // From here on something is put into each window and label that leaving should empty. Without
    // this the later checks would pass on windows that were empty from the start.
    results::Hero(*vantrel::app::mainForm).Grade[1]->addItem(QStringLiteral("12"));
    results::Score(*vantrel::app::mainForm).ID[2]->setText(QStringLiteral("top"));
    chat::AddHistoryLine(*vantrel::app::mainForm, QStringLiteral("你好"));
    chat::OnPhraseButtonHover(*vantrel::app::tablePresentation, 0);
    // The deal comes before the result, so that the client has a game to settle.
    Deal();
    wire::GameResult result;
    result.seat = kSeatAt[1];
    Serve(result);
    // The result is handled as events run, so the test waits until the settlement hold is really
    // on before checking that leaving lifts it.
    ASSERT_TRUE(WaitFor([] { return Table().settlementHold; }));
    for (QLabel* mark :
         {vantrel::app::tablePresentation->OK[1], vantrel::app::tablePresentation->Speak[3],
          vantrel::app::tablePresentation->Imgwealth, vantrel::app::tablePresentation->lbwealth})
        mark->show();
    // Both dialogs are open at once, and both must be unloaded below.
    app::mainForm->ToggleExitDialog();
    app::mainForm->ShowOtherExit();
    app::mainForm->AddSysmsg(1, QStringLiteral("line"));
    // Reports the loss directly, without closing the peer, so a rejoin series is running when the
    // table is left. The procedure has to end it, or a later attempt would reconnect to a table
    // already given up.
    app::tableClient->channelLost(); // an outage under way
    ASSERT_TRUE(app::tableClient->rejoining());

    // Called directly, so the checks below cover the procedure alone, without the minimising and
    // the message to the lobby that belong to the whole leave path.
    app::tableClient->leaveProcedure();

    EXPECT_FALSE(app::tableClient->connected());
    EXPECT_FALSE(app::tableClient->rejoining());
    EXPECT_FALSE(Table().gameInProgress);
    EXPECT_FALSE(Table().settlementHold);
    // An empty deadline means that the session has nothing left to wake up for.
    EXPECT_EQ(Session().nextDeadline(), std::nullopt) << "no clock runs, no keep-alive";
    EXPECT_EQ(Session().gameCount(), 0);
    // Seats, players and labels are stored separately, so each of them is checked for all four
    // positions.
    for (std::size_t p = 0; p < 4; ++p) {
        EXPECT_TRUE(Table().seats[p].account.empty()) << p;
        EXPECT_EQ(Table().seats[p].seatCode, 0) << p;
        EXPECT_TRUE(Table().players[p].nickname.empty()) << p;
        for (QLabel* label :
             {vantrel::app::tablePresentation->Nid[p], vantrel::app::tablePresentation->Cash[p],
              vantrel::app::tablePresentation->Level[p]})
            EXPECT_TRUE(label->text().isEmpty()) << p;
        EXPECT_TRUE(vantrel::app::tablePresentation->OK[p]->isHidden()) << p;
        EXPECT_TRUE(vantrel::app::tablePresentation->Speak[p]->isHidden()) << p;
        EXPECT_EQ(Table().seatWealth[p], 0) << p;
    }
    EXPECT_EQ(results::Hero(*vantrel::app::mainForm).Grade[1]->count(), 0);
    EXPECT_TRUE(results::Score(*vantrel::app::mainForm).ID[2]->text().isEmpty());
    // The file written at the start is gone.
    EXPECT_FALSE(std::filesystem::exists(records));
    EXPECT_EQ(app::mainForm->Sysmsg[1]->count(), 0);
    EXPECT_EQ(chat::Talk(*vantrel::app::mainForm).Text1.count(), 0);
    EXPECT_FALSE(vantrel::app::tablePresentation->phraseHover[0]);
    EXPECT_TRUE(vantrel::app::tablePresentation->Imgwealth->isHidden());
    EXPECT_TRUE(vantrel::app::tablePresentation->lbwealth->isHidden());
    EXPECT_FALSE(vantrel::app::mainForm->frmExit);
    EXPECT_FALSE(vantrel::app::mainForm->frmOtherExit);
    EXPECT_FALSE(vantrel::app::tablePresentation->AnNiu[2]->isEnabled());
    // The disabled start button has its own picture, which has to be set along with the state.
    EXPECT_EQ(PictureId(vantrel::app::tablePresentation->AnNiu[2]),
              vantrel::app::tablePresentation->pictureIds().button[4]);
    EXPECT_TRUE(Session().startButtonShowsStart());

    // The start button stays off until the lobby asks for a new connection.
    Click(vantrel::app::tablePresentation->AnNiu[2]);
    EXPECT_FALSE(Table().continueRequested);
    // This message is the one that turns the start button on again after a leave.
    app::WindowProcedure({0x16, 0, 0});
    EXPECT_TRUE(vantrel::app::tablePresentation->AnNiu[2]->isEnabled());
    EXPECT_TRUE(vantrel::app::tablePresentation->Time_Img->isHidden());
}

// ---- the whole leave path -----------------------------------------------------------------------

TEST_F(ConnectedTable, ExitQuestionOkLeavesAndHandsBackToTheLobby) {
    // Leaves in the middle of a game, the case in which the question carries its warning.
    Deal();
    app::mainForm->ToggleExitDialog();
    ASSERT_TRUE(vantrel::app::mainForm->frmExit);
    // isVisibleTo() asks whether the label would show with its dialog, whatever the state of the
    // windows around it.
    EXPECT_TRUE(
        vantrel::app::mainForm->frmExit->Label2.isVisibleTo(vantrel::app::mainForm->frmExit))
        << "the warning during a game";

    Click(&vantrel::app::mainForm->frmExit->pbCloseMe);

    // The leave frame has to go out before the connection is closed, otherwise the server would
    // not receive it.
    EXPECT_EQ(ReadyOrLeave(), std::vector<std::uint8_t>{0});
    EXPECT_FALSE(app::tableClient->connected());
    EXPECT_TRUE(Table().seats[2].account.empty());
    EXPECT_FALSE(Table().roundResetDone);
    // Handing back has two halves: the table window is minimised and the lobby is sent a message.
    EXPECT_TRUE(app::mainForm->isMinimized());
    EXPECT_TRUE(lobby.WaitForLine(QStringLiteral("0x112 0xf120")));
    EXPECT_FALSE(vantrel::app::mainForm->frmExit);
}

// Cancel drops the notice and keeps the connection. OK drops it too, but then goes through the
// same leaving as the exit question.
TEST_F(ConnectedTable, NoticeOkLeavesAndCancelOnlyCloses) {
    app::mainForm->ShowOtherExit();
    Click(&vantrel::app::mainForm->frmOtherExit->imgCancel);
    EXPECT_FALSE(vantrel::app::mainForm->frmOtherExit);
    EXPECT_TRUE(app::tableClient->connected());

    // Cancel has just unloaded the form, so OtherExitDialog() has to supply a new one, and its
    // text is set before it is shown.
    app::mainForm->OtherExitDialog().Label1.setText(
        QStringLiteral("网络已断开,请退出大厅重新登陆游戏"));
    app::mainForm->ShowOtherExit();
    Click(&vantrel::app::mainForm->frmOtherExit->imgOK);
    EXPECT_FALSE(vantrel::app::mainForm->frmOtherExit);
    EXPECT_FALSE(app::tableClient->connected());
    EXPECT_TRUE(Table().seats[0].account.empty());
    EXPECT_TRUE(lobby.WaitForLine(QStringLiteral("0x112 0xf120")));
}

using ConnectedTableDeathTest = ConnectedTable;

// GoogleTest runs suites whose name ends in DeathTest before the others, which is what the alias
// is for.
TEST_F(ConnectedTableDeathTest, LeavingWithoutTheLobbyEndsTheProcess) {
    // In this style the child process starts the test binary afresh and runs this test from its
    // beginning, so the child sets up and kills a lobby of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    lobby.process.kill();
    // kill() returns before the process is gone. Clicking too early would still find the lobby and
    // take the ordinary way back.
    ASSERT_TRUE(WaitFor([] { return !app::LobbyExists(); }));
    app::mainForm->ToggleExitDialog();
    // The click ends the child process, while the parent compares its exit code and carries on.
    EXPECT_EXIT(Click(&vantrel::app::mainForm->frmExit->pbCloseMe),
                ::testing::ExitedWithCode(app::kExitLobbyGone), "");
}

// ---- the hide key -------------------------------------------------------------------------------

TEST_F(ConnectedTable, TheHideKeyHidesTheDialogsTheTableAndTheLobby) {
    // Opens each window the key has to hide, so that a hidden one below was really put away.
    app::mainForm->ToggleExitDialog();
    results::Score(*vantrel::app::mainForm).show();
    results::Hero(*vantrel::app::mainForm).show();
    vantrel::app::tablePresentation->showRuleNotice(QString());
    chat::ShowTalk(*vantrel::app::tablePresentation);
    chat::OpenQuickPhrases(*vantrel::app::tablePresentation, chat::kTextPhrases);
    // A toggle, so it opens the settings here because they start out closed.
    vantrel::app::Sound().ToggleSoundSettings(*vantrel::app::mainForm);

    Key(&app::mainForm->Pic1, Qt::Key_F1);

    // The exit question is listed through its pointer and must still exist: the key hides windows
    // and does not unload them.
    const std::vector<QWidget*> dialogs = {
        vantrel::app::mainForm->frmExit.data(),  &results::Score(*vantrel::app::mainForm),
        &results::Hero(*vantrel::app::mainForm), vantrel::app::tablePresentation->ChuPai.data(),
        &chat::Talk(*vantrel::app::mainForm),    &chat::huifu(*vantrel::app::mainForm)};
    for (const QWidget* window : dialogs)
        EXPECT_FALSE(window->isVisible()) << window->objectName().toStdString();
    // The settings dialog may not have been made, so the pointer is checked before it is used.
    ASSERT_NE(vantrel::app::Sound().SettingsDialog(), nullptr);
    EXPECT_FALSE(vantrel::app::Sound().SettingsDialog()->isVisible());
    EXPECT_TRUE(app::mainForm->isMinimized());
    // The lobby gets 0xf020 here, where leaving the table sends 0xf120, so the two ways of
    // minimising the table can be told apart.
    EXPECT_TRUE(lobby.WaitForLine(QStringLiteral("0x112 0xf020")));
}

} // namespace
} // namespace vantrel::testing
