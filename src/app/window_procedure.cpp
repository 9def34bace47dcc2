#include "app/app.h"
#include "app/forward.h"
#include "net/net.h"
#include "protocol/table_state.h"
#include "protocol/wire/wire.h"
#include "table/play_display.h"
#include "table/table.h"

namespace vantrel::app {

namespace {

bool Connected() {
    return net::Winsock1->State() == platform::StreamSocket::kConnected;
}

void Reconnect() {
    net::frameMode = true;
    if (launch.connectMode == 0) {
        net::ConnectDirect(QString::fromStdString(launch.serverHost),
                           static_cast<std::uint16_t>(launch.serverPort));
    } else if (launch.connectMode == 5) {
        net::Disarm(net::kPollSlot);
        forward::Call(forward::ConnectViaProxy);
    }
    forward::Call(forward::EnableStartButton);
}

} // namespace

std::int64_t WindowProcedure(const platform::WindowMessage& message) {
    switch (message.number) {
    case kInGameReply:
        PostToLobby(protocol::table.gameInProgress ? kInGameReply : kLeaveReply);
        return 0;
    case kReadyNotice:
        if (!LobbyExists()) return 0;
        if (net::readyNoticeSent) {
            PostToLobby(kNotLoggedInReply);
        } else if (protocol::table.gameInProgress) {
            PostToLobby(kInGameReply);
        } else {
            LeaveConnection();
            PostToLobby(kLeaveReply);
        }
        return 0;
    case kLeaveReply:
        // The lobby asked for this leave and expects no answer.
        LeaveConnection();
        return 0;
    case kConnectingNotice:
        Reconnect();
        return 0;
    default:
        return previousProcedure ? previousProcedure(message) : 0;
    }
}

void SendLeave() {
    const wire::Frame frame =
        wire::Encode(wire::ReadyOrLeave{protocol::ownSeatCode(), wire::sub::leave});
    net::DisarmAll();
    net::StopTimers();
    if (Connected()) net::Winsock1->Send(frame.data(), frame.size());
    platform::WaitSeconds(protocol::table.rejoinDone ? 0.8 : 0.4);
    net::rejoinAllowed = false;
    protocol::table.shufflePending = false;
    protocol::table.shuffleShown = false;
    if (table::LblShuffle != nullptr) table::StopShuffleDisplay();
}

} // namespace vantrel::app
