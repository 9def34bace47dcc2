/*
 * Follows a selection through the steps of a play: classifySelection lists its readings,
 * placeReading assigns the cards of one reading to positions and writes a record for each wild
 * card, and tablePlayOf turns that into the cards on the table. findSentReading goes the other way
 * and recovers the index of the reading from the kind, the cards by position and the wild records.
 * The tests check exact records, the round trip, and altered or mismatched input that must be
 * refused. The readings and the placement have to come from the same selection, because the
 * placement refers to cards by index.
 */
#include "cards.h"

#include <gtest/gtest.h>
#include <vector>

namespace vantrel::rules {
namespace {

using namespace testing;
using K = CombinationKind;

// The selection of `codes` as a hand raises them all, with server slot j on hand entry j.
Selection selectAll(const std::vector<HandCard>& hand) {
    // Sets one bit for each card: three cards give (1 << 3) - 1, or binary 111. The hand must have
    // fewer than 32 cards for the shift to be valid.
    return selectionOf(hand, static_cast<int>(hand.size()),
                       static_cast<RaisedMask>((1u << hand.size()) - 1));
}

// What a receiver decodes from a play message: the cards by position and the wild records.
std::optional<int> sentReading(const Readings& readings, const Selection& selection,
                               const Placement& placement) {
    std::vector<CardCode> byPosition;
    for (int j = 0; j < placement.cardCount; ++j) {
        // taken[j] is the index within the selection of the card at position j, so this puts the
        // cards into play order.
        byPosition.push_back(
            selection
                .codes[static_cast<std::size_t>(placement.taken[static_cast<std::size_t>(j)])]);
    }
    // Only the first wildCount records are filled for this play, so the rest of the array is cut
    // off.
    return findSentReading(
        readings, placement.kind, byPosition,
        std::span(placement.wildRecords).first(static_cast<std::size_t>(placement.wildCount)));
}

// Returns a reference into readings, so the caller must keep that object alive. The values have to
// match in order.
const Reading& readingWithValues(const Readings& readings, std::vector<int> values) {
    for (const Reading& reading : readings.inUse()) {
        if (valuesOf(reading.cardValues()) == values) return reading;
    }
    // ADD_FAILURE does not leave the function, so a reference still has to be returned; the first
    // entry serves for that.
    ADD_FAILURE() << "no such reading";
    return readings.readings[0];
}

TEST(PlaceReading, NaturalFiveSixAndWildJokerAsFiveSixSeven) {
    const auto hand = handOf({N(5, kHearts), N(6, kClubs), W(17, kSpades)});
    const Selection selection = selectAll(hand);
    // The last argument is the size of the hand. Eight is more than the cards selected, so the
    // play is not classified as the hand's last cards.
    const Readings readings = classifySelection(K::none, selection.inUse(), 8);
    const Reading& reading = readingWithValues(readings, {5, 6, 7});
    const auto placement = placeReading(reading, selection.inUse());
    ASSERT_TRUE(placement);
    EXPECT_EQ(placement->kind, K::straight);
    EXPECT_EQ(placement->cardCount, 3);
    EXPECT_EQ(placement->wildCount, 1);
    EXPECT_EQ(std::vector<int>(placement->slots.begin(), placement->slots.begin() + 3),
              (std::vector<int>{0, 1, 2}));
    // The first number holds the rank stood for in its upper four bits and the suit below: the
    // joker of rank 17 stands for a 7 and keeps its spade.
    EXPECT_EQ(placement->wildRecords[0], (WildRecord{7 * 16 + kSpades, 17, 0x01, 2}));
    const TablePlay table = tablePlayOf(reading, selection.inUse(), *placement);
    EXPECT_EQ(table.tablePlayKind, K::straight);
    EXPECT_EQ(table.tablePlayCount, 3);
    // Table cards carry the rank times 256 plus the suit. The wild card shows as the 7 it stands
    // for, without a suit.
    EXPECT_EQ(std::vector<int>(table.tablePlayCards.begin(), table.tablePlayCards.begin() + 3),
              (std::vector<int>{5 * 256 + kHearts, 6 * 256 + kClubs, 7 * 256}));
}

TEST(PlaceReading, WildThreeAndWildJokerAsPairOfThree) {
    const auto hand = arranged({W(17, kHearts), W(3, kClubs)});
    const Selection selection = selectAll(hand);
    const Readings readings = classifySelection(K::none, selection.inUse(), 8);
    // One joker and a wild three make no rocket, which leaves the pair of threes as the only
    // reading.
    ASSERT_EQ(readings.readingCount, 1);
    const auto placement = placeReading(readings.readings[0], selection.inUse());
    ASSERT_TRUE(placement);
    EXPECT_EQ(placement->wildCount, 2);
    // The wild three by its own rank for position 0, the joker as the next wild card.
    EXPECT_EQ(placement->wildRecords[0], (WildRecord{3 * 16 + kClubs, 3, 0x21, 1}));
    // The last number is not the position in the play: the three fills position 0 but reports 1,
    // and the joker reports 0.
    EXPECT_EQ(placement->wildRecords[1], (WildRecord{3 * 16 + kHearts, 17, 0x01, 0}));
}

TEST(PlaceReading, WildCardStandingForAJokerKeepsTheLowFourBits) {
    const auto hand = handOf({N(16, kDiamonds), W(8, kHearts)});
    const Selection selection = selectAll(hand);
    const Readings readings = classifySelection(K::pair, selection.inUse(), 8);
    ASSERT_EQ(readings.readingCount, 1);
    const auto placement = placeReading(readings.readings[0], selection.inUse());
    ASSERT_TRUE(placement);
    // Rank 16 needs five bits, and its low four are 0, so the record starts with 0 * 16 plus the
    // suit. The lookup below must still find the reading.
    EXPECT_EQ(placement->wildRecords[0], (WildRecord{0 * 16 + kHearts, 8, 0x01, 1}));
    EXPECT_EQ(sentReading(readings, selection, *placement), 0);
    const TablePlay table = tablePlayOf(readings.readings[0], selection.inUse(), *placement);
    EXPECT_EQ(rankOf(table.tablePlayCards[1]), 16) << "the table play keeps the whole rank";
}

TEST(FindSentReading, KnowsEachReadingByItsPlacement) {
    const auto hand = handOf({N(7), W(9, kHearts), W(10, kClubs)});
    const Selection selection = selectAll(hand);
    const Readings readings = classifySelection(K::none, selection.inUse(), 8);
    // A natural 7 with two wild cards reads as 7 7 7, 5 6 7, 6 7 8 or 7 8 9. All use the same
    // three cards, so only the placement tells them apart.
    ASSERT_EQ(readings.readingCount, 4);
    for (int i = 0; i < readings.readingCount; ++i) {
        const auto placement =
            placeReading(readings.readings[static_cast<std::size_t>(i)], selection.inUse());
        ASSERT_TRUE(placement);
        EXPECT_EQ(sentReading(readings, selection, *placement), i);
    }
    // The loop above has asserted that this reading can be placed, so the optional may be
    // dereferenced directly.
    auto forged = *placeReading(readings.readings[1], selection.inUse());
    // Claims a queen, while no reading of these cards goes above 9.
    forged.wildRecords[0][0] = 12 * 16 + kHearts;
    EXPECT_FALSE(sentReading(readings, selection, forged));
    auto swapped = *placeReading(readings.readings[1], selection.inUse());
    std::swap(swapped.taken[0], swapped.taken[2]);
    EXPECT_FALSE(sentReading(readings, selection, swapped)) << "natural 7 at the position of a 5";
}

TEST(FindSentReading, TheServerKnowsWildThreesWithoutTheirThreeMark) {
    const auto hand = arranged({W(3, kClubs), N(4)});
    const Selection selection = selectAll(hand);
    // Without the mark on the client's card, the comparison with unmarked cards below would prove
    // nothing.
    ASSERT_NE(selection.codes[1] & kThreeMark, 0) << "the client marked its three";
    const Readings readings = classifySelection(K::pair, selection.inUse(), 8);
    const auto placement = placeReading(readings.readings[0], selection.inUse());
    ASSERT_TRUE(placement);
    // The server holds the same cards unmarked.
    const std::vector<CardCode> serverCards = {selection.codes[0],
                                               selection.codes[1] & ~kThreeMark};
    const Readings serverReadings = classifySelection(K::pair, serverCards, 8);
    // The 4 and the three already stand in play order, so the same vector serves as the classified
    // cards and as the cards by position.
    EXPECT_EQ(findSentReading(serverReadings, K::pair, serverCards,
                              std::span(placement->wildRecords).first(1)),
              0);
    // The same cards and record under another kind must not match.
    EXPECT_FALSE(findSentReading(serverReadings, K::triple, serverCards,
                                 std::span(placement->wildRecords).first(1)));
}

TEST(PlaceReading, ReadingThatDoesNotFitTheCards) {
    const auto hand = handOf({N(5), N(6)});
    const Selection selection = selectAll(hand);
    // The reading comes from two sevens, but the selection holds a natural 5 and 6, and neither
    // can stand for a 7.
    const Readings readings = classifySelection(K::none, {{N(7), N(7)}}, 8);
    EXPECT_FALSE(placeReading(readings.readings[0], selection.inUse()))
        << "no wild card to stand in";
    const Readings three = classifySelection(K::none, {{N(5), N(6), W(9)}}, 8);
    EXPECT_FALSE(placeReading(three.readings[0], selection.inUse())) << "count differs";
}

// What the table shows a reported wild card as: the rank of its position in the play.
TEST(StandsFor, TheRankOfThePositionFromTheRecordsFourBits) {
    struct Row {
        const char* name;
        std::vector<CardCode> cards;
        K table;
        std::vector<int> expected; // per wild card, in placing order
    };
    // In a pair, the four bits are 0 for rank 16 and 1 for rank 17, and standsFor has to restore
    // the whole rank from the kind. For the rocket, both wild cards give 0.
    const Row rows[] = {
        {"straight_q_k_a", {N(12), W(3), W(3, kHearts)}, K::straight, {13, 14}},
        {"pair_of_twos", {N(15), W(9)}, K::pair, {15}},
        {"wild_three_by_its_own_rank", {W(3)}, K::single, {3}},
        {"pair_with_a_small_joker", {N(16), W(8)}, K::pair, {16}},
        {"pair_with_a_big_joker", {N(17), W(8)}, K::pair, {17}},
        {"rocket", {W(16), W(17)}, K::none, {0, 0}},
    };
    for (const Row& row : rows) {
        const Selection selection = selectAll(handOf(row.cards));
        const Readings readings = classifySelection(row.table, selection.inUse(), 8);
        // Must stop the test here: with no reading, the index below would be -1 cast to a huge
        // unsigned number.
        ASSERT_GE(readings.readingCount, 1) << row.name;
        const Reading& reading =
            readings.readings[static_cast<std::size_t>(readings.readingCount - 1)];
        const auto placement = placeReading(reading, selection.inUse());
        ASSERT_TRUE(placement) << row.name;
        std::vector<int> got;
        for (int i = 0; i < placement->wildCount; ++i)
            got.push_back(standsFor(placement->wildRecords[static_cast<std::size_t>(i)][0] >> 4,
                                    placement->kind));
        EXPECT_EQ(got, row.expected) << row.name;
    }
}

} // namespace
} // namespace vantrel::rules
