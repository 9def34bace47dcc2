// Sending: the input box Chat, its flood gate, the private mode an avatar click starts, and
// the quick phrases of huifu.
#include "app/app.h"
#include "chat/chat.h"
#include "net/net.h"
#include "protocol/table_state.h"
#include "protocol/wire/client_messages.h"
#include "table/table_controls.h"

namespace vantrel::chat {

namespace {

QString OwnName() {
    return QString::fromStdString(protocol::table.players[0].nickname);
}

// The chat frame: command, own seat and addressee; QueueFrame writes chatText from byte 16.
void Queue(const Outgoing& line) {
    wire::Frame frame{};
    frame[wire::offset::command] = static_cast<std::uint8_t>(wire::ClientCommand::ChatSend);
    frame[wire::layout::chat_send::seat] = protocol::ownSeatCode();
    frame[wire::layout::chat_send::target] = line.target;
    net::chatText = line.text;
    net::QueueFrame(frame);
}

// Ends the private mode: the next line goes to everybody.
void LeavePrivateMode() {
    privateMode = {};
}

void Send(const QString& input) {
    const std::optional<Outgoing> line = ComposeLine(input, privateMode, OwnName());
    if (!line) return;
    LeavePrivateMode();
    table::Chat->clear();
    Queue(*line);
}

} // namespace

void OnChatEnter() {
    if (!chatGate) {
        if (!table::Chat->text().isEmpty()) {
            AddHistoryLine(QStringLiteral("（发送消息太快！）"));
            table::Chat->clear();
        }
        return;
    }
    chatGate = false;
    TimerChat->start();
    Send(table::Chat->text());
}

void SendChatInput() {
    const QString input = table::Chat->text();
    table::Chat->clear();
    Send(input);
}

bool OnChatBackspace() {
    if (privateMode.prefix.isEmpty()) return false;
    QLineEdit& box = *table::Chat;
    if (box.cursorPosition() > privateMode.prefix.size()) return false;
    // The whole prefix goes at once: the line is for everybody again.
    const QString kept = box.text().mid(privateMode.prefix.size());
    LeavePrivateMode();
    box.setText(kept);
    box.setCursorPosition(int(kept.size()));
    return true;
}

void OnTimerChat() {
    TimerChat->stop();
    chatGate = true;
}

void OnAvatarClick(int position) {
    if (position < 1 || position >= protocol::kPositions || !net::countdownsActive) return;
    const auto at = std::size_t(position);
    const QString nickname = QString::fromStdString(protocol::table.players[at].nickname);
    if (nickname.isEmpty()) return;
    const QString prefix = PrivatePrefix(nickname);
    QLineEdit& box = *table::Chat;
    box.setText(RetargetInput(box.text(), privateMode.prefix, prefix));
    privateMode = {prefix, static_cast<std::int16_t>(protocol::table.seats[at].seatCode)};
    box.setCursorPosition(int(box.text().size()));
    box.setFocus();
}

void SendQuickPhrase(int row) {
    QListWidgetItem* item = huifu().List1.item(row);
    if (item == nullptr) return;
    const Outgoing line = ComposePhrase(item->text(), table::Chat->text(), privateMode, OwnName());
    table::Chat->clear();
    LeavePrivateMode();
    Queue(line);
    huifu().hide();
}

} // namespace vantrel::chat
