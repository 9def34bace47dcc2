// A card as the server sends it: one 32-bit code whose fields the rules read by name.
// The server decides which cards are wild; nothing here ever sets or clears the wild flag.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vantrel::rules {

using CardCode = std::int32_t;

inline constexpr CardCode kWildFlag = 0x010000;
inline constexpr CardCode kThreeMark = 0x200000;

inline constexpr int kSmallJoker = 16;
inline constexpr int kBigJoker = 17;
inline constexpr int kTwo = 15;
inline constexpr int kAce = 14;

constexpr int suitBit(CardCode code) {
    return code & 0x0F;
}
constexpr int stoodForNibble(CardCode code) {
    return (code >> 4) & 0x0F;
}
constexpr int rankOf(CardCode code) {
    return (code >> 8) & 0xFF;
}
// Only the low nibble of byte 2 counts: 0x21 (wild and three-marked) is wild, 0x20 is not.
constexpr bool isWild(CardCode code) {
    return ((code >> 16) & 0x0F) == 1;
}
constexpr std::int32_t sortKey(CardCode code) {
    return code & 0x00FFFFFF;
}
constexpr int serverSlot(CardCode code) {
    return (code >> 24) & 0xFF;
}

constexpr CardCode makeCard(int rank, int suit, bool wild = false, int slot = 0) {
    return static_cast<CardCode>((slot & 0x7F) << 24 | (wild ? kWildFlag : 0) | (rank & 0xFF) << 8 |
                                 (suit & 0x0F));
}

// Position of the highest set bit of a one-bit mask (suit bit, seat code); 0 for 1 and below.
std::uint8_t bitIndex(std::int16_t mask);

// " 3" ... " 10", " J", " Q", " K", " A", " 2", " 小王", " 大王"; nothing outside 3-17.
std::string cardText(int value);
std::string cardText(std::span<const std::int16_t> values);

} // namespace vantrel::rules
