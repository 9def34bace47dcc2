/*
 * Checks how a card is packed into one integer and the hand operations that rest on that packing.
 * From the top byte down, a code holds the server slot, the wild and three marks, the rank, and
 * then the stood-for nibble and suit bit. Arranging a hand sorts by the code without its slot
 * byte, so the marks decide the order before rank and suit do. The hand tests build their input
 * with handOf, which numbers picture and server slots by position and so lets them follow where
 * each card went.
 */
#include "cards.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vantrel::rules {
namespace {

using namespace testing;

struct WildRow {
    const char* name;
    CardCode code;
    bool wild;
};

TEST(CardCode, OnlyTheLowNibbleOfByteTwoMakesAWildCard) {
    // The nibble has to equal 1. The 0x03 row matters because its lowest bit is set too, so a test
    // of that bit alone would call it wild.
    const WildRow rows[] = {
        {"byte2_0x21_wild_and_three_marked", 0x210308, true},
        {"byte2_0x20_three_marked_only", 0x200308, false},
        {"byte2_0x11", 0x110908, true},
        {"byte2_0x01", 0x010908, true},
        {"byte2_0x00", 0x000908, false},
        {"byte2_0x03", 0x030908, false},
    };
    for (const WildRow& row : rows)
        EXPECT_EQ(isWild(row.code), row.wild) << row.name;
}

TEST(CardCode, DerivedFields) {
    const CardCode code = 0x0B21'0E48; // slot 11, wild, three mark, ace, stood-for 4, spades
    EXPECT_EQ(rankOf(code), 14);
    EXPECT_EQ(suitBit(code), 8);
    EXPECT_EQ(stoodForNibble(code), 4);
    EXPECT_EQ(serverSlot(code), 11);
    EXPECT_EQ(sortKey(code), 0x21'0E48);
    // A freshly made card has neither three mark nor stood-for value, which is why this code has
    // 01 and 08 where the one above has 21 and 48.
    EXPECT_EQ(makeCard(14, 8, true, 11), 0x0B01'0E08);
}

TEST(CardCode, BitIndex) {
    // The highest set bit counts: 12 is 8 + 4 and gives 3. Zero and negative masks give 0.
    const std::pair<int, int> rows[] = {{1, 0}, {2, 1}, {4, 2}, {8, 3}, {0, 0}, {-8, 0}, {12, 3}};
    for (auto [mask, index] : rows)
        EXPECT_EQ(bitIndex(static_cast<std::int16_t>(mask)), index) << mask;
}

TEST(CardCode, CardText) {
    // Each text starts with a blank, so texts can be joined without a separator. Values outside 3
    // to 17 give an empty text.
    const std::pair<int, const char*> rows[] = {
        {3, " 3"},  {9, " 9"},  {10, " 10"}, {11, " J"},    {12, " Q"},
        {13, " K"}, {14, " A"}, {15, " 2"},  {16, " 小王"}, {17, " 大王"},
        {2, ""},    {1, ""},    {0, ""},     {18, ""},      {-3, ""},
    };
    for (auto [value, text] : rows)
        EXPECT_EQ(cardText(value), text) << value;
    const std::vector<std::int16_t> run = {9, 10, 11};
    EXPECT_EQ(cardText(run), " 9 10 J");
    // A rocket reading carries the values 1 and 2, which are no card ranks and so leave no text.
    const std::vector<std::int16_t> rocketValues = {1, 2};
    EXPECT_EQ(cardText(rocketValues), "");
}

// Masks out the server slot, so hands compare by card and marks alone.
std::vector<CardCode> codesOf(const std::vector<HandCard>& hand) {
    std::vector<CardCode> codes;
    for (const HandCard& card : hand)
        codes.push_back(card.code & 0x00FFFFFF);
    return codes;
}

TEST(ArrangeHand, ThreesThenWildCardsThenNaturalCardsLargestFirst) {
    auto hand = handOf({N(9), N(3, kHearts), W(7), N(17), W(3), N(9, kHearts), N(15), W(12, kClubs),
                        N(3, kClubs)});
    arrangeHand(hand, static_cast<int>(hand.size()));
    // The keys fall from top to bottom: 0x210308 for the wild three, 0x200304 for a natural one,
    // 0x010C02 for the wild queen, 0x001108 for the big joker.
    const std::vector<CardCode> expected = {
        W(3) | kThreeMark,
        N(3, kHearts) | kThreeMark,
        N(3, kClubs) | kThreeMark,
        W(12, kClubs),
        W(7),
        N(17),
        N(15),
        N(9),
        N(9, kHearts),
    };
    EXPECT_EQ(codesOf(hand), expected);
    // Picture slots stay with their positions.
    for (std::size_t j = 0; j < hand.size(); ++j)
        EXPECT_EQ(hand[j].pictureSlot, static_cast<int>(j));
    // The server slot travels with its code.
    EXPECT_EQ(serverSlot(hand[0].code), 4);
}

TEST(ArrangeHand, OnlyTheCountedEntriesAreTouched) {
    auto hand = handOf({N(4), N(3), N(9), N(3)});
    arrangeHand(hand, 2);
    // The last three is beyond the count and stays unmarked, so the limit covers marking as well
    // as sorting.
    EXPECT_EQ(codesOf(hand), (std::vector<CardCode>{N(3) | kThreeMark, N(4), N(9), N(3)}));
    arrangeHand(hand, -1);
    arrangeHand(hand, 99); // clamped to the span
    EXPECT_EQ(rankOf(hand[0].code), 3);
}

TEST(ArrangeHand, EqualKeysKeepTheExchangeSortOrder) {
    // Two copies of one card from two decks differ only in their server slot, which the key
    // leaves out: the exchange sort moves the later copy in front when a larger key passes.
    auto hand = handOf({N(5), N(5), N(8)});
    // Traced: 5(slot 0) and 5(slot 1) are equal and stay; 8 then changes places with the first 5,
    // which lands at the end. A stable sort would give slots 2, 0, 1.
    arrangeHand(hand, 3);
    EXPECT_EQ(serverSlot(hand[0].code), 2);
    EXPECT_EQ(serverSlot(hand[1].code), 1);
    EXPECT_EQ(serverSlot(hand[2].code), 0);
}

TEST(OwnsPicture, LooksOnlyAtTheCardsInUse) {
    auto hand = handOf({N(4), N(5), N(6)});
    hand[2].pictureSlot = 9;
    EXPECT_TRUE(ownsPicture(hand, 3, 9));
    EXPECT_FALSE(ownsPicture(hand, 2, 9)) << "held only by an entry beyond the count";
    EXPECT_TRUE(ownsPicture(hand, 2, 1));
    EXPECT_FALSE(ownsPicture(hand, 0, 0));
    // A count larger than the hand is accepted and does not read past its three entries.
    EXPECT_FALSE(ownsPicture(hand, 40, -2));
}

TEST(SelectionOf, NaturalCardsInHandOrderThenWildCards) {
    auto hand = handOf({W(9), N(7), W(5), N(6), N(4)});
    // Bit i raises position i, so position 4 stays down. Naturals at 1 and 3 come first, then the
    // wild cards at 0 and 2.
    const Selection selection = selectionOf(hand, 5, 0b01111);
    EXPECT_EQ(selection.count, 4);
    EXPECT_EQ(selection.wildCount, 2);
    EXPECT_EQ(std::vector<int>(selection.positions.begin(), selection.positions.begin() + 4),
              (std::vector<int>{1, 3, 0, 2}));
    EXPECT_EQ(selectionOf(hand, 3, 0b11111).count, 3) << "raised bits beyond the count are ignored";
}

} // namespace
} // namespace vantrel::rules
