#include "app/app.h"
#include "app/forward.h"
#include "net/net.h"
#include "protocol/table_state.h"
#include "protocol/wire/wire.h"

namespace vantrel::net {

namespace {

constexpr auto kChatCommand = static_cast<std::uint8_t>(wire::ClientCommand::ChatSend);

std::uint32_t Queued(std::uint32_t read, std::uint32_t write, std::uint32_t size) {
    return (write + size - read) % size;
}

// Moves the queued bytes to the front of a ring twice the size; order and content are kept.
void GrowSendRing() {
    const auto size = static_cast<std::uint32_t>(sendRing.size());
    const std::uint32_t count = SendQueued();
    std::vector<std::uint8_t> grown(static_cast<std::size_t>(size) * 2);
    for (std::uint32_t i = 0; i < count; ++i)
        grown[i] = sendRing[(sendRead + i) % size];
    sendRing = std::move(grown);
    sendRead = 0;
    sendWrite = count;
}

} // namespace

std::uint32_t SendQueued() {
    return Queued(sendRead, sendWrite, static_cast<std::uint32_t>(sendRing.size()));
}

std::uint32_t RecvQueued() {
    return Queued(recvRead, recvWrite, kRingSize);
}

void QueueFrame(const Frame& source) {
    Frame frame = source;
    if (frame[wire::offset::command] == kChatCommand) {
        if (chatText.isEmpty()) return;
        wire::WriteChatText(frame, chatText.toStdString());
        chatText.clear();
    }
    frame[wire::offset::echoToken] = echoToken[0];
    frame[wire::offset::echoToken + 1] = echoToken[1];
    // A full ring would make write meet read and count as empty: grow before that happens.
    if (SendQueued() + kFrameSize >= sendRing.size()) GrowSendRing();
    const auto size = static_cast<std::uint32_t>(sendRing.size());
    for (std::uint8_t byte : frame) {
        sendRing[sendWrite] = byte;
        sendWrite = (sendWrite + 1) % size;
    }
    Arm(kSendSlot);
}

void QueueReceived(QByteArrayView bytes) {
    for (char byte : bytes) {
        recvRing[recvWrite] = static_cast<std::uint8_t>(byte);
        recvWrite = (recvWrite + 1) % kRingSize;
        if (recvWrite == recvRead) {
            app::RestoreLobby();
            app::EndProcess(app::kExitQueueOverflow, "the server's frames overflowed the receive queue");
        }
    }
    // Arming again would put the cut back by two ticks at every arrival, so a peer sending more
    // often than every 100 ms would starve it until the ring overflows: an armed step keeps its
    // count.
    if (!tickSlots[kReceiveSlot].armed) Arm(kReceiveSlot);
}

void DropPartialFrame() {
    const auto partial = static_cast<std::uint32_t>(RecvQueued() % kFrameSize);
    recvWrite = (recvWrite + kRingSize - partial) % kRingSize;
}

void OnDataArrival(int) {
    const QByteArray data = Winsock1->ReadAll();
    if (frameMode) return QueueReceived(data);
    for (char byte : data) {
        proxyBuffer[proxyWrite] = static_cast<std::uint8_t>(byte);
        proxyWrite = (proxyWrite + 1) % kProxyBufferSize;
        if (proxyWrite == proxyRead) {
            app::RestoreLobby();
            app::EndProcess(app::kExitQueueOverflow, "the proxy's reply overflowed its buffer");
        }
    }
    app::forward::Call(app::forward::ProxyStep);
}

void ResetQueues() {
    sendRead = sendWrite = 0;
    recvRead = recvWrite = 0;
}

void ResetProxyBuffer() {
    proxyWrite = proxyRead = 0;
}

void NewGameReset() {
    protocol::ClearSeatHands();
    ResetQueues();
    protocol::table.gameInProgress = false;
}

void LeaveReset() {
    protocol::ClearSeatHands();
    protocol::table.gameInProgress = false;
}

} // namespace vantrel::net
