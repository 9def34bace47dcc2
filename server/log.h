// The server's log: one line per event on standard error, with the time. Never a password.
#pragma once

#include <string_view>

namespace vantrel::server {

enum class LogLevel { info, warning, error };

void setQuiet(bool quiet);
void logLine(LogLevel level, std::string_view text);
inline void logInfo(std::string_view text) {
    logLine(LogLevel::info, text);
}
inline void logWarning(std::string_view text) {
    logLine(LogLevel::warning, text);
}
inline void logError(std::string_view text) {
    logLine(LogLevel::error, text);
}

} // namespace vantrel::server
