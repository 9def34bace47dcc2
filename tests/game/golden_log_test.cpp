// Whole seeded games pinned down event by event: every event each seat's session hands out, one
// line each with its time and seat, compared with the logs kept in tests/game/golden/. A
// difference fails at the first line that differs and leaves the whole actual log in the build
// folder. Run with VANTREL_UPDATE_GOLDEN=1 to write the kept logs again after an intended change,
// then read what changed before committing it.
#include "event_text.h"
#include "whole_game.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace vantrel::game {
namespace {

struct LoggedGame {
    const char* name; // the log's file name without ".txt"
    std::uint64_t seed;
    bool rejoin; // seat 0 loses its connection in a trick and rejoins
};

void PrintTo(const LoggedGame& game, std::ostream* out) {
    *out << game.name;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Empty when the two logs agree; else where they part, by line number from 1.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
    const std::vector<std::string> want = Lines(expected);
    const std::vector<std::string> got = Lines(actual);
    const std::string none = "(the log ends)";
    for (std::size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
        const std::string& a = i < want.size() ? want[i] : none;
        const std::string& b = i < got.size() ? got[i] : none;
        if (a != b)
            return "line " + std::to_string(i + 1) + "\n  expected: " + a + "\n  actual:   " + b;
    }
    return {};
}

class GoldenLog : public WholeGame, public ::testing::WithParamInterface<LoggedGame> {
protected:
    std::string Log() const {
        std::ostringstream log;
        for (const HandedEvent& h : handed)
            log << h.at << " seat" << h.seat << ' ' << EventText(h.event) << '\n';
        return log.str();
    }
};

TEST_P(GoldenLog, EverySeatsEventsAreTheKeptOnes) {
    const LoggedGame& game = GetParam();
    Begin(game.seed);
    ASSERT_TRUE(Playing());
    if (game.rejoin) {
        LoseConnectionInATrick(0);
        ASSERT_FALSE(HasFatalFailure());
        Rejoin(0);
        ASSERT_FALSE(HasFatalFailure());
    }
    PlayToEnd();
    ASSERT_FALSE(Playing()) << "the game ended";

    const std::string file = std::string(game.name) + ".txt";
    const std::filesystem::path kept = std::filesystem::path(VANTREL_GAME_GOLDEN_DIR) / file;
    const std::string actual = Log();
    if (std::getenv("VANTREL_UPDATE_GOLDEN") != nullptr) WriteFile(kept, actual);
    ASSERT_TRUE(std::filesystem::exists(kept))
        << "no kept log " << kept << "; run with VANTREL_UPDATE_GOLDEN=1 to write it";
    const std::filesystem::path written = std::filesystem::path(VANTREL_GAME_ACTUAL_DIR) / file;
    const std::string difference = FirstDifference(ReadFile(kept), actual);
    if (difference.empty()) {
        // A log an earlier run left behind no longer tells anything.
        std::filesystem::remove(written);
        return;
    }
    WriteFile(written, actual);
    FAIL() << "the events differ from " << kept << " at " << difference
           << "\nthe whole log of this run: " << written;
}

INSTANTIATE_TEST_SUITE_P(Seeded, GoldenLog,
                         ::testing::Values(LoggedGame{"seed7", 7, false},
                                           // Two bombs and a rocket: the multiplier goes to 16.
                                           LoggedGame{"seed83_bombs", 83, false},
                                           LoggedGame{"seed11_rejoin", 11, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vantrel::game
