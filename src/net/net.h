// The transport: the send and receive byte queues between the socket and the rest of the client,
// the 50-ms tick that moves one frame each way and runs the table clocks, the keep-alive, and the
// direct connection with its poll. Module state lives for the whole run; start-up resets it.
#pragma once

#include "platform/platform.h"
#include "protocol/wire/frame.h"

#include <QString>
#include <QTimer>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace vantrel::net {

using wire::Frame;
using wire::kFrameSize;

inline constexpr std::uint32_t kRingSize = 0x8800; // 128 frames
inline constexpr std::uint32_t kProxyBufferSize = 1024;

// ---- queues -----------------------------------------------------------------------------------

// The send ring starts at kRingSize and doubles whenever a frame would not fit, so a queued frame
// is never overwritten and never dropped; its size stays a multiple of the frame size.
inline std::vector<std::uint8_t> sendRing;
inline std::uint32_t sendRead = 0;
inline std::uint32_t sendWrite = 0;

inline std::array<std::uint8_t, kRingSize> recvRing{};
inline std::uint32_t recvRead = 0;
inline std::uint32_t recvWrite = 0;

inline std::array<std::uint8_t, kProxyBufferSize> proxyBuffer{};
inline std::uint32_t proxyWrite = 0;
inline std::uint32_t proxyRead = 0;

inline bool frameMode = true; // received bytes are game frames, not a proxy reply
inline QString chatText;      // the chat line the next chat frame carries
inline std::array<std::uint8_t, 2> echoToken{};

std::uint32_t SendQueued();
std::uint32_t RecvQueued();

void QueueFrame(const Frame& frame);
void OnDataArrival(int bytes);
void ResetQueues();
void ResetProxyBuffer();
// The new-game reset: hands of all four seats emptied, queues emptied, no game in progress.
void NewGameReset();
// The leave reset: the same without emptying the queues.
void LeaveReset();

// ---- tick -------------------------------------------------------------------------------------

enum SlotIndex : int {
    kSendSlot = 0,
    kReceiveSlot = 1,
    kPollSlot = 2,
    kChatBlinkSlot = 3,
    kWatchSlot = 5,
    kTurnSlot = 6,
    kContinueSlot = 7,
};

struct Slot {
    bool armed = false;
    std::uint16_t counter = 0; // ticks since it was last reset
};

inline std::array<Slot, 8> tickSlots{};
void Arm(int slot);    // armed, counter 0
void Disarm(int slot); // disarmed, counter 0
void DisarmAll();

inline bool countdownsActive = false;
inline bool rejoinAllowed = false;
inline bool readyNoticeSent = false;
inline std::int16_t autoTurnLimit = 0;
inline std::int16_t autoTurnCount = 0;
inline bool autoTurnPaused = false;
inline std::int32_t deadCount = 0;
inline std::int16_t chatBlinks = 0;
inline Frame receivedFrame{}; // each cut frame is copied here for the dispatcher
inline Frame loginFrame{};    // built by start-up, sent by the poll, reused for rejoins

// The timers and the socket; made by Initialise, released when the application ends.
inline std::unique_ptr<QTimer> TimerBong;
inline std::unique_ptr<QTimer> TimerKeepAlive;
inline std::unique_ptr<platform::StreamSocket> Winsock1;

// Makes the timers and the socket (once) and resets all state of this module.
void Initialise();
// Start-up step: the tickSlots, flags and counters of the tick back to their initial values.
void ResetTick();

void Tick();
void OnKeepAlive();
void OnSocketClose();

// Closes the socket if open, connects to host:port, makes sure the tick runs and arms the poll.
void ConnectDirect(const QString& host, std::uint16_t port);
void StartTick();
void StopTimers(); // TimerBong and TimerKeepAlive

} // namespace vantrel::net
