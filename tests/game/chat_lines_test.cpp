// Chat lines as text: the word filter, the lines the player sends, how received lines read at this
// seat, and the voice file of a quick phrase.
#include "game/chat_lines.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace vantrel::game {
namespace {

// Filter words are cut one after another in a single pass, so their order matters: were 婊子 cut
// before the longer word, the first row would leave 养的. Text that a cut joins is not searched
// again for words already passed: taking 它妈的 out of 她妈它妈的的 leaves 她妈的.
TEST(FilterChat, RemovesEveryWordInOrder) {
    struct Row {
        const char* name;
        const char* text;
        const char* filtered;
    };
    // Matching ignores word boundaries and leaves the blanks around a cut, hence "ake up" and "
    // you ".
    const Row rows[] = {
        {"longer word first leaves nothing", "婊子养的", ""},
        {"shorter word alone", "你这婊子", "你这"},
        {"case sensitive", "Fuck SHIT", "Fuck SHIT"},
        {"every occurrence", "fuck you fuck", " you "},
        {"several words in Chinese text", "他妈的黄色淫秽色情", "秽"},
        {"removal joins a new word that stays", "她妈它妈的的", "她妈的"},
        {"a clean line unchanged", "甲说道： 一起玩吧 ok", "甲说道： 一起玩吧 ok"},
        {"ascii words inside others", "shitake fuckup", "ake up"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(FilterChat(row.text), row.filtered) << row.name;
}

TEST(ComposeLine, ToAllPrivateOrNothing) {
    const PrivateMode none{};
    // The second value is the addressee's seat code, one bit per position: 4 is position 2. Zero
    // stands for no seat.
    const PrivateMode toBing{PrivatePrefix("丙"), 4};
    const PrivateMode noSeat{PrivatePrefix("丙"), 0};
    struct Row {
        const char* name;
        std::string input;
        PrivateMode mode;
        std::optional<Outgoing> sent;
    };
    // An Outgoing with seat 0 goes to all. With seat 4 the prefix is stripped and only 出牌快点 is
    // sent. Without a seat the text must name both sides itself, so the leading 你 becomes 甲. A
    // prefix missing its 说 no longer matches and counts as ordinary text.
    const Row rows[] = {
        {"empty input", "", none, std::nullopt},
        {"blanks only", "   ", none, std::nullopt},
        {"to all", "你好", none, Outgoing{"甲说道： 你好", 0}},
        {"prefix only", "你对丙说 ：", toBing, std::nullopt},
        {"prefix and blanks", "你对丙说 ：  ", toBing, std::nullopt},
        {"private line", "你对丙说 ：出牌快点", toBing, Outgoing{"出牌快点", 4}},
        {"private without a seat names both", "你对丙说 ：hi", noSeat,
         Outgoing{"甲对丙说 ：hi", 0}},
        {"a damaged prefix goes to all", "你对丙 ：hi", toBing,
         Outgoing{"甲说道： 你对丙 ：hi", 0}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ComposeLine(row.input, row.mode, "甲"), row.sent) << row.name;
}

// The mode still holds seat 2 here; the empty input decides, so the result carries seat 0.
TEST(ComposePhrase, GoesToAllOnceTheInputLostThePrefix) {
    const PrivateMode toYi{PrivatePrefix("乙"), 2};
    EXPECT_EQ(ComposePhrase("快点吧", "", toYi, "甲"), (Outgoing{"甲说道： 快点吧", 0}));
}

// Arguments are the current input, the old prefix and the new one, which takes the old one's place
// at the front.
TEST(RetargetInput, KeepsWhatFollowedTheOldPrefix) {
    const std::string yi = PrivatePrefix("乙");
    const std::string ding = PrivatePrefix("丁");
    EXPECT_EQ(RetargetInput("", "", yi), yi);
    EXPECT_EQ(RetargetInput(yi + "hello", yi, ding), ding + "hello");
}

TEST(BuildIncomingLine, NamesTheOwnPlayerYouAndFiltersAllButNotices) {
    TableState table = FreshTableState("me");
    const char* names[4] = {"甲", "乙", "丙", "丁"};
    for (std::size_t p = 0; p < 4; ++p) {
        // Codes 1, 2, 4 and 8 for positions 0 to 3; position 0 is the own seat.
        table.seats[p].seatCode = std::uint8_t(1U << p);
        table.players[p].nickname = names[p];
    }
    struct Row {
        const char* name;
        wire::ChatLine line;
        const char* text;
        bool notice;
        bool fromOwn;
        int sender;
    };
    // A line starts with the sender's seat code, and its third value is the addressee's. 0x42
    // keeps only its low bits, 2, which is position 1. A notice also reports position 0, so
    // callers must check the notice flag before taking that for the own seat.
    const Row rows[] = {
        {"private from position 2 to the own seat",
         {4, 0, 1, 0, 0, "丙对你说：他妈的快点"},
         "丙对你说道： 丙对你说：快点",
         false,
         false,
         2},
        {"private from the own seat", {1, 0, 2, 0, 0, "hi"}, "你对乙说道： hi", false, true, 0},
        {"private between two others", {8, 0, 2, 0, 0, "hi"}, "丁对乙说道： hi", false, false, 3},
        {"high bits of the sender ignored", {0x42, 0, 0, 0, 0, "x"}, "x", false, false, 1},
        {"notice keeps filter words",
         {0, 0, 0, 0, 0, "系统：黄色警告"},
         "系统：黄色警告",
         true,
         false,
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const IncomingLine shown = BuildIncomingLine(row.line, table);
        EXPECT_EQ(shown.text, row.text);
        EXPECT_EQ(shown.notice, row.notice);
        EXPECT_EQ(shown.fromOwn, row.fromOwn);
        EXPECT_EQ(shown.senderPosition, row.sender);
    }
    // An empty own nickname names nobody "你".
    table.players[0].nickname.clear();
    // An empty string matches at any point of a text, so replacing the nickname blindly would put
    // 你 into "ab".
    EXPECT_EQ(BuildIncomingLine({1, 0, 0, 0, 0, "ab"}, table).text, "ab");
}

TEST(PhraseVoiceFile, OnlyPlainNamesInsideTheVoiceFolder) {
    PlayerRecord player;
    player.voicePart1 = "ab";
    player.voicePart2 = "c";
    player.sex = 1;
    struct Row {
        const char* name;
        wire::ChatLine line;
        std::optional<std::string> file;
    };
    // The code and number end the name: 'a' and 12 give a12. A zero, a slash or a byte above ASCII
    // yields no file at all.
    const Row rows[] = {
        {"quick phrase", {2, 1, 0, 'a', 12, ""}, "vabc10a12.wav"},
        {"not a quick phrase", {2, 0, 0, 'a', 12, ""}, std::nullopt},
        {"code zero", {2, 1, 0, 0, 12, ""}, std::nullopt},
        {"code is a separator", {2, 1, 0, '/', 12, ""}, std::nullopt},
        {"code above ASCII", {2, 1, 0, 0xB0, 12, ""}, std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(PhraseVoiceFile(row.line, player), row.file) << row.name;
    // Voice parts from the server cannot lead out of the folder either.
    player.voicePart1 = "../";
    // The slash turns into an underscore while the dots stay, so the name remains a single path
    // component.
    EXPECT_EQ(PhraseVoiceFile({2, 1, 0, 'a', 1, ""}, player), "v.._c10a1.wav");
}

} // namespace
} // namespace vantrel::game
