// The chat's line building without widgets: filter, history wrapping, lines to send, lines
// received and the quick-phrase voice file.
#include "chat/chat.h"
#include "chat_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace vantrel::chat;
using vantrel::wire::ChatLine;

struct FilterRow {
    const char* name;
    QString text;
    QString filtered;
};

// The words are taken out one after another in a fixed order, each wherever it occurs, even inside
// a longer word. A longer word has to come before a shorter one it contains, or its tail would
// remain. There is no second round: a word that forms when its neighbours close up after its turn
// stays in the text.
TEST(FilterChat, RemovesEveryWordInOrder) {
    const FilterRow rows[] = {
        {"longer word first leaves nothing", u"婊子养的"_qs, u""_qs},
        {"shorter word alone", u"你这婊子"_qs, u"你这"_qs},
        {"case sensitive", u"Fuck SHIT"_qs, u"Fuck SHIT"_qs},
        {"every occurrence", u"fuck you fuck"_qs, u" you "_qs},
        {"several words in Chinese text", u"他妈的黄色淫秽色情"_qs, u"秽"_qs},
        {"removal joins a new word that stays", u"她妈它妈的的"_qs, u"她妈的"_qs},
        {"a clean line unchanged", u"甲说道： 一起玩吧 ok"_qs, u"甲说道： 一起玩吧 ok"_qs},
        {"ascii words inside others", u"shitake fuckup"_qs, u"ake up"_qs},
    };
    for (const FilterRow& row : rows)
        EXPECT_EQ(FilterChat(row.text), row.filtered) << row.name;
}

