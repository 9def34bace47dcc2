// The client's log: why the table ended, and the few events that lead there, one line each with
// the time, in a file of the per-user state folder ($XDG_STATE_HOME/vantrel/vantrel.log, else
// ~/.local/state/vantrel/vantrel.log) or the file `--log=FILE` names. Never a password.
#pragma once

#include <QLoggingCategory>
#include <filesystem>
#include <optional>
#include <string_view>

Q_DECLARE_LOGGING_CATEGORY(lcClient)

namespace vantrel::app {

inline constexpr std::string_view kLogArgument = "--log=";

std::filesystem::path DefaultClientLog();

// Sends Qt's messages to the file as well as to standard error. A file past its size limit is
// moved aside to FILE.1 first. False, with the messages going to standard error only, when the
// file cannot be opened.
bool OpenClientLog(const std::filesystem::path& file);

} // namespace vantrel::app
