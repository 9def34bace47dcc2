// The single entry through which every server frame reaches the table: it keeps the server's echo
// token and runs the handler of the frame's command. Handlers are registered by the modules that
// own them; the order in which command codes are tested is fixed here.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "protocol/wire/commands.h"
#include "protocol/wire/frame.h"

namespace vantrel::dispatch {

using Handler = std::function<void(const wire::Frame&)>;

// Command codes in the order they are tested.
inline constexpr std::array<wire::ServerCommand, 13> kDispatchOrder = {
    wire::ServerCommand::Deal,         wire::ServerCommand::PlayReport,
    wire::ServerCommand::GameResult,   wire::ServerCommand::TableStatus,
    wire::ServerCommand::LoginReply,   wire::ServerCommand::ChatLine,
    wire::ServerCommand::PlayerInfo,   wire::ServerCommand::PlayerLeft,
    wire::ServerCommand::ServerNotice, wire::ServerCommand::ReadyMark,
    wire::ServerCommand::RejoinReply,  wire::ServerCommand::OwnCoinsChange,
    wire::ServerCommand::OtherCoinsChange};

// Installs the handler of one command; an empty handler removes it.
void SetHandler(wire::ServerCommand command, Handler handler);

// Takes the echo token (except from a RejoinReply, command 29) and runs the first handler whose
// code matches byte 3. Handlers may not keep the frame.
void Dispatch(const wire::Frame& frame);

}  // namespace vantrel::dispatch
