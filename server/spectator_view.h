// What a spectator is shown. A spectator sits behind the first seat: it is sent what that seat
// is sent, less what belongs to the seat alone. Live watching and replays both go through here,
// so a replay shows exactly what a spectator saw.
#pragma once

#include "protocol/wire/frame.h"

#include <optional>

namespace vantrel::server {

// The seat whose frames spectators are shown; the client sees it as its own position.
inline constexpr int kSpectatorViewSeat = 0;

// The spectator's copy of a frame sent to kSpectatorViewSeat: nothing for the login and rejoin
// answers and for private chat; otherwise the frame with the seat's own cards, its rejoin key and
// its echo token blanked. Card counts stay, so the hand is shown face down at its size.
std::optional<wire::Frame> spectatorCopy(const wire::Frame& frame);

} // namespace vantrel::server
