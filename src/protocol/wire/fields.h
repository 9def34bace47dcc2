// Field readers and writers over a frame. Every reader takes the frame and offsets counted from
// its first byte and never changes the frame; every writer writes only its own bytes. Offsets
// past the end of the frame read as nothing and are not written.
#pragma once

#include "protocol/wire/frame.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::wire {

using EchoToken = std::uint16_t; // bytes 260 (low) and 261 (high)

// Code-page-936 text from first while the offset is below limit; stops at a zero byte where a
// character should start. A byte of 0x80 or more takes the next byte with it, except at
// limit - 1, where it stands alone (and reads as U+FFFD).
std::string ReadGbkText(const Frame& frame, std::size_t first, std::size_t limit);

// One character per byte, at most count bytes; stops at a zero byte. Bytes are read as
// ISO 8859-1 so that no two different byte strings read as the same text.
std::string ReadByteText(const Frame& frame, std::size_t first, std::size_t count);

// One double-byte character per pair, at most count bytes; stops at a pair whose first byte is
// zero. A pair that is no double-byte character reads as U+FFFD.
std::string ReadPairText(const Frame& frame, std::size_t first, std::size_t count);

// Four bytes little-endian. A set bit 7 in the fourth byte does not fit the client's signed
// 32-bit fields and is a fault: nothing is returned.
std::optional<std::int32_t> ReadU32(const Frame& frame, std::size_t first);

// Eight bytes little-endian accumulated into a double, most significant byte first
// (value = value * 256 + next byte), so values above 2^53 round as the client always has.
double ReadAmount(const Frame& frame, std::size_t first);

// Writers. Text is written whole characters at a time while it fits; the bytes after it are
// left as they are (a fresh frame is all zero). Each returns the number of bytes written.
std::size_t WriteGbkText(Frame& frame, std::size_t first, std::size_t limit, std::string_view text,
                         std::size_t maxChars = static_cast<std::size_t>(-1));
// Characters above U+00FF have no byte and are written as '?'.
std::size_t WriteByteText(Frame& frame, std::size_t first, std::size_t count,
                          std::string_view text);
std::size_t WritePairText(Frame& frame, std::size_t first, std::size_t count,
                          std::string_view text);
void WriteU32(Frame& frame, std::size_t first, std::uint32_t value);
// Negative and non-finite amounts are written as 0; the fraction is dropped.
void WriteAmount(Frame& frame, std::size_t first, double value);

EchoToken ReadEchoToken(const Frame& frame);
void WriteEchoToken(Frame& frame, EchoToken token);

} // namespace vantrel::wire
