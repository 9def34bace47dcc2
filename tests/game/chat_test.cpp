// Chat at the session: received lines as this seat reads them, the chat button's blink, and the
// lines the player sends through the flood gate, privately or as quick phrases.
#include "game/session.h"
#include "protocol/wire/client_messages.h"
#include "protocol/wire/server_messages.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace vantrel::game {
namespace {

constexpr std::uint8_t kOwn = 2;
constexpr std::uint8_t kRight = 4; // position 1

class ChatTest : public ::testing::Test {
protected:
    void SetUp() override {
        wire::LoginReply login;
        login.result = wire::sub::loginAccepted;
        session.receive(wire::Encode(login), now);
        for (const auto& [seat, name] :
             {std::pair<std::uint8_t, const char*>{kOwn, "me"}, {kRight, "right"}}) {
            wire::PlayerInfo info;
            info.ownSeat = kOwn;
            info.seat = seat;
            info.account = name;
            info.nickname = std::string(name) + "昵称";
            info.voicePart1 = "1";
            info.voicePart2 = "2";
            session.receive(wire::Encode(info), now);
        }
        session.takeEvents();
        session.takeFrames();
    }

    std::vector<Event> Take() { return session.takeEvents(); }

    // The one chat frame sent since the last look, if any.
    std::optional<wire::ChatSend> Sent() {
        std::optional<wire::ChatSend> sent;
        for (const wire::Frame& frame : session.takeFrames())
            if (auto chat = wire::Decode<wire::ChatSend>(frame)) sent = *chat;
        return sent;
    }

