// What the frame channel's tests share: a listener that records every call, a scripted peer on
// 127.0.0.1 standing for the game server or a proxy, a real microsocks, and a wait that keeps the
// event loop running.
#pragma once

#include "net_support.h"
#include "protocol/wire/frame.h"
#include "transport/channel.h"

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::transport::testing {

using vantrel::testing::Bytes;
using vantrel::testing::BytesOf;
using vantrel::testing::Microsocks;
using vantrel::testing::UnusedPort;

// Processes events until `done` holds or the deadline of a stuck run has passed; the result of
// `done` at the end.
inline bool WaitFor(const std::function<bool()>& done, int ms = 10000) {
    return vantrel::testing::WaitFor(done, ms);
}

// Records what the channel tells its owner. Like the owner, it sends `login` at once when the
// connection is up, if there is one.
class Recorder : public ChannelListener {
public:
    void frameReceived(const wire::Frame& frame) override { frames.push_back(frame); }
    void channelConnected() override;
    void channelLost() override { ++losses; }
    void proxyFailed(ProxyStage stage, std::string reason) override {
        failures.emplace_back(stage, std::move(reason));
    }
    void connecting() override { ++polls; }
    void receiveOverflow() override { ++overflows; }

    FrameChannel* channel = nullptr;
    std::optional<wire::Frame> login;
    std::vector<wire::Frame> frames;
    std::vector<std::pair<ProxyStage, std::string>> failures;
    int connects = 0;
    int losses = 0;
    int polls = 0;
    int overflows = 0;
};

// A listening socket on a free port of 127.0.0.1 that takes connections one after another; what
// every connection sent is collected in order.
class Peer {
public:
    Peer();
    // Listens on the given port, for a server that comes up late.
    explicit Peer(quint16 port);
    quint16 Port() const { return server_.serverPort(); }
    bool Listening() const { return server_.isListening(); }
    int Connections() const { return connections_; }
    bool WaitForBytes(qsizetype count);
    const QByteArray& Received() const { return received_; }
    void Write(const QByteArray& bytes);
    void CloseClient();

private:
    void Accept();

    QTcpServer server_;
    std::unique_ptr<QTcpSocket> client_;
    QByteArray received_;
    int connections_ = 0;
};

QByteArray BytesOf(const std::vector<wire::Frame>& frames);
// A frame the server sends, told apart from others by its number.
wire::Frame ServerFrame(int number);
// A frame the client sends, told apart from others by its number.
wire::Frame ClientFrame(int number);

} // namespace vantrel::transport::testing
