/*
 * Checks how selected cards are read as combinations and which readings may be played on the
 * table. classifySelection turns a selection into an ordered list of readings, since wild cards
 * can allow several; beats compares one reading with the play on the table, and acceptedReadings
 * keeps those that may be played. The tests follow that path, then call findRuns directly for its
 * limits. The kind on the table already narrows the classification, so a leading and a following
 * selection of the same cards can have different lists. Stored order is part of the contract: the
 * index list and the captions depend on it.
 */
#include "cards.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vantrel::rules {
namespace {

using namespace testing;
using K = CombinationKind;

// stoodFor lists only the values taken by wild cards, so it is empty for a natural combination and
// as long as values for an all-wild one.
struct Expected {
    K kind;
    std::vector<int> values;
    std::vector<int> stoodFor;
};

// table is the kind to follow, or none when leading. ownCardCount is the size of the hand before
// the play: a value of 1 makes the selected card the last one.
struct ClassifyRow {
    const char* name;
    K table;
    int ownCardCount;
    std::vector<CardCode> selection;
    std::vector<Expected> readings; // in stored order; empty: not a combination
};

void expectReadings(const ClassifyRow& row) {
    const Readings got = classifySelection(row.table, row.selection, row.ownCardCount);
    // The loop below indexes both lists, so a wrong count has to stop here. It leaves only this
    // helper, and the caller goes on with the next row.
    ASSERT_EQ(got.readingCount, static_cast<int>(row.readings.size())) << row.name;
    for (std::size_t i = 0; i < row.readings.size(); ++i) {
        const Reading& reading = got.readings[i];
        EXPECT_EQ(reading.kind, row.readings[i].kind) << row.name << " reading " << i;
        EXPECT_EQ(valuesOf(reading.cardValues()), row.readings[i].values)
            << row.name << " reading " << i;
        EXPECT_EQ(valuesOf(reading.stoodForValues()), row.readings[i].stoodFor)
            << row.name << " reading " << i;
    }
}

// Small wild selections follow their own rules. A lone wild card is playable only as the last card
// and only when leading, where it reads as 3, while a wild three is a plain single 3 at any time.
// Two wild cards are a pair of threes if one of them is a three, otherwise a rocket with the
// values 1 and 2. Natural jokers form no rocket and no bomb.
TEST(ClassifySelection, ReadingsInStoredOrder) {
    // A same-rank reading comes first, then runs from the lowest start upward: 7 with two wild
    // cards gives 7 7 7, then straights from 5, 6 and 7. Runs stay within 3 to 14, so queen, king
    // and a wild card can start at jack or queen but not at king. When following a straight the
    // triple is left out: 6 with two wild cards gives just three straights. Four of a kind is a
    // hard bomb if all cards are natural or all are wild threes; other mixtures with wild cards
    // are soft.
    const ClassifyRow rows[] = {
        {"lone_wild_card_leading_with_more_cards_in_hand", K::none, 5, {W(9)}, {}},
        {"lone_wild_card_as_last_card_leading", K::none, 1, {W(9)}, {{K::single, {3}, {3}}}},
        {"lone_wild_card_as_last_card_following", K::single, 1, {W(9)}, {}},
        {"wild_three_alone_following", K::single, 6, {W(3)}, {{K::single, {3}, {3}}}},
        {"wild_three_alone_leading", K::none, 6, {W(3)}, {{K::single, {3}, {3}}}},
        {"natural_single", K::single, 6, {N(11)}, {{K::single, {11}, {}}}},
        {"two_wild_threes", K::none, 6, {W(3), W(3, kHearts)}, {{K::pair, {3, 3}, {3, 3}}}},
        {"wild_three_and_wild_joker", K::none, 6, {W(3), W(17)}, {{K::pair, {3, 3}, {3, 3}}}},
        {"two_wild_jokers", K::none, 6, {W(16), W(17)}, {{K::rocket, {1, 2}, {1, 2}}}},
        {"two_wild_non_threes", K::pair, 6, {W(9), W(5)}, {{K::rocket, {1, 2}, {1, 2}}}},
        {"natural_small_and_big_joker", K::none, 6, {N(16), N(17)}, {}},
        {"natural_pair", K::none, 6, {N(8), N(8, kHearts)}, {{K::pair, {8, 8}, {}}}},
        {"natural_joker_and_wild", K::none, 6, {N(16), W(8)}, {{K::pair, {16, 16}, {16}}}},
        {"two_different_naturals", K::none, 6, {N(8), N(9)}, {}},
        {"three_wild_cards", K::none, 6, {W(8), W(9), W(3)}, {{K::triple, {3, 3, 3}, {3, 3, 3}}}},
        {"four_wild_threes",
         K::none,
         6,
         {W(3), W(3), W(3), W(3)},
         {{K::hardBomb, {3, 3, 3, 3}, {3, 3, 3, 3}}}},
        {"three_wild_threes_and_another_wild",
         K::none,
         6,
         {W(3), W(3), W(3), W(9)},
         {{K::softBomb, {3, 3, 3, 3}, {3, 3, 3, 3}}}},
        {"three_natural_sevens_and_a_wild",
         K::none,
         6,
         {N(7), N(7), N(7), W(12)},
         {{K::softBomb, {7, 7, 7, 7}, {7}}}},
        {"four_natural_sevens",
         K::single,
         6,
         {N(7), N(7), N(7), N(7)},
         {{K::hardBomb, {7, 7, 7, 7}, {}}}},
        {"natural_threes_with_wilds_are_a_soft_bomb_of_three",
         K::none,
         6,
         {N(3), N(3), W(9), W(5)},
         {{K::softBomb, {3, 3, 3, 3}, {3, 3}}}},
        {"natural_jokers_never_bomb", K::none, 6, {N(16), N(16), N(17), N(17)}, {}},
        {"leading_seven_and_two_wilds",
         K::none,
         6,
         {N(7), W(9), W(10)},
         {{K::triple, {7, 7, 7}, {7, 7}},
          {K::straight, {5, 6, 7}, {5, 6}},
          {K::straight, {6, 7, 8}, {6, 8}},
          {K::straight, {7, 8, 9}, {8, 9}}}},
        {"leading_five_five_wild", K::none, 6, {N(5), N(5), W(9)}, {{K::triple, {5, 5, 5}, {5}}}},
        {"leading_queen_king_wild",
         K::none,
         6,
         {N(12), N(13), W(9)},
         {{K::straight, {11, 12, 13}, {11}}, {K::straight, {12, 13, 14}, {14}}}},
        {"twos_make_a_triple", K::none, 6, {N(15), N(15), W(4)}, {{K::triple, {15, 15, 15}, {15}}}},
        {"jokers_make_no_triple", K::none, 6, {N(16), N(16), W(4)}, {}},
        {"twelve_cards_three_to_ace",
         K::none,
         14,
         {N(3), N(4), N(5), N(6), N(7), N(9), N(10), N(11), N(13), N(14), W(5), W(6)},
         {{K::straight, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, {8, 12}}}},
        {"thirteen_cards_never_a_straight",
         K::none,
         14,
         {N(3), N(4), N(5), N(6), N(7), N(8), N(9), N(10), N(11), N(12), N(13), N(14), N(15)},
         {}},
        {"two_pairs_are_a_pair_run",
         K::none,
         6,
         {N(5), N(5), N(6), N(6)},
         {{K::pairRun, {5, 5, 6, 6}, {}}}},
        {"following_a_pair_run_with_a_gap",
         K::pairRun,
         6,
         {N(5), N(5), N(7), W(9), W(10), W(8)},
         {{K::pairRun, {5, 5, 6, 6, 7, 7}, {6, 6, 7}}}},
        {"following_a_straight_only_straights",
         K::straight,
         6,
         {N(6), W(9), W(10)},
         {{K::straight, {4, 5, 6}, {4, 5}},
          {K::straight, {5, 6, 7}, {5, 7}},
          {K::straight, {6, 7, 8}, {7, 8}}}},
        {"following_a_single_with_three_cards", K::single, 6, {N(6), N(7), N(8)}, {}},
        {"following_a_triple_with_three_wilds",
         K::triple,
         6,
         {W(6), W(7), W(8)},
         {{K::triple, {3, 3, 3}, {3, 3, 3}}}},
        {"straight_with_natural_outside_the_window", K::none, 6, {N(3), N(9), W(5)}, {}},
        {"rank_outside_the_card_ranks", K::none, 6, {makeCard(2, 1), N(9)}, {}},
    };
    // The row name is printed with every failure, since all rows share this one test.
    for (const ClassifyRow& row : rows)
        expectReadings(row);
}

TEST(ClassifySelection, NoSelectionHasMoreThanNineReadings) {
    // Readings grow with wild cards and shrink with natural ones: every selection of up to
    // three natural cards with wild cards, up to fourteen cards in all, covers the richest.
    int most = 0;
    // Declared outside the loops and cleared for each selection, so its storage is reused over the
    // many combinations.
    std::vector<CardCode> selection;
    for (int naturals = 0; naturals <= 3; ++naturals) {
        // Starts with the lowest list, all threes; the step at the end of the loop raises it until
        // every rank is the big joker.
        std::vector<int> ranks(static_cast<std::size_t>(naturals), 3);
        while (true) {
            // Both kinds of card together fill at most one hand, so three naturals leave room for
            // kHandCapacity - 3 wild cards.
            for (int wild = 0; wild + naturals <= kHandCapacity; ++wild) {
                selection.clear();
                for (int rank : ranks)
                    selection.push_back(N(rank));
                for (int k = 0; k < wild; ++k)
                    selection.push_back(W(9));
                // No naturals and no wild cards is the one empty case, and it is not classified.
                if (selection.empty()) continue;
                const Readings readings = classifySelection(K::none, selection, 14);
                most = std::max<int>(most, readings.readingCount);
            }
            // Next non-decreasing rank list.
            int k = naturals - 1;
            // Finds the rightmost rank that can still grow. With no naturals k starts at -1, so
            // the outer while ends after one pass.
            while (k >= 0 && ranks[static_cast<std::size_t>(k)] == kBigJoker)
                --k;
            if (k < 0) break;
            const int next = ranks[static_cast<std::size_t>(k)] + 1;
            // Raising the whole tail to the same rank keeps the list non-decreasing, so each set
            // of ranks comes up once: {3, 17} is followed by {4, 4}, not by {4, 3}.
            for (int m = k; m < naturals; ++m)
                ranks[static_cast<std::size_t>(m)] = next;
        }
    }
    EXPECT_EQ(most, 9);
    // Six cards around an 8: pair runs start at 6, 7 or 8, and straights of six start at 3 to 8,
    // the last ending at king. That makes 3 + 6 = 9.
    const Readings richest = classifySelection(K::none, {{N(8), W(4), W(5), W(6), W(7), W(9)}}, 14);
    EXPECT_EQ(richest.readingCount, 9) << "three pair runs and six straights";
}

struct BeatsRow {
    const char* name;
    TablePlay table;
    std::vector<CardCode> play;
    bool beats;
};

// Whether any reading of the play beats the table.
bool anyBeats(const TablePlay& table, const std::vector<CardCode>& play) {
    // The table's kind goes in first, so shapes that cannot follow it may already be missing from
    // the readings. The 14 means the play is not the last card of the hand.
    const Readings readings = classifySelection(table.tablePlayKind, play, 14);
    for (const Reading& reading : readings.inUse()) {
        // One beating reading is enough, because a player may choose among the readings of a
        // selection.
        if (beats(reading, table)) return true;
    }
    return false;
}

TEST(Beats, Comparison) {
    const std::vector<CardCode> softBomb9 = {N(9), N(9), N(9), W(4)};
    // Outside bombs a play must have the same kind and length and be exactly one rank higher: 10
    // goes on 9 but jack does not, and 6 7 8 goes on 5 6 7 but 7 8 9 does not. The single 2 is the
    // exception and also goes on 9, though not on another 2. Bombs beat ordinary kinds. Among them
    // a higher soft bomb beats a lower one, a hard bomb or rocket beats a soft bomb of higher
    // rank, and nothing here beats a rocket.
    const BeatsRow rows[] = {
        {"single_10_on_9", tableOf(K::single, {9}), {N(10)}, true},
        {"single_J_on_9", tableOf(K::single, {9}), {N(11)}, false},
        {"single_2_on_9", tableOf(K::single, {9}), {N(15)}, true},
        {"single_2_on_2", tableOf(K::single, {15}), {N(15)}, false},
        {"single_8_on_9", tableOf(K::single, {9}), {N(8)}, false},
        {"pair_on_single", tableOf(K::single, {9}), {N(10), N(10)}, false},
        {"straight_678_on_567", tableOf(K::straight, {5, 6, 7}), {N(6), N(7), N(8)}, true},
        {"straight_6789_on_567", tableOf(K::straight, {5, 6, 7}), {N(6), N(7), N(8), N(9)}, false},
        {"straight_789_on_567", tableOf(K::straight, {5, 6, 7}), {N(7), N(8), N(9)}, false},
        {"soft_bomb_on_straight", tableOf(K::straight, {5, 6, 7}), softBomb9, true},
        {"pair_run_on_pair_run", tableOf(K::pairRun, {5, 5, 6, 6}), {N(6), N(6), N(7), N(7)}, true},
        {"soft_bomb_9_on_soft_bomb_8", tableOf(K::softBomb, {8, 8, 8, 8}), softBomb9, true},
        {"soft_bomb_8_on_soft_bomb_8",
         tableOf(K::softBomb, {8, 8, 8, 8}),
         {N(8), N(8), W(4), W(5)},
         false},
        {"hard_bomb_3_on_soft_bomb_8",
         tableOf(K::softBomb, {8, 8, 8, 8}),
         {W(3), W(3), W(3), W(3)},
         true},
        {"rocket_on_soft_bomb_8", tableOf(K::softBomb, {8, 8, 8, 8}), {W(16), W(17)}, true},
        {"soft_bomb_on_hard_bomb", tableOf(K::hardBomb, {4, 4, 4, 4}), softBomb9, false},
        {"rocket_on_rocket", tableOf(K::rocket, {1, 2}), {W(16), W(17)}, false},
        {"hard_bomb_on_rocket", tableOf(K::rocket, {1, 2}), {N(14), N(14), N(14), N(14)}, false},
    };
    for (const BeatsRow& row : rows)
        EXPECT_EQ(anyBeats(row.table, row.play), row.beats) << row.name;
}

TEST(Beats, UnusedKindCodesAreBeatenOnlyByBombs) {
    // Filled in by hand to give it a kind code outside the named ones. As a single, 10 on 9 would
    // win, so the refusal comes from the kind.
    Reading same;
    same.kind = static_cast<K>(7);
    same.cardCount = 1;
    same.values[0] = 10;
    const TablePlay table = tableOf(static_cast<K>(7), {9});
    EXPECT_FALSE(beats(same, table));
    // Four natural fives are a hard bomb with exactly one reading, so index 0 is the bomb itself.
    const Readings bomb = classifySelection(K::none, {{N(5), N(5), N(5), N(5)}}, 14);
    EXPECT_TRUE(beats(bomb.readings[0], table));
}

TEST(AcceptedReadings, LeadAcceptsEveryReadingFollowKeepsTheBeatingOnes) {
    const std::vector<CardCode> play = {N(6), W(9), W(10)};
    const Readings lead = classifySelection(K::none, play, 14);
    // A default TablePlay stands for an empty table. All four readings pass: 6 6 6, 4 5 6, 5 6 7
    // and 6 7 8.
    EXPECT_EQ(acceptedReadings(lead, TablePlay{}).count, 4);
    const TablePlay straight = tableOf(K::straight, {5, 6, 7});
    // Classified again for the table's kind; the accepted indices point into this list, not into
    // the leading one.
    const Readings follow = classifySelection(K::straight, play, 14);
    const AcceptedReadings accepted = acceptedReadings(follow, straight);
    // Must stop on failure, because index[0] is read next. Of the straights from 4, 5 and 6 only
    // the last is one rank above 5 6 7.
    ASSERT_EQ(accepted.count, 1);
    EXPECT_EQ(readingText(follow.readings[static_cast<std::size_t>(accepted.index[0])]), " 6 7 8");
    // An equal single has a valid reading but does not beat, so the result is an empty list and
    // not an error.
    const Readings none = classifySelection(K::single, {{N(9)}}, 14);
    EXPECT_EQ(acceptedReadings(none, tableOf(K::single, {9})).count, 0);
}

TEST(ReadingText, ChooserCaptionsOfSevenAndTwoWildCards) {
    // The captions keep the stored order, so the position of a chosen caption is also the index of
    // its reading.
    const Readings readings = classifySelection(K::none, {{N(7), W(9), W(10)}}, 14);
    std::vector<std::string> captions;
    for (const Reading& reading : readings.inUse())
        captions.push_back(readingText(reading));
    EXPECT_EQ(captions, (std::vector<std::string>{" 7 7 7", " 5 6 7", " 6 7 8", " 7 8 9"}));
}

TEST(FindRuns, RefusesShapesBeyondTheTable) {
    Readings table;
    RankCounts counts{};
    // Entry 0 is the supply of wild cards and is set high, so a shortage of cards is not what
    // makes the calls below fail.
    counts[0] = 30;
    // Each call departs from the accepted 1, 3, 14 of the next test in its own way: 3 with 12,
    // then 40, then 0.
    EXPECT_FALSE(findRuns(table, K::straight, 3, 12, 14, counts));
    EXPECT_FALSE(findRuns(table, K::straight, 1, 3, 40, counts));
    EXPECT_FALSE(findRuns(table, K::straight, 0, 3, 14, counts));
    // A refused call leaves the table as it was, with nothing partly stored.
    EXPECT_EQ(table.readingCount, 0);
}

TEST(FindRuns, StopsWhenTheTableIsFull) {
    Readings table;
    RankCounts counts{};
    counts[0] = 3;
    // Pretends that eight readings are stored already. Three wild cards fit many straights of
    // three, so the search has to end at the capacity and not at the last possible run.
    table.readingCount = 8;
    EXPECT_TRUE(findRuns(table, K::straight, 1, 3, 14, counts));
    EXPECT_EQ(table.readingCount, kReadingCapacity);
    // The result tells whether this call stored a reading: true above although the search was cut
    // short, false now that there is no room.
    EXPECT_FALSE(findRuns(table, K::straight, 1, 3, 14, counts));
}

} // namespace
} // namespace vantrel::rules
