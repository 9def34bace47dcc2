#include "platform.h"

#include <QTcpSocket>

namespace vantrel::platform {

StreamSocket::StreamSocket() : socket_(std::make_unique<QTcpSocket>()) {
    QObject::connect(socket_.get(), &QTcpSocket::readyRead, socket_.get(), [this] {
        if (onDataArrival) onDataArrival(static_cast<int>(socket_->bytesAvailable()));
    });
    QObject::connect(socket_.get(), &QTcpSocket::disconnected, socket_.get(), [this] {
        // The close event is the peer's doing; our own Close raises none.
        if (closingByUs_) return;
        if (onClose) onClose();
    });
}

StreamSocket::~StreamSocket() {
    closingByUs_ = true;
    socket_->abort();
}

void StreamSocket::Connect() {
    closingByUs_ = false;
    socket_->connectToHost(remoteHost, remotePort);
}

void StreamSocket::Close() {
    closingByUs_ = true;
    socket_->abort();
    closingByUs_ = false;
}

int StreamSocket::State() const {
    switch (socket_->state()) {
    case QAbstractSocket::UnconnectedState:
        return kClosed;
    case QAbstractSocket::HostLookupState:
        return kResolving;
    case QAbstractSocket::ConnectingState:
        return kConnecting;
    case QAbstractSocket::ConnectedState:
        return kConnected;
    case QAbstractSocket::ClosingState:
        return kClosing;
    case QAbstractSocket::BoundState:
    case QAbstractSocket::ListeningState:
        return kConnecting;
    }
    return kClosed;
}

void StreamSocket::Send(const std::uint8_t* data, std::size_t size) {
    if (socket_->state() != QAbstractSocket::ConnectedState) return;
    socket_->write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    socket_->flush();
}

QByteArray StreamSocket::ReadAll() {
    return socket_->readAll();
}

} // namespace vantrel::platform
