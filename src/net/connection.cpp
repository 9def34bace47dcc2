/*
 * Owns the life of the two timers and the socket and routes their events to the tick, the
 * keep-alive and the receive code. Initialise has to run first, since the other functions use
 * these objects without a null check.
 */
#include "net/net.h"

#include <QCoreApplication>
#include <QTimer>

namespace vantrel::net {

namespace {

constexpr int kTickMs = 50;

// Qt objects must go before the application object does.
void ReleaseQtObjects() {
    TimerBong.reset();
    TimerKeepAlive.reset();
    Winsock1.reset();
}

} // namespace

void Initialise() {
    if (!TimerBong) {
        TimerBong = std::make_unique<QTimer>();
        TimerBong->setInterval(kTickMs);
        QObject::connect(TimerBong.get(), &QTimer::timeout, [] { Tick(); });
        TimerKeepAlive = std::make_unique<QTimer>();
        QObject::connect(TimerKeepAlive.get(), &QTimer::timeout, [] { OnKeepAlive(); });
        Winsock1 = std::make_unique<platform::StreamSocket>();
        Winsock1->onDataArrival = [](int bytes) { OnDataArrival(bytes); };
        Winsock1->onClose = [] { OnSocketClose(); };
        // Registered once, with the objects; as globals they would otherwise outlive the
        // application object in main.
        qAddPostRoutine(ReleaseQtObjects);
    }
    StopTimers();
    TimerKeepAlive->setInterval(5000);
    Winsock1->Close();
    sendRing.assign(kRingSize, 0);
    ResetQueues();
    ResetProxyBuffer();
    frameMode = true;
    proxyState = kProxyIdle;
    ResetRejoin();
    chatText.clear();
    echoToken.fill(0);
    // Start-up must build the login frame after this call, or it is wiped here.
    loginFrame.fill(0);
    ResetTick();
}

void StartTick() {
    // Starting a running QTimer restarts its interval, which would delay the next tick.
    if (!TimerBong->isActive()) TimerBong->start();
}

void StopTimers() {
    TimerBong->stop();
    TimerKeepAlive->stop();
}

void OnSocketClose() {
    Winsock1->Close();
    // A proxy that hangs up instead of answering in full fails the handshake at once.
    OnProxyClosed();
}

void ConnectDirect(const QString& host, std::uint16_t port) {
    // Also makes a proxy deadline still pending do nothing, as it acts only outside frame mode.
    frameMode = true;
    Winsock1->remoteHost = host;
    Winsock1->remotePort = port;
    if (Winsock1->State() != platform::StreamSocket::kClosed) Winsock1->Close();
    DropPartialFrame();
    Winsock1->Connect();
    StartTick();
    Arm(kPollSlot);
    Arm(kConnectDeadlineSlot);
}

} // namespace vantrel::net
