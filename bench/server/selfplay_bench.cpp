// Self-play games per second of the pure table engine: four bots, no sockets, no delays.
#include "table.h"

#include <benchmark/benchmark.h>

namespace vantrel::server {
namespace {

// Plays whole games by calling the engine directly with the time held at 0, and reports finished
// games as a rate. The first benchmark lets onTimer make the moves until settled grows; the second
// plays seat 0 itself and stops when the phase is no longer playing. Both reuse one table, so its
// output is emptied after each game.
void BM_SelfPlayGames(benchmark::State& state) {
    TableConfig config;
    // The time passed in never advances, so a bot waiting out a delay above zero would keep these
    // loops from ending.
    config.botDelayMs = 0;
    Table t = makeTable(1, config, 42);
    fillWithBots(t, 0);
    std::int64_t games = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        const std::size_t before = t.settled.size();
        while (t.settled.size() == before)
            onTimer(t, 0);
        frames += static_cast<std::int64_t>(t.out.size());
        t.out.clear();
        t.settled.clear();
        t.log.clear();
        ++games;
    }
    state.SetItemsProcessed(games);
    state.counters["games/s"] =
        benchmark::Counter(static_cast<double>(games), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SelfPlayGames);

// The same with one present human seat, so every frame of the game is also built for it.
void BM_SelfPlayGamesWithOneHuman(benchmark::State& state) {
    TableConfig config;
    config.botDelayMs = 0;
    Table t = makeTable(1, config, 42);
    seatHuman(t, 0, newProfile("watcher", 1'000'000'000), 0);
    fillWithBots(t, 0);
    std::int64_t games = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        // Seat 0 has to be made ready again for each game.
        onReady(t, 0, 0);
        while (t.phase == Phase::playing) {
            if (t.turn == 0) {
                // No suggestion becomes a pass, so seat 0 always answers its turn.
                if (auto p = suggestPlay(t, 0))
                    onPlay(t, 0, *p, 0);
                else
                    onPass(t, 0, 0);
            } else {
                onTimer(t, 0);
            }
        }
        // Counted before the clear, which would leave nothing to count.
        frames += static_cast<std::int64_t>(t.out.size());
        t.out.clear();
        t.settled.clear();
        t.log.clear();
        ++games;
    }
    state.counters["games/s"] =
        benchmark::Counter(static_cast<double>(games), benchmark::Counter::kIsRate);
    // 1200 frames over 10 games give 120; the floor of 1 avoids dividing by zero.
    state.counters["frames/game"] =
        static_cast<double>(frames) / static_cast<double>(std::max<std::int64_t>(games, 1));
}
BENCHMARK(BM_SelfPlayGamesWithOneHuman);

} // namespace
} // namespace vantrel::server

BENCHMARK_MAIN();
