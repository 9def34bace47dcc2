/*
 * Applies the game library's table functions to the process's one shared table, so callers need
 * not pass it. Positions are worked out against the own seat code held in that table.
 */
#include "protocol/table_state.h"

namespace vantrel::protocol {

void ResetTableState(std::string_view ownAccount) {
    table = game::FreshTableState(ownAccount);
}

void ClearSeatHands() {
    game::ClearSeatHands(table);
}

void ClearPlayer(int position) {
    game::ClearPlayer(table, position);
}

void EmptyPosition(int position) {
    game::EmptyPosition(table, position);
}

int position(std::uint8_t seatCode) {
    return game::position(seatCode, ownSeatCode());
}

std::uint8_t ownSeatCode() {
    return game::ownSeatCode(table);
}

void SetOwnSeatCode(std::uint8_t seatCode) {
    // Later calls of position(seatCode) count from this seat; positions computed earlier are not
    // updated.
    table.seats[0].seatCode = seatCode;
}

std::vector<int> FindPositionByAccount(std::string_view name, int first, int last) {
    return game::FindPositionByAccount(table, name, first, last);
}

std::int32_t SmallestSeatWealth() {
    return game::SmallestSeatWealth(table.seatWealth);
}

}  // namespace vantrel::protocol
