// How a lobby hands over the launch line without putting it on a command line, where every local
// user can read it (and the passwords in it) in the process list: the line travels through an
// inherited descriptor, a pipe, and the client's single argument names that descriptor. The
// client and the lobby stand-in both use these.
#pragma once

#include <cstddef>
#include <string_view>

namespace vantrel::app {

// The client's single argument "--launch-line-fd=N": the line is read from descriptor N. No launch
// line can start with it, so a plain line from another lobby is never taken for it.
inline constexpr std::string_view kLaunchLineFdArgument = "--launch-line-fd=";

// The client's two arguments "--replay FILE": a finished game shown from its replay file.
inline constexpr std::string_view kReplayArgument = "--replay";

// The most a handed-over line may hold. Far above the longest line the client accepts, and no more
// than a pipe buffers even at its smallest, so the lobby writes it whole before the client runs.
inline constexpr std::size_t kLaunchLineLimit = 4096;

} // namespace vantrel::app
