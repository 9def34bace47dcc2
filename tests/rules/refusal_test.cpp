/*
 * Checks the exact text given to a player whose selected cards may not be played. Each row pairs a
 * table play with a selection and the expected message, and one loop passes them all through
 * refusalReason. An empty message means the selection is accepted, so the last rows guard against
 * refusing good plays.
 */
#include "cards.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vantrel::rules {
namespace {

using namespace testing;
using K = CombinationKind;

// `ownCardCount` is larger than the selection in every row, so no row plays out a whole hand.
struct RefusalRow {
    const char* name;
    TablePlay table;
    std::vector<CardCode> selection;
    int ownCardCount;
    std::string reason; // empty: the selection may be played
};

// The message follows the table's play, not the selected cards: a pair laid on a single 6 is still
// asked for a single 7 or a 2. On an ace the next rank is the 2 itself, so one choice is named. A
// straight ending at the ace has no higher straight, which leaves only a bomb.
TEST(RefusalReason, SaysWhatTheTableAsksFor) {
    const RefusalRow rows[] = {
        {"lead_of_no_combination", tableOf(K::none, {}), {N(9), N(5)}, 8, "牌型不符"},
        {"lone_wild_card_leading_with_more_cards", tableOf(K::none, {}), {W(9)}, 8, "牌型不符"},
        {"follow_with_no_combination", tableOf(K::single, {6}), {N(9), N(5)}, 8, "牌型不符"},
        {"single_two_ranks_higher", tableOf(K::single, {6}), {N(8)}, 8, "需要 一张 7 或 2"},
        {"single_below_the_table", tableOf(K::single, {6}), {N(4)}, 8, "需要 一张 7 或 2"},
        {"single_on_a_king", tableOf(K::single, {13}), {N(10)}, 8, "需要 一张 A 或 2"},
        {"single_on_an_ace", tableOf(K::single, {14}), {N(10)}, 8, "需要 一张 2"},
        {"single_on_a_two", tableOf(K::single, {15}), {N(15, kHearts)}, 8, "需要 一张 小王"},
        {"pair_on_a_single", tableOf(K::single, {6}), {N(7), N(7, kHearts)}, 8, "需要 一张 7 或 2"},
        {"pair_too_low", tableOf(K::pair, {10, 10}), {N(9), N(9, kHearts)}, 8, "需要 一对 J 或 2"},
        {"triple_on_a_two", tableOf(K::triple, {15, 15, 15}), {N(4), N(4), N(4)}, 8, "需要 炸弹"},
        {"straight_too_long",
         tableOf(K::straight, {5, 6, 7}),
         {N(6), N(7), N(8), N(9)},
         8,
         "需要 顺子 6 7 8"},
        {"straight_on_a_pair", tableOf(K::pair, {5, 5}), {N(6), N(7), N(8)}, 8, "需要 一对 6 或 2"},
        {"straight_ending_at_the_ace",
         tableOf(K::straight, {12, 13, 14}),
         {N(4), N(5), N(6)},
         8,
         "需要 炸弹"},
        {"pair_run_too_low",
         tableOf(K::pairRun, {6, 6, 7, 7}),
         {N(5), N(5, kHearts), N(6), N(6, kHearts)},
         8,
         "需要 连对 7 7 8 8"},
        {"soft_bomb_too_low",
         tableOf(K::softBomb, {9, 9, 9, 9}),
         {N(8), N(8), N(8), W(5)},
         8,
         "需要 更大的炸弹"},
        {"on_a_rocket", tableOf(K::rocket, {1, 2}), {N(8), N(8), N(8), N(8)}, 8, "火箭最大"},
        {"single_that_beats", tableOf(K::single, {6}), {N(7)}, 8, ""},
        {"bomb_over_a_straight", tableOf(K::straight, {5, 6, 7}), {N(4), N(4), N(4), W(9)}, 8, ""},
        {"any_combination_leads", tableOf(K::none, {}), {N(4), N(5), W(9)}, 8, ""},
    };
    // A failed row does not stop the loop, so one run shows every wrong message with its row name.
    for (const RefusalRow& row : rows)
        EXPECT_EQ(refusalReason(row.selection, row.ownCardCount, row.table), row.reason)
            << row.name;
}

} // namespace
} // namespace vantrel::rules
