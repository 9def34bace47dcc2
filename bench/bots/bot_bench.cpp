// One strong bot (seat 1) against three hint bots on the real table state machine: seeded
// four-seat games one after another, as a room plays them. Prints how often the strong bot
// wins (the seat that empties its hand first wins the game; fair share 25%) and how long its
// decisions take (p50, p99, max), each within its think time on the table's clock.
//
//   bench_bots [GAMES=10000] [SEED=1] [PLAYOUTS=2000] [THINK_MS=40] [LEVEL=strong]
//
// LEVEL hint puts a fourth hint bot in seat 1, the baseline.
#include "table.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <time.h>
#include <vector>

namespace {

using vantrel::server::Millis;
namespace server = vantrel::server;

long long argumentOr(int argc, char** argv, int index, long long fallback) {
    return argc > index ? std::strtoll(argv[index], nullptr, 10) : fallback;
}

// This thread's processor time: what a decision costs one core, however busy the machine.
double threadCpuMs() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

double percentile(const std::vector<double>& sorted, double fraction) {
    if (sorted.empty()) return 0;
    const auto at = static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1));
    return sorted[at];
}

} // namespace

int main(int argc, char** argv) {
    const long long games = argumentOr(argc, argv, 1, 10000);
    const auto seed = static_cast<std::uint64_t>(argumentOr(argc, argv, 2, 1));
    server::TableConfig config;
    config.botDelayMs = 1; // one action per clock step, so each decision is timed alone
    config.botPlayouts = static_cast<int>(argumentOr(argc, argv, 3, config.botPlayouts));
    config.botThinkMs = static_cast<int>(argumentOr(argc, argv, 4, config.botThinkMs));
    constexpr int kStrongSeat = 0;
    const std::optional<server::BotLevel> level =
        server::botLevelNamed(argc > 5 ? argv[5] : "strong");
    if (!level) {
        std::fprintf(stderr, "bench_bots: the levels are hint and strong\n");
        return 2;
    }

    server::Table t = server::makeTable(1, config, seed);
    const auto started = std::chrono::steady_clock::now();
    auto elapsedMs = [started] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count();
    };
    t.thinkClock = [&elapsedMs] { return static_cast<Millis>(elapsedMs()); };
    server::fillWithBots(t, 0);
    t.seats[kStrongSeat].botLevel = *level;

    std::vector<double> decisionMs;
    std::vector<double> decisionCpuMs;
    long long played = 0;
    long long strongWins = 0;
    Millis now = 0;
    while (played < games) {
        ++now;
        const bool strongTurn =
            t.phase == server::Phase::playing && t.turn == kStrongSeat && now >= t.turnDeadline;
        const double before = elapsedMs();
        const double cpuBefore = threadCpuMs();
        server::onTimer(t, now);
        if (strongTurn) {
            decisionMs.push_back(elapsedMs() - before);
            decisionCpuMs.push_back(threadCpuMs() - cpuBefore);
        }
        // A settled game; the bots are ready at once, so the next one may already be dealt.
        if (!t.settled.empty()) {
            ++played;
            strongWins += t.lastWinner == kStrongSeat ? 1 : 0;
        }
        t.out.clear();
        t.settled.clear();
        t.log.clear();
    }
    std::sort(decisionMs.begin(), decisionMs.end());
    std::sort(decisionCpuMs.begin(), decisionCpuMs.end());
    std::printf("games %lld, %s bot (seat 1, %d playouts, %d ms) won %lld: %.1f%% "
                "(fair share 25%%)\n",
                played, std::string(server::botLevelName(*level)).c_str(), config.botPlayouts,
                config.botThinkMs, strongWins,
                100.0 * static_cast<double>(strongWins) / static_cast<double>(played));
    auto print = [](const char* clock, const std::vector<double>& ms) {
        std::printf("decisions %zu, %s: p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", ms.size(), clock,
                    percentile(ms, 0.5), percentile(ms, 0.99), ms.empty() ? 0.0 : ms.back());
    };
    print("wall clock", decisionMs);
    print("thread processor time", decisionCpuMs);
    std::printf("%.1f s in all\n", elapsedMs() / 1000);
    return 0;
}
