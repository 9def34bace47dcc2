#include "app/app.h"
#include "net/net.h"
#include "platform/platform.h"

#include <QByteArray>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace vantrel::net {

namespace {

constexpr std::uint8_t kSocksVersion = 5;
constexpr std::uint8_t kAuthVersion = 1;
constexpr std::uint8_t kNoAuthentication = 0;
constexpr std::uint8_t kUserPassword = 2;
constexpr std::uint8_t kCommandConnect = 1;
constexpr std::uint8_t kAddressIPv4 = 1;
constexpr std::uint8_t kAddressDomain = 3;
constexpr std::uint8_t kAddressIPv6 = 4;
constexpr std::uint8_t kSucceeded = 0;

const QString kRequestFailed = QStringLiteral("请求代理失败！");
const QString kAuthenticationFailed = QStringLiteral("代理服务器用户验证失败！");
const QString kConnectFailed = QStringLiteral("通过代理连接主站失败！");

// Each ConnectViaProxy starts a new handshake; a wait or a deadline of an older one then ends
// without acting, so overlapping reconnects never send a second greeting on the new socket.
std::uint64_t handshake = 0;

std::uint32_t Buffered() {
    return (proxyWrite + kProxyBufferSize - proxyRead) % kProxyBufferSize;
}

std::uint8_t ReplyByte(std::uint32_t index) {
    return proxyBuffer[(proxyRead + index) % kProxyBufferSize];
}

// The connect request has only the IPv4 form: four numbers 0-255 split at ".".
std::optional<std::array<std::uint8_t, 4>> ParseIPv4(const std::string& host) {
    const QStringList parts = QString::fromStdString(host).split(QLatin1Char('.'));
    if (parts.size() != 4) return std::nullopt;
    std::array<std::uint8_t, 4> address{};
    for (int i = 0; i < 4; ++i) {
        const QString& part = parts[i];
        const bool digits = !part.isEmpty() && part.size() <= 3 &&
                            std::all_of(part.begin(), part.end(),
                                        [](QChar c) { return c >= u'0' && c <= u'9'; });
        if (!digits || part.toInt() > 255) return std::nullopt;
        address[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(part.toInt());
    }
    return address;
}

// Ends the handshake: the socket closes and the user is told, except during a reconnection
// series, where a failed attempt is followed by the next one and the give-up notice tells the
// user at the end (a box per attempt would stack every few seconds).
void Fail(const QString& message) {
    ++handshake;
    Winsock1->Close();
    if (!rejoinRunning) platform::ShowMessageBox(message, app::kTableTitle);
}

const QString& FailureOfState() {
    switch (proxyState) {
    case kGreetingSent:
        return kRequestFailed;
    case kAuthenticationSent:
        return kAuthenticationFailed;
    default:
        return kConnectFailed;
    }
}

void Send(std::vector<std::uint8_t>& message, std::uint8_t waitingState) {
    ResetProxyBuffer();
    Winsock1->Send(message.data(), message.size());
    // The authentication request holds the proxy password.
    std::fill(message.begin(), message.end(), std::uint8_t{0});
    proxyState = waitingState;
}

void SendGreeting() {
    std::vector<std::uint8_t> greeting{kSocksVersion, 2, kNoAuthentication, kUserPassword};
    Send(greeting, kGreetingSent);
}

void SendAuthentication() {
    proxyState = kAuthenticationToSend;
    const app::LaunchParameters& p = app::launch;
    const std::size_t u = std::min<std::size_t>(p.proxyUserLength, p.proxyUser.size());
    const std::size_t w = std::min<std::size_t>(p.proxyPasswordLength, p.proxyPassword.size());
    std::vector<std::uint8_t> request;
    request.reserve(3 + u + w);
    request.push_back(kAuthVersion);
    request.push_back(static_cast<std::uint8_t>(u));
    request.insert(request.end(), p.proxyUser.begin(), p.proxyUser.begin() + static_cast<long>(u));
    request.push_back(static_cast<std::uint8_t>(w));
    request.insert(request.end(), p.proxyPassword.begin(),
                   p.proxyPassword.begin() + static_cast<long>(w));
    Send(request, kAuthenticationSent);
}

void SendConnectRequest() {
    proxyState = kConnectToSend;
    const auto address = ParseIPv4(app::launch.serverHost);
    if (!address) return Fail(kConnectFailed);
    const auto port = static_cast<std::uint16_t>(app::launch.serverPort);
    std::vector<std::uint8_t> request{kSocksVersion, kCommandConnect, 0, kAddressIPv4};
    request.insert(request.end(), address->begin(), address->end());
    request.push_back(static_cast<std::uint8_t>(port / 256));
    request.push_back(static_cast<std::uint8_t>(port % 256));
    Send(request, kConnectSent);
}

void Succeed() {
    frameMode = true;
    app::PostToLobby(app::kReadyNotice);
    app::ClearSysmsg(0);
    app::AddSysmsg(0, QStringLiteral("连接代理服务器成功！"));
    Winsock1->Send(loginFrame.data(), loginFrame.size());
    StartTick();
}

// Length of the whole connect reply from its address type: 0 while too little has arrived to
// tell, nothing for a type the protocol does not have. Its bound address is not used, but the
// reply must be taken whole so its tail never reaches the frame queue.
std::optional<std::uint32_t> ConnectReplyLength() {
    if (Buffered() < 4) return 0u;
    switch (ReplyByte(3)) {
    case kAddressIPv4:
        return 10u;
    case kAddressIPv6:
        return 22u;
    case kAddressDomain:
        return Buffered() < 5 ? 0u : 7u + ReplyByte(4);
    default:
        return std::nullopt;
    }
}

// A handshake (the connection to the proxy and every reply) still unfinished when its time is up
// fails as its state says.
void ArmDeadline() {
    QTimer::singleShot(proxyTimeLimitMs, [started = handshake] {
        if (started == handshake && !frameMode) Fail(FailureOfState());
    });
}

} // namespace

void ConnectViaProxy() {
    const std::uint64_t started = ++handshake;
    frameMode = false;
    proxyState = kProxyIdle;
    Winsock1->remoteHost = QString::fromStdString(app::launch.proxyHost);
    Winsock1->remotePort = static_cast<std::uint16_t>(app::launch.proxyPort);
    if (Winsock1->State() != platform::StreamSocket::kClosed) Winsock1->Close();
    DropPartialFrame();
    Winsock1->Connect();
    ArmDeadline();
    while (Winsock1->State() != platform::StreamSocket::kConnected) {
        if (started != handshake) return; // failed, or superseded by a newer connect
        if (Winsock1->State() == platform::StreamSocket::kClosed) return Fail(kConnectFailed);
        platform::WaitMilliseconds(1);
    }
    readyNoticeSent = true;
    ResetProxyBuffer();
    proxyState = kGreetingToSend;
    SendGreeting();
    Arm(kWatchSlot);
}

void ProxyStep() {
    const std::uint32_t have = Buffered();
    if (have == 0) return;
    switch (proxyState) {
    case kGreetingSent:
        if (ReplyByte(0) != kSocksVersion) return Fail(kRequestFailed);
        if (have < 2) return;
        if (ReplyByte(1) == kUserPassword) return SendAuthentication();
        if (ReplyByte(1) == kNoAuthentication) return SendConnectRequest();
        return Fail(kRequestFailed);
    case kAuthenticationSent:
        if (ReplyByte(0) != kAuthVersion) return Fail(kAuthenticationFailed);
        if (have < 2) return;
        if (ReplyByte(1) == kSucceeded) return SendConnectRequest();
        return Fail(kAuthenticationFailed);
    case kConnectSent: {
        if (ReplyByte(0) != kSocksVersion) return Fail(kConnectFailed);
        if (have < 2) return;
        if (ReplyByte(1) != kSucceeded) return Fail(kConnectFailed);
        const std::optional<std::uint32_t> length = ConnectReplyLength();
        if (!length) return Fail(kConnectFailed);
        if (*length == 0 || have < *length) return;
        // What follows the reply in the same read is the start of the game stream.
        QByteArray stream;
        for (std::uint32_t i = *length; i < have; ++i)
            stream.append(static_cast<char>(ReplyByte(i)));
        Succeed();
        return QueueReceived(stream);
    }
    default:
        return;
    }
}

void OnProxyClosed() {
    if (frameMode) return;
    switch (proxyState) {
    case kGreetingSent:
    case kAuthenticationSent:
    case kConnectSent:
        return Fail(FailureOfState());
    default:
        return;
    }
}

} // namespace vantrel::net
