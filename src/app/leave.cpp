// The leave paths: the clean-up after leaving, the hand-back to the lobby, and the hide key.
#include "app/app.h"
#include "app/forward.h"
#include "net/net.h"
#include "platform/platform.h"
#include "protocol/dispatch/handlers.h"
#include "protocol/table_state.h"
#include "table/own_play.h"
#include "table/table.h"

namespace vantrel::app {

namespace {

using protocol::table;

constexpr int kKeepAliveMs = 5000;
constexpr int kSocketPollMs = 10;

bool Connected() {
    return net::Winsock1 && net::Winsock1->State() == platform::StreamSocket::kConnected;
}

// Controls of the table exist once start-up has built the table; before that there is nothing
// on them to clear.
void Hide(QWidget* control) {
    if (control != nullptr) control->hide();
}
void Empty(QLabel* control) {
    if (control != nullptr) control->clear();
}

} // namespace

void LeaveProcedure() {
    // 1.
    table.gameInProgress = false;
    // Off until the lobby asks for a new connection.
    if (QLabel* start = table::AnNiu[2]; start != nullptr) start->setEnabled(false);
    // 2.
    net::DisarmAll();
    if (net::TimerBong) net::StopTimers();
    // A leave during an outage ends the reconnection attempts too.
    net::ResetRejoin();
    if (mainForm) {
        ClearSysmsg(0);
        ClearSysmsg(1);
    }
    if (net::Winsock1) net::Winsock1->Close();
    net::readyNoticeSent = false;
    if (net::TimerKeepAlive) net::TimerKeepAlive->setInterval(kKeepAliveMs);
    table.settlementHold = false;
    // 3. Clicks and lobby messages may run meanwhile.
    while (Connected())
        platform::WaitMilliseconds(kSocketPollMs);
    // 4.
    for (std::size_t p = 0; p < protocol::kPositions; ++p) {
        for (QLabel* control : {table::Tou[p], table::Nid[p], table::Cash[p], table::Level[p]})
            Empty(control);
        protocol::EmptyPosition(int(p));
    }
    // 5.
    forward::Call(forward::ClearResultBoards);
    for (std::size_t p = 0; p < protocol::kPositions; ++p) {
        Hide(table::Speak[p]);
        Hide(table::OK[p]);
    }
    // 6.
    forward::Call(forward::ClearChatHistory);
    net::ResetQueues();
    table.gameInProgress = false;
    net::autoTurnCount = 0;
    net::autoTurnPaused = false;
    CloseOtherExitDialog();
    CloseExitDialog();
    dispatch::startPictureMark = true;
    if (QLabel* start = table::AnNiu[2]; start != nullptr)
        table::loadResourcePicture(std::int16_t(table::buttonPictureIds[4]), u"GIF", start);
    Hide(table::Imgwealth);
    Hide(table::lbwealth);
    table.seatWealth.fill(0);
    forward::Call(forward::ClearQuickPhraseHover);
}

void LeaveConnection() {
    if (Connected()) {
        net::Disarm(net::kWatchSlot);
        SendLeave();
    }
    LeaveProcedure();
}

void LeaveTable() {
    table.roundResetDone = false;
    LeaveConnection();
    net::LeaveReset();
    forward::Call(forward::ResetTable);
    HandBackToLobby();
}

void HandBackToLobby() {
    if (!LobbyExists()) EndProcess(kExitLobbyGone, "the lobby window is gone");
    if (mainForm) MinimiseTableWindow();
    RestoreLobby();
}

void HideTable() {
    net::autoTurnPaused = true;
    forward::Call(forward::HideResultBoards);
    forward::Call(forward::HideTalk);
    forward::Call(forward::HideHuifu);
    forward::Call(forward::HideSoundSettings);
    if (frmExit) frmExit->hide();
    table::hideRuleNotice();
    autoTurns = true;
    // Hosted play keeps a one-second turn; otherwise the next own turn is played at once.
    turnSeconds = launch.hostedMode ? 1 : 0;
    windowHidden = true;
    if (mainForm) MinimiseTableWindow();
    MinimiseLobby();
}

} // namespace vantrel::app
