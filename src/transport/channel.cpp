#include "transport/channel.h"

#include "transport/stream_check.h"

#include <QNetworkProxy>
#include <QStringList>
#include <QTcpSocket>
#include <algorithm>
#include <array>
#include <initializer_list>

namespace vantrel::transport {

namespace {

constexpr char kSocksVersion = 5;
constexpr char kAuthenticationVersion = 1;
constexpr char kNoAuthentication = 0;
constexpr char kUserPassword = 2;
constexpr char kCommandConnect = 1;
constexpr char kSucceeded = 0;
constexpr std::uint8_t kAddressIPv4 = 1;
constexpr std::uint8_t kAddressDomain = 3;
constexpr std::uint8_t kAddressIPv6 = 4;

// The receive step runs every second tick, the poll of a direct connection every fourth, the
// watch of an open connection every second.
constexpr int kReceiveTicks = 2;
constexpr int kPollTicks = 4;
constexpr int kWatchTicks = 2;

std::uint8_t ByteAt(const QByteArray& bytes, qsizetype index) {
    return static_cast<std::uint8_t>(bytes.at(index));
}

QByteArray Bytes(std::initializer_list<char> values) {
    return QByteArray(values.begin(), static_cast<qsizetype>(values.size()));
}

std::string Number(std::uint8_t value) {
    return std::to_string(static_cast<unsigned>(value));
}

// The connect request has only the IPv4 form: four numbers 0-255 split at ".".
std::optional<std::array<char, 4>> ParseIPv4(const std::string& host) {
    const QStringList parts = QString::fromStdString(host).split(QLatin1Char('.'));
    if (parts.size() != 4) return std::nullopt;
    std::array<char, 4> address{};
    for (int i = 0; i < 4; ++i) {
        const QString& part = parts[i];
        const bool digits =
            !part.isEmpty() && part.size() <= 3 &&
            std::all_of(part.begin(), part.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        if (!digits || part.toInt() > 255) return std::nullopt;
        address[static_cast<std::size_t>(i)] = static_cast<char>(part.toInt());
    }
    return address;
}

// A user name or password is sent with a one-byte length.
QByteArray Counted(const std::string& text) {
    const std::size_t length = std::min<std::size_t>(text.size(), 255);
    QByteArray bytes(1, static_cast<char>(length));
    bytes.append(text.data(), static_cast<qsizetype>(length));
    return bytes;
}

} // namespace

FrameChannel::FrameChannel(ChannelSettings settings, ChannelListener& listener)
    : settings_(std::move(settings)), listener_(listener) {
    ticker_.setInterval(settings_.tick);
    QObject::connect(&ticker_, &QTimer::timeout, &ticker_, [this] { tick(); });
    proxyDeadline_.setSingleShot(true);
    QObject::connect(&proxyDeadline_, &QTimer::timeout, &proxyDeadline_, [this] {
        failHandshake("the proxy handshake did not finish within " +
                      std::to_string(settings_.proxyTimeLimit.count()) + " ms");
    });
}

FrameChannel::~FrameChannel() {
    dropSocket();
}

void FrameChannel::open() {
    ++generation_;
    // A frame cut short by the old connection can never be completed: the new stream starts a
    // new frame. Whole frames stay for the receive step.
    received_.truncate(received_.size() - received_.size() % wire::kFrameSize);
    polling_ = false;
    watching_ = false;
    reply_.clear();
    proxyDeadline_.stop();
    if (settings_.proxy) {
        handshake_ = Handshake::Reaching;
        proxyDeadline_.start(settings_.proxyTimeLimit);
        newSocket(settings_.proxy->host, settings_.proxy->port);
    } else {
        handshake_ = Handshake::None;
        newSocket(settings_.serverHost, settings_.serverPort);
        polling_ = true;
        pollCount_ = 0;
    }
    if (settings_.tick.count() > 0 && !ticker_.isActive()) ticker_.start();
}

void FrameChannel::reconnect() {
    open();
}

void FrameChannel::close() {
    ++generation_;
    dropSocket();
    handshake_ = Handshake::None;
    proxyDeadline_.stop();
    polling_ = false;
    watching_ = false;
    receiving_ = false;
    ticker_.stop();
}

bool FrameChannel::connected() const {
    return socket_ && socket_->state() == QAbstractSocket::ConnectedState &&
           handshake_ == Handshake::None;
}

void FrameChannel::send(const wire::Frame& frame) {
    sendQueue_.push_back(frame);
}

bool FrameChannel::sendNow(const wire::Frame& frame) {
    if (!connected()) return false;
    write(QByteArray(reinterpret_cast<const char*>(frame.data()),
                     static_cast<qsizetype>(frame.size())));
    return true;
}

void FrameChannel::emptyQueues() {
    sendQueue_.clear();
    received_.clear();
}

void FrameChannel::tick() {
    retired_.clear();
    ++receiveCount_;
    ++pollCount_;
    ++watchCount_;
    // Frames queued while the connection was down leave as soon as it is up, which can be a few
    // ticks before the poll reports it.
    if (connected() && !sendQueue_.empty()) {
        const wire::Frame frame = sendQueue_.front();
        sendQueue_.pop_front();
        sendNow(frame);
    }
    if (receiveCount_ >= kReceiveTicks) {
        receiveCount_ = 0;
        if (receiving_) cutFrames();
    }
    if (pollCount_ >= kPollTicks) {
        pollCount_ = 0;
        if (polling_) pollStep();
    }
    if (watchCount_ >= kWatchTicks) {
        watchCount_ = 0;
        if (watching_) watchStep();
    }
}

void FrameChannel::newSocket(const std::string& host, std::uint16_t port) {
    dropSocket();
    socket_ = std::make_unique<QTcpSocket>();
    QTcpSocket* socket = socket_.get();
    // The proxy, if any, is ours to speak to; no proxy of the environment may stand between.
    socket->setProxy(QNetworkProxy::NoProxy);
    QObject::connect(socket, &QTcpSocket::connected, socket, [this] { onConnected(); });
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this] { onReadyRead(); });
    QObject::connect(socket, &QTcpSocket::disconnected, socket,
                     [this] { onClosed(QStringLiteral("the peer closed the connection")); });
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket,
                     [this, socket] { onClosed(socket->errorString()); });
    socket->connectToHost(QString::fromStdString(host), port);
}

