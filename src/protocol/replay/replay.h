// A finished game as a file: the frames a spectator of the table received, each with the time
// it was sent, so that the client can show the game again at its own pace. The server writes
// it from its game records; the client reads it. Little-endian throughout:
//
//   "VTRP"  magic
//   u16     version (1)
//   u16     room title length n (bytes), then n bytes of UTF-8 text
//   u64     the game's id in the server's records
//   u32     frame count c, then c times: u32 milliseconds since the first frame, 272 bytes
//
// Times never go backwards. Nothing may follow the last frame.
#pragma once

#include "protocol/wire/frame.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::replay {

inline constexpr std::uint16_t kVersion = 1;
inline constexpr std::size_t kMaxTitleBytes = 256;
// Far more than any game sends a spectator (a long game is a few hundred frames), and small
// enough that a file claiming more is refused before anything is read into memory.
inline constexpr std::uint32_t kMaxFrames = 100'000;

struct TimedFrame {
    std::uint32_t atMs = 0; // since the first frame
    wire::Frame frame{};
    bool operator==(const TimedFrame&) const = default;
};

struct Replay {
    std::string roomTitle; // UTF-8
    std::uint64_t gameId = 0;
    std::vector<TimedFrame> frames;
    bool operator==(const Replay&) const = default;
};

// The file's bytes. The title is cut to kMaxTitleBytes at a character boundary.
std::string Serialize(const Replay& replay);

struct ReadResult {
    Replay replay;
    std::string problem; // empty when the bytes were a replay
};
ReadResult Parse(std::string_view bytes);
// Reads the whole file, at most what kMaxFrames frames take; `problem` names the file.
ReadResult ReadFile(const std::string& path);

} // namespace vantrel::replay