    Session session{SessionConfig{"me", false, false, ""}};
    Millis now = 0;
};

TEST_F(ChatTest, ALineFromAnotherPlayerIsFilteredVoicedAndBlinksTheChatButton) {
    wire::ChatLine line{kRight, 1, 0, 'a', 3, "right昵称说道： 他妈的快点"};
    session.receive(wire::Encode(line), now);
    EXPECT_EQ(Take(), (std::vector<Event>{VoicePlayed{"v120"
                                                      "0a3.wav"},
                                          ChatShown{"right昵称说道： 快点"}}));
    std::vector<bool> lit;
    for (int step = 0; step < 10; ++step) {
        now += kChatBlinkMs;
        session.advance(now);
        for (const Event& event : Take())
            if (const auto* button = std::get_if<ChatButtonLit>(&event)) lit.push_back(button->lit);
    }
    EXPECT_EQ(lit, (std::vector<bool>{true, false, true, false, true, false, true, false, false}));

    // The own line names the player "你" and blinks nothing.
    session.receive(wire::Encode(wire::ChatLine{kOwn, 0, 0, 0, 0, "me昵称说道： 好"}), now);
    EXPECT_EQ(Take(), (std::vector<Event>{ChatShown{"你说道： 好"}}));
    EXPECT_FALSE(session.nextDeadline() && *session.nextDeadline() < now + kChatBlinkMs);
}

TEST_F(ChatTest, EnterSendsOneLineAMomentTheSendButtonAnyTime) {
    session.chatEntered("大家好", now);
    ASSERT_EQ(Sent(), (wire::ChatSend{kOwn, 0, "me昵称说道： 大家好"}));
    EXPECT_EQ(Take(), (std::vector<Event>{ChatInputSet{}}));

    now += kChatGateMs - 1;
    session.advance(now);
    session.chatEntered("再来", now);
    EXPECT_FALSE(Sent());
    EXPECT_EQ(Take(), (std::vector<Event>{ChatHistoryAdded{"（发送消息太快！）"}, ChatInputSet{}}));
    session.chatSendClicked("按钮");
    EXPECT_EQ(Sent(), (wire::ChatSend{kOwn, 0, "me昵称说道： 按钮"}));

    now += 1;
    session.advance(now);
    session.chatEntered("再来", now);
    EXPECT_TRUE(Sent());
    // An empty line sends nothing.
    now += kChatGateMs;
    session.advance(now);
    session.chatEntered("", now);
    EXPECT_FALSE(Sent());
}

TEST_F(ChatTest, AnAvatarClickTalksPrivatelyUntilTheLineIsSentOrThePrefixErased) {
    session.avatarClicked(1, "你好");
    const std::string prefix = "你对right昵称说 ：";
    EXPECT_EQ(Take(), (std::vector<Event>{ChatInputSet{prefix + "你好", true}}));
    session.chatEntered(prefix + "你好", now);
    EXPECT_EQ(Sent(), (wire::ChatSend{kOwn, kRight, "你好"}));

    // Backspace inside the prefix takes it all; after it the line is for everybody.
    session.avatarClicked(1, "");
    Take();
    EXPECT_FALSE(session.chatBackspace(prefix + "ab", 13));
    EXPECT_TRUE(session.chatBackspace(prefix + "ab", 12));
    EXPECT_EQ(Take(), (std::vector<Event>{ChatInputSet{"ab", true}}));
    now += kChatGateMs;
    session.advance(now);
    session.chatEntered("ab", now);
    EXPECT_EQ(Sent(), (wire::ChatSend{kOwn, 0, "me昵称说道： ab"}));

    // A quick phrase goes privately while the input holds the prefix, and closes the phrases.
    session.avatarClicked(1, "");
    Take();
    session.quickPhraseChosen("快点吧", prefix);
    EXPECT_EQ(Sent(), (wire::ChatSend{kOwn, kRight, "快点吧"}));
    EXPECT_EQ(Take(), (std::vector<Event>{ChatInputSet{}, QuickPhrasesHidden{}}));
    // Nobody at the own seat or an empty one: no private talk.
    session.avatarClicked(0, "x");
    session.avatarClicked(2, "x");
    EXPECT_TRUE(Take().empty());
}

TEST_F(ChatTest, NoticesAndVoicesThatCannotBeNamedAreShownSilently) {
    struct Row {
        const char* name;
        wire::ChatLine line;
        const char* shown;
        bool blinks;
    };
    // A notice keeps its words, speaks and blinks nothing; a voice code that makes no plain file
    // name plays nothing, and the line still blinks.
    const Row rows[] = {
        {"a notice", {0, 1, 0, 'q', 7, "系统：色情内容将被封号"}, "系统：色情内容将被封号", false},
        {"a separator for the voice", {kRight, 1, 0, '/', 7, "x"}, "x", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        session.receive(wire::Encode(row.line), now);
        EXPECT_EQ(Take(), (std::vector<Event>{ChatShown{row.shown}}));
        // Otherwise only the keep-alive is due.
        EXPECT_EQ(session.nextDeadline(), row.blinks ? now + kChatBlinkMs : kKeepAliveMs);
    }
}

TEST_F(ChatTest, AnEmptyEnterClosesTheGateQuietlyAndOnlyThePrefixSendsNothing) {
    session.chatEntered("", now);
    session.chatEntered("", now); // nothing to warn about
    EXPECT_TRUE(Take().empty());
    session.chatEntered("太快", now);
    EXPECT_FALSE(Sent());
    EXPECT_EQ(Take(), (std::vector<Event>{ChatHistoryAdded{"（发送消息太快！）"}, ChatInputSet{}}));

    session.avatarClicked(1, "");
    const std::string prefix = "你对right昵称说 ：";
    EXPECT_EQ(Take(), (std::vector<Event>{ChatInputSet{prefix, true}}));
    session.chatSendClicked(prefix);
    EXPECT_FALSE(Sent());
    EXPECT_EQ(Take(), (std::vector<Event>{ChatInputSet{}}));

    // While the countdowns stand still an avatar click starts no private line.
    ASSERT_TRUE(session.connectionLost());
    session.avatarClicked(1, "");
    EXPECT_TRUE(Take().empty());
}

} // namespace
} // namespace vantrel::game
