// The frame channel between the client and its game server: one TCP connection, direct or
// through a SOCKS 5 proxy, that carries 272-byte frames each way. It owns the socket, the send
// queue (one frame leaves per tick), the receive byte queue (every whole frame is cut every second
// tick) and the proxy handshake. It knows nothing of the game: its owner hears of frames and of
// the connection through a ChannelListener, and decides what a login, a leave or a series of
// reconnection attempts is.
#pragma once

#include "protocol/wire/frame.h"
#include "transport/socks5.h"

#include <QByteArray>
#include <QTimer>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::platform {
class StreamSocket;
}

namespace vantrel::transport {

struct ProxySettings {
    std::string host;
    std::uint16_t port = 0;
    // Sent only if the proxy asks for user/password authentication.
    std::string user;
    std::string password;
};

struct ChannelSettings {
    std::string serverHost; // through a proxy: a dotted IPv4 address, the request has no other form
    std::uint16_t serverPort = 0;
    std::optional<ProxySettings> proxy;
    // The connection to the proxy and its whole handshake must be done within this time.
    std::chrono::milliseconds proxyTimeLimit{10000};
    // Zero: the channel keeps no timer and its owner calls tick() itself.
    std::chrono::milliseconds tick{50};
};

// What the channel tells its owner, from a socket event or a tick. The owner may call back into
// the channel from any of these calls, except tick().
class ChannelListener {
public:
    virtual void frameReceived(const wire::Frame& frame) = 0;
    // The connection is up (through a proxy: after its reply to the connect request).
    virtual void channelConnected() = 0;
    // The peer closed, a read failed, or the stream went out of step.
    virtual void channelLost() = 0;
    // The handshake failed or did not finish in time; the socket is closed. `reason` is for the
    // log.
    virtual void proxyFailed(ProxyStage stage, std::string reason) = 0;
    // One poll of a direct connection still being made, every fourth tick until it is up (the
    // poll that finds it up calls this before channelConnected).
    virtual void connecting() = 0;
    // More was received than the receive queue holds; the socket is closed.
    virtual void receiveOverflow() = 0;

    virtual ~ChannelListener() = default;
};

class FrameChannel {
public:
    // The receive queue holds at most this many bytes: one short of 128 frames.
    static constexpr std::size_t kReceiveLimit = 128 * wire::kFrameSize - 1;

    FrameChannel(ChannelSettings settings, ChannelListener& listener);
    ~FrameChannel();
    FrameChannel(const FrameChannel&) = delete;
    FrameChannel& operator=(const FrameChannel&) = delete;

    // Connects directly or through the proxy, as the settings say. A frame half received on an
    // earlier connection is dropped: the new stream starts a new frame.
    void open();
    // A new connection made the same way as open(), for a connection that was lost.
    void reconnect();
    // Closes the socket and stops the tick; both queues keep what they hold.
    void close();
    // The game stream is open: the socket is up and any proxy handshake is done.
    bool connected() const;

    // Queues a frame; one leaves per tick while connected. The queue grows without bound.
    void send(const wire::Frame& frame);
    // Writes a frame at once, ahead of the queue; false when not connected.
    bool sendNow(const wire::Frame& frame);
    void emptyQueues();

    std::size_t framesToSend() const { return sendQueue_.size(); }
    std::size_t bytesReceived() const { return static_cast<std::size_t>(received_.size()); }

    // One run of the tick: greet a proxy just connected to, send a frame, cut what was received,
    // poll a direct connection being made, watch an open one. Not to be called from inside a
    // listener call.
    void tick();

private:
    void newSocket(const std::string& host, std::uint16_t port);
    void dropSocket();
    void proxyConnectionStep();
    void onDataArrival();
    void onPeerClosed();
    bool appendReceived(const QByteArray& bytes);
    void cutFrames();
    void pollStep();
    void watchStep();
    void handshakeStep(Socks5Handshake::Step step);
    void writeRequest(Bytes request);
    void finishHandshake(const Bytes& stream);
    void failHandshake(ProxyStage stage, const std::string& reason);
    void write(const std::uint8_t* bytes, std::size_t size);

    ChannelSettings settings_;
    ChannelListener& listener_;
    std::unique_ptr<platform::StreamSocket> socket_;
    QTimer ticker_;
    QTimer proxyDeadline_;

    std::deque<wire::Frame> sendQueue_;
    QByteArray received_;
    // Under way from the start of a connection through the proxy until its connect reply.
    std::optional<Socks5Handshake> handshake_;
    // The greeting has gone to the proxy: the socket to it was found connected.
    bool greeted_ = false;

    // Each connection and each close starts a new generation, so a run of cutting or a step that
    // called the owner knows when the owner replaced what it was working on.
    std::uint64_t generation_ = 0;
    bool receiving_ = false; // armed by the first arrival
    int receiveCount_ = 0;
    bool polling_ = false;
    int pollCount_ = 0;
    bool watching_ = false;
    int watchCount_ = 0;
};

} // namespace vantrel::transport
