#include "transport/channel.h"

#include "transport/stream_check.h"

#include <QNetworkProxy>
#include <QTcpSocket>
#include <algorithm>
#include <utility>

namespace vantrel::transport {

namespace {

// The receive step runs every second tick, the poll of a direct connection every fourth, the
// watch of an open connection every second.
constexpr int kReceiveTicks = 2;
constexpr int kPollTicks = 4;
constexpr int kWatchTicks = 2;

} // namespace

FrameChannel::FrameChannel(ChannelSettings settings, ChannelListener& listener)
    : settings_(std::move(settings)), listener_(listener) {
    ticker_.setInterval(settings_.tick);
    QObject::connect(&ticker_, &QTimer::timeout, &ticker_, [this] { tick(); });
    proxyDeadline_.setSingleShot(true);
    QObject::connect(&proxyDeadline_, &QTimer::timeout, &proxyDeadline_, [this] {
        if (handshake_)
            failHandshake(handshake_->stage(),
                          "the proxy handshake did not finish within " +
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
    proxyDeadline_.stop();
    if (settings_.proxy) {
        handshake_.emplace(settings_.proxy->user, settings_.proxy->password, settings_.serverHost,
                           settings_.serverPort);
        proxyDeadline_.start(settings_.proxyTimeLimit);
        newSocket(settings_.proxy->host, settings_.proxy->port);
    } else {
        handshake_.reset();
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
    handshake_.reset();
    proxyDeadline_.stop();
    polling_ = false;
    watching_ = false;
    receiving_ = false;
    ticker_.stop();
}

bool FrameChannel::connected() const {
    return socket_ && socket_->state() == QAbstractSocket::ConnectedState && !handshake_;
}

void FrameChannel::send(const wire::Frame& frame) {
    sendQueue_.push_back(frame);
}

bool FrameChannel::sendNow(const wire::Frame& frame) {
    if (!connected()) return false;
    write(reinterpret_cast<const char*>(frame.data()), static_cast<qint64>(frame.size()));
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
    if (handshake_) writeRequest(handshake_->greeting());
}

void FrameChannel::onReadyRead() {
    const QByteArray bytes = socket_->readAll();
    if (!handshake_) {
        appendReceived(bytes);
        return;
    }
    handshakeStep(handshake_->receive({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                       static_cast<std::size_t>(bytes.size())}));
}

// A direct connection that fails is found by the poll, an open one by the watch; only a
// handshake under way ends at once.
void FrameChannel::onClosed(const QString& why) {
    if (handshake_)
        failHandshake(handshake_->stage(),
                      "the proxy connection ended before the handshake was done: " +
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

void FrameChannel::write(const char* bytes, qint64 size) {
    socket_->write(bytes, size);
    socket_->flush();
}

void FrameChannel::handshakeStep(Socks5Handshake::Step step) {
    if (auto* send = std::get_if<Socks5Handshake::Send>(&step))
        return writeRequest(std::move(send->request));
    if (const auto* done = std::get_if<Socks5Handshake::Done>(&step))
        return finishHandshake(done->stream);
    if (const auto* failed = std::get_if<Socks5Handshake::Failed>(&step))
        return failHandshake(failed->stage, failed->reason);
}

// Written straight from the request, with no copy left behind: the authentication request holds
// the password, and it is wiped once written.
void FrameChannel::writeRequest(Bytes request) {
    write(reinterpret_cast<const char*>(request.data()), static_cast<qint64>(request.size()));
    Wipe(request);
}

// What followed the reply in the same read is the start of the game stream.
void FrameChannel::finishHandshake(const Bytes& stream) {
    handshake_.reset();
    proxyDeadline_.stop();
    watching_ = true;
    watchCount_ = 0;
    if (appendReceived(QByteArray(reinterpret_cast<const char*>(stream.data()),
                                  static_cast<qsizetype>(stream.size()))))
        listener_.channelConnected();
}

void FrameChannel::failHandshake(ProxyStage stage, const std::string& reason) {
    ++generation_;
    handshake_.reset();
    proxyDeadline_.stop();
    dropSocket();
    listener_.proxyFailed(stage, reason);
}

} // namespace vantrel::transport
