// The two arrangements of the arrange button: by rank and suit, and by colour groups of four.
//
// Neither touches the wild flag the server put in a card. Clearing it on every 5, 10 and king,
// as an older arrangement did, made the client judge such a card natural while the server still
// holds it wild: the play message then carries no wild record for it and the server refuses the
// play. Only the codes move; each entry keeps its picture, as after the deal.
#include <algorithm>
#include <span>
#include <vector>

#include "protocol/table_state.h"
#include "table/own_play.h"
#include "table/play_display.h"
#include "table/table.h"

namespace vantrel::table {

namespace {

using rules::CardCode;

// The exchange sort of the deal arrangement, largest key first: an entry is exchanged with a
// later one only when its key is smaller, so the order among equal keys is the same every time.
template <typename Key>
void sortLargestFirst(std::span<CardCode> codes, Key key) {
    for (std::size_t i = 0; i + 1 < codes.size(); ++i)
        for (std::size_t j = i + 1; j < codes.size(); ++j)
            if (key(codes[i]) < key(codes[j])) std::swap(codes[i], codes[j]);
}

std::int32_t rankAndSuit(CardCode code) { return code & 0xFFFF; }

bool isRed(CardCode code) {
    const int suit = rules::suitBit(code);
    return suit == 4 || suit == 1;  // hearts, diamonds
}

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

void groupByColour(std::vector<CardCode>& codes) {
    std::vector<CardCode> arranged;
    std::vector<bool> taken(codes.size(), false);
    auto take = [&](auto belongs) {
        for (std::size_t k = 0; k < codes.size(); ++k)
            if (!taken[k] && belongs(codes[k])) {
                taken[k] = true;
                arranged.push_back(codes[k]);
            }
    };
    auto count = [&](auto belongs) { return std::count_if(codes.begin(), codes.end(), belongs); };
    const auto ofRank = [](int rank) { return [rank](CardCode c) { return rules::rankOf(c) == rank; }; };
    if (count(ofRank(rules::kSmallJoker)) == 2 && count(ofRank(rules::kBigJoker)) == 2)
        take([](CardCode c) { return rules::rankOf(c) >= rules::kSmallJoker; });
    for (int rank = rules::kTwo; rank >= 3; --rank) {
        for (const bool red : {false, true}) {
            const auto group = [rank, red](CardCode c) { return rules::rankOf(c) == rank && isRed(c) == red; };
            if (count(group) == 4) take(group);
        }
    }
    std::vector<CardCode> rest;
    for (std::size_t k = 0; k < codes.size(); ++k)
        if (!taken[k]) rest.push_back(codes[k]);
    sortLargestFirst(std::span(rest), rules::sortKey);
    arranged.insert(arranged.end(), rest.begin(), rest.end());
    codes = std::move(arranged);
}

}  // namespace

void arrangeByRank(int position, int count, int start) {
    rearrange(position, count, start, [](std::vector<CardCode>& codes) { sortLargestFirst(std::span(codes), rankAndSuit); });
}

void arrangeByColour(int position, int count, int start) {
    rearrange(position, count, start, groupByColour);
}

}  // namespace vantrel::table
