/*
 * Converts single fields between the bytes of a frame and UTF-8 text, integers and doubles.
 * Multi-byte numbers are little-endian, and text comes in three forms: code-page text, one byte
 * per character, and one pair per character. Window clips a read to the frame and Room does the
 * same for a write, so the text functions see only bytes that exist. The writers add no
 * terminator; a shorter text ends at a zero byte only if the frame was zero there before.
 */
#include "protocol/wire/fields.h"

#include "protocol/wire/codepage.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

namespace vantrel::wire {
namespace {

// The part [first, first + count) that lies inside the frame.
std::span<const std::uint8_t> Window(const Frame& frame, std::size_t first, std::size_t count) {
    // This test must come first: with first past the end, frame.size() - first would wrap to a
    // huge count.
    if (first >= frame.size()) return {};
    return std::span<const std::uint8_t>(frame).subspan(first,
                                                        std::min(count, frame.size() - first));
}

// Copies without a bounds check of its own, so callers must already have cut bytes to what Room
// allows.
std::size_t Put(Frame& frame, std::size_t first, const std::vector<std::uint8_t>& bytes) {
    std::copy(bytes.begin(), bytes.end(), frame.begin() + static_cast<std::ptrdiff_t>(first));
    return bytes.size();
}

std::size_t Room(const Frame& frame, std::size_t first, std::size_t count) {
    return first >= frame.size() ? 0 : std::min(count, frame.size() - first);
}

} // namespace

std::string ReadGbkText(const Frame& frame, std::size_t first, std::size_t limit) {
    const std::span<const std::uint8_t> field =
        Window(frame, first, limit > first ? limit - first : 0);
    std::size_t end = 0;
    // Steps by whole characters, so a zero is an end mark only where a character starts, not as
    // the second byte of a pair. A lead byte at the very end steps one too far: 41 42 B0 gives end
    // = 4 in a field of 3, which the min below brings back.
    while (end < field.size() && field[end] != 0)
        end += field[end] < 0x80 ? 1 : 2;
    return GbkToUtf8(field.first(std::min(end, field.size())));
}

std::string ReadByteText(const Frame& frame, std::size_t first, std::size_t count) {
    std::string text;
    for (std::uint8_t byte : Window(frame, first, count)) {
        if (byte == 0) break;
        if (byte < 0x80) {
            text.push_back(static_cast<char>(byte));
        } else {
            // Values from 0x80 to 0xFF need two UTF-8 bytes: 0xE9 becomes C3 A9.
            text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return text;
}

std::string ReadPairText(const Frame& frame, std::size_t first, std::size_t count) {
    // Clearing the lowest bit rounds an odd count down, 7 to 6, so no half pair is read.
    const std::span<const std::uint8_t> field = Window(frame, first, count & ~std::size_t{1});
    std::string text;
    for (std::size_t i = 0; i + 1 < field.size() && field[i] != 0; i += 2) {
        // A pair holds one double-byte character; anything else is not a character.
        text += field[i] >= 0x81 ? GbkToUtf8(field.subspan(i, 2)) : "\xEF\xBF\xBD";
    }
    return text;
}

std::optional<std::int32_t> ReadU32(const Frame& frame, std::size_t first) {
    const std::span<const std::uint8_t> field = Window(frame, first, 4);
    // With the top bit refused, the shift by 24 below stays within a signed int and the result is
    // never negative.
    if (field.size() != 4 || (field[3] & 0x80) != 0) return std::nullopt;
    return static_cast<std::int32_t>(field[0] | (field[1] << 8) | (field[2] << 16) |
                                     (field[3] << 24));
}

double ReadAmount(const Frame& frame, std::size_t first) {
    const std::span<const std::uint8_t> field = Window(frame, first, 8);
    if (field.size() != 8) return 0;
    double value = 0;
    // Runs from the last byte down to the first, so 2C 01 followed by six zeros gives 1 * 256 + 44
    // = 300.
    for (std::size_t i = field.size(); i-- > 0;)
        value = value * 256 + field[i];
    return value;
}

std::size_t WriteGbkText(Frame& frame, std::size_t first, std::size_t limit, std::string_view text,
                         std::size_t maxChars) {
    const std::size_t room = Room(frame, first, limit > first ? limit - first : 0);
    return Put(frame, first, Utf8ToGbk(text, room, maxChars));
}

// Turns each UTF-8 character into one byte, the reverse of ReadByteText. The loop counts bytes
// written, while i moves by the length of the source character, so a long character still takes
// only one place in the field.
std::size_t WriteByteText(Frame& frame, std::size_t first, std::size_t count,
                          std::string_view text) {
    const std::size_t room = Room(frame, first, count);
    std::size_t written = 0;
    for (std::size_t i = 0; i < text.size() && written < room; ++written) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        std::uint8_t byte = '?';
        std::size_t length = 1;
        if (lead < 0x80) {
            byte = lead;
        } else if ((lead & 0xE0) == 0xC0 && i + 1 < text.size() &&
                   (static_cast<std::uint8_t>(text[i + 1]) & 0xC0) == 0x80) {
            // C3 A9 gives (3 << 6) | 0x29 = 0xE9. The range test below leaves '?' for values above
            // 0xFF and for overlong forms such as C1 81, which would give 0x41.
            const unsigned value = ((lead & 0x1F) << 6) | (text[i + 1] & 0x3F);
            if (value >= 0x80 && value <= 0xFF) byte = static_cast<std::uint8_t>(value);
            length = 2;
        } else {
            // Skip the rest of a longer character; it is one '?'.
            while (i + length < text.size() &&
                   (static_cast<std::uint8_t>(text[i + length]) & 0xC0) == 0x80) {
                ++length;
            }
        }
        frame[first + written] = byte;
        i += length;
    }
    return written;
}

std::size_t WritePairText(Frame& frame, std::size_t first, std::size_t count,
                          std::string_view text) {
    return Put(frame, first, Utf8ToGbkPairs(text, Room(frame, first, count)));
}

void WriteU32(Frame& frame, std::size_t first, std::uint32_t value) {
    for (std::size_t i = 0; i < 4 && first + i < frame.size(); ++i) {
        frame[first + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

void WriteAmount(Frame& frame, std::size_t first, double value) {
    constexpr double kTwoTo64 = 18446744073709551616.0;
    std::uint64_t whole = 0;
    // NaN, infinities and values below 1 leave whole at 0. Values of 2^64 or more are capped
    // before the cast, since converting an out-of-range double to an integer is undefined.
    if (std::isfinite(value) && value >= 1) {
        whole = value >= kTwoTo64 ? ~std::uint64_t{0} : static_cast<std::uint64_t>(value);
    }
    for (std::size_t i = 0; i < 8 && first + i < frame.size(); ++i) {
        frame[first + i] = static_cast<std::uint8_t>(whole >> (8 * i));
    }
}

// Bytes 34 12 read as 0x1234. Both offsets are constants inside the frame, so no bounds check is
// needed here.
EchoToken ReadEchoToken(const Frame& frame) {
    return static_cast<EchoToken>(frame[offset::echoToken] | (frame[offset::echoToken + 1] << 8));
}

void WriteEchoToken(Frame& frame, EchoToken token) {
    frame[offset::echoToken] = static_cast<std::uint8_t>(token);
    frame[offset::echoToken + 1] = static_cast<std::uint8_t>(token >> 8);
}

} // namespace vantrel::wire
