#include "protocol/wire/codepage.h"

#include <gtest/gtest.h>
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

TEST(Codepage, SingleByteTextIsAscii) {
    EXPECT_TRUE(IsSingleByteText("bob_01$"));
    EXPECT_FALSE(IsSingleByteText("bé"));
    EXPECT_FALSE(IsSingleByteText("张"));
}

} // namespace
} // namespace vantrel::wire
