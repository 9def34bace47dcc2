// The chat of the session: lines sent from the input box and the quick phrases, the flood gate,
// private talk, and the chat button's blink after a line from another player.
#include "game/session.h"
#include "protocol/wire/client_messages.h"

namespace vantrel::game {

void Session::queueChat(const Outgoing& line) {
    privateMode_ = {};
    emit(ChatInputSet{});
    queue(wire::Encode(wire::ChatSend{ownSeatCode(table_), line.target, line.text}));
}

// A spectator is not the player at position 0: the server names the spectator in the line itself,
// so the text goes out as typed, to everybody.
void Session::sendChat(const std::string& input) {
    if (table_.watchMode) {
        if (!input.empty()) queueChat({input, 0});
        return;
    }
    const std::optional<Outgoing> line =
        ComposeLine(input, privateMode_, table_.players[0].nickname);
    if (line) queueChat(*line);
}

void Session::chatEntered(const std::string& input, Millis now) {
    if (chatGateAt_) {
        if (input.empty()) return;
        emit(ChatHistoryAdded{"（发送消息太快！）"});
        emit(ChatInputSet{});
        return;
    }
    chatGateAt_ = now + kChatGateMs;
    sendChat(input);
}

void Session::chatSendClicked(const std::string& input) {
    emit(ChatInputSet{});
    sendChat(input);
}

void Session::avatarClicked(int position, const std::string& input) {
    if (position < 1 || position >= kPositions || !countdownsActive_ || table_.watchMode) return;
    const auto at = std::size_t(position);
    const std::string& nickname = table_.players[at].nickname;
    if (nickname.empty()) return;
    const std::string prefix = PrivatePrefix(nickname);
    emit(ChatInputSet{RetargetInput(input, privateMode_.prefix, prefix), true});
    privateMode_ = {prefix, static_cast<std::int16_t>(table_.seats[at].seatCode)};
}

bool Session::chatBackspace(const std::string& input, std::size_t cursor) {
    if (privateMode_.prefix.empty()) return false;
    const std::size_t prefixLength = CharacterCount(privateMode_.prefix);
    if (cursor > prefixLength) return false;
    privateMode_ = {};
    emit(ChatInputSet{WithoutFirstCharacters(input, prefixLength), true});
    return true;
}

void Session::quickPhraseChosen(const std::string& phrase, const std::string& input) {
    queueChat(table_.watchMode
                  ? Outgoing{phrase, 0}
                  : ComposePhrase(phrase, input, privateMode_, table_.players[0].nickname));
    emit(QuickPhrasesHidden{});
}

void Session::stepChatBlink(Millis now) {
    if (chatBlinks_ < 1) {
        chatBlinkAt_.reset();
        return emit(ChatButtonLit{false});
    }
    emit(ChatButtonLit{chatBlinks_ % 2 == 0});
    --chatBlinks_;
    chatBlinkAt_ = now + kChatBlinkMs;
}

} // namespace vantrel::game
