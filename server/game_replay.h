// A recorded game shown again: the record run through the table state machine as the live
// table ran it, collecting what a spectator was shown.
#pragma once

#include "game_record.h"
#include "protocol/replay/replay.h"

#include <cstdint>

namespace vantrel::server {

// The spectator's frames of the game with their times since the deal: the players at 0, then
// everything from the deal to the four results. The recorded actions are applied at their
// times through the table's own event functions; bots never act on their own here. A record
// whose actions the table does not take (damaged, or from another version of the rules)
// gives a shorter replay, never a crash.
replay::Replay replayGame(const GameRecord& record, std::uint64_t gameId);

} // namespace vantrel::server
