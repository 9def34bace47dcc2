// legalPlays against the way the client and the server decide a play: every selection of the
// hand classified against the table kind and kept when accepts() lets a reading through.
#include "cards.h"
#include "rules_testkit.h"

#include <algorithm>
#include <bit>
#include <gtest/gtest.h>
#include <random>
#include <tuple>

namespace vantrel::rules {
namespace {

using namespace testing;
using K = CombinationKind;

// A play as "distinct" counts it: the cards by rank and wildness (four bits a rank for the
// natural ones, four for the wild ones), the reading's kind and its lowest value. The rest of
// a reading follows from these, because the classifier sees nothing else of the cards.
using PlayKey = std::tuple<std::uint64_t, std::uint64_t, int, int>;

PlayKey keyOf(const HandCards& hand, RaisedMask cards, K kind, int lowest) {
    std::uint64_t natural = 0;
    std::uint64_t wild = 0;
    for (int j = 0; j < kHandCapacity; ++j) {
        if ((cards >> j & 1) == 0) continue;
        const CardCode code = hand[static_cast<std::size_t>(j)].code;
        (isWild(code) ? wild : natural) += std::uint64_t{1} << (4 * (rankOf(code) - 3));
    }
    return {natural, wild, static_cast<int>(kind), lowest};
}

std::vector<PlayKey> sortedUnique(std::vector<PlayKey> keys) {
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

// Every table kind's selection readings, computed once per hand and filtered per table play.
struct SubsetLegality {
    const HandCards& hand;
    int count;
    std::vector<std::pair<K, std::vector<testkit::SelectionReading>>> byKind;

    SubsetLegality(const HandCards& h, int n) : hand(h), count(n) {
        for (K kind : {K::none, K::single, K::pair, K::straight, K::pairRun, K::triple, K::softBomb,
                       K::hardBomb, K::rocket}) {
            byKind.emplace_back(kind, std::vector<testkit::SelectionReading>{});
            testkit::everySelectionReading(hand, count, kind, byKind.back().second);
        }
    }

    std::vector<PlayKey> legal(const TablePlay& table) const {
        std::vector<PlayKey> keys;
        for (const auto& [kind, readings] : byKind) {
            if (kind != table.tablePlayKind) continue;
            for (const testkit::SelectionReading& s : readings) {
                if (accepts(s.reading, table))
                    keys.push_back(keyOf(hand, s.cards, s.reading.kind, s.reading.values[0]));
            }
        }
        return sortedUnique(std::move(keys));
    }
};

// legalPlays lists each legal play once, with cards of the hand and the reading it names.
::testing::AssertionResult listsEveryLegalPlayOnce(const HandCards& hand, int count,
                                                   const TablePlay& table,
                                                   const SubsetLegality& subsets) {
    std::vector<LegalPlay> plays;
    legalPlays(std::span(hand).first(static_cast<std::size_t>(count)), table, plays);
    std::vector<PlayKey> listed;
    for (const LegalPlay& play : plays) {
        if (play.cards >> count != 0 || std::popcount(play.cards) != play.cardCount)
            return ::testing::AssertionFailure() << "play names cards outside the hand";
        listed.push_back(keyOf(hand, play.cards, play.kind, play.lowest));
    }
    const std::vector<PlayKey> unique = sortedUnique(listed);
    if (unique.size() != listed.size())
        return ::testing::AssertionFailure() << listed.size() - unique.size() << " plays twice";
    const std::vector<PlayKey> expected = subsets.legal(table);
    if (unique != expected) {
        return ::testing::AssertionFailure()
               << "listed " << unique.size() << " plays, the selections give " << expected.size()
               << " against table kind " << static_cast<int>(table.tablePlayKind);
    }
    return ::testing::AssertionSuccess();
}

// A single deck with the threes and the jokers wild, as the server deals it.
std::vector<CardCode> serverDeck(std::mt19937& rng) {
    std::vector<CardCode> deck;
    for (int rank = 3; rank <= kBigJoker; ++rank) {
        for (int suit : {1, 2, 4, 8}) {
            if (rank < kSmallJoker || suit == 1)
                deck.push_back(makeCard(rank, suit, rank == 3 || rank >= kSmallJoker));
        }
    }
    std::shuffle(deck.begin(), deck.end(), rng);
    return deck;
}

TEST(LegalPlays, MatchEverySelectionTheClassifierAcceptsForEveryTablePlay) {
    std::vector<TablePlay> tables = testkit::everyTablePlay();
    tables.push_back(TablePlay{}); // the lead
    std::mt19937 rng(20261214);
    struct Deal {
        const char* deck;
        int hands;
    };
    for (const Deal& deal : {Deal{"double deck, random wild cards", 24},
                             Deal{"server deck, threes and jokers wild", 16}}) {
        for (int round = 0; round < deal.hands; ++round) {
            const bool server = deal.deck[0] == 's';
            // Wild cards from none to every card; sizes up to a full hand.
            const std::vector<CardCode> deck =
                server ? serverDeck(rng) : testkit::shuffledDeck(rng, 1 + round % 6);
            const int count = round % 4 == 0 ? kHandCapacity : 1 + static_cast<int>(rng() % 13);
            const HandCards hand = testkit::dealHand(deck, 0, count);
            const SubsetLegality subsets(hand, count);
            for (const TablePlay& table : tables) {
                ASSERT_TRUE(listsEveryLegalPlayOnce(hand, count, table, subsets))
                    << deal.deck << ", hand " << round << " of " << count << " cards";
            }
        }
    }
}

// The definition of "distinct" on hands small enough to read.
TEST(LegalPlays, DistinctMeansOtherCardsByRankAndWildnessOrAnotherReading) {
    struct Case {
        const char* name;
        std::vector<CardCode> hand;
        TablePlay table;
        std::vector<std::tuple<K, int, int>> plays; // kind, lowest, cards
    };
    const std::vector<Case> cases = {
        {"two natural sevens: one single, one pair",
         {N(7, kHearts), N(7, kSpades)},
         {},
         {{K::single, 7, 1}, {K::pair, 7, 2}}},
        {"a gap filled by a wild three or by a wild joker, and a natural card left in the hand "
         "for the other wild card: four plays",
         {N(4), N(6), W(3), W(kSmallJoker)},
         tableOf(K::straight, {3, 4, 5}),
         {{K::straight, 4, 3}, {K::straight, 4, 3}, {K::straight, 4, 3}, {K::straight, 4, 3}}},
        {"two wild jokers are the rocket, a wild three and a joker a pair of 3",
         {W(kSmallJoker), W(kBigJoker, kDiamonds), W(3)},
         {},
         {{K::single, 3, 1},
          {K::pair, 3, 2},
          {K::pair, 3, 2},
          {K::rocket, 1, 2},
          {K::triple, 3, 3}}},
        {"one selection, four readings: the triple and three straights",
         {N(5), W(3), W(kBigJoker)},
         {},
         {{K::single, 5, 1},
          {K::single, 3, 1},
          {K::pair, 5, 2},
          {K::pair, 5, 2},
          {K::pair, 3, 2},
          {K::triple, 5, 3},
          {K::straight, 3, 3},
          {K::straight, 4, 3},
          {K::straight, 5, 3}}},
        {"a lone wild joker leads only as the last card",
         {W(kSmallJoker)},
         {},
         {{K::single, 3, 1}}},
    };
    for (const Case& c : cases) {
        const std::vector<HandCard> hand = handOf(c.hand);
        std::vector<LegalPlay> plays;
        legalPlays(hand, c.table, plays);
        std::vector<std::tuple<K, int, int>> listed;
        for (const LegalPlay& play : plays) {
            listed.emplace_back(play.kind, play.lowest, play.cardCount);
            const std::optional<Reading> reading = readingOf(play, hand);
            ASSERT_TRUE(reading) << c.name;
            EXPECT_TRUE(accepts(*reading, c.table)) << c.name;
        }
        std::sort(listed.begin(), listed.end());
        std::vector<std::tuple<K, int, int>> expected = c.plays;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(listed, expected) << c.name;
    }
}

// Whole games where every turn picks a listed play at random: each one the server would take,
// classified against the table as it lies and placed as the play message places it.
TEST(LegalPlays, RandomGamesPlayOnlyWhatTheServerAccepts) {
    std::mt19937 rng(99);
    int checked = 0;
    int refused = 0;
    auto listAndCheck = [&](std::span<const HandCard> hand, const TablePlay& table,
                            std::vector<LegalPlay>& plays) {
        legalPlays(hand, table, plays);
        const int count = static_cast<int>(hand.size());
        for (const LegalPlay& play : plays) {
            const Selection selection = selectionOf(hand, count, play.cards);
            const Readings readings =
                classifySelection(table.tablePlayKind, selection.inUse(), count);
            bool taken = false;
            for (const Reading& reading : readings.inUse()) {
                taken = taken || (reading.kind == play.kind && reading.values[0] == play.lowest &&
                                  accepts(reading, table) &&
                                  placeReading(reading, selection.inUse()).has_value());
            }
            refused += taken ? 0 : 1;
            ++checked;
        }
    };
    for (int game = 0; game < 200; ++game) {
        const testkit::GameStats stats = testkit::playRandomGame(rng, listAndCheck);
        ASSERT_EQ(stats.refused, 0) << "game " << game << ": a leader had no play";
        ASSERT_EQ(refused, 0) << "game " << game << ": a listed play was refused";
    }
    EXPECT_GT(checked, 50000) << "the games should list many plays";
}

} // namespace
} // namespace vantrel::rules