// The socket may be dropped from inside one of its own signals, so it is kept until the next
// tick; its signals are cut now, so nothing of it reaches this channel again.
void FrameChannel::dropSocket() {
    if (!socket_) return;
    socket_->disconnect();
    socket_->abort();
    retired_.push_back(std::move(socket_));
}

void FrameChannel::onConnected() {
    if (handshake_ != Handshake::Reaching) return;
    // Both methods are offered; the proxy chooses.
    writeHandshake(Bytes({kSocksVersion, 2, kNoAuthentication, kUserPassword}),
                   Handshake::MethodChoice);
}

void FrameChannel::onReadyRead() {
    const QByteArray bytes = socket_->readAll();
    if (handshake_ == Handshake::None) {
        appendReceived(bytes);
        return;
    }
    reply_ += bytes;
    handshakeStep();
}

// A direct connection that fails is found by the poll, an open one by the watch; only a
// handshake under way ends at once.
void FrameChannel::onClosed(const QString& why) {
    if (handshake_ != Handshake::None)
        failHandshake("the proxy connection ended before the handshake was done: " +
                      why.toStdString());
}

bool FrameChannel::appendReceived(const QByteArray& bytes) {
    if (static_cast<std::size_t>(received_.size() + bytes.size()) > kReceiveLimit) {
        close();
        received_.clear();
        listener_.receiveOverflow();
        return false;
    }
    if (bytes.isEmpty()) return true;
    received_ += bytes;
    // Arming again would put the cut back at every arrival, and a peer sending more often than
    // every second tick would starve it.
    if (!receiving_) {
        receiving_ = true;
        receiveCount_ = 0;
    }
    return true;
}

// Every whole frame queued is cut in one step: the server relays every player's frames to the
// whole table, more than one a tick.
void FrameChannel::cutFrames() {
    const std::uint64_t generation = generation_;
    while (received_.size() >= static_cast<qsizetype>(wire::kFrameSize)) {
        wire::Frame frame;
        std::copy_n(received_.constData(), wire::kFrameSize, frame.begin());
        received_.remove(0, static_cast<qsizetype>(wire::kFrameSize));
        if (!InStep(frame)) {
            // Nothing after a frame out of step can be cut right: the connection goes with all
            // that was received from it.
            ++generation_;
            dropSocket();
            received_.clear();
            watching_ = false;
            polling_ = false;
            listener_.channelLost();
            return;
        }
        listener_.frameReceived(frame);
        if (generation != generation_) return;
    }
}

void FrameChannel::pollStep() {
    const std::uint64_t generation = generation_;
    listener_.connecting();
    if (generation != generation_ || !polling_) return;
    if (socket_ && socket_->state() == QAbstractSocket::ConnectedState) {
        polling_ = false;
        watching_ = true;
        watchCount_ = 0;
        listener_.channelConnected();
    } else if (!socket_ || socket_->state() == QAbstractSocket::UnconnectedState) {
        // Refused: the server may still be starting. The next poll looks at a new attempt.
        newSocket(settings_.serverHost, settings_.serverPort);
    }
}

