// The two arrangements of the arrange button on the table: the orders are the game library's;
// each entry keeps its picture, as after the deal, and the pictures are laid out again.
#include <algorithm>
#include <span>
#include <vector>

#include "game/arrangements.h"
#include "protocol/table_state.h"
#include "table/own_play.h"
#include "table/play_display.h"
#include "table/table.h"

namespace vantrel::table {

namespace {

using rules::CardCode;

// The entries start .. start + count - 1 of a position, clamped to its hand.
struct Range {
    protocol::SeatRecord* seat = nullptr;
    int start = 0;
    int count = 0;
};
Range rangeOf(int position, int count, int start) {
    if (position < 0 || position >= protocol::kPositions) return {};
    protocol::SeatRecord& seat = protocol::table.seats[std::size_t(position)];
    const int first = std::clamp(start, 0, static_cast<int>(seat.cardCount));
    return {&seat, first, std::clamp(count, 0, seat.cardCount - first)};
}

void hidePictures(int position) {
    const protocol::SeatRecord& seat = protocol::table.seats[std::size_t(position)];
    for (int j = 0; j < seat.cardCount; ++j) {
        const std::int16_t slot = seat.cards[std::size_t(j)].pictureSlot;
        if (slot >= 0 && slot < kCardPictureSlots) cardImage[std::size_t(position)][std::size_t(slot)]->hide();
    }
}

void layOut(int position) {
    if (position == 0)
        layOutOwnHand();
    else
        arrangeOtherHand(position);
}

// Runs `order` on the codes of the range, between hiding the pictures and laying them out again.
template <typename Order>
void rearrange(int position, int count, int start, Order order) {
    const Range range = rangeOf(position, count, start);
    if (range.seat == nullptr) return;
    hidePictures(position);
    std::vector<CardCode> codes;
    for (int j = range.start; j < range.start + range.count; ++j) codes.push_back(range.seat->cards[std::size_t(j)].code);
    order(codes);
    for (std::size_t k = 0; k < codes.size(); ++k) range.seat->cards[std::size_t(range.start) + k].code = codes[k];
    layOut(position);
}

}  // namespace

void arrangeByRank(int position, int count, int start) {
    rearrange(position, count, start, game::ArrangeByRank);
}

void arrangeByColour(int position, int count, int start) {
    rearrange(position, count, start, game::ArrangeByColour);
}

}  // namespace vantrel::table
