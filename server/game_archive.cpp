/*
 * Looks up recorded games and turns one into replay bytes; a separate function puts bytes on disk.
 * A replay goes from stored bytes through decoding and replaying to serializing, and a missing or
 * unreadable record ends it early with `problem` set. Both queries lock the mutex around the
 * store.
 */
#include "game_archive.h"

#include "game_record.h"
#include "game_replay.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel::server {

GameArchive::GameArchive(const std::string& databasePath)
    : store_(openStoreReadOnly(databasePath)) {}

std::vector<RecentGame> GameArchive::recentGames(std::string_view account) {
    const std::lock_guard lock(mutex_);
    return server::recentGames(store_, account, kRecentGamesListed);
}

ReplayFile GameArchive::replayFile(std::int64_t gameId) {
    // Declared outside the block so that the lock covers the load alone; decoding and replaying
    // then hold up no other query.
    std::optional<std::string> bytes;
    {
        const std::lock_guard lock(mutex_);
        bytes = loadGameRecord(store_, gameId);
    }
    ReplayFile file;
    if (!bytes) {
        file.problem = "no recorded game " + std::to_string(gameId);
        return file;
    }
    // Set before decoding, so a damaged record reports known with a problem, a missing one not
    // known.
    file.known = true;
    const DecodedGameRecord decoded = decodeGameRecord(*bytes);
    if (!decoded.problem.empty()) {
        file.problem =
            "the record of game " + std::to_string(gameId) + " cannot be read: " + decoded.problem;
        return file;
    }
    const replay::Replay replay = replayGame(decoded.record, static_cast<std::uint64_t>(gameId));
    file.frames = replay.frames.size();
    file.bytes = replay::Serialize(replay);
    return file;
}

std::string writeFileAtomically(const std::string& path, std::string_view bytes) {
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return "cannot create a file next to " + path + ": " + std::strerror(errno);
    std::size_t written = 0;
    // A short write resumes at `written`; an error other than EINTR leaves it below the size, so
    // `complete` becomes false.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    // mkstemp makes the file for its owner alone; a replay is for whoever may read the folder.
    const bool complete = written == bytes.size() && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    // Saved because close may overwrite errno.
    const int failure = errno;
    if (::close(fd) != 0 || !complete || ::rename(temporary.c_str(), path.c_str()) != 0) {
        const std::string why = std::strerror(complete ? errno : failure);
        ::unlink(temporary.c_str());
        return "cannot write " + path + ": " + why;
    }
    return {};
}

} // namespace vantrel::server
