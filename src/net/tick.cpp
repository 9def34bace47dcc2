#include "app/app.h"
#include "app/forward.h"
#include "app/view_audit.h"
#include "net/net.h"
#include "protocol/dispatch/dispatch.h"
#include "protocol/table_state.h"
#include "protocol/wire/wire.h"
#include "transport/stream_check.h"

#include <QTimer>

namespace vantrel::net {

namespace {

using app::forward::Call;
namespace forward = app::forward;
using protocol::table;

constexpr auto kPlayerLeft = static_cast<std::uint8_t>(wire::ServerCommand::PlayerLeft);
constexpr std::int32_t kDeadLimit = 5000;
constexpr std::uint32_t kConnectingNotice = 0x16;
constexpr std::uint32_t kReadyNotice = 0x303;

// Every slot fires once its counter reaches its threshold; each step ends by clearing a counter
// that has reached it, armed or not, so counters of idle tickSlots never run away.
void ClearReached(int slot, std::uint16_t threshold) {
    if (tickSlots[slot].counter >= threshold) tickSlots[slot].counter = 0;
}

bool Fires(int slot, std::uint16_t threshold) {
    return tickSlots[slot].counter >= threshold && tickSlots[slot].armed;
}

void SendStep() {
    Slot& slot = tickSlots[kSendSlot];
    if (Fires(kSendSlot, 1)) {
        if (SendQueued() < kFrameSize) {
            slot.armed = false;
        } else if (Winsock1->State() == platform::StreamSocket::kConnected) {
            const auto size = static_cast<std::uint32_t>(sendRing.size());
            Frame frame;
            for (auto& byte : frame) {
                byte = sendRing[sendRead];
                sendRead = (sendRead + 1) % size;
            }
            Winsock1->Send(frame.data(), frame.size());
        }
        slot.counter = 0;
    }
    ClearReached(kSendSlot, 1);
}

void DeadConnection() {
    if (!app::LobbyExists()) app::EndProcess(app::kExitLobbyGone, "the lobby window is gone");
    app::ClearSysmsg(0);
    app::AddSysmsg(0, QStringLiteral("已经与服务器断开连接，请重新入座！"));
    LeaveLostTable();
}

// Nothing after a frame out of step can be cut right. The connection is dropped with all that is
// queued from it; the connection watch then takes it as a lost connection (a rejoin after the
// login), and the new connection starts a fresh stream.
void DropOutOfStepStream() {
    Winsock1->Close();
    recvRead = recvWrite = 0;
}

// Cuts the frame at the head of the receive ring and dispatches it. False when nothing was
// dispatched: a departure that must wait for the settlement, or a stream out of step.
bool CutFrame() {
    const std::uint32_t head = recvRead;
    for (std::size_t i = 0; i < kFrameSize; ++i)
        receivedFrame[i] = recvRing[(head + i) % kRingSize];
    if (!transport::InStep(receivedFrame)) {
        DropOutOfStepStream();
        return false;
    }
    // A departure must not be shown before the settlement of the game it ends; the frames behind
    // it wait too.
    if (receivedFrame[wire::offset::command] == kPlayerLeft && table.settlementHold) return false;
    recvRead = (head + kFrameSize) % kRingSize;
    dispatch::Dispatch(receivedFrame);
    if (app::viewAudit) app::viewAudit->Record(receivedFrame);
    if (table.gameInProgress) deadCount = 0;
    // The server has answered: the connection was made in time.
    Disarm(kConnectDeadlineSlot);
    return true;
}

void ReceiveStep() {
    Slot& slot = tickSlots[kReceiveSlot];
    if (Fires(kReceiveSlot, 2)) {
        if (table.gameInProgress && ++deadCount >= kDeadLimit) {
            DeadConnection();
            deadCount = 0;
        }
        // One frame per step cannot keep up with the server: it lets every player send up to 40
        // frames a second and relays each chat line to the whole table, so four players chatting
        // make 160 frames a second against at most 20 steps. Each step takes every whole frame
        // queued instead; a handler that leaves the table disarms the step and ends the run.
        while (slot.armed && RecvQueued() >= kFrameSize && CutFrame()) {
        }
        slot.counter = RecvQueued() >= kFrameSize ? 1 : 0;
    }
    ClearReached(kReceiveSlot, 2);
}

void PollStep() {
    Slot& slot = tickSlots[kPollSlot];
    if (Fires(kPollSlot, 4)) {
        app::PostToLobby(kConnectingNotice);
        if (Winsock1->State() == platform::StreamSocket::kConnected) {
            readyNoticeSent = true;
            app::PostToLobby(kReadyNotice);
            Winsock1->Send(loginFrame.data(), loginFrame.size());
            Arm(kWatchSlot);
            slot.armed = false;
        } else if (Winsock1->State() == platform::StreamSocket::kClosed) {
            // Refused: the server may still be starting. The socket is reset, as a refused one
            // would not connect again, and the next poll finds the new attempt.
            Winsock1->Close();
            Winsock1->Connect();
        }
        slot.counter = 0;
    }
    ClearReached(kPollSlot, 4);
}

void ConnectDeadlineStep() {
    if (Fires(kConnectDeadlineSlot, kConnectDeadlineTicks)) {
        platform::ShowMessageBox(QStringLiteral("连接服务器超时，请稍后重新入座！"),
                                 app::kTableTitle);
        app::RestoreLobby();
        app::EndProcess(app::kExitServerUnreachable,
                        "no answer from the game server within 20 seconds");
    }
    ClearReached(kConnectDeadlineSlot, kConnectDeadlineTicks);
}

void ChatBlinkStep() {
    if (Fires(kChatBlinkSlot, 8)) {
        if (chatBlinks < 1) {
            Call(forward::ShowChatButton, false);
            Disarm(kChatBlinkSlot);
        } else {
            Call(forward::ShowChatButton, chatBlinks % 2 == 0);
            --chatBlinks;
        }
    }
    ClearReached(kChatBlinkSlot, 8);
}

void CountDownOneSecond(bool warn) {
    --table.countdown;
    const bool red = table.countdown < 6;
    Call(forward::ShowCountdown, static_cast<int>(table.countdown), red);
    if (warn && red) Call(forward::PlayWarningSound);
}

void OwnTurnExpired() {
    Call(forward::HideOperationButtons);
    if (table.ownTurn) {
        if (!autoTurnPaused) {
            ++autoTurnCount;
            if (autoTurnLimit > 0 && autoTurnCount >= autoTurnLimit) Call(forward::HideTable);
        }
        Call(forward::LowerRaisedCards);
        if (table.ownLead) {
            Call(forward::PlayLeadHint);
        } else {
            // The pass click counts as a user action; the automatic turn must still count.
            const std::int16_t kept = autoTurnCount;
            Call(forward::PassOrFollowHint);
            autoTurnCount = kept;
        }
    }
    Call(forward::CloseTurnPrompts);
    Call(forward::HideCountdown);
    table.countdown = app::turnSeconds;
    Disarm(kTurnSlot);
}

void TurnStep() {
    if (Fires(kTurnSlot, 20) && countdownsActive) {
        if (table.countdown > 0)
            CountDownOneSecond(true);
        else
            OwnTurnExpired();
        tickSlots[kTurnSlot].counter = 0;
    }
    ClearReached(kTurnSlot, 20);
}

void ContinueExpired() {
    Call(forward::HideCountdown);
    if (!table.roundResetDone) {
        Call(forward::ShowContinueDisabled);
        Call(forward::ResetTable);
        NewGameReset();
        table.roundResetDone = true;
    }
    QueueFrame(wire::Encode(wire::ReadyOrLeave{protocol::ownSeatCode(), wire::sub::ready}));
    Disarm(kContinueSlot);
    if (table.shufflePending && table.shuffleOn) {
        Call(forward::StartShuffleDisplay);
        table.shufflePending = false;
        table.shuffleShown = true;
    }
}

void ContinueStep() {
    if (Fires(kContinueSlot, 20) && countdownsActive) {
        if (table.countdown > 0)
            CountDownOneSecond(false);
        else
            ContinueExpired();
        tickSlots[kContinueSlot].counter = 0;
    }
    ClearReached(kContinueSlot, 20);
}

void WatchStep() {
    Slot& slot = tickSlots[kWatchSlot];
    if (Fires(kWatchSlot, 2)) {
        if (Winsock1->State() != platform::StreamSocket::kConnected) {
            if (!app::LobbyExists())
                app::EndProcess(app::kExitLobbyGone, "the lobby window is gone");
            if (rejoinAllowed) {
                countdownsActive = false;
                Disarm(kWatchSlot);
                Call(forward::StartRejoin);
            }
        }
        slot.counter = 0;
    }
    ClearReached(kWatchSlot, 2);
}

} // namespace

void Arm(int slot) {
    tickSlots[slot] = Slot{true, 0};
}
void Disarm(int slot) {
    tickSlots[slot] = Slot{false, 0};
}

void DisarmAll() {
    for (int k = 0; k < static_cast<int>(tickSlots.size()); ++k)
        Disarm(k);
}

void ResetTick() {
    DisarmAll();
    countdownsActive = false;
    rejoinAllowed = false;
    readyNoticeSent = false;
    autoTurnLimit = 0;
    autoTurnCount = 0;
    autoTurnPaused = false;
    deadCount = 0;
    chatBlinks = 0;
    receivedFrame.fill(0);
}

void Tick() {
    // Steps below may process window events; no tick may start inside this one.
    TimerBong->stop();
    for (Slot& slot : tickSlots)
        ++slot.counter;
    SendStep();
    ReceiveStep();
    PollStep();
    ConnectDeadlineStep();
    ChatBlinkStep();
    TurnStep();
    ContinueStep();
    WatchStep();
    TimerBong->start();
}

void OnKeepAlive() {
    QueueFrame(wire::Encode(wire::KeepAlive{protocol::ownSeatCode()}));
}

} // namespace vantrel::net
