#include "channel_support.h"

#include "protocol/wire/wire.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace vantrel::transport::testing {

bool WaitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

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
    client_->write(bytes);
    client_->flush();
}

void Peer::CloseClient() {
    client_->disconnectFromHost();
}

quint16 UnusedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

namespace {

bool Accepting(quint16 port) {
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    const bool up = probe.waitForConnected(200);
    probe.abort();
    return up;
}

} // namespace

Microsocks::Microsocks(const std::string& user, const std::string& password) : port_(UnusedPort()) {
    QStringList arguments{QStringLiteral("-i"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                          QString::number(port_)};
    if (!user.empty())
        arguments << QStringLiteral("-u") << QString::fromStdString(user) << QStringLiteral("-P")
                  << QString::fromStdString(password);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(QProcess::nullDevice());
    process_.start(QStringLiteral("/usr/bin/microsocks"), arguments);
    started_ = process_.waitForStarted(5000) &&
               WaitFor([&] { return process_.state() == QProcess::Running && Accepting(port_); });
}

Microsocks::~Microsocks() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(3000);
}

QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray bytes;
    for (int value : values)
        bytes.append(static_cast<char>(value));
    return bytes;
}

QByteArray BytesOf(const wire::Frame& frame) {
    return QByteArray(reinterpret_cast<const char*>(frame.data()),
                      static_cast<qsizetype>(frame.size()));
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
    frame[wire::offset::payload] = static_cast<std::uint8_t>(number);
    frame[wire::offset::payload + 1] = static_cast<std::uint8_t>(number >> 8);
    return frame;
}

} // namespace vantrel::transport::testing
