// Registration of the table's handlers, and the fault path every handler shares.
#include "app/app.h"
#include "app/forward.h"
#include "protocol/dispatch/dispatch.h"
#include "protocol/dispatch/handlers.h"
#include "protocol/table_state.h"
#include "table/play_display.h"
#include "table/table.h"

namespace vantrel::dispatch {

void FaultExit() {
    // Nothing of the frame has been drawn: the window goes before the lobby comes back.
    if (app::mainForm) app::mainForm->hide();
    app::RestoreLobby();
    app::EndProcess(app::kExitDispatchFault, "a frame from the server could not be handled");
}

void InstallTableHandlers() {
    using wire::ServerCommand;
    SetHandler(ServerCommand::Deal, OnDeal);
    SetHandler(ServerCommand::PlayReport, OnPlayReport);
    SetHandler(ServerCommand::TableStatus, [](const wire::Frame& frame) {
        if (frame[wire::offset::subCode] == wire::sub::tableWait)
            OnTableWait(frame);
        else if (OnTableStatus)
            OnTableStatus(frame);
    });
    SetHandler(ServerCommand::ChatLine, [](const wire::Frame& frame) {
        if (ShowChatLine) ShowChatLine(frame);
    });
    SetHandler(ServerCommand::PlayerInfo, OnPlayerInfo);
    SetHandler(ServerCommand::ReadyMark, OnReadyMark);

    namespace forward = app::forward;
    // After the table's own start-up reset, the state of the played-cards display.
    forward::ResetTablePresentation = [layout = forward::ResetTablePresentation] {
        forward::Call(layout);
        table::ResetPlayDisplay();
    };
    forward::ShowCountdown = [](int seconds, bool red) {
        table::showClock(seconds, red ? 255 : 65280);
    };
    forward::StartShuffleDisplay = [] {
        table::StartShuffleDisplay(QString::fromStdString(protocol::table.shuffleAdvertAddress));
    };
}

} // namespace vantrel::dispatch
