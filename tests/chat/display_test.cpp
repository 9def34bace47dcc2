// Received chat lines through the dispatcher: history, ticker, the phrase voice and the blink.
#include "app/app.h"
#include "app/forward.h"
#include "chat/chat.h"
#include "chat_fixture.h"
#include "net/net.h"
#include "protocol/dispatch/dispatch.h"
#include "protocol/wire/server_messages.h"
#include "sound/sound.h"

#include <QFileInfo>
#include <QListWidget>
#include <QScrollBar>

namespace {

using namespace vantrel;

using ChatDisplay = ChatTable;

// Encoding and dispatching in one call takes every case through the wire format too. The callers
// check the results right after it returns, without running an event loop.
void Receive(const wire::ChatLine& line) {
    dispatch::Dispatch(wire::Encode(line));
}

TEST_F(ChatDisplay, LineFromAnotherSeatIsShownVoicedAndBlinks) {
    // The fields run sender seat, quick-phrase flag, addressee, voice letter, voice number, text.
    // Seat 4 speaks privately to the own seat 1, so a heading naming both goes before the filtered
    // text.
    Receive({4, 1, 1, 'q', 7, "丙对你说：他妈的快出牌"});
    const QString shown = u"丙对你说道： 丙对你说：快出牌"_qs;
    EXPECT_EQ(History(), QStringList{shown});
    EXPECT_EQ(Ticker(), (QStringList{u"正在连接服务器..."_qs, shown})) << "below start-up's line";
    ASSERT_EQ(sounds_.size(), 1);
    EXPECT_EQ(sounds_[0], sound::voiceDir + u"vab00q7.wav"_qs);
    EXPECT_TRUE(QFileInfo(sounds_[0]).absolutePath().endsWith(u"common/qmxpa"_qs));
    EXPECT_EQ(net::chatBlinks, 8);
    EXPECT_TRUE(net::tickSlots[net::kChatBlinkSlot].armed);
    EXPECT_EQ(net::tickSlots[net::kChatBlinkSlot].counter, 0);
}

TEST_F(ChatDisplay, TheTickBlinksTheChatButtonEightTimes) {
    std::vector<bool> pictures; // true: highlighted
    const auto showChatButton = app::forward::ShowChatButton;
    app::forward::ShowChatButton = [&](bool highlighted) { pictures.push_back(highlighted); };
    Receive({2, 0, 0, 0, 0, "hi"});
    // The bound of 100 ends the loop even if the slot stays armed. Stopping the timer after each
    // manual tick leaves the loop to drive the blinking.
    for (int i = 0; i < 100 && net::tickSlots[net::kChatBlinkSlot].armed; ++i) {
        net::Tick();
        net::TimerBong->stop();
    }
    // The hook has to go back before the test returns, because the lambda holds the local vector
    // by reference.
    app::forward::ShowChatButton = showChatButton;
    EXPECT_FALSE(net::tickSlots[net::kChatBlinkSlot].armed);
    EXPECT_EQ(pictures,
              (std::vector<bool>{true, false, true, false, true, false, true, false, false}));
}

TEST_F(ChatDisplay, OwnLineAndNoticeNeitherBlinkNorSpeak) {
    // Both lines carry the voice data of a line that speaks, so the silence comes from the sender:
    // 1 is the own seat, 0 a notice.
    Receive({1, 1, 0, 'q', 7, "甲说道： 来了"});
    Receive({0, 1, 0, 'q', 7, "系统：色情内容将被封号"});
    EXPECT_EQ(History(), (QStringList{u"你说道： 来了"_qs, u"系统：色情内容将被封号"_qs}));
    EXPECT_TRUE(sounds_.isEmpty());
    EXPECT_FALSE(net::tickSlots[net::kChatBlinkSlot].armed);
    EXPECT_EQ(net::chatBlinks, 0);
}

TEST_F(ChatDisplay, TickerKeepsTheLastTwoLinesNewestBelow) {
    // With both rows empty the first line lands in the upper one; otherwise start-up's line would
    // still hold it.
    app::ClearSysmsg(0);
    app::ClearSysmsg(1);
    Receive({2, 0, 0, 0, 0, "一"});
    EXPECT_EQ(Ticker(), (QStringList{u"一"_qs, QString()}));
    Receive({2, 0, 0, 0, 0, "二"});
    EXPECT_EQ(Ticker(), (QStringList{u"一"_qs, u"二"_qs}));
    Receive({2, 0, 0, 0, 0, "三"});
    EXPECT_EQ(Ticker(), (QStringList{u"二"_qs, u"三"_qs}));
}

TEST_F(ChatDisplay, LongLineIsCutInTheTickerAndWrappedInTheHistory) {
    app::ClearSysmsg(0);
    const QString line = QString(60, QChar(0x724C));
    Receive({0, 0, 0, 0, 0, line.toStdString()});
    // The ticker cuts by characters, the history by columns: 44 columns are 22 double-byte
    // characters, so 60 split into 22, 22 and 16.
    EXPECT_EQ(Ticker()[0], line.left(45));
    const QStringList history = History();
    ASSERT_EQ(history.size(), 3);
    EXPECT_EQ(history[0], line.left(22));
    EXPECT_EQ(history[1], u" "_qs + line.mid(22, 22));
    EXPECT_EQ(history[2], u" "_qs + line.mid(44));
    const QListWidget& list = chat::Talk().Text1;
    EXPECT_EQ(list.verticalScrollBar()->value(), list.verticalScrollBar()->maximum());
}

TEST_F(ChatDisplay, VoiceFileThatCannotBeNamedStaysSilent) {
    // A slash as voice letter gives no file name, but the text must still reach the history.
    Receive({4, 1, 0, '/', 7, "x"});
    EXPECT_TRUE(sounds_.isEmpty());
    EXPECT_EQ(History().size(), 1);
}

} // namespace
