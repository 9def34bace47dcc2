// The per-connection frame limit, with time passed in.
#include "frame_budget.h"

#include <gtest/gtest.h>
#include <vector>

namespace vantrel::server {
namespace {

// How many of the frames, sent at the given times, the budget refuses.
int refused(int rate, const std::vector<Millis>& times) {
    FrameBudget b = makeFrameBudget(rate, 0);
    int count = 0;
    for (Millis t : times)
        count += takeFrame(b, t) ? 0 : 1;
    return count;
}

// `frames` frames spread evenly over [from, to), then the same over [to, then).
std::vector<Millis> evenly(int frames, Millis from, Millis to, Millis then = -1) {
    std::vector<Millis> times;
    for (int i = 0; i < frames; ++i)
        times.push_back(from + (to - from) * i / frames);
    for (int i = 0; then > to && i < frames; ++i)
        times.push_back(to + (then - to) * i / frames);
    return times;
}

TEST(FrameBudget, NoStretchOfTimeCarriesMuchMoreThanTheRate) {
    struct Row {
        const char* name;
        std::vector<Millis> times;
        bool anyRefused;
    };
    const std::vector<Row> rows = {
        {"the rate, steadily, for ten seconds", evenly(400, 0, 10000), false},
        {"a burst of the rate after a quiet start", evenly(40, 5000, 5010), false},
        {"the rate twice, within 70 ms across a whole second", evenly(40, 960, 1000, 1030), true},
        {"twice the rate within 70 ms in the middle of a second", evenly(80, 400, 470), true},
        {"a fifth over the rate for ten seconds", evenly(480, 0, 10000), true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(refused(40, row.times) > 0, row.anyRefused) << row.name;
}

} // namespace
} // namespace vantrel::server
