// Speed of the pure rules: classification, the hint list, listing the legal plays and whole
// self-played games.
#include "rules_testkit.h"

#include <benchmark/benchmark.h>
#include <random>
#include <vector>

namespace {

using namespace vantrel::rules;

constexpr int kFullHand = kHandCapacity;

// A fourteen-card hand with some wild cards, always the same.
HandCards benchHand() {
    std::mt19937 rng(1);
    return testkit::dealHand(testkit::shuffledDeck(rng, 4), 0, kFullHand);
}

// Every non-empty selection of the hand, listed as a play lists it.
std::vector<Selection> everySelection(const HandCards& hand) {
    std::vector<Selection> selections;
    for (unsigned mask = 1; mask < (1u << kFullHand); ++mask) {
        selections.push_back(selectionOf(hand, kFullHand, static_cast<RaisedMask>(mask)));
    }
    return selections;
}

// Time per classification, per table kind (0: the play leads).
void ClassifyEverySelection(benchmark::State& state) {
    const auto kind = static_cast<CombinationKind>(state.range(0));
    const std::vector<Selection> selections = everySelection(benchHand());
    std::int64_t legal = 0;
    for (auto _ : state) {
        for (const Selection& selection : selections) {
            const Readings readings = classifySelection(kind, selection.inUse(), kFullHand);
            legal += readings.readingCount > 0;
            benchmark::DoNotOptimize(readings);
        }
    }
    const auto classified =
        static_cast<double>(state.iterations()) * static_cast<double>(selections.size());
    state.counters["time_per_classification"] =
        benchmark::Counter(classified, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["legal_per_pass"] =
        static_cast<double>(legal) / static_cast<double>(state.iterations());
}
BENCHMARK(ClassifyEverySelection)
    ->ArgName("table_kind")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Arg(5)
    ->Arg(10)
    ->Arg(11)
    ->Arg(12);

// Time per buildHintList call, over every table play and a set of dealt hands.
void BuildHintListEveryTablePlay(benchmark::State& state) {
    const std::vector<TablePlay> tables = testkit::everyTablePlay();
    std::mt19937 rng(2);
    std::vector<HandCards> hands;
    for (int k = 0; k < 64; ++k)
        hands.push_back(testkit::dealHand(testkit::shuffledDeck(rng), 0, 13));
    std::int64_t candidates = 0;
    for (auto _ : state) {
        for (const HandCards& hand : hands) {
            for (const TablePlay& table : tables) {
                const HintList list = buildHintList(hand, 13, table);
                candidates += list.hintCount;
                benchmark::DoNotOptimize(list);
            }
        }
    }
    const auto calls =
        static_cast<double>(state.iterations()) * static_cast<double>(hands.size() * tables.size());
    state.counters["time_per_call"] =
        benchmark::Counter(calls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["table_plays"] = static_cast<double>(tables.size());
    state.counters["candidates_per_call"] = static_cast<double>(candidates) / calls;
}
BENCHMARK(BuildHintListEveryTablePlay);

// Whole games, one after another from a seeded generator, counted in turns; `playGame(rng)`
// plays one. A refused play means the game measured is broken.
template <typename PlayGame>
void gamesOfTurns(benchmark::State& state, unsigned seed, PlayGame playGame, const char* refusal) {
    std::mt19937 rng(seed);
    std::int64_t turns = 0;
    std::int64_t games = 0;
    for (auto _ : state) {
        const testkit::GameStats stats = playGame(rng);
        turns += stats.turns;
        ++games;
        if (stats.refused != 0) state.SkipWithError(refusal);
    }
    state.counters["turns_per_second"] =
        benchmark::Counter(static_cast<double>(turns), benchmark::Counter::kIsRate);
    state.counters["turns_per_game"] = static_cast<double>(turns) / static_cast<double>(games);
}

// Whole games of four seats: lead hint, first candidate or pass, until a hand is empty.
void SelfPlay(benchmark::State& state) {
    gamesOfTurns(state, 3, testkit::playGame, "a hinted play was refused");
}
BENCHMARK(SelfPlay);

// Whole games of four seats where every turn lists the legal plays and picks one at random
// (seeded), until a hand is empty; `listPlays` fills the list.
template <typename ListPlays> void randomGames(benchmark::State& state, ListPlays listPlays) {
    gamesOfTurns(
        state, 4, [&](std::mt19937& rng) { return testkit::playRandomGame(rng, listPlays); },
        "a leader had no play");
}

void RandomSelfPlayWithLegalPlays(benchmark::State& state) {
    randomGames(state, [](std::span<const HandCard> hand, const TablePlay& table,
                          std::vector<LegalPlay>& plays) { legalPlays(hand, table, plays); });
}
BENCHMARK(RandomSelfPlayWithLegalPlays);

// The same games listing the plays the way there was before legalPlays: every selection of
// the hand classified, and each accepted reading kept.
void RandomSelfPlayWithEverySelection(benchmark::State& state) {
    std::vector<testkit::SelectionReading> readings;
    randomGames(state, [&readings](std::span<const HandCard> hand, const TablePlay& table,
                                   std::vector<LegalPlay>& plays) {
        HandCards held{};
        std::copy(hand.begin(), hand.end(), held.begin());
        testkit::everySelectionReading(held, static_cast<int>(hand.size()), table.tablePlayKind,
                                       readings);
        plays.clear();
        for (const testkit::SelectionReading& s : readings) {
            if (accepts(s.reading, table)) {
                plays.push_back({s.cards, s.reading.kind,
                                 static_cast<std::int8_t>(s.reading.cardCount),
                                 static_cast<std::int8_t>(s.reading.values[0])});
            }
        }
    });
}
BENCHMARK(RandomSelfPlayWithEverySelection);

} // namespace

BENCHMARK_MAIN();
