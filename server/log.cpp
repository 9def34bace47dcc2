/*
 * Stamps each message with local time and level and writes it to standard error; the quiet flag
 * drops info lines only.
 */
#include "log.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace vantrel::server {

namespace {
// A plain bool without a lock, so set it before other threads log.
bool quietLog = false;
}

void setQuiet(bool quiet) {
    quietLog = quiet;
}

void logLine(LogLevel level, std::string_view text) {
    if (quietLog && level == LogLevel::info) return;
    const auto now = std::chrono::system_clock::now();
    const std::time_t secs = std::chrono::system_clock::to_time_t(now);
    // The part within the second: 1234567 ms since the epoch gives 567.
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm tm{};
    localtime_r(&secs, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%H:%M:%S", &tm);
    const char* tag = level == LogLevel::info      ? "info"
                      : level == LogLevel::warning ? "warn"
                                                   : "error";
    // A string_view need not end in a null byte, so the precision bounds the read.
    std::fprintf(stderr, "%s.%03d %s %.*s\n", stamp, static_cast<int>(ms), tag,
                 static_cast<int>(text.size()), text.data());
}

} // namespace vantrel::server
