/*
 * Checks the readers and writers of single fields in a fixed-size frame: numbers, amounts, three
 * kinds of text and the echo token. For the readers, With lays bytes into a zeroed frame and the
 * value read at that offset is compared. The writer tests mostly read back through the matching
 * reader, so they rely on the reader tests.
 */
#include "protocol/wire/fields.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::wire {
namespace {

const std::string kReplacement = "\xEF\xBF\xBD";

using Bytes = std::vector<std::uint8_t>;

// A row that runs past the frame is a mistake in the test: at() says so.
Frame With(std::size_t first, const Bytes& bytes) {
    // Zeroed first, so a text shorter than its field finds its terminator right after the given
    // bytes.
    Frame frame{};
    std::size_t at = first;
    for (std::uint8_t byte : bytes)
        frame.at(at++) = byte;
    return frame;
}

struct U32Row {
    const char* name;
    std::size_t first;
    Bytes bytes;
    std::optional<std::int32_t> value;
};

class ReadU32Test : public testing::TestWithParam<U32Row> {};

TEST_P(ReadU32Test, Reads) {
    const U32Row& row = GetParam();
    EXPECT_EQ(ReadU32(With(row.first, row.bytes), row.first), row.value);
}

// The lowest byte comes first: 78 56 34 12 reads as 0x12345678. A fourth byte of 0x7F still
// passes, while 0x80 or 0xFF gives no value, so a result is not negative. A read at 270 would need
// bytes up to 273, past the frame's last offset, 271.
INSTANTIATE_TEST_SUITE_P(
    Rows, ReadU32Test,
    testing::Values(U32Row{"Zero", 16, {0, 0, 0, 0}, 0},
                    U32Row{"LeastSignificantFirst", 16, {0x78, 0x56, 0x34, 0x12}, 0x12345678},
                    U32Row{"LargestPositive", 16, {0xFF, 0xFF, 0xFF, 0x7F}, 0x7FFFFFFF},
                    U32Row{"HighBitOfLowerBytesIsFine", 16, {0x80, 0x80, 0x80, 0x00}, 0x808080},
                    U32Row{"FourthByteBit7IsAFault", 268, {0x00, 0x00, 0x00, 0x80}, std::nullopt},
                    U32Row{"AllOnesIsAFault", 16, {0xFF, 0xFF, 0xFF, 0xFF}, std::nullopt},
                    U32Row{"PastTheEndIsAFault", 270, {0x01, 0x01}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct AmountRow {
    const char* name;
    Bytes bytes; // from offset 17
    double value;
};

class ReadAmountTest : public testing::TestWithParam<AmountRow> {};

// The eight bytes lie at 17 to 24. The one at 24 weighs most, so reading starts there and works
// down to 17.
TEST_P(ReadAmountTest, ReadsMostSignificantByteFirst) {
    EXPECT_EQ(ReadAmount(With(17, GetParam().bytes), 17), GetParam().value);
}

// In the mixed row 0x10 is 16 and 0x27 times 256 is 9984, together 10000.
INSTANTIATE_TEST_SUITE_P(
    Rows, ReadAmountTest,
    testing::Values(AmountRow{"Zero", {0, 0, 0, 0, 0, 0, 0, 0}, 0},
                    AmountRow{"FirstByteIsLeastSignificant", {1, 0, 0, 0, 0, 0, 0, 0}, 1},
                    AmountRow{"LastByteIsMostSignificant", {0, 0, 0, 0, 0, 0, 0, 1}, 0x1p56},
                    AmountRow{"Mixed", {0x10, 0x27, 0, 0, 0, 0, 0, 0}, 10000},
                    AmountRow{"ExactBelowTwoTo53", {1, 0, 0, 0, 0, 0, 0x10, 0}, 0x1p52 + 1},
                    // value * 256 + byte in doubles: the low byte of a 64-bit value rounds away.
                    AmountRow{"AllOnesRoundsToTwoTo64",
                              {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                              0x1p64}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WriteAmount, WritesWholeNonNegativeValuesLittleEndian) {
    for (double value : {0.0, 1.0, 255.0, 256.0, 123456789.0, 0x1p53}) {
        Frame frame{};
        WriteAmount(frame, 80, value);
        EXPECT_EQ(ReadAmount(frame, 80), value);
    }
    Frame frame{};
    // The fraction is dropped: 300 is 1 * 256 + 44, so the low byte is 44.
    WriteAmount(frame, 80, 300.75);
    EXPECT_EQ(frame[80], 44);
    EXPECT_EQ(frame[81], 1);
    for (double odd : {-5.0, std::nan(""), -std::numeric_limits<double>::infinity()}) {
        Frame zero{};
        WriteAmount(zero, 80, odd);
        EXPECT_EQ(ReadAmount(zero, 80), 0) << odd;
    }
    Frame huge{};
    // Too large for eight bytes, so the value is capped; what was written reads back rounded to
    // two to the 64th.
    WriteAmount(huge, 80, 1e30);
    EXPECT_EQ(ReadAmount(huge, 80), 0x1p64);
}

TEST(ReadGbkText, StopsAtZeroWhereACharacterStarts) {
    EXPECT_EQ(ReadGbkText(With(16, {'a', 0xD5, 0xC5, 0, 'b'}), 16, 48), "a张");
    // A zero after a lead byte is part of the pair, not the end of the text.
    EXPECT_EQ(ReadGbkText(With(16, {0xD5, 0, 'b', 0}), 16, 48), kReplacement + "b");
}

TEST(ReadGbkText, FillsTheFieldExactlyWithoutATerminator) {
    Frame frame{};
    // Sixteen two-byte characters fill offsets 16 to 47, which leaves no room for a zero.
    for (std::size_t i = 16; i < 48; i += 2)
        frame[i] = 0xD5, frame[i + 1] = 0xC5;
    frame[48] = 'x'; // the next field
    std::string expected;
    for (int i = 0; i < 16; ++i)
        expected += "张";
    EXPECT_EQ(ReadGbkText(frame, 16, 48), expected);
}

TEST(ReadGbkText, LeadByteAtTheLastOffsetStandsAlone) {
    Frame frame = With(44, {'a', 'b', 'c', 0xD5});
    frame[48] = 0xC5; // would complete the character, but lies past the limit
    EXPECT_EQ(ReadGbkText(frame, 44, 48), "abc" + kReplacement);
}

TEST(ReadGbkText, LimitPastTheFrameEndsAtTheFrame) {
    // The lead byte lies at 271, the frame's last offset, so the limit of 1000 cannot give it a
    // partner.
    Frame frame = With(268, {'k', 'e', 'y', 0xD5});
    EXPECT_EQ(ReadGbkText(frame, 268, 1000), "key" + kReplacement);
    EXPECT_EQ(ReadGbkText(frame, 300, 400), "");
    // A limit before the start gives an empty text, as does a start past the frame.
    EXPECT_EQ(ReadGbkText(frame, 48, 16), "");
}

TEST(ReadByteText, ReadsOneCharacterPerByte) {
    // The last argument is a byte count here and in ReadPairText, whereas ReadGbkText takes the
    // offset where the field ends.
    EXPECT_EQ(ReadByteText(With(168, {'b', 'o', 'b', 0, 'x'}), 168, 16), "bob");
    EXPECT_EQ(ReadByteText(With(168, {'a', 'b', 'c', 'd'}), 168, 3), "abc");
    // Bytes above 0x7F are kept apart from each other rather than all becoming one mark.
    EXPECT_EQ(ReadByteText(With(168, {'a', 0xE9, 0xFF}), 168, 16), "aéÿ");
}

TEST(ReadPairText, ReadsDoubleByteCharactersUntilAZeroFirstByte) {
    EXPECT_EQ(ReadPairText(With(72, {0xB1, 0xB1, 0xBE, 0xA9, 0, 0xB1}), 72, 8), "北京");
    // The second byte of a pair may be zero; only a zero first byte ends the text.
    EXPECT_EQ(ReadPairText(With(72, {0xB1, 0, 0xBE, 0xA9}), 72, 8), kReplacement + "京");
    // An odd count leaves the last byte out; single-byte characters are not pair text.
    EXPECT_EQ(ReadPairText(With(72, {0xB1, 0xB1, 0xBE, 0xA9}), 72, 3), "北");
    // 'A' and 'B' are taken together as one pair, which is no character.
    EXPECT_EQ(ReadPairText(With(72, {'A', 'B', 0xB1, 0xB1}), 72, 8), kReplacement + "北");
}

TEST(WriteText, WritesWholeCharactersThatFit) {
    Frame frame{};
    // The field has four bytes: "ab" and one double-byte character fill it, and the second
    // character is left out whole. The result is the number of bytes written.
    EXPECT_EQ(WriteGbkText(frame, 44, 48, "ab张三"), 4u);
    EXPECT_EQ(ReadGbkText(frame, 44, 48), "ab张");
    EXPECT_EQ(frame[48], 0);

    // é fits in one byte; 张 does not and becomes a single '?'.
    EXPECT_EQ(WriteByteText(frame, 168, 16, "bé张!"), 4u);
    EXPECT_EQ(ReadByteText(frame, 168, 16), "bé?!");

    EXPECT_EQ(WritePairText(frame, 72, 8, "中华人民共和国"), 8u);
    EXPECT_EQ(ReadPairText(frame, 72, 8), "中华人民");
    EXPECT_EQ(frame[80], 0);

    // The count allows 16 bytes, but only 270 and 271 are left in the frame.
    EXPECT_EQ(WriteByteText(frame, 270, 16, "abcd"), 2u);
}

TEST(EchoToken, IsBytes260And261LowFirst) {
    Frame frame{};
    WriteEchoToken(frame, 0xBEEF);
    EXPECT_EQ(frame[260], 0xEF);
    EXPECT_EQ(frame[261], 0xBE);
    EXPECT_EQ(ReadEchoToken(frame), 0xBEEF);
}

} // namespace
} // namespace vantrel::wire
