// Cases found in review of the rules, each with the behaviour the client and the server share.
#include "cards.h"

#include <gtest/gtest.h>
#include <vector>

namespace vantrel::rules {
namespace {

using namespace testing;
using K = CombinationKind;

std::vector<int> positionsOfPlacement(const Placement& placement) {
    return {placement.taken.begin(), placement.taken.begin() + placement.cardCount};
}

TablePlay straightFrom(int first, int length) {
    TablePlay table;
    table.tablePlayKind = K::straight;
    for (int k = 0; k < length; ++k)
        table.tablePlayCards[static_cast<std::size_t>(table.tablePlayCount++)] =
            (first + k) * 256 + 1;
    return table;
}

bool anyReadingBeats(const std::vector<CardCode>& play, const TablePlay& table) {
    const Readings readings = classifySelection(table.tablePlayKind, play, 10);
    for (const Reading& reading : readings.inUse()) {
        if (beats(reading, table)) return true;
    }
    return false;
}

std::vector<std::pair<int, int>> kindsAndValues(const HintList& list) {
    std::vector<std::pair<int, int>> out;
    for (const HintCandidate& candidate : list.inUse())
        out.emplace_back(static_cast<int>(candidate.kind), candidate.values[0]);
    return out;
}

HintCandidate findCandidate(const HintList& list, K kind, int value) {
    for (const HintCandidate& candidate : list.inUse()) {
        if (candidate.kind == kind && candidate.values[0] == value) return candidate;
    }
    return {};
}

// Mend 1: placing takes each wild card once.
TEST(ReviewCases, Mend1_PlacingNeverTakesAWildCardTwice) {
    const auto hand = arranged({N(5, kHearts), W(8, kClubs), W(6, kDiamonds)});
    const Selection selection = selectionOf(hand, 3, 0b111);
    ASSERT_EQ(selection.inUse()[1], hand[0].code) << "wild 8 stands first among the wild cards";
    const Readings readings = classifySelection(K::none, selection.inUse(), 10);
    const Reading* straight = nullptr;
    for (const Reading& reading : readings.inUse()) {
        if (valuesOf(reading.cardValues()) == std::vector<int>{5, 6, 7}) straight = &reading;
    }
    ASSERT_NE(straight, nullptr);
    const auto placement = placeReading(*straight, selection.inUse());
    ASSERT_TRUE(placement);
    EXPECT_EQ(positionsOfPlacement(*placement), (std::vector<int>{0, 2, 1}));
    ASSERT_EQ(placement->wildCount, 2);
    EXPECT_EQ(placement->wildRecords[0][0], 6 * 16 + kDiamonds) << "wild 6 by its own rank";
    EXPECT_EQ(placement->wildRecords[1][0], 7 * 16 + kClubs) << "wild 8 stands for 7";
    EXPECT_NE(placement->slots[1], placement->slots[2]);
}

// Mend 2: raising a candidate raises each card once and finds the wild cards anywhere.
TEST(ReviewCases, Mend2_HintRaisesEachCardOnceWhereverTheWildCardsStand) {
    // Wild 3, natural 3, wild 9, wild 8, wild 5, natural 7: the deal arrangement.
    const auto hand = arranged({N(7), W(5), N(3, kHearts), W(8), W(9), W(3)});
    ASSERT_EQ(hand[1].code & 0xFFFF, N(3, kHearts) & 0xFFFF);
    const TablePlay table = tableOf(K::pair, {9, 9});
    const HintList list = buildHintList(hand, 6, table);
    const HintCandidate bomb = findCandidate(list, K::softBomb, 3);
    ASSERT_EQ(bomb.kind, K::softBomb) << "four wild cards, one of them a three: a soft bomb of 3";
    const Raise raise = raiseCandidate(bomb, hand, 6);
    EXPECT_EQ(positionsOf(raise), (std::vector<int>{0, 2, 3, 4}));
    const Selection selection = selectionOf(hand, 6, raise.mask());
    const Readings readings = classifySelection(K::pair, selection.inUse(), 6);
    ASSERT_EQ(readings.readingCount, 1);
    EXPECT_EQ(readings.readings[0].kind, K::softBomb);
    EXPECT_TRUE(beats(readings.readings[0], table));

    // After a reordering that puts natural cards in front, the wild card still comes from
    // wherever it stands, and no card is raised twice.
    const auto reordered = handOf({N(13), N(10), N(7), W(5)});
    HintCandidate pair;
    pair.kind = K::pair;
    pair.cardCount = 2;
    pair.values[0] = pair.values[1] = 10;
    EXPECT_EQ(positionsOf(raiseCandidate(pair, reordered, 4)), (std::vector<int>{1, 3}));
}

// Mend 3: a run with more than six wild cards keeps its card values.
TEST(ReviewCases, Mend3_RunWithSevenWildCardsKeepsItsValues) {
    const std::vector<CardCode> selection = {N(8), W(4), W(5), W(6), W(7), W(9), W(10), W(11)};
    const Readings readings = classifySelection(K::straight, selection, 10);
    ASSERT_EQ(readings.readingCount, 5) << "straights from 3 to 7";
    for (int i = 0; i < readings.readingCount; ++i) {
        const Reading& reading = readings.readings[static_cast<std::size_t>(i)];
        const int start = 3 + i;
        std::vector<int> values;
        std::vector<int> stoodFor;
        for (int r = start; r < start + 8; ++r) {
            values.push_back(r);
            if (r != 8) stoodFor.push_back(r);
        }
        EXPECT_EQ(valuesOf(reading.cardValues()), values);
        EXPECT_EQ(valuesOf(reading.stoodForValues()), stoodFor);
        EXPECT_TRUE(beats(reading, straightFrom(start - 1, 8)));
    }
}

// Keep 4: a two answers a single, pair or triple of jokers as well.
TEST(ReviewCases, Keep4_TwoBeatsJokers) {
    const struct {
        const char* name;
        std::vector<CardCode> play;
        TablePlay table;
    } rows[] = {
        {"single", {N(15)}, tableOf(K::single, {16})},
        {"pair", {N(15), N(15)}, tableOf(K::pair, {17, 17})},
        {"triple", {N(15), N(15), W(6)}, tableOf(K::triple, {16, 16, 16})},
    };
    for (const auto& row : rows)
        EXPECT_TRUE(anyReadingBeats(row.play, row.table)) << row.name;
}

// Keep 5: bombs of one kind beat by any higher rank.
TEST(ReviewCases, Keep5_BombsBeatByAnyHigherRank) {
    EXPECT_TRUE(anyReadingBeats({N(12), N(12), W(4), W(5)}, tableOf(K::softBomb, {5, 5, 5, 5})));
    EXPECT_TRUE(anyReadingBeats({N(13), N(13), N(13), N(13)}, tableOf(K::hardBomb, {4, 4, 4, 4})));
    EXPECT_FALSE(anyReadingBeats({N(4), N(4), N(4), N(4)}, tableOf(K::hardBomb, {4, 4, 4, 4})));
}

// Keep 6: a natural and a wild card of one rank make a pair with no stood-for value.
TEST(ReviewCases, Keep6_PairOfNaturalAndWildOfOneRankStandsForNothing) {
    const Readings readings = classifySelection(K::none, {{N(9), W(9, kHearts)}}, 10);
    ASSERT_EQ(readings.readingCount, 1);
    EXPECT_EQ(readings.readings[0].kind, K::pair);
    EXPECT_EQ(readings.readings[0].wildCount, 0);
    // Placed, the wild card still travels as a wild record, standing for its own rank.
    const auto placement = placeReading(readings.readings[0], {{N(9), W(9, kHearts)}});
    ASSERT_TRUE(placement);
    ASSERT_EQ(placement->wildCount, 1);
    EXPECT_EQ(placement->wildRecords[0][0], 9 * 16 + kHearts);
}

// Keep 7: the ranges of the bomb hints, although some bombs left out would beat.
TEST(ReviewCases, Keep7_BombHintRanges) {
    // Threes made into a bomb with wild cards are not suggested against a non-bomb.
    const auto threesAndWilds = arranged({N(3), N(3, kHearts), W(9), W(5)});
    EXPECT_TRUE(buildHintList(threesAndWilds, 4, tableOf(K::single, {15})).inUse().empty());
    const auto fourThrees = arranged({N(3), N(3, kHearts), N(3, kClubs), N(3, kDiamonds)});
    EXPECT_TRUE(buildHintList(fourThrees, 4, tableOf(K::single, {15})).inUse().empty());
    EXPECT_TRUE(anyReadingBeats({N(3), N(3, kHearts), N(3, kClubs), N(3, kDiamonds)},
                                tableOf(K::single, {15})));
    // A hard bomb at or below a table soft bomb's rank beats it but is not suggested.
    const auto fourFives = arranged({N(5), N(5, kHearts), N(5, kClubs), N(5, kDiamonds)});
    EXPECT_TRUE(buildHintList(fourFives, 4, tableOf(K::softBomb, {8, 8, 8, 8})).inUse().empty());
    EXPECT_TRUE(anyReadingBeats({N(5), N(5, kHearts), N(5, kClubs), N(5, kDiamonds)},
                                tableOf(K::softBomb, {8, 8, 8, 8})));
}

// Decision 8: the bombs of wild cards alone are offered as the classifier reads them.
TEST(ReviewCases, Decision8_WildCardBombsAreNamedAsTheClassifierReadsThem) {
    const struct {
        const char* name;
        std::vector<CardCode> hand;
        TablePlay table;
        std::vector<std::pair<int, int>> candidates; // kind and first value
    } rows[] = {
        {"four_non_joker_wild_cards_are_a_soft_bomb_of_3",
         {W(3), W(9), W(8), W(5)},
         tableOf(K::single, {15}),
         {{10, 3}}},
        {"soft_bomb_of_3_does_not_answer_a_soft_bomb",
         {W(3), W(9), W(8), W(5)},
         tableOf(K::softBomb, {4, 4, 4, 4}),
         {}},
        {"four_wild_threes_are_the_hard_bomb_of_3",
         {W(3), W(3, kHearts), W(3, kClubs), W(3, kDiamonds)},
         tableOf(K::softBomb, {9, 9, 9, 9}),
         {{11, 3}}},
        {"five_wild_threes_still_offer_it",
         {W(3), W(3, kHearts), W(3, kClubs), W(3, kDiamonds), W(3, kSpades)},
         tableOf(K::pair, {15, 15}),
         {{11, 3}}},
        {"wild_joker_with_three_other_wild_cards",
         {W(16), W(9), W(8), W(5)},
         tableOf(K::straight, {5, 6, 7}),
         {{10, 3}}},
    };
    for (const auto& row : rows) {
        const auto hand = arranged(row.hand);
        const int count = static_cast<int>(hand.size());
        const HintList list = buildHintList(hand, count, row.table);
        EXPECT_EQ(kindsAndValues(list), row.candidates) << row.name;
        for (const HintCandidate& candidate : list.inUse()) {
            const Selection selection =
                selectionOf(hand, count, raiseCandidate(candidate, hand, count).mask());
            const Readings readings =
                classifySelection(row.table.tablePlayKind, selection.inUse(), count);
            ASSERT_EQ(readings.readingCount, 1) << row.name;
            EXPECT_EQ(readings.readings[0].kind, candidate.kind) << row.name;
            EXPECT_TRUE(beats(readings.readings[0], row.table)) << row.name;
        }
    }
}

} // namespace
} // namespace vantrel::rules
