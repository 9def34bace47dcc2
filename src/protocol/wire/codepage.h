// Code page 936 (GBK) conversion, shared by the client and the server. Text inside the programs
// is UTF-8; text on the wire and in the files of the platform is GBK.
//
// Invalid input never fails: a GBK character that does not convert becomes U+FFFD, a UTF-8
// sequence that is malformed or has no GBK code becomes '?'.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::wire {

inline constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

// GBK bytes to UTF-8. A byte below 0x80 is one character; a byte of 0x80 or more is a lead byte
// that takes the next byte with it, so a lead byte as the last byte stands alone (and becomes
// U+FFFD). Zero bytes are kept as characters; the frame readers stop at them before calling this.
std::string GbkToUtf8(std::span<const std::uint8_t> gbk);

// UTF-8 to GBK bytes, one or two bytes per character. Stops before the character that would
// make the result longer than maxBytes or hold more than maxChars characters, so a double-byte
// character is never cut in half.
std::vector<std::uint8_t> Utf8ToGbk(std::string_view utf8, std::size_t maxBytes = kNoLimit,
                                    std::size_t maxChars = kNoLimit);

// UTF-8 to GBK with every character as a double-byte code, as the pair-text fields need.
// Printable ASCII becomes its full-width form (U+FF01..U+FF5E, space U+3000); a character with
// no double-byte code becomes the full-width question mark.
std::vector<std::uint8_t> Utf8ToGbkPairs(std::string_view utf8, std::size_t maxBytes = kNoLimit);

// True when every character has a single-byte code in code page 936, that is, is ASCII.
bool IsSingleByteText(std::string_view utf8);

} // namespace vantrel::wire
