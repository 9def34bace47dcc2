// Properties over seeded random hands: what the hints raise is always a play the classifier
// accepts, whatever order the hand stands in.
#include "rules_testkit.h"

#include <gtest/gtest.h>
#include <random>

namespace vantrel::rules {
namespace {

// Some reading of the candidate's kind beats the table, and its cards can be placed.
::testing::AssertionResult raisesWhatItNames(const HintCandidate& candidate, const HandCards& hand,
                                             int count, const TablePlay& table) {
    // The mask carries the raised cards from here on, so the hand passed in must stand in the same
    // order for the raise and for the selection made from it.
    const Raise raise = raiseCandidate(candidate, hand, count);
    if (raise.count != candidate.cardCount)
        return ::testing::AssertionFailure() << "raised " << raise.count;
    const Selection selection = selectionOf(hand, count, raise.mask());
    // A position raised twice sets the same bit of the mask once: four raised cards with one
    // repeated give a selection of three, so unequal counts reveal the repeat.
    if (selection.count != raise.count)
        return ::testing::AssertionFailure() << "one card raised twice";
    // The count passed here is that of the whole hand, not of the raised cards.
    const Readings readings = classifySelection(table.tablePlayKind, selection.inUse(), count);
    for (const Reading& reading : readings.inUse()) {
        // Wild cards can give one selection several readings, so a single fitting one is enough.
        // It must have the candidate's own kind: a play that wins only as some other kind still
        // fails.
        if (reading.kind == candidate.kind && beats(reading, table) &&
            placeReading(reading, selection.inUse())) {
            return ::testing::AssertionSuccess();
        }
    }
    auto failure = ::testing::AssertionFailure();
    failure << "no reading of kind " << static_cast<int>(candidate.kind) << " beats table "
            << static_cast<int>(table.tablePlayKind)
            << cardText(
                   std::vector<std::int16_t>(table.tablePlayCards.begin(),
                                             table.tablePlayCards.begin() + table.tablePlayCount))
            << "; hand";
    for (int j = 0; j < count; ++j) {
        failure << (isWild(hand[static_cast<std::size_t>(j)].code) ? " w" : " ")
                << rankOf(hand[static_cast<std::size_t>(j)].code);
    }
    failure << "; readings";
    for (const Reading& reading : readings.inUse())
        failure << " [" << readingText(reading) << "]";
    return failure;
}

// The hand is taken by value, so the caller keeps the dealt order. Only the first `count` entries
// move, because those beyond them hold no dealt card.
HandCards shuffledCopy(HandCards hand, int count, std::mt19937& rng) {
    std::shuffle(hand.begin(), hand.begin() + count, rng);
    return hand;
}

// Each hint list is built from the dealt order alone, and its candidates are then raised in both
// orders. A candidate must therefore still find its cards after they have moved.
TEST(HintProperty, EveryCandidateRaisesAPlayThatBeatsTheTable) {
    const std::vector<TablePlay> tables = testkit::everyTablePlay();
    std::mt19937 rng(20261213);
    std::uniform_int_distribution<int> size(1, kHandCapacity);
    int candidates = 0;
    for (int round = 0; round < 300; ++round) {
        // The wild share cycles with the round: round 0 draws from 0 to 0 and makes every card
        // wild, round 5 makes about one in six wild, and round 6 starts again.
        const std::vector<CardCode> deck = testkit::shuffledDeck(rng, 1 + round % 6);
        const int count = size(rng);
        const HandCards dealt = testkit::dealHand(deck, 0, count);
        // Also in any other order: the arrange button reorders the hand within a turn.
        const HandCards reordered = shuffledCopy(dealt, count, rng);
        for (const TablePlay& table : tables) {
            const HintList list = buildHintList(dealt, count, table);
            for (const HintCandidate& candidate : list.inUse()) {
                ++candidates;
                ASSERT_TRUE(raisesWhatItNames(candidate, dealt, count, table)) << "round " << round;
                ASSERT_TRUE(raisesWhatItNames(candidate, reordered, count, table))
                    << "round " << round;
            }
        }
    }
    // Empty hint lists would skip every assertion in the loops, so this count keeps the test from
    // passing without checking anything.
    EXPECT_GT(candidates, 10000) << "the generated hands should give many candidates";
}

TEST(HintProperty, LeadHintAlwaysRaisesALead) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> size(1, kHandCapacity);
    for (int round = 0; round < 5000; ++round) {
        const std::vector<CardCode> deck = testkit::shuffledDeck(rng, 1 + round % 8);
        const int count = size(rng);
        const HandCards hand = testkit::dealHand(deck, 0, count);
        const Raise raise = leadHint(hand, count);
        // Hands have at least one card, so there is no case in which raising nothing would be
        // right.
        ASSERT_GT(raise.count, 0) << "round " << round;
        const Selection selection = selectionOf(hand, count, raise.mask());
        ASSERT_EQ(selection.count, raise.count);
        // Kind none stands for an empty table, so the raised cards are read as a lead with nothing
        // to beat.
        const Readings readings =
            classifySelection(CombinationKind::none, selection.inUse(), count);
        ASSERT_GT(readings.readingCount, 0) << "round " << round;
        ASSERT_LE(readings.readingCount, 9);
    }
}

// One generator runs through all the games, so a failure in game 40 is reproduced by playing from
// game 0. Each game ends because a leader has to play, and three passes return the lead, so the
// hands keep shrinking.
TEST(HintProperty, SelfPlayGamesEndWithEveryPlayAccepted) {
    std::mt19937 rng(42);
    for (int game = 0; game < 300; ++game) {
        const testkit::GameStats stats = testkit::playGame(rng);
        ASSERT_EQ(stats.refused, 0) << "game " << game;
        ASSERT_GT(stats.turns, 0);
    }
}

} // namespace
} // namespace vantrel::rules
