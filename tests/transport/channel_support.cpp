/*
 * Gives the channel tests a loopback TCP peer and numbered frames. Each accepted socket replaces
 * the one before it, while received bytes add up across connections, so tests wait for running
 * totals. Accepting and reading happen in signal handlers, so nothing arrives unless the event
 * loop runs.
 */
#include "channel_support.h"

#include "protocol/wire/wire.h"

#include <QCoreApplication>

namespace vantrel::transport::testing {

void Recorder::channelConnected() {
    ++connects;
    if (login) channel->sendNow(*login);
}

Peer::Peer() : Peer(0) {}

Peer::Peer(quint16 port) {
    server_.listen(QHostAddress::LocalHost, port);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] { Accept(); });
}

void Peer::Accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        // A pending socket is a child of the server; without that parent, client_ is its only
        // owner.
        socket->setParent(nullptr);
        client_.reset(socket);
        ++connections_;
        QObject::connect(socket, &QTcpSocket::readyRead, socket,
                         [this, socket] { received_ += socket->readAll(); });
    }
}

bool Peer::WaitForBytes(qsizetype count) {
    return WaitFor([&] { return received_.size() >= count; });
}

void Peer::Write(const QByteArray& bytes) {
    // Needs an accepted client: client_ is null until Accept has run.
    client_->write(bytes);
    client_->flush();
}

void Peer::CloseClient() {
    client_->disconnectFromHost();
}

QByteArray BytesOf(const std::vector<wire::Frame>& frames) {
    QByteArray bytes;
    for (const wire::Frame& frame : frames)
        bytes += BytesOf(frame);
    return bytes;
}

wire::Frame ServerFrame(int number) {
    return wire::Encode(wire::ServerNotice{.text = "notice " + std::to_string(number)});
}

wire::Frame ClientFrame(int number) {
    wire::Frame frame = wire::Encode(wire::KeepAlive{1});
    // Low byte first: 1000 goes in as 232, then 3.
    frame[wire::offset::payload] = static_cast<std::uint8_t>(number);
    frame[wire::offset::payload + 1] = static_cast<std::uint8_t>(number >> 8);
    return frame;
}

} // namespace vantrel::transport::testing
