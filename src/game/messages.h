// What a player record takes from the server's messages, and the own play's message to it.
#pragma once

#include "game/table_state.h"
#include "protocol/wire/server_messages.h"
#include "rules/placing.h"

#include <cstdint>

namespace vantrel::game {

// A seated player's profile from its PlayerInfo.
void CopyProfile(const wire::PlayerInfo& info, PlayerRecord& player);
// A game's result on the player's record: a win adds the final score to the money, a loss takes
// it away (never below 0); any other outcome changes neither.
void ApplyResult(const wire::GameResult& result, PlayerRecord& player);
// The play message of a reading placed on the raised cards.
wire::Frame PlayMessage(std::uint8_t ownSeat, const rules::Placement& placement);

} // namespace vantrel::game
