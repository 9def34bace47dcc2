// The window messages between the table and the lobby that launched it. The table posts them to
// the lobby's window and answers them on its own; the lobby reads them to follow the table, so
// the numbers never change meaning.
#pragma once

#include <cstdint>

namespace vantrel::game {

inline constexpr std::uint32_t kConnectingNotice = 0x16; // the table connects; the lobby: again
inline constexpr std::uint32_t kReadyNotice = 0x303;     // connected, then logged in
inline constexpr std::uint32_t kLeaveReply = 0x400;      // not in a game / leave the table
inline constexpr std::uint32_t kInGameReply = 0x465;     // a game is in progress
inline constexpr std::uint32_t kNotLoggedInReply = 0x466;

} // namespace vantrel::game
