// How the table client's process ends. The lobby that launched the client reads the status to
// tell the player why the table closed, so the numbers never change meaning.
#pragma once

namespace vantrel::game {

enum ExitStatus : int {
    kExitNormal = 0,
    kExitStartupError = 1,
    kExitAlreadyRunning = 2,
    kExitNoCommandLine = 3,
    kExitLobbyGone = 4,
    kExitQueueOverflow = 5,
    kExitDispatchFault = 6,
    kExitLoginRefused = 7, // the server did not accept the account and password
    kExitRejoinRefused = 8,
    kExitRemovedFromTable = 9,
    kExitServerUnreachable = 10,     // no answer from the game server in time
    kExitStartFailed = 11,           // the account was accepted but the server could not seat it
    kExitRuntimeFolderUnusable = 12, // the per-user runtime folder is not this user's own
    kExitReplayUnreadable = 13,      // "--replay FILE" names no file that holds a replay
};
// One past the highest status: every status below it has a meaning.
inline constexpr int kExitStatusCount = 14;

} // namespace vantrel::game
