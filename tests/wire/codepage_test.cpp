#include "protocol/wire/codepage.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iconv.h>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::wire {
namespace {

using Bytes = std::vector<std::uint8_t>;

const std::string kReplacement = "\xEF\xBF\xBD";

struct GbkRow {
    const char* name;
    Bytes gbk;
    std::string utf8;
};

class GbkToUtf8Test : public testing::TestWithParam<GbkRow> {};

TEST_P(GbkToUtf8Test, Converts) {
    EXPECT_EQ(GbkToUtf8(GetParam().gbk), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, GbkToUtf8Test,
    testing::Values(GbkRow{"Ascii", {'a', 'b', '1'}, "ab1"},
                    GbkRow{"DoubleByte", {0xD5, 0xC5, 0xC8, 0xFD}, "张三"},
                    GbkRow{"Mixed", {'[', 0xB4, 0xF3, 0xCD, 0xF5, ']'}, "[大王]"},
                    GbkRow{"LoneLeadAtEnd", {'x', 0xD5}, "x" + kReplacement},
                    // The reader takes a lead byte and the next byte together, even when the
                    // pair is no character.
                    GbkRow{"InvalidPairTakesBothBytes", {0x81, '0', 'z'}, kReplacement + "z"},
                    GbkRow{"LeadWithZeroTrail", {0xD5, 0x00, 'z'}, kReplacement + "z"},
                    GbkRow{"EuroByteIsALeadByte", {0x80, 'a'}, kReplacement},
                    GbkRow{"Empty", {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct Utf8Row {
    const char* name;
    std::string utf8;
    std::size_t maxBytes;
    std::size_t maxChars;
    Bytes gbk;
};

class Utf8ToGbkTest : public testing::TestWithParam<Utf8Row> {};

TEST_P(Utf8ToGbkTest, Converts) {
    const Utf8Row& row = GetParam();
    EXPECT_EQ(Utf8ToGbk(row.utf8, row.maxBytes, row.maxChars), row.gbk);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Utf8ToGbkTest,
    testing::Values(Utf8Row{"Ascii", "hi", kNoLimit, kNoLimit, {'h', 'i'}},
                    Utf8Row{"DoubleByte", "张三", kNoLimit, kNoLimit, {0xD5, 0xC5, 0xC8, 0xFD}},
                    Utf8Row{"NoCodeBecomesQuestionMark",
                            "a\xF0\x9F\x98\x80"
                            "b",
                            kNoLimit,
                            kNoLimit,
                            {'a', '?', 'b'}},
                    // Code page 936 gives the euro sign the single byte 0x80, which every reader
                    // would take as a lead byte; it is not written.
                    Utf8Row{"EuroSign", "€", kNoLimit, kNoLimit, {'?'}},
                    Utf8Row{"MalformedUtf8", "a\xC3(b", kNoLimit, kNoLimit, {'a', '?', '(', 'b'}},
                    Utf8Row{"Surrogate", "\xED\xA0\x80", kNoLimit, kNoLimit, {'?', '?', '?'}},
                    Utf8Row{"TruncatedSequence", "a\xE5\xBC", kNoLimit, kNoLimit, {'a', '?', '?'}},
                    Utf8Row{"ByteLimitKeepsPairsWhole", "a张三", 4, kNoLimit, {'a', 0xD5, 0xC5}},
                    Utf8Row{
                        "CharacterLimit", "张三abc", kNoLimit, 3, {0xD5, 0xC5, 0xC8, 0xFD, 'a'}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8ToGbkPairs, WritesEveryCharacterAsTwoBytes) {
    EXPECT_EQ(Utf8ToGbkPairs("北京"), (Bytes{0xB1, 0xB1, 0xBE, 0xA9}));
    // Printable ASCII has full-width double-byte forms.
    EXPECT_EQ(GbkToUtf8(Utf8ToGbkPairs("V 1")), "Ｖ\u3000１");
    EXPECT_EQ(GbkToUtf8(Utf8ToGbkPairs("\t\xF0\x9F\x98\x80")), "？？");
    EXPECT_EQ(Utf8ToGbkPairs("北京", 3), (Bytes{0xB1, 0xB1}));
}

TEST(Codepage, RoundTripsTextOfBothWidths) {
    for (const std::string text : {"", "abc", "玩家退出了游戏！", "金币不够，退出游戏！ 12:3:4",
                                   "[VIP] 小王", "不符合规则！"}) {
        EXPECT_EQ(GbkToUtf8(Utf8ToGbk(text)), text);
    }
}

// What iconv itself makes of a whole text in one call, or nothing when any of it fails.
std::optional<Bytes> IconvWhole(const char* to, const char* from, const Bytes& in) {
    const iconv_t handle = iconv_open(to, from);
    if (handle == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    Bytes out(in.size() * 4 + 4);
    char* inPtr = reinterpret_cast<char*>(const_cast<std::uint8_t*>(in.data()));
    std::size_t inLeft = in.size();
    char* outPtr = reinterpret_cast<char*>(out.data());
    std::size_t outLeft = out.size();
    const bool ok =
        iconv(handle, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1);
    iconv_close(handle);
    if (!ok || inLeft != 0) return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

Bytes BytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

std::string Utf8Of(char32_t c) {
    if (c < 0x80) return std::string(1, static_cast<char>(c));
    if (c < 0x800)
        return {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    return {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
            static_cast<char>(0x80 | (c & 0x3F))};
}

std::size_t CharacterCount(const Bytes& utf8) {
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](std::uint8_t b) { return (b & 0xC0) != 0x80; }));
}

// The conversions remember what iconv answered; the bytes on the wire must stay those iconv
// gives, for every character and every pair, the first time and every later time.
TEST(Codepage, EveryCharacterAndEveryPairConvertsAsIconvConvertsIt) {
    for (int pass = 0; pass < 2; ++pass) {
        for (char32_t c = 1; c <= 0xFFFF; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF) continue;
            const std::string text = Utf8Of(c);
            std::optional<Bytes> expected = IconvWhole("CP936", "UTF-8", BytesOf(text));
            // The lone 0x80 of the euro sign would read as a lead byte: it is never written.
            if (!expected || (expected->size() == 1 && (*expected)[0] >= 0x80))
                expected = Bytes{'?'};
            ASSERT_EQ(Utf8ToGbk(text), *expected) << "U+" << std::hex << static_cast<int>(c);
        }
        for (int lead = 0x80; lead <= 0xFF; ++lead) {
            for (int trail = 0; trail <= 0xFF; ++trail) {
                const Bytes pair = {static_cast<std::uint8_t>(lead),
                                    static_cast<std::uint8_t>(trail)};
                const std::optional<Bytes> read = IconvWhole("UTF-8", "CP936", pair);
                // iconv reads 0x80 and its trail byte as two characters; the reader takes a
                // pair as one.
                const std::string expected = read && CharacterCount(*read) == 1
                                                 ? std::string(read->begin(), read->end())
                                                 : kReplacement;
                ASSERT_EQ(GbkToUtf8(pair), expected) << std::hex << lead << " " << trail;
            }
        }
    }
}

TEST(Codepage, SingleByteTextIsAscii) {
    EXPECT_TRUE(IsSingleByteText("bob_01$"));
    EXPECT_FALSE(IsSingleByteText("bé"));
    EXPECT_FALSE(IsSingleByteText("张"));
}

} // namespace
} // namespace vantrel::wire
