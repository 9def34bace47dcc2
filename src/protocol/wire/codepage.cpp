#include "protocol/wire/codepage.h"

#include <array>
#include <cerrno>
#include <iconv.h>
#include <optional>

namespace vantrel::wire {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD in UTF-8
constexpr std::uint8_t kQuestionMark = '?';
constexpr std::array<std::uint8_t, 2> kFullWidthQuestionMark = {0xA3, 0xBF};

// One open conversion per direction and thread; glibc's gconv module stays loaded meanwhile.
class Conversion {
public:
    Conversion(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
    ~Conversion() {
        if (ok()) iconv_close(handle_);
    }
    Conversion(const Conversion&) = delete;
    Conversion& operator=(const Conversion&) = delete;

    // Converts one whole character; nothing when it does not convert completely.
    std::optional<std::string> convert(std::string_view in) {
        if (!ok()) return std::nullopt;
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        std::array<char, 16> out{};
        char* inPtr = const_cast<char*>(in.data());
        std::size_t inLeft = in.size();
        char* outPtr = out.data();
        std::size_t outLeft = out.size();
        if (iconv(handle_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) ||
            inLeft != 0) {
            return std::nullopt;
        }
        return std::string(out.data(), out.size() - outLeft);
    }

private:
    bool ok() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t handle_;
};

Conversion& FromGbk() {
    thread_local Conversion conversion("UTF-8", "CP936");
    return conversion;
}

Conversion& ToGbk() {
    thread_local Conversion conversion("CP936", "UTF-8");
    return conversion;
}

struct CodePoint {
    char32_t value = 0;
    std::size_t length = 1; // bytes taken from the input
    bool valid = false;
};

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
CodePoint NextCodePoint(std::string_view text, std::size_t at) {
    const auto lead = static_cast<std::uint8_t>(text[at]);
    if (lead < 0x80) return {lead, 1, true};
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return {};
    }
    if (at + length > text.size()) return {};
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<std::uint8_t>(text[at + i]);
        if ((next & 0xC0) != 0x80) return {};
        value = (value << 6) | (next & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {};
    return {value, length, true};
}

void AppendUtf8(std::string& out, char32_t value) {
    if (value < 0x80) {
        out.push_back(static_cast<char>(value));
    } else if (value < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (value >> 6)));
        out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
    } else if (value < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (value >> 12)));
        out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (value >> 18)));
        out.push_back(static_cast<char>(0x80 | ((value >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
    }
}

// The GBK code of one character, or nothing. Only codes of the shape the readers expect are
// accepted: one byte below 0x80, or a lead byte with its trail byte (this refuses the lone 0x80
// that code page 936 gives the euro sign, which a reader would take as a lead byte).
std::optional<std::string> GbkCodeFromIconv(std::string_view utf8Char) {
    std::optional<std::string> code = ToGbk().convert(utf8Char);
    if (!code) return std::nullopt;
    const bool single = code->size() == 1 && static_cast<std::uint8_t>((*code)[0]) < 0x80;
    const bool pair = code->size() == 2 && static_cast<std::uint8_t>((*code)[0]) >= 0x80;
    if (!single && !pair) return std::nullopt;
    return code;
}

// What iconv answered for each character of the basic plane, asked once per character and
// thread: a conversion through iconv costs far more than the frame it fills, and the same few
// hundred characters (names, levels, captions) are written again and again. Code page 936 has
// no character beyond the basic plane; those still go to iconv, which refuses them.
class GbkCodes {
public:
    std::optional<std::string> of(char32_t value, std::string_view utf8Char) {
        if (value < 0x80) return std::string(1, static_cast<char>(value));
        if (value > 0xFFFF) return GbkCodeFromIconv(utf8Char);
        std::uint16_t& known = codes_[value];
        if (known == kUnknown) {
            const std::optional<std::string> code = GbkCodeFromIconv(utf8Char);
            // A two-byte code has a lead byte of 0x80 or more, so it never equals either mark.
            known = code && code->size() == 2
                        ? static_cast<std::uint16_t>(static_cast<std::uint8_t>((*code)[0]) << 8 |
                                                     static_cast<std::uint8_t>((*code)[1]))
                        : kNoCode;
        }
        if (known == kNoCode) return std::nullopt;
        return std::string{static_cast<char>(known >> 8), static_cast<char>(known & 0xFF)};
    }

private:
    static constexpr std::uint16_t kUnknown = 0;
    static constexpr std::uint16_t kNoCode = 1;
    std::vector<std::uint16_t> codes_ = std::vector<std::uint16_t>(0x10000, kUnknown);
};

std::optional<std::string> GbkCode(const CodePoint& point, std::string_view utf8Char) {
    thread_local GbkCodes codes;
    return codes.of(point.value, utf8Char);
}

// The character of each GBK pair (a lead byte of 0x80 or more and any byte) as iconv reads it,
// asked once per pair and thread: U+FFFD
// for a pair that is not one character.
class GbkPairs {
public:
    std::string of(std::uint8_t lead, std::uint8_t trail) {
        char32_t& known = characters_[static_cast<std::size_t>(lead - 0x80) << 8 | trail];
        if (known == kUnknown) {
            const std::array<char, 2> pair = {static_cast<char>(lead), static_cast<char>(trail)};
            std::optional<std::string> text = FromGbk().convert({pair.data(), pair.size()});
            // A pair is one character; 0x80 followed by a byte converts as two and is refused.
            const bool one =
                text && !text->empty() && NextCodePoint(*text, 0).length == text->size();
            known = one ? NextCodePoint(*text, 0).value : kReplacementCharacter;
        }
        std::string out;
        AppendUtf8(out, known);
        return out;
    }

private:
    static constexpr char32_t kUnknown = 0; // no pair of a lead byte converts to U+0000
    static constexpr char32_t kReplacementCharacter = U'\uFFFD';
    std::vector<char32_t> characters_ = std::vector<char32_t>(0x8000, kUnknown); // lead >= 0x80
};

std::string CharacterOfPair(std::uint8_t lead, std::uint8_t trail) {
    thread_local GbkPairs pairs;
    return pairs.of(lead, trail);
}

} // namespace

std::string GbkToUtf8(std::span<const std::uint8_t> gbk) {
    std::string out;
    out.reserve(gbk.size());
    for (std::size_t i = 0; i < gbk.size();) {
        if (gbk[i] < 0x80) {
            out.push_back(static_cast<char>(gbk[i]));
            ++i;
            continue;
        }
        if (i + 1 == gbk.size()) {
            out.append(kReplacement);
            break;
        }
        out.append(CharacterOfPair(gbk[i], gbk[i + 1]));
        i += 2;
    }
    return out;
}

std::vector<std::uint8_t> Utf8ToGbk(std::string_view utf8, std::size_t maxBytes,
                                    std::size_t maxChars) {
    std::vector<std::uint8_t> out;
    std::size_t chars = 0;
    for (std::size_t i = 0; i < utf8.size() && chars < maxChars;) {
        const CodePoint point = NextCodePoint(utf8, i);
        std::optional<std::string> code;
        if (point.valid) code = GbkCode(point, utf8.substr(i, point.length));
        const std::size_t size = code ? code->size() : 1;
        if (out.size() + size > maxBytes) break;
        if (code) {
            out.insert(out.end(), code->begin(), code->end());
        } else {
            out.push_back(kQuestionMark);
        }
        ++chars;
        i += point.length;
    }
    return out;
}

std::vector<std::uint8_t> Utf8ToGbkPairs(std::string_view utf8, std::size_t maxBytes) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < utf8.size() && out.size() + 2 <= maxBytes;) {
        const CodePoint point = NextCodePoint(utf8, i);
        i += point.length;
        char32_t value = point.valid ? point.value : U'\uFF1F';
        if (value == U' ') {
            value = U'\u3000';
        } else if (value > U' ' && value < 0x7F) {
            value += 0xFEE0; // the full-width block mirrors printable ASCII
        }
        std::string wide;
        AppendUtf8(wide, value);
        std::optional<std::string> code = GbkCode(NextCodePoint(wide, 0), wide);
        if (code && code->size() == 2) {
            out.insert(out.end(), code->begin(), code->end());
        } else {
            out.insert(out.end(), kFullWidthQuestionMark.begin(), kFullWidthQuestionMark.end());
        }
    }
    return out;
}

bool IsSingleByteText(std::string_view utf8) {
    for (char c : utf8) {
        if (static_cast<std::uint8_t>(c) >= 0x80) return false;
    }
    return true;
}

} // namespace vantrel::wire
