// The table window's procedure: what the table does with the lobby's window messages.
#include "app/app.h"
#include "app/table_client.h"

namespace vantrel::app {

std::int64_t WindowProcedure(const platform::WindowMessage& message) {
    switch (message.number) {
    case kInGameReply:
        PostToLobby(tableClient->inGame() ? kInGameReply : kLeaveReply);
        return 0;
    case kReadyNotice:
        if (!LobbyExists()) return 0;
        if (tableClient->readyNoticeSent()) {
            PostToLobby(kNotLoggedInReply);
        } else if (tableClient->inGame()) {
            PostToLobby(kInGameReply);
        } else {
            tableClient->leaveConnection();
            PostToLobby(kLeaveReply);
        }
        return 0;
    case kLeaveReply:
        // The lobby asked for this leave and expects no answer.
        tableClient->leaveConnection();
        return 0;
    case kConnectingNotice:
        tableClient->reconnect();
        return 0;
    default:
        return previousProcedure ? previousProcedure(message) : 0;
    }
}

} // namespace vantrel::app
