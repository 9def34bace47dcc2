/*
 * Tries to bring a lost table connection back, and gives the table up when that fails. StartRejoin
 * starts the form's timers, whose handlers call RejoinAttempt until the connection is back, or
 * GiveUpRejoin once the attempts run out. rejoinRunning holds off a second series meanwhile.
 * Install fills the hooks through which other code reaches these functions.
 */
#include "app/app.h"
#include "app/forward.h"
#include "net/net.h"
#include "protocol/dispatch/end_handlers.h"
#include "protocol/dispatch/handlers.h"
#include "protocol/table_state.h"
#include "protocol/wire/wire.h"
#include "table/table.h"

#include <QCoreApplication>

namespace vantrel::net {

namespace {

void ReleaseQtObjects() {
    reconnectForm.reset();
}

ReconnectForm& LoadReconnectForm() {
    if (!reconnectForm) {
        reconnectForm = std::make_unique<ReconnectForm>();
        qAddPostRoutine(ReleaseQtObjects);
    }
    return *reconnectForm;
}

} // namespace

void StartRejoin() {
    if (rejoinRunning) return;
    rejoinRunning = true;
    rejoinAttempts = 0;
    LoadReconnectForm().TimerStart.start();
}

void RejoinAttempt(Frame& rejoinFrame) {
    app::ClearSysmsg(0);
    app::ClearSysmsg(1);
    app::AddSysmsg(0, QStringLiteral("正在重新连接服务器..."));
    // Low byte first: bytes 0x34, 0x12 give 0x1234.
    const auto token = static_cast<wire::EchoToken>(echoToken[0] | (echoToken[1] << 8));
    wire::RewriteAsRejoin(rejoinFrame, token, dispatch::rejoinKey);
    frameMode = true;
    Winsock1->Close();
    // The rest of a half-received frame will never come; left queued, it would shift every frame
    // of the new stream. Whole frames stay.
    DropPartialFrame();
    if (app::launch.connectMode == 0) {
        // The socket keeps the server's host and port from the first connection.
        Winsock1->Connect();
        // The poll step sends loginFrame once connected, and that is the frame rewritten above, as
        // the form passes it in by reference.
        Arm(kPollSlot);
    } else if (app::launch.connectMode == 5) {
        ConnectViaProxy();
    }
}

void LeaveLostTable() {
    app::MinimiseTableWindow();
    app::RestoreLobby();
    protocol::table.roundResetDone = false;
    app::forward::Call(app::forward::LeaveProcedure);
    LeaveReset();
    app::forward::Call(app::forward::ResetTable);
}

void GiveUpRejoin() {
    LeaveLostTable();
    reconnectForm->TimerAttempt.stop();
    // A later loss, after the lobby has connected the table again, starts a fresh series.
    rejoinRunning = false;
    if (dispatch::SetOtherExitText)
        dispatch::SetOtherExitText(QStringLiteral("网络已断开,请退出大厅重新登陆游戏"));
    if (dispatch::ShowOtherExit) dispatch::ShowOtherExit();
}

void ResetRejoin() {
    if (reconnectForm) {
        reconnectForm->TimerStart.stop();
        reconnectForm->TimerAttempt.stop();
    }
    rejoinRunning = false;
    rejoinAttempts = 0;
}

void Install() {
    app::forward::ConnectViaProxy = ConnectViaProxy;
    app::forward::ProxyStep = ProxyStep;
    app::forward::StartRejoin = StartRejoin;
    // Only the count is cleared, so a running series gets its full number of attempts again.
    table::ClearRejoinAttempts = [] { rejoinAttempts = 0; };
}

} // namespace vantrel::net
