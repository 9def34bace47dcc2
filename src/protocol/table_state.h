// The one table state of the process, for the modules that have not moved onto the session yet,
// with the seat mapping against its own seat code. The types and the pure functions are the
// game library's.
#pragma once

#include "game/table_state.h"

namespace vantrel::protocol {

using game::BoardPlayer;
using game::kHandCapacity;
using game::kPositions;
using game::PlayerRecord;
using game::SeatRecord;
using game::SmallestSeatWealth;
using game::TableState;
using game::seatIndex;
using game::position;

inline TableState table;

// Start-up: every field to its initial value, the own account from the launch line.
void ResetTableState(std::string_view ownAccount);
// The resets of the game library, on the one table.
void ClearSeatHands();
void ClearPlayer(int position);
void EmptyPosition(int position);

int position(std::uint8_t seatCode); // against ownSeatCode()
std::uint8_t ownSeatCode();
void SetOwnSeatCode(std::uint8_t seatCode);
std::vector<int> FindPositionByAccount(std::string_view name, int first = 0,
                                       int last = kPositions - 1);
std::int32_t SmallestSeatWealth(); // of table.seatWealth

}  // namespace vantrel::protocol
