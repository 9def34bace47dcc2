/*
 * Runs the hint functions on small hands written out by hand and compares the results in exact
 * order. buildHintList answers a play on the table and its output is flattened into kinds and
 * values. raiseCandidate turns one candidate into hand positions, and here the candidates are
 * built directly, so those cases do not depend on the list. leadHint picks the cards to raise when
 * nothing has to be beaten. Positions index the hand that was passed in, so each test must look
 * them up in that same hand.
 */
#include "cards.h"

#include <gtest/gtest.h>
#include <vector>

namespace vantrel::rules {
namespace {

using namespace testing;
using K = CombinationKind;

// The defaulted comparison covers the kind and then the values element by element, so the order of
// the values counts as well.
struct Candidate {
    K kind;
    std::vector<int> values;
    bool operator==(const Candidate&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when it prints a mismatch, so it has to stay
// in the same namespace as Candidate. The kind appears as its number, followed by the values.
std::ostream& operator<<(std::ostream& out, const Candidate& candidate) {
    out << static_cast<int>(candidate.kind) << ":";
    for (int value : candidate.values)
        out << " " << value;
    return out;
}

// Passes the hand's full size as the card count, then copies each candidate out, so the result no
// longer depends on the local list. The order of the list is kept because the tests compare it.
std::vector<Candidate> hintsFor(const std::vector<HandCard>& hand, const TablePlay& table) {
    const HintList list = buildHintList(hand, static_cast<int>(hand.size()), table);
    std::vector<Candidate> candidates;
    for (const HintCandidate& candidate : list.inUse()) {
        candidates.push_back({candidate.kind, valuesOf(candidate.cardValues())});
    }
    return candidates;
}

// An empty expected list means that no hint may be offered at all.
struct HintRow {
    const char* name;
    std::vector<CardCode> hand;
    TablePlay table;
    std::vector<Candidate> expected;
};

// Each row fixes which candidates appear and in which order. Over a single 9, a hand of 10, 15 and
// four sevens gives 10, then 15, then the bomb; the sevens are too low to answer as singles.
TEST(BuildHintList, CandidatesInOrder) {
    const std::vector<CardCode> sevens = {N(7), N(7, kHearts), N(7, kClubs), N(7, kDiamonds)};
    const HintRow rows[] = {
        {"single_9_ten_two_and_four_sevens",
         {N(10), N(15), sevens[0], sevens[1], sevens[2], sevens[3]},
         tableOf(K::single, {9}),
         {{K::single, {10}}, {K::single, {15}}, {K::hardBomb, {7, 7, 7, 7}}}},
        {"single_ace_only_the_two",
         {N(15), N(14), N(4)},
         tableOf(K::single, {14}),
         {{K::single, {15}}}},
        {"single_two_only_bombs",
         {N(15), N(16), sevens[0], sevens[1], sevens[2], sevens[3]},
         tableOf(K::single, {15}),
         {{K::hardBomb, {7, 7, 7, 7}}}},
        {"single_king_ace_then_two",
         {N(14), N(15)},
         tableOf(K::single, {13}),
         {{K::single, {14}}, {K::single, {15}}}},
        {"wild_ten_is_no_single_ten", {W(10), N(4)}, tableOf(K::single, {9}), {}},
        {"pair_9_natural_ten_and_a_wild",
         {N(10), W(5)},
         tableOf(K::pair, {9, 9}),
         {{K::pair, {10, 10}}}},
        {"pair_9_two_natural_tens",
         {N(10), N(10, kHearts), N(15), W(5)},
         tableOf(K::pair, {9, 9}),
         {{K::pair, {10, 10}}, {K::pair, {15, 15}}}},
        {"pair_needs_a_natural_card", {W(10), W(5)}, tableOf(K::pair, {9, 9}), {}},
        {"triple_8_one_nine_two_wilds",
         {N(9), W(5), W(6)},
         tableOf(K::triple, {8, 8, 8}),
         {{K::triple, {9, 9, 9}}}},
        {"triple_8_one_nine_one_wild", {N(9), W(5)}, tableOf(K::triple, {8, 8, 8}), {}},
        {"straight_JQK_no_straight",
         {N(12), N(13), N(14), W(6)},
         tableOf(K::straight, {11, 12, 13}),
         {}},
        {"straight_567_with_6_8_and_a_wild",
         {N(6), N(8), W(12)},
         tableOf(K::straight, {5, 6, 7}),
         {{K::straight, {6, 7, 8}}}},
        {"straight_needs_a_natural_card", {W(6), W(8), W(12)}, tableOf(K::straight, {5, 6, 7}), {}},
        {"pair_run_5566_with_6_6_7_and_a_wild",
         {N(6), N(6), N(7), W(11)},
         tableOf(K::pairRun, {5, 5, 6, 6}),
         {{K::pairRun, {6, 6, 7, 7}}}},
        {"pair_run_not_past_the_king",
         {N(13), N(13), N(14), W(11)},
         tableOf(K::pairRun, {12, 12, 13, 13}),
         {}},
        {"four_card_run_that_reads_as_a_bomb",
         {N(5), W(9), W(10), W(11)},
         tableOf(K::straight, {3, 4, 5, 6}),
         {{K::softBomb, {5, 5, 5, 5}}}},
        {"four_card_pair_run_that_reads_as_a_bomb",
         {N(5), N(5), W(10), W(11)},
         tableOf(K::pairRun, {4, 4, 5, 5}),
         {{K::softBomb, {5, 5, 5, 5}}}},
        {"rocket_nothing",
         {W(16), W(17), sevens[0], sevens[1], sevens[2], sevens[3]},
         tableOf(K::rocket, {1, 2}),
         {}},
        {"soft_bomb_6_higher_soft_and_hard_bombs",
         {N(9), N(9), W(4), W(5), sevens[0], sevens[1], sevens[2], sevens[3], N(5)},
         tableOf(K::softBomb, {6, 6, 6, 6}),
         {{K::softBomb, {9, 9, 9, 9}}, {K::hardBomb, {7, 7, 7, 7}}}},
        {"hard_bomb_7_only_higher_hard_bombs_and_rocket",
         {N(9), N(9), W(16), W(17), sevens[0], sevens[1], sevens[2], sevens[3], N(8), N(8), N(8),
          N(8)},
         tableOf(K::hardBomb, {7, 7, 7, 7}),
         {{K::hardBomb, {8, 8, 8, 8}}, {K::rocket, {16, 17}}}},
        {"bombs_in_order_soft_hard_of_wild_threes_hard_rocket",
         {W(3), W(3), W(3), W(3), W(16), W(17), N(9), N(9), sevens[0], sevens[1], sevens[2],
          sevens[3]},
         tableOf(K::single, {15}),
         {{K::softBomb, {9, 9, 9, 9}},
          {K::hardBomb, {3, 3, 3, 3}},
          {K::hardBomb, {7, 7, 7, 7}},
          {K::rocket, {16, 17}}}},
        {"malformed_table_rank_gets_bombs_only",
         {N(4), N(4), N(4), N(4)},
         tableOf(K::single, {1}),
         {{K::hardBomb, {4, 4, 4, 4}}}},
        {"no_play_on_the_table", {N(4)}, TablePlay{}, {}},
    };
    // EXPECT_EQ lets the remaining rows run after a mismatch, and the row name tells which one
    // failed.
    for (const HintRow& row : rows)
        EXPECT_EQ(hintsFor(arranged(row.hand), row.table), row.expected) << row.name;
}

TEST(BuildHintList, ReadsTheLowestRankOfTheTable) {
    // The hint list answers the lowest rank, wherever it stands in the play.
    const auto hand = arranged({N(6), N(7), N(8)});
    // The lowest rank, 5, stands second. Starting from it gives 6 7 8, which the hand holds;
    // starting from the leading 7 would ask for 8 9 10 and find nothing.
    EXPECT_EQ(hintsFor(hand, tableOf(K::straight, {7, 5, 6})),
              (std::vector<Candidate>{{K::straight, {6, 7, 8}}}));
}

// The 10 in the hand would answer the 9 if the count were 1, so the empty lists come from the
// count alone.
TEST(BuildHintList, TableCountBeyondItsCardsIsClamped) {
    TablePlay table = tableOf(K::single, {9});
    table.tablePlayCount = 300;
    const auto hand = arranged({N(10)});
    EXPECT_EQ(hintsFor(hand, table), (std::vector<Candidate>{}))
        << "the unused zero entries read as rank 0, which no candidate answers";
    // A negative count must also end in an empty list and not in a read before the cards.
    table.tablePlayCount = -4;
    EXPECT_EQ(hintsFor(hand, table), (std::vector<Candidate>{}));
}

// The positions are listed in raising order, which is not always ascending.
struct RaiseRow {
    const char* name;
    std::vector<CardCode> hand; // in this order, not arranged
    HintCandidate candidate;
    std::vector<int> positions;
};

// Builds a candidate without going through buildHintList. The values must fit into the candidate's
// array.
HintCandidate candidateOf(K kind, std::vector<int> values) {
    HintCandidate candidate;
    candidate.kind = kind;
    // cardCount is both the write index and the final count, so it has to start at zero. For {10,
    // 10} the writes go to entries 0 and 1 and the count ends at 2.
    for (int value : values)
        candidate.values[static_cast<std::size_t>(candidate.cardCount++)] =
            static_cast<std::int16_t>(value);
    return candidate;
}

// Cards are taken in the order of the candidate's values. For 5 6 7 from W(9), N(7), N(6), the
// missing 5 takes the wild card at 0, the 6 comes from 2 and the 7 from 1. Threes are special: the
// hard bomb takes wild threes and leaves the natural one at 0, while the soft bomb takes wild
// cards of any rank.
TEST(RaiseCandidate, WhichCardsTheHintRaises) {
    const RaiseRow rows[] = {
        {"natural_before_a_wild_of_the_same_rank",
         {W(10), N(10), N(4)},
         candidateOf(K::single, {10}),
         {1}},
        {"wild_card_wherever_it_stands",
         {N(13), N(10), N(7), W(5)},
         candidateOf(K::pair, {10, 10}),
         {1, 3}},
        {"straight_missing_rank_takes_the_first_wild",
         {W(9), N(7), N(6)},
         candidateOf(K::straight, {5, 6, 7}),
         {0, 2, 1}},
        {"each_card_at_most_once",
         {W(9), W(8), N(7)},
         candidateOf(K::straight, {7, 8, 9}),
         {2, 0, 1}},
        {"rocket_takes_the_wild_jokers",
         {W(5), N(16), W(16), N(17), W(16)},
         candidateOf(K::rocket, {16, 17}),
         {2, 4}},
        {"hard_bomb_of_three_takes_wild_threes",
         {N(3), W(3), W(9), W(3), W(3), W(3)},
         candidateOf(K::hardBomb, {3, 3, 3, 3}),
         {1, 3, 4, 5}},
        {"soft_bomb_of_three_takes_wild_cards_only",
         {N(3), W(3), W(9), W(16), W(5)},
         candidateOf(K::softBomb, {3, 3, 3, 3}),
         {1, 2, 3, 4}},
        {"soft_bomb_natural_cards_first",
         {W(4), N(9), N(9), W(6), N(9)},
         candidateOf(K::softBomb, {9, 9, 9, 9}),
         {1, 2, 4, 0}},
        {"cannot_be_made_any_more", {N(10), N(4)}, candidateOf(K::pair, {10, 10}), {}},
    };
    for (const RaiseRow& row : rows) {
        // The hand keeps the order written in the row, since the expected positions refer to it.
        const auto hand = handOf(row.hand);
        EXPECT_EQ(positionsOf(raiseCandidate(row.candidate, hand, static_cast<int>(hand.size()))),
                  row.positions)
            << row.name;
    }
}

// Ranks are compared instead of positions because the hand is rearranged before the call.
struct LeadRow {
    const char* name;
    std::vector<CardCode> hand; // arranged as after the deal
    std::vector<int> ranks;     // ranks of the raised cards, in raising order
};

// The lead is the lowest rank counted from four, with twos and then threes last: 3, 14 and three
// fives raise the fives. A rank held five times or a lone wild card is passed over while something
// else can lead. With nothing but W(4), W(6) and W(8), the 8 and the 6 go together.
TEST(LeadHint, RaisesOneGroupThatLeads) {
    const LeadRow rows[] = {
        {"exactly_two_jokers", {N(16), N(17, kHearts)}, {16}},
        {"exactly_two_wild_jokers", {W(16), W(17)}, {17, 16}},
        {"natural_joker_and_wild_joker", {N(16), W(17)}, {17, 16}},
        {"threes_jokers_and_a_nine", {N(3), N(3), N(16), N(17), N(9)}, {9}},
        {"lowest_rank_from_four", {N(3), N(14), N(5), N(5), N(5)}, {5, 5, 5}},
        {"twos_before_threes", {N(3), N(15)}, {15}},
        {"five_of_a_rank_is_passed_over", {N(6), N(6), N(6), N(6), N(6), N(9)}, {9}},
        {"lone_wild_card_is_passed_over", {W(4), N(9), N(9)}, {9, 9}},
        {"two_wild_cards_of_one_rank", {W(4), W(4), N(9)}, {4, 4}},
        {"wild_three_alone_leads", {W(3), W(6), W(8)}, {3}},
        {"only_lone_wild_cards_left", {W(4), W(6), W(8)}, {8, 6}},
        {"last_card_wild", {W(8)}, {8}},
        {"every_rank_five_times_then_a_single",
         {N(6), N(6), N(6), N(6), N(6), N(7), N(7), N(7), N(7), N(7)},
         {7}},
    };
    for (const LeadRow& row : rows) {
        const auto hand = arranged(row.hand);
        const Raise raise = leadHint(hand, static_cast<int>(hand.size()));
        std::vector<int> ranks;
        // The positions refer to the arranged hand, not to row.hand. rankOf drops the wildness, so
        // a wild 4 and a natural 4 look the same in the expected ranks.
        for (std::int8_t position : raise.inUse())
            ranks.push_back(rankOf(hand[static_cast<std::size_t>(position)].code));
        EXPECT_EQ(ranks, row.ranks) << row.name;
    }
}

// With no card to raise, the count must be zero so that callers looping over the raise do nothing.
TEST(LeadHint, EmptyHandRaisesNothing) {
    const std::vector<HandCard> hand;
    EXPECT_EQ(leadHint(hand, 0).count, 0);
}

} // namespace
} // namespace vantrel::rules
