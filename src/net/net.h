// The transport: the send and receive byte queues between the socket and the rest of the client,
// the 50-ms tick that sends one frame, cuts every whole frame received and runs the table
// clocks, the keep-alive, and the direct connection with its poll, the SOCKS 5 handshake and the
// reconnection after a lost connection. Module state lives for the whole run; start-up resets it.
#pragma once

#include "platform/platform.h"
#include "protocol/wire/frame.h"

#include <QByteArrayView>
#include <QString>
#include <QTimer>
#include <QWidget>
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
// Appends bytes of the game stream to the receive ring and makes sure the receive step is armed.
void QueueReceived(QByteArrayView bytes);
// A frame cut short by a lost connection can never be completed: the next connection's stream
// starts a new frame, so the incomplete tail of the receive ring is dropped.
void DropPartialFrame();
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
    kConnectDeadlineSlot = 4,
    kWatchSlot = 5,
    kTurnSlot = 6,
    kContinueSlot = 7,
};

struct Slot {
    bool armed = false;
    std::uint16_t counter = 0; // ticks since it was last reset
};

inline std::array<Slot, 8> tickSlots{};
// A connection to the game server that has brought no frame after this many ticks (20 s) is
// given up: the user is told and handed back to the lobby.
inline constexpr std::uint16_t kConnectDeadlineTicks = 400;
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

// Closes the socket if open, connects to host:port, makes sure the tick runs and arms the poll
// and the connection deadline.
void ConnectDirect(const QString& host, std::uint16_t port);
void StartTick();
void StopTimers(); // TimerBong and TimerKeepAlive

// ---- proxy handshake --------------------------------------------------------------------------

// SOCKS 5 through the launch line's proxy: connect, greeting, optional user/password
// authentication, the CONNECT request for the game server, then the login frame.
enum ProxyState : std::uint8_t {
    kProxyIdle = 0,
    kGreetingToSend = 1,
    kGreetingSent = 2,
    kAuthenticationToSend = 3,
    kAuthenticationSent = 4,
    kConnectToSend = 5,
    kConnectSent = 6,
};
inline std::uint8_t proxyState = kProxyIdle;

// How long the connection to the proxy and the whole handshake may take before it fails; tests
// shorten it.
inline int proxyTimeLimitMs = 10000;

// Connects to the proxy (processing events while it waits), sends the greeting and arms the
// connection watch. A later call supersedes a wait still running.
void ConnectViaProxy();
// Runs after every read in proxy mode: examines the reply for the current state once it is whole.
void ProxyStep();
// The peer closed the socket while a handshake reply was awaited.
void OnProxyClosed();

// ---- reconnection -----------------------------------------------------------------------------

// The reconnect form: never shown; it carries the two timers of a reconnection series.
class ReconnectForm : public QWidget {
public:
    ReconnectForm();

    QTimer TimerStart{this};   // 1 ms, once: starts the attempt timer
    QTimer TimerAttempt{this}; // every rejoinAttemptMs: the next attempt or the give-up
};

inline std::unique_ptr<ReconnectForm> reconnectForm; // loaded by the first loss
inline std::int16_t rejoinAttempts = 0;
inline bool rejoinRunning = false; // a series is under way; a loss then starts nothing new
inline constexpr std::int16_t kRejoinAttemptLimit = 21;
inline int rejoinAttemptMs = 3000; // tests shorten it

// Slot 5 of the tick found the connection lost after a login: a series of attempts begins.
void StartRejoin();
// Rewrites the frame (the login frame) as a rejoin frame and connects again the way the launch
// line says; the poll or the proxy handshake sends the frame once the socket is up.
void RejoinAttempt(Frame& rejoinFrame);
// Every attempt failed: the table is left and the user is told why.
void GiveUpRejoin();
// The hand-back after a lost connection: table minimised, lobby restored, leave procedure,
// leave reset and table reset.
void LeaveLostTable();
// Stops a series and clears its state (start-up).
void ResetRejoin();

// Hands start-up, the tick and the window procedure the proxy and reconnection procedures.
void Install();

} // namespace vantrel::net
