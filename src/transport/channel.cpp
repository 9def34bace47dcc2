#include "transport/channel.h"

#include "platform/platform.h"
#include "transport/stream_check.h"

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
    return socket_ && socket_->State() == platform::StreamSocket::kConnected && !handshake_;
}

void FrameChannel::send(const wire::Frame& frame) {
    sendQueue_.push_back(frame);
}

bool FrameChannel::sendNow(const wire::Frame& frame) {
    if (!connected()) return false;
    write(frame.data(), frame.size());
    return true;
}

void FrameChannel::emptyQueues() {
    sendQueue_.clear();
    received_.clear();
}

void FrameChannel::tick() {
    if (handshake_) {
        const std::uint64_t generation = generation_;
        proxyConnectionStep();
        if (generation != generation_) return;
    }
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
    greeted_ = false;
    socket_ = std::make_unique<platform::StreamSocket>();
    socket_->onDataArrival = [this](int) { onDataArrival(); };
    socket_->onClose = [this] { onPeerClosed(); };
    socket_->remoteHost = QString::fromStdString(host);
    socket_->remotePort = port;
    socket_->Connect();
}

// A socket may be dropped from inside one of its own events; it raises none after it is closed.
void FrameChannel::dropSocket() {
    if (!socket_) return;
    socket_->Close();
    socket_.reset();
}

// The socket raises no event when its connection is made or cannot be made, so the tick looks:
// the greeting goes once it is up, and a proxy that cannot be reached fails the handshake.
void FrameChannel::proxyConnectionStep() {
    const int state = socket_ ? socket_->State() : platform::StreamSocket::kClosed;
    if (state == platform::StreamSocket::kConnected && !greeted_) {
        greeted_ = true;
        writeRequest(handshake_->greeting());
    } else if (state == platform::StreamSocket::kClosed) {
        failHandshake(handshake_->stage(), "the connection to the proxy could not be made");
    }
}

void FrameChannel::onDataArrival() {
    const QByteArray bytes = socket_->ReadAll();
    if (!handshake_) {
        appendReceived(bytes);
        return;
    }
    handshakeStep(handshake_->receive({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                       static_cast<std::size_t>(bytes.size())}));
}

// A direct connection that fails is found by the poll, an open one by the watch; only a
// handshake under way ends at once.
void FrameChannel::onPeerClosed() {
    if (handshake_)
        failHandshake(handshake_->stage(),
                      "the proxy connection ended before the handshake was done");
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
    if (socket_ && socket_->State() == platform::StreamSocket::kConnected) {
        polling_ = false;
        watching_ = true;
        watchCount_ = 0;
        listener_.channelConnected();
    } else if (!socket_ || socket_->State() == platform::StreamSocket::kClosed) {
        // Refused: the server may still be starting. The next poll looks at a new attempt.
        newSocket(settings_.serverHost, settings_.serverPort);
    }
}

void FrameChannel::watchStep() {
    if (socket_ && socket_->State() == platform::StreamSocket::kConnected) return;
    watching_ = false;
    listener_.channelLost();
}

void FrameChannel::write(const std::uint8_t* bytes, std::size_t size) {
    socket_->Send(bytes, size);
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
    write(request.data(), request.size());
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