// A double-byte character counts two columns. A piece is closed once it has reached 44, so one
// that stands at 43 still takes a whole double-byte character and ends at 45. The space that opens
// a later piece is not counted: 22 double-byte characters still fit behind it. An empty line gives
// one empty piece, not an empty list.
TEST(WrapForHistory, PiecesOfFortyFourColumns) {
    struct Row {
        const char* name;
        QString line;
        QStringList pieces;
    };
    const QString han22 = QString(22, QChar(0x4E2D));
    const Row rows[] = {
        {"empty line", QString(), {QString()}},
        {"44 single-byte columns fit one piece", QString(44, 'a'), {QString(44, 'a')}},
        {"the 45th column opens a piece with a space", QString(45, 'a'), {QString(44, 'a'), " a"}},
        {"a double-byte character crossing 44 stays in its piece",
         QString(43, 'a') + u"中b"_qs,
         {QString(43, 'a') + u"中"_qs, " b"}},
        {"60 double-byte characters in three pieces",
         QString(60, QChar(0x4E2D)),
         {han22, " " + han22, " " + QString(16, QChar(0x4E2D))}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(WrapForHistory(row.line), row.pieces) << row.name;
}

TEST(ComposeLine, ToAllPrivateOrNothing) {
    const PrivateMode none{};
    // A private mode is a prefix plus a seat bit, here 4 for position 2. The mode below has the
    // same prefix but target 0, which addresses everybody.
    const PrivateMode toBing{PrivatePrefix(u"丙"_qs), 4};
    const PrivateMode noSeat{PrivatePrefix(u"丙"_qs), 0};
    struct Row {
        const char* name;
        QString input;
        PrivateMode mode;
        std::optional<Outgoing> sent;
    };
    // The input must begin with the exact prefix to count as private. If it does, the prefix is
    // dropped and the target set. With target 0 all players would read the line, so both names are
    // kept in the text. If the prefix was edited, the whole input is sent to all as ordinary text,
    // whatever the mode says.
    const Row rows[] = {
        {"empty input", QString(), none, std::nullopt},
        {"blanks only", u"   "_qs, none, std::nullopt},
        {"to all", u"你好"_qs, none, Outgoing{u"甲说道： 你好"_qs, 0}},
        {"prefix only", u"你对丙说 ："_qs, toBing, std::nullopt},
        {"prefix and blanks", u"你对丙说 ：  "_qs, toBing, std::nullopt},
        {"private line", u"你对丙说 ：出牌快点"_qs, toBing, Outgoing{u"出牌快点"_qs, 4}},
        {"private without a seat names both", u"你对丙说 ：hi"_qs, noSeat,
         Outgoing{u"甲对丙说 ：hi"_qs, 0}},
        {"a damaged prefix goes to all", u"你对丙 ：hi"_qs, toBing,
         Outgoing{u"甲说道： 你对丙 ：hi"_qs, 0}},
    };
    for (const Row& row : rows) {
        const auto sent = ComposeLine(row.input, row.mode, u"甲"_qs);
        // Past this check both sides hold a line or neither does, so the skip below covers both
        // dereferences.
        ASSERT_EQ(sent.has_value(), row.sent.has_value()) << row.name;
        if (!sent) continue;
        EXPECT_EQ(sent->text, row.sent->text) << row.name;
        EXPECT_EQ(sent->target, row.sent->target) << row.name;
    }
}

TEST(ComposePhrase, PrivateOnlyWhileTheInputHoldsThePrefix) {
    const PrivateMode toYi{PrivatePrefix(u"乙"_qs), 2};
    // The input decides whether the phrase is private, but its own text, the x, is not sent.
    const Outgoing privateLine = ComposePhrase(u"快点吧"_qs, u"你对乙说 ：x"_qs, toYi, u"甲"_qs);
    EXPECT_EQ(privateLine.text, u"快点吧"_qs);
    EXPECT_EQ(privateLine.target, 2);
    // The mode still names seat 2, but the prefix is gone from the box, so the phrase goes to all.
    const Outgoing toAll = ComposePhrase(u"快点吧"_qs, QString(), toYi, u"甲"_qs);
    EXPECT_EQ(toAll.text, u"甲说道： 快点吧"_qs);
    EXPECT_EQ(toAll.target, 0);
}

TEST(RetargetInput, KeepsWhatFollowedTheOldPrefix) {
    const QString yi = PrivatePrefix(u"乙"_qs);
    const QString ding = PrivatePrefix(u"丁"_qs);
    // The second argument is the prefix to take off. When it is empty, the new prefix is simply
    // put before the whole input.
    EXPECT_EQ(RetargetInput(QString(), QString(), yi), yi);
    EXPECT_EQ(RetargetInput(u"hello"_qs, QString(), yi), yi + u"hello"_qs);
    EXPECT_EQ(RetargetInput(yi + u"hello"_qs, yi, ding), ding + u"hello"_qs);
}

class IncomingLines : public ::testing::Test {
protected:
    void SetUp() override {
        const char* names[4] = {"甲", "乙", "丙", "丁"};
        for (std::size_t p = 0; p < 4; ++p) {
            // Position p gets the seat bit 1 << p, so the codes are 1, 2, 4 and 8. The lines below
            // name sender and addressee by these codes, while the result gives the sender as a
            // position from 0 to 3.
            state.seats[p].seatCode = std::uint8_t(1U << p);
            state.players[p].nickname = names[p];
        }
    }
    vantrel::protocol::TableState state;
};

TEST_F(IncomingLines, NamesOwnPlayerYouAndFiltersAllButNotices) {
    struct Row {
        const char* name;
        ChatLine line;
        QString text;
        bool notice;
        bool fromOwn;
        int sender;
    };
    // The own nickname becomes "you" wherever it occurs, also inside the message. A line with an
    // addressee gets a heading made from both names. Only the low four bits name the sender: 0x42
    // leaves 2, which is position 1.
    const Row rows[] = {
        {"to all from position 2",
         {4, 0, 0, 0, 0, "丙说道： 他妈的快点"},
         u"丙说道： 快点"_qs,
         false,
         false,
         2},
        {"to all from the own seat",
         {1, 0, 0, 0, 0, "甲说道： 甲来了"},
         u"你说道： 你来了"_qs,
         false,
         true,
         0},
        {"private from position 2 to the own seat",
         {4, 0, 1, 0, 0, "hi"},
         u"丙对你说道： hi"_qs,
         false,
         false,
         2},
        {"private from the own seat", {1, 0, 2, 0, 0, "hi"}, u"你对乙说道： hi"_qs, false, true, 0},
        {"private between two others",
         {8, 0, 2, 0, 0, "hi"},
         u"丁对乙说道： hi"_qs,
         false,
         false,
         3},
        {"high bits of the sender ignored", {0x42, 0, 0, 0, 0, "x"}, u"x"_qs, false, false, 1},
        {"notice keeps filter words",
         {0, 0, 0, 0, 0, "系统：黄色警告"},
         u"系统：黄色警告"_qs,
         true,
         false,
         0},
    };
    for (const Row& row : rows) {
        const IncomingLine shown = BuildIncomingLine(row.line, state);
        EXPECT_EQ(shown.text, row.text) << row.name;
        EXPECT_EQ(shown.notice, row.notice) << row.name;
        EXPECT_EQ(shown.fromOwn, row.fromOwn) << row.name;
        // A notice also reports position 0, the same as the own player, so a caller must look at
        // the notice and own flags before using the position.
        EXPECT_EQ(shown.senderPosition, row.sender) << row.name;
    }
}

TEST_F(IncomingLines, EmptyOwnNicknameReplacesNothing) {
    // An empty search text would match between all characters and scatter the replacement through
    // the line, so an empty nickname must skip the replacing.
    state.players[0].nickname.clear();
    EXPECT_EQ(BuildIncomingLine({1, 0, 0, 0, 0, "ab"}, state).text, u"ab"_qs);
}

TEST(PhraseVoiceFile, OnlyPlainNamesInsideTheVoiceFolder) {
    vantrel::protocol::PlayerRecord player;
    player.voicePart1 = "ab";
    player.voicePart2 = "c";
    player.sex = 1;
    struct Row {
        const char* name;
        ChatLine line;
        std::optional<QString> file;
    };
    // The name is v, the two voice parts, the sex, a 0, the letter and the number: v, ab, c, 1, 0,
    // a, 12. Without the quick-phrase flag, or with a letter that is zero, a separator or above
    // ASCII, there is no name at all, and the caller plays nothing.
    const Row rows[] = {
        {"quick phrase", {2, 1, 0, 'a', 12, ""}, u"vabc10a12.wav"_qs},
        {"not a quick phrase", {2, 0, 0, 'a', 12, ""}, std::nullopt},
        {"code zero", {2, 1, 0, 0, 12, ""}, std::nullopt},
        {"code is a separator", {2, 1, 0, '/', 12, ""}, std::nullopt},
        {"code above ASCII", {2, 1, 0, 0xB0, 12, ""}, std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(PhraseVoiceFile(row.line, player), row.file) << row.name;
}

} // namespace
