// The 272-byte frame that every message between client and game server is cut into.
// There is no length prefix and no checksum: the byte stream is cut purely by counting.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vantrel::wire {

inline constexpr std::size_t kFrameSize = 272;

using Frame = std::array<std::uint8_t, kFrameSize>;

namespace offset {
inline constexpr std::size_t command = 3;
inline constexpr std::size_t senderSeat = 6; // client frames: the sender's own seat code
inline constexpr std::size_t subCode = 15;
inline constexpr std::size_t payload = 16;
inline constexpr std::size_t echoToken = 260; // 2 bytes, first byte at 260
inline constexpr std::size_t rejoinKey = 268; // 4 bytes, little-endian
} // namespace offset

} // namespace vantrel::wire
