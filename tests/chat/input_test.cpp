// The input box on the real table window: Enter and the send button, the flood gate, the
// frames queued, private lines by an avatar click and the prefix taken away by Backspace.
#include "app/forward.h"
#include "chat/chat.h"
#include "chat_fixture.h"
#include "net/net.h"
#include "protocol/wire/codepage.h"
#include "table/table.h"

#include <QLineEdit>

namespace {

using namespace vantrel;

using ChatInput = ChatTable;

TEST_F(ChatInput, EnterQueuesTheChatFrame) {
    Type(u"你好 all"_qs);
    Key(table::Chat, Qt::Key_Return, u"\r"_qs);
    const auto frames = Queued();
    ASSERT_EQ(frames.size(), 1U);
    const wire::Frame& frame = frames[0];
    // The expected frame starts zeroed and is compared whole, so a stray byte anywhere fails the
    // test. That includes the addressee in byte 11, which stays 0 for a line to all.
    wire::Frame expected{};
    expected[3] = 19;
    expected[6] = 1;
    const std::vector<std::uint8_t> text = wire::Utf8ToGbk("甲说道： 你好 all");
    std::copy(text.begin(), text.end(), expected.begin() + 16);
    expected[260] = 0x34;
    expected[261] = 0x12;
    EXPECT_EQ(frame, expected);
    EXPECT_TRUE(table::Chat->text().isEmpty());
    EXPECT_TRUE(net::chatText.isEmpty());
}

TEST_F(ChatInput, OneLinePerGateOpening) {
    ASSERT_FALSE(chat::TimerChat.isNull());
    EXPECT_EQ(chat::TimerChat->interval(), 800);
    // The timer rests until the first Enter. It runs while the gate is closed, so an active timer
    // and a closed gate go together.
    EXPECT_FALSE(chat::TimerChat->isActive());

    Type(u"一"_qs);
    Key(table::Chat, Qt::Key_Return, u"\r"_qs);
    EXPECT_TRUE(chat::TimerChat->isActive());
    Type(u"二"_qs);
    Key(table::Chat, Qt::Key_Enter, u"\r"_qs);
    EXPECT_EQ(Queued().size(), 1U) << "the second line came before the gate opened";
    EXPECT_TRUE(table::Chat->text().isEmpty()) << "the refused text is discarded";
    // The refusal is a local notice: it goes into the history and queues no frame.
    EXPECT_EQ(History(), QStringList{u"（发送消息太快！）"_qs});

    // Enter on an empty box while closed adds nothing to the history.
    Key(table::Chat, Qt::Key_Return, u"\r"_qs);
    EXPECT_EQ(History().size(), 1);

    // Calling the handler directly opens the gate without waiting. It also stops the timer, which
    // otherwise would go on ticking with the gate open.
    chat::OnTimerChat(); // the timer's tick, 800 ms later
    EXPECT_FALSE(chat::TimerChat->isActive());
    Type(u"三"_qs);
    Key(table::Chat, Qt::Key_Return, u"\r"_qs);
    const auto frames = Queued();
    // Queued() leaves the frames in place, so the count covers the whole test and the new line is
    // at index 1.
    ASSERT_EQ(frames.size(), 2U);
    EXPECT_EQ(FrameText(frames[1]), u"甲说道： 三"_qs);
}

TEST_F(ChatInput, EmptyEnterClosesTheGateAndSendsNothing) {
    Key(table::Chat, Qt::Key_Return, u"\r"_qs);
    EXPECT_TRUE(Queued().empty());
    // True means open. Even an Enter that sends nothing closes the gate, so the player has to wait
    // out the interval before the next line.
    EXPECT_FALSE(chat::chatGate);
    EXPECT_TRUE(chat::TimerChat->isActive());
}

TEST_F(ChatInput, SendButtonIgnoresTheGateAndClearsARefusedInput) {
    // The gate is closed by hand to show that the button's path does not look at it, unlike Enter.
    chat::chatGate = false;
    table::Chat->setText(u"按钮"_qs);
    app::forward::Call(app::forward::SendChatInput);
    ASSERT_EQ(Queued().size(), 1U);
    EXPECT_EQ(FrameText(Queued()[0]), u"甲说道： 按钮"_qs);

    // The click leaves nothing but the private prefix in the box. That composes to no line at all,
    // yet the box is still emptied.
    Click(table::Tou[3]);
    app::forward::Call(app::forward::SendChatInput);
    EXPECT_EQ(Queued().size(), 1U) << "only the prefix: nothing sent";
    EXPECT_TRUE(table::Chat->text().isEmpty());
}

TEST_F(ChatInput, LongChineseLineFillsTheTextFieldAndNoMore) {
    // A private line carries only the typed text: 120 double-byte characters, of which the
    // first 100 fill offsets 16 to 215.
    Click(table::Tou[2]);
    // Inserting at the cursor puts the text behind the prefix that the click wrote. Setting the
    // whole text would remove the prefix, and the line would go to all with the speaker's name
    // before it.
    table::Chat->insert(QString(120, QChar(0x724C)));
    Key(table::Chat, Qt::Key_Return, u"\r"_qs);
    const auto frames = Queued();
    ASSERT_EQ(frames.size(), 1U);
    const wire::Frame& frame = frames[0];
    EXPECT_EQ(FrameText(frame), QString(100, QChar(0x724C)));
    // C5 C6 is the GBK pair of the repeated character. Finding it complete in the last two bytes
    // of the field shows that the cut falls between characters and not inside one.
    EXPECT_EQ(frame[214], 0xC5);
    EXPECT_EQ(frame[215], 0xC6);
    // The 20 characters too many must not run on into the bytes between the text field and offset
    // 260.
    for (std::size_t i = 216; i < 260; ++i)
        EXPECT_EQ(frame[i], 0) << "offset " << i;
}

TEST_F(ChatInput, AvatarClickStartsAPrivateLine) {
    Type(u"早"_qs);
    Click(table::Tou[2]);
    EXPECT_EQ(table::Chat->text(), u"你对丙说 ：早"_qs) << "typed text kept after the prefix";
    EXPECT_EQ(table::Chat->cursorPosition(), table::Chat->text().size());
    // The target is a seat bit and not an index: picture 2 gives 1 << 2 = 4, and picture 1 below
    // gives 2.
    EXPECT_EQ(chat::privateMode.target, 4);

    Click(table::Tou[1]);
    EXPECT_EQ(table::Chat->text(), u"你对乙说 ：早"_qs) << "a second click changes the addressee";
    Type(u"安"_qs);
    Key(table::Chat, Qt::Key_Return, u"\r"_qs);
    const auto frames = Queued();
    ASSERT_EQ(frames.size(), 1U);
    EXPECT_EQ(frames[0][11], 2);
    // The prefix is cut off before sending. The addressee travels in byte 11 instead, and the text
    // holds what was typed before and after the two clicks.
    EXPECT_EQ(FrameText(frames[0]), u"早安"_qs);
    EXPECT_TRUE(chat::privateMode.prefix.isEmpty()) << "the next line goes to all";
}

TEST_F(ChatInput, AvatarClickActsOnlyOnASeatedPlayerWhileCountdownsRun) {
    net::countdownsActive = false;
    Click(table::Tou[2]);
    EXPECT_TRUE(table::Chat->text().isEmpty());
    // Turning the countdowns on again leaves the empty nickname as the one reason for the second
    // click to do nothing.
    net::countdownsActive = true;
    protocol::table.players[3].nickname.clear();
    Click(table::Tou[3]);
    EXPECT_TRUE(table::Chat->text().isEmpty());
}

TEST_F(ChatInput, BackspaceAtThePrefixReturnsToAll) {
    Click(table::Tou[2]);
    Type(u"hi"_qs);
    // The cursor stands directly behind the prefix. Backspace there takes the prefix away as a
    // whole and ends private mode, and the cursor goes to the end of the remaining text.
    table::Chat->setCursorPosition(int(chat::privateMode.prefix.size()));
    Key(table::Chat, Qt::Key_Backspace, u"\b"_qs);
    EXPECT_EQ(table::Chat->text(), u"hi"_qs);
    EXPECT_EQ(table::Chat->cursorPosition(), 2);
    EXPECT_TRUE(chat::privateMode.prefix.isEmpty());
    EXPECT_EQ(chat::privateMode.target, 0);

    // Behind the prefix Backspace only takes a character.
    Click(table::Tou[2]);
    // The click has put the cursor at the end of the text, so one ordinary character goes and the
    // private mode stays.
    Key(table::Chat, Qt::Key_Backspace, u"\b"_qs);
    EXPECT_EQ(table::Chat->text(), u"你对丙说 ："_qs + u"h"_qs);
    EXPECT_FALSE(chat::privateMode.prefix.isEmpty());
}

TEST_F(ChatInput, FullHistoryIsClearedAtTheNextKey) {
    // Adding the 101st line clears nothing by itself; the check runs at the next key. The second
    // loop starts from the emptied list, so it tests exactly 100 lines.
    for (int i = 0; i < 101; ++i)
        chat::AddHistoryLine(QString::number(i));
    Type(u"x"_qs);
    EXPECT_TRUE(History().isEmpty());
    for (int i = 0; i < 100; ++i)
        chat::AddHistoryLine(QString::number(i));
    Type(u"y"_qs);
    EXPECT_EQ(History().size(), 100) << "100 lines are kept";
}

TEST_F(ChatInput, F1InTheBoxIsTheHideKey) {
    int hidden = 0;
    const auto hideTable = app::forward::HideTable;
    app::forward::HideTable = [&] { ++hidden; };
    Key(table::Chat, Qt::Key_F1);
    // The lambda counts into a local variable, so the former hook must be back before the test
    // ends.
    app::forward::HideTable = hideTable;
    EXPECT_EQ(hidden, 1);
}

} // namespace
