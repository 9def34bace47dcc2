/*
 * Holds the command table for both directions and answers lookups on it. Each row ties a direction
 * and a code byte to a log name and, where the command has them, to a list of named sub-codes plus
 * one name for every other value. Both name lookups go through the same linear search. The table
 * and its lists are constexpr data with static lifetime, so the pointers, spans and string views
 * handed out stay valid for the whole run.
 */
#include "protocol/wire/commands.h"

#include <array>

namespace vantrel::wire {
namespace {

// A CommandInfo keeps only a span over such a list, so these arrays must stay at namespace scope;
// a shorter-lived array would leave the table pointing at dead storage.
constexpr std::array kPlayReportKinds = {SubCode{sub::firstPlay, "first play"},
                                         SubCode{sub::newTrick, "new trick"},
                                         SubCode{sub::handEmptied, "hand emptied"}};
// Zero is a named value here, so a sub-code byte left at zero reads as "wait" and not as the
// fallback "coins short".
constexpr std::array kTableStatusKinds = {SubCode{sub::tableWait, "wait"},
                                          SubCode{sub::departures, "departures"},
                                          SubCode{sub::nothingToDo, "none"}};
constexpr std::array kLoginReplyKinds = {SubCode{sub::loginAccepted, "accepted"},
                                         SubCode{sub::startFailed, "start failed"}};
constexpr std::array kReadyMarkKinds = {SubCode{sub::ready, "ready"}};
constexpr std::array kRejoinReplyKinds = {SubCode{sub::accepted, "accepted"}};
constexpr std::array kPlayCardsKinds = {SubCode{sub::pass, "pass"}, SubCode{sub::play, "play"}};
constexpr std::array kReadyOrLeaveKinds = {SubCode{sub::ready, "ready"},
                                           SubCode{sub::leave, "leave"}};

// Server and Client each pair one enum type with its direction, so a row cannot mix a code of one
// side with the direction of the other.
constexpr CommandInfo Server(ServerCommand command, std::string_view name,
                             std::span<const SubCode> subCodes = {}, std::string_view other = {}) {
    return {Direction::ServerToClient, static_cast<std::uint8_t>(command), name, subCodes, other};
}

constexpr CommandInfo Client(ClientCommand command, std::string_view name,
                             std::span<const SubCode> subCodes = {}, std::string_view other = {}) {
    return {Direction::ClientToServer, static_cast<std::uint8_t>(command), name, subCodes, other};
}

constexpr std::array kCommands = {
    Server(ServerCommand::Deal, "Deal"),
    Server(ServerCommand::PlayReport, "PlayReport", kPlayReportKinds, "turn"),
    Server(ServerCommand::GameResult, "GameResult"),
    Server(ServerCommand::TableStatus, "TableStatus", kTableStatusKinds, "coins short"),
    Server(ServerCommand::LoginReply, "LoginReply", kLoginReplyKinds, "verification failed"),
    Server(ServerCommand::ChatLine, "ChatLine"),
    Server(ServerCommand::PlayerInfo, "PlayerInfo"),
    Server(ServerCommand::PlayerLeft, "PlayerLeft"),
    Server(ServerCommand::ServerNotice, "ServerNotice"),
    Server(ServerCommand::ReadyMark, "ReadyMark", kReadyMarkKinds, "not ready"),
    Server(ServerCommand::RejoinReply, "RejoinReply", kRejoinReplyKinds, "refused"),
    Server(ServerCommand::OwnCoinsChange, "OwnCoinsChange"),
    Server(ServerCommand::OtherCoinsChange, "OtherCoinsChange"),
    Client(ClientCommand::PlayCards, "PlayCards", kPlayCardsKinds, "unknown"),
    Client(ClientCommand::ReadyOrLeave, "ReadyOrLeave", kReadyOrLeaveKinds, "unknown"),
    Client(ClientCommand::Login, "Login"),
    Client(ClientCommand::ChatSend, "ChatSend"),
    Client(ClientCommand::KeepAlive, "KeepAlive"),
    Client(ClientCommand::Rejoin, "Rejoin"),
    Client(ClientCommand::Watch, "Watch"),
};

} // namespace

std::span<const CommandInfo> Commands() {
    return kCommands;
}

// The direction has to match as well as the code, because numbers repeat: 16 is TableStatus from
// the server but ReadyOrLeave from the client.
const CommandInfo* FindCommand(Direction direction, std::uint8_t code) {
    for (const CommandInfo& info : kCommands) {
        if (info.direction == direction && info.code == code) return &info;
    }
    return nullptr;
}

std::string_view CommandName(Direction direction, std::uint8_t code) {
    const CommandInfo* info = FindCommand(direction, code);
    return info ? info->name : "Unknown";
}

// For PlayReport, 9 gives "new trick" while 3 is not listed and falls back to "turn". Deal has
// neither list nor fallback, so its result is empty, as it is for an unknown command.
std::string_view SubCodeName(Direction direction, std::uint8_t code, std::uint8_t subCode) {
    const CommandInfo* info = FindCommand(direction, code);
    if (!info) return {};
    for (const SubCode& entry : info->subCodes) {
        if (entry.value == subCode) return entry.name;
    }
    return info->otherSubCodes;
}

} // namespace vantrel::wire
