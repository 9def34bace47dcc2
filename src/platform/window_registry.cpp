#include "platform.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMetaObject>
#include <QtEndian>
#include <array>

namespace vantrel::platform {

namespace {

// One record per connection: kind, message number, wParam, lParam, little-endian.
enum class Kind : std::uint32_t { Probe = 0, Post = 1, Send = 2 };
constexpr qint64 kRecordSize = 24;
constexpr int kConnectMs = 500;
constexpr int kRecordMs = 200;
constexpr int kReplyMs = 5000;

QByteArray EncodeRecord(Kind kind, const WindowMessage& message) {
    std::array<char, kRecordSize> bytes{};
    qToLittleEndian(static_cast<std::uint32_t>(kind), bytes.data());
    qToLittleEndian(message.number, bytes.data() + 4);
    qToLittleEndian(message.wParam, bytes.data() + 8);
    qToLittleEndian(message.lParam, bytes.data() + 16);
    return QByteArray(bytes.data(), kRecordSize);
}

// Titles can be long and in any script; the endpoint is named after a digest of the title.
QString EndpointPath(const QString& title) {
    const auto dir = RuntimeDir();
    if (dir.empty()) return {};
    const QByteArray digest =
        QCryptographicHash::hash(title.toUtf8(), QCryptographicHash::Sha1).toHex().left(24);
    return QString::fromStdString((dir / ("w-" + digest.toStdString() + ".sock")).string());
}

// Reads exactly `size` bytes or gives up after `ms`.
QByteArray ReadExactly(QLocalSocket& socket, qint64 size, int ms) {
    QByteArray data;
    QElapsedTimer clock;
    clock.start();
    while (data.size() < size) {
        if (socket.bytesAvailable() == 0) {
            const auto left = ms - clock.elapsed();
            if (left <= 0 || !socket.waitForReadyRead(static_cast<int>(left))) break;
        }
        data += socket.read(size - data.size());
    }
    return data;
}

std::unique_ptr<QLocalSocket> Open(const QString& endpoint) {
    if (endpoint.isEmpty()) return nullptr;
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(endpoint);
    if (!socket->waitForConnected(kConnectMs)) return nullptr;
    return socket;
}

bool Write(QLocalSocket& socket, const QByteArray& record) {
    if (socket.write(record) != record.size()) return false;
    socket.flush();
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(kConnectMs)) return false;
    return true;
}

} // namespace

WindowEndpoint::WindowEndpoint() : procedure_([](const WindowMessage&) { return 0; }) {}

WindowEndpoint::~WindowEndpoint() {
    Unregister();
}

bool WindowEndpoint::Register(const QString& title) {
    Unregister();
    const QString path = EndpointPath(title);
    if (path.isEmpty() || FindWindowByTitle(title)) return false;
    QLocalServer::removeServer(path); // left behind by an owner that died
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) return false;
    QObject::connect(server.get(), &QLocalServer::newConnection, server.get(),
                     [this] { OnNewConnection(); });
    server_ = std::move(server);
    title_ = title;
    return true;
}

void WindowEndpoint::Unregister() {
    if (server_) server_->close();
    server_.reset();
    title_.clear();
}

bool WindowEndpoint::IsRegistered() const {
    return server_ != nullptr;
}

WindowProcedure WindowEndpoint::SetProcedure(WindowProcedure procedure) {
    std::swap(procedure, procedure_);
    return procedure;
}

std::int64_t WindowEndpoint::Deliver(const WindowMessage& message) {
    return procedure_(message);
}

void WindowEndpoint::OnNewConnection() {
    while (QLocalSocket* accepted = server_->nextPendingConnection()) {
        std::unique_ptr<QLocalSocket> peer(accepted);
        // Senders write their record right after connecting, so reading it here keeps posts in
        // the order they were made (connections are accepted in the order they were opened).
        const QByteArray record = ReadExactly(*peer, kRecordSize, kRecordMs);
        if (record.size() != kRecordSize) continue;
        const auto kind = static_cast<Kind>(qFromLittleEndian<std::uint32_t>(record.constData()));
        WindowMessage message;
        message.number = qFromLittleEndian<std::uint32_t>(record.constData() + 4);
        message.wParam = qFromLittleEndian<std::int64_t>(record.constData() + 8);
        message.lParam = qFromLittleEndian<std::int64_t>(record.constData() + 16);
        if (kind == Kind::Post) {
            QMetaObject::invokeMethod(
                server_.get(), [this, message] { Deliver(message); }, Qt::QueuedConnection);
        } else if (kind == Kind::Send) {
            const std::int64_t result = Deliver(message);
            std::array<char, 8> reply{};
            qToLittleEndian(result, reply.data());
            Write(*peer, QByteArray(reply.data(), reply.size()));
        }
        // The handler may have unregistered this endpoint.
        if (!server_) return;
    }
}

std::optional<WindowHandle> FindWindowByTitle(const QString& title) {
    const QString path = EndpointPath(title);
    auto socket = Open(path);
    if (!socket || !Write(*socket, EncodeRecord(Kind::Probe, {}))) return std::nullopt;
    return WindowHandle{path};
}

bool PostWindowMessage(const WindowHandle& window, const WindowMessage& message) {
    auto socket = Open(window.endpoint);
    return socket && Write(*socket, EncodeRecord(Kind::Post, message));
}

std::optional<std::int64_t> SendWindowMessage(const WindowHandle& window,
                                              const WindowMessage& message) {
    auto socket = Open(window.endpoint);
    if (!socket || !Write(*socket, EncodeRecord(Kind::Send, message))) return std::nullopt;
    const QByteArray reply = ReadExactly(*socket, 8, kReplyMs);
    if (reply.size() != 8) return std::nullopt;
    return qFromLittleEndian<std::int64_t>(reply.constData());
}

} // namespace vantrel::platform
