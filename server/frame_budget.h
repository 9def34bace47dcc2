// How many frames one connection may send: a token bucket that holds one second's worth of
// frames and refills at the allowed rate, so that no stretch of time, wherever it starts,
// carries much more than the rate (a fixed one-second window lets twice the rate through
// across its boundary). Time is passed in.
#pragma once

#include "table.h"

#include <cstdint>

namespace vantrel::server {

struct FrameBudget {
    std::int64_t rate = 0;   // frames a second
    std::int64_t tokens = 0; // thousandths of a frame, at most 1000 * rate
    Millis updated = 0;
};

FrameBudget makeFrameBudget(int framesPerSecond, Millis now);
// Counts one frame arriving at `now`; false when it is over the limit.
bool takeFrame(FrameBudget& budget, Millis now);

} // namespace vantrel::server
