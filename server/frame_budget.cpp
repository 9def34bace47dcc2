#include "frame_budget.h"

#include <algorithm>

namespace vantrel::server {

FrameBudget makeFrameBudget(int framesPerSecond, Millis now) {
    return FrameBudget{framesPerSecond, 1000 * std::int64_t{framesPerSecond}, now};
}

bool takeFrame(FrameBudget& budget, Millis now) {
    // A rate of r frames a second refills r thousandths of a frame every millisecond.
    const Millis elapsed = std::clamp<Millis>(now - budget.updated, 0, 1000);
    budget.tokens = std::min(1000 * budget.rate, budget.tokens + elapsed * budget.rate);
    budget.updated = std::max(budget.updated, now);
    if (budget.tokens < 1000) return false;
    budget.tokens -= 1000;
    return true;
}

} // namespace vantrel::server
