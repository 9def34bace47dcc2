#include <utility>

#include "protocol/table_state.h"

namespace vantrel::protocol {

void ResetTableState(std::string_view ownAccount) {
    table = TableState{};
    ClearSeatHands();
    table.seats[0].account = std::string(ownAccount);
}

void ClearSeatHands() {
    for (SeatRecord& seat : table.seats) {
        seat.handBookkeeping1 = 0;
        seat.handBookkeeping2 = 0;
        seat.handBookkeeping3 = 0;
        seat.cardCount = 0;
        seat.cards.fill(rules::HandCard{});
    }
}

void ClearPlayer(int position) {
    if (position < 0 || position >= kPositions) return;
    PlayerRecord& player = table.players[position];
    PlayerRecord cleared;
    // An empty seat has no account either: a later money change for the departed account must
    // not land on the empty seat.
    cleared.tag = std::move(player.tag);
    cleared.voicePart1 = std::move(player.voicePart1);
    cleared.voicePart2 = std::move(player.voicePart2);
    cleared.voiceVariant = player.voiceVariant;
    cleared.seatValue = player.seatValue;
    player = std::move(cleared);
    table.seats[position].account.clear();
}

void EmptyPosition(int position) {
    if (position < 0 || position >= kPositions) return;
    table.players[position] = PlayerRecord{};
    table.seats[position].account.clear();
    table.seats[position].seatCode = 0;
}

}  // namespace vantrel::protocol