void FrameChannel::watchStep() {
    if (socket_ && socket_->state() == QAbstractSocket::ConnectedState) return;
    watching_ = false;
    listener_.channelLost();
}

void FrameChannel::write(const QByteArray& bytes) {
    socket_->write(bytes);
    socket_->flush();
}

// Each reply starts at the front of the buffer: what came before the request is not its answer.
void FrameChannel::writeHandshake(const QByteArray& message, Handshake next) {
    reply_.clear();
    handshake_ = next;
    write(message);
}

void FrameChannel::handshakeStep() {
    if (reply_.isEmpty()) return;
    const std::uint8_t version = ByteAt(reply_, 0);
    switch (handshake_) {
    case Handshake::MethodChoice: {
        if (version != kSocksVersion)
            return failHandshake("the proxy answered the greeting with version " + Number(version));
        if (reply_.size() < 2) return;
        const std::uint8_t method = ByteAt(reply_, 1);
        if (method == kUserPassword) {
            const ProxySettings& proxy = *settings_.proxy;
            QByteArray request(1, kAuthenticationVersion);
            request += Counted(proxy.user) + Counted(proxy.password);
            writeHandshake(request, Handshake::Authentication);
            // The request held the password.
            request.fill(0);
            return;
        }
        if (method != kNoAuthentication)
            return failHandshake("the proxy accepts neither method offered; it chose " +
                                 Number(method));
        return sendConnectRequest();
    }
    case Handshake::Authentication:
        if (version != kAuthenticationVersion)
            return failHandshake("the proxy answered the user name and password with version " +
                                 Number(version));
        if (reply_.size() < 2) return;
        if (ByteAt(reply_, 1) != kSucceeded)
            return failHandshake("the proxy refused the user name and password, status " +
                                 Number(ByteAt(reply_, 1)));
        return sendConnectRequest();
    case Handshake::Connect: {
        if (version != kSocksVersion)
            return failHandshake("the proxy answered the connect request with version " +
                                 Number(version));
        if (reply_.size() < 2) return;
        if (ByteAt(reply_, 1) != kSucceeded)
            return failHandshake("the proxy could not connect to the game server, reply " +
                                 Number(ByteAt(reply_, 1)));
        // The bound address is not used, but the reply must be taken whole so its tail never
        // reaches the frame stream.
        if (reply_.size() < 4) return;
        const std::uint8_t type = ByteAt(reply_, 3);
        if (type == kAddressDomain && reply_.size() < 5) return;
        const qsizetype length = type == kAddressIPv4     ? 10
                                 : type == kAddressIPv6   ? 22
                                 : type == kAddressDomain ? 7 + ByteAt(reply_, 4)
                                                          : 0;
        if (length == 0)
            return failHandshake("the proxy's connect reply has address type " + Number(type));
        if (reply_.size() >= length) finishHandshake(length);
        return;
    }
    case Handshake::None:
    case Handshake::Reaching:
        return;
    }
}

void FrameChannel::sendConnectRequest() {
    handshake_ = Handshake::Connect;
    const auto address = ParseIPv4(settings_.serverHost);
    if (!address)
        return failHandshake("the game server host \"" + settings_.serverHost +
                             "\" is not a dotted IPv4 address");
    QByteArray request =
        Bytes({kSocksVersion, kCommandConnect, 0, static_cast<char>(kAddressIPv4)});
    request.append(address->data(), 4);
    request.append(static_cast<char>(settings_.serverPort / 256));
    request.append(static_cast<char>(settings_.serverPort % 256));
    writeHandshake(request, Handshake::Connect);
}

// What followed the reply in the same read is the start of the game stream.
void FrameChannel::finishHandshake(qsizetype replyLength) {
    const QByteArray stream = reply_.mid(replyLength);
    reply_.clear();
    handshake_ = Handshake::None;
    proxyDeadline_.stop();
    watching_ = true;
    watchCount_ = 0;
    if (appendReceived(stream)) listener_.channelConnected();
}

void FrameChannel::failHandshake(const std::string& reason) {
    const ProxyStage stage = handshake_ == Handshake::MethodChoice     ? ProxyStage::MethodChoice
                             : handshake_ == Handshake::Authentication ? ProxyStage::Authentication
                                                                       : ProxyStage::Connect;
    ++generation_;
    handshake_ = Handshake::None;
    proxyDeadline_.stop();
    dropSocket();
    listener_.proxyFailed(stage, reason);
}

} // namespace vantrel::transport
