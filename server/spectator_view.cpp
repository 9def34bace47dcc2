/*
 * Turns a frame meant for one seat into what a spectator may see, or into nothing. Edits are made
 * on a copy, so the seat's own frame stays intact, and commands without a case lose only their
 * echo token.
 */
#include "spectator_view.h"

#include "protocol/wire/commands.h"
#include "protocol/wire/server_messages.h"

#include <algorithm>

namespace vantrel::server {

namespace {

void blank(wire::Frame& frame, std::size_t first, std::size_t end) {
    std::fill(frame.begin() + static_cast<std::ptrdiff_t>(first),
              frame.begin() + static_cast<std::ptrdiff_t>(end), std::uint8_t{0});
}

} // namespace

std::optional<wire::Frame> spectatorCopy(const wire::Frame& frame) {
    using wire::ServerCommand;
    wire::Frame copy = frame;
    blank(copy, wire::offset::echoToken, wire::offset::echoToken + 2);
    switch (static_cast<ServerCommand>(frame[wire::offset::command])) {
    case ServerCommand::LoginReply:
    case ServerCommand::RejoinReply:
        return std::nullopt;
    case ServerCommand::ChatLine:
        // A non-zero addressee marks private chat, which is dropped whole.
        if (frame[wire::layout::chat_line::addressee] != 0) return std::nullopt;
        break;
    case ServerCommand::Deal: {
        namespace at = wire::layout::deal;
        // Four bytes are cleared per card slot, over the full capacity whatever the count.
        blank(copy, at::firstCards, at::firstCards + 4 * at::firstCardsCapacity);
        blank(copy, at::dealtCards, at::dealtCards + 4 * at::dealtCardsCapacity);
        // Everything from the rejoin key to the frame's end is cleared.
        blank(copy, at::rejoinKey, wire::kFrameSize);
        break;
    }
    case ServerCommand::PlayReport: {
        namespace at = wire::layout::play_report;
        blank(copy, at::dealt, at::dealt + 4 * at::dealtCapacity);
        break;
    }
    default:
        break;
    }
    return copy;
}

} // namespace vantrel::server
