#include "transport/stream_check.h"

#include "protocol/wire/wire.h"

#include <algorithm>
#include <array>
#include <bit>

namespace vantrel::transport {

namespace {

// Seat code bytes of the server's frames. Only their low four bits count, and they must name one
// seat, or none where the frame may name none.
struct SeatField {
    wire::ServerCommand command;
    std::size_t offset;
    bool noneAllowed;
};

constexpr std::array kSeatFields = {
    // The opening report of a game names no seat that acted.
    SeatField{wire::ServerCommand::PlayReport, wire::layout::play_report::actor, true},
    SeatField{wire::ServerCommand::PlayReport, wire::layout::play_report::next, true},
    SeatField{wire::ServerCommand::GameResult, wire::layout::game_result::seat, false},
    SeatField{wire::ServerCommand::ChatLine, wire::layout::chat_line::sender, false},
    SeatField{wire::ServerCommand::ChatLine, wire::layout::chat_line::addressee, true},
    SeatField{wire::ServerCommand::PlayerInfo, wire::layout::player_info::ownSeat, false},
    SeatField{wire::ServerCommand::PlayerInfo, wire::layout::player_info::seat, false},
};

} // namespace

bool InStep(const wire::Frame& frame) {
    const std::uint8_t command = frame[wire::offset::command];
    if (!wire::FindCommand(wire::Direction::ServerToClient, command)) return false;
    return std::all_of(kSeatFields.begin(), kSeatFields.end(), [&](const SeatField& field) {
        if (static_cast<std::uint8_t>(field.command) != command) return true;
        const unsigned seat = frame[field.offset] & 0x0Fu;
        return seat == 0 ? field.noneAllowed : std::has_single_bit(seat);
    });
}

} // namespace vantrel::transport
