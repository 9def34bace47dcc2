// The recorded games as the web pages and the export read them: a read-only connection of its
// own to the database, so that readers never touch the hall nor wait behind the store thread.
#pragma once

#include "store.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::server {

// What an account's game list holds at most.
inline constexpr std::size_t kRecentGamesListed = 20;

struct ReplayFile {
    bool known = false; // the game has a record
    std::string bytes;  // the replay file (protocol/replay/replay.h), when it could be made
    std::size_t frames = 0;
    std::string problem; // empty when `bytes` holds the file
};

class GameArchive {
public:
    // Throws std::runtime_error when the database cannot be opened.
    explicit GameArchive(const std::string& databasePath);

    std::vector<RecentGame> recentGames(std::string_view account);
    // The game played again from its record.
    ReplayFile replayFile(std::int64_t gameId);

private:
    std::mutex mutex_; // the web pages' worker threads share the connection
    Store store_;
};

// Writes the file whole or not at all: a temporary file in the same folder, synced, then
// renamed over `path`. Returns what went wrong, empty on success.
std::string writeFileAtomically(const std::string& path, std::string_view bytes);

} // namespace vantrel::server
