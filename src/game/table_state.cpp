/*
 * Creates the table state, resets parts of it and maps server seat codes to screen positions. The
 * hand reset covers all four seats, while the two per-position resets ignore an index outside 0 to
 * 3. Positions are counted from the own seat.
 */
#include "game/table_state.h"

#include <algorithm>
#include <utility>

namespace vantrel::game {

TableState FreshTableState(std::string_view ownAccount) {
    TableState table;
    ClearSeatHands(table);
    table.seats[0].account = std::string(ownAccount);
    return table;
}

// Accounts, seat codes and layout anchors stay, so the players remain seated.
void ClearSeatHands(TableState& table) {
    for (SeatRecord& seat : table.seats) {
        seat.handBookkeeping1 = 0;
        seat.handBookkeeping2 = 0;
        seat.handBookkeeping3 = 0;
        seat.cardCount = 0;
        seat.cards.fill(rules::HandCard{});
    }
}

void ClearPlayer(TableState& table, int position) {
    if (position < 0 || position >= kPositions) return;
    PlayerRecord& player = table.players[std::size_t(position)];
    PlayerRecord cleared;
    // An empty seat has no account either: a later money change for the departed account must
    // not land on the empty seat.
    cleared.tag = std::move(player.tag);
    cleared.voicePart1 = std::move(player.voicePart1);
    cleared.voicePart2 = std::move(player.voicePart2);
    cleared.voiceVariant = player.voiceVariant;
    cleared.seatValue = player.seatValue;
    player = std::move(cleared);
    // The seat code stays here, unlike in EmptyPosition.
    table.seats[std::size_t(position)].account.clear();
}

void EmptyPosition(TableState& table, int position) {
    if (position < 0 || position >= kPositions) return;
    table.players[std::size_t(position)] = PlayerRecord{};
    table.seats[std::size_t(position)].account.clear();
    table.seats[std::size_t(position)].seatCode = 0;
}

// Halving counts up to the highest set bit: 8, 4, 2, 1 takes three steps, so code 8 gives 3. Codes
// 0 and 1 both give 0.
std::uint8_t seatIndex(std::uint8_t seatCode) {
    std::uint8_t code = seatCode & 0x0F;
    std::uint8_t index = 0;
    while (code > 1) {
        code /= 2;
        ++index;
    }
    return index;
}

int position(std::uint8_t seatCode, std::uint8_t ownCode) {
    // Adding 4 keeps the difference from going negative: code 1 seen from own code 4 gives (0 + 4
    // - 2) % 4 = 2.
    return (seatIndex(seatCode) + 4 - seatIndex(ownCode)) % 4;
}

std::vector<int> FindPositionByAccount(const TableState& table, std::string_view name, int first,
                                       int last) {
    std::vector<int> found;
    if (name.empty()) return found;
    for (int p = std::max(first, 0); p <= std::min(last, kPositions - 1); ++p) {
        if (table.seats[std::size_t(p)].account == name) found.push_back(p);
    }
    return found;
}

std::int32_t SmallestSeatWealth(const std::array<std::int32_t, kPositions>& wealth) {
    std::int32_t smallest = 0;
    for (std::int32_t value : wealth) {
        // A smallest of 0 means none found yet, so {0, 8, 4, 0} takes it from 0 to 8 to 4.
        if (value > 0 && (smallest == 0 || value < smallest)) smallest = value;
    }
    return smallest;
}

} // namespace vantrel::game
