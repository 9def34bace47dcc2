#include "platform.h"

#include <QCryptographicHash>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QtEndian>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace vantrel::platform {

namespace {

// One record per connection: kind, message number, wParam, lParam, little-endian.
enum class Kind : std::uint32_t { Probe = 0, Post = 1, Send = 2 };
constexpr std::size_t kRecordSize = 24;
constexpr std::size_t kReplySize = 8;
constexpr std::chrono::milliseconds kConnectTime{500};
constexpr std::chrono::milliseconds kRecordTime{200};
constexpr std::chrono::milliseconds kReplyTime{5000};

using Clock = std::chrono::steady_clock;
using Record = std::array<char, kRecordSize>;

Record EncodeRecord(Kind kind, const WindowMessage& message) {
    Record bytes{};
    qToLittleEndian(static_cast<std::uint32_t>(kind), bytes.data());
    qToLittleEndian(message.number, bytes.data() + 4);
    qToLittleEndian(message.wParam, bytes.data() + 8);
    qToLittleEndian(message.lParam, bytes.data() + 16);
    return bytes;
}

// Titles can be long and in any script; the endpoint is named after a digest of the title.
QString EndpointPath(const QString& title) {
    const auto dir = RuntimeDir();
    if (dir.empty()) return {};
    const QByteArray digest =
        QCryptographicHash::hash(title.toUtf8(), QCryptographicHash::Sha1).toHex().left(24);
    return QString::fromStdString((dir / ("w-" + digest.toStdString() + ".sock")).string());
}

// The socket's address, or nothing when the path does not fit one.
std::optional<sockaddr_un> AddressOf(const QString& path) {
    const QByteArray bytes = path.toLocal8Bit();
    sockaddr_un address{};
    if (bytes.isEmpty() || static_cast<std::size_t>(bytes.size()) >= sizeof(address.sun_path))
        return std::nullopt;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return address;
}

// A socket descriptor closed with its owner.
class Descriptor {
public:
    explicit Descriptor(int descriptor = -1) : descriptor_(descriptor) {}
    ~Descriptor() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    Descriptor(Descriptor&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
    int get() const { return descriptor_; }
    // Hands the descriptor over to a caller that closes it itself.
    int Release() && { return std::exchange(descriptor_, -1); }
    explicit operator bool() const { return descriptor_ >= 0; }

private:
    int descriptor_;
};

// Waits until the socket is ready for `events` or the deadline has passed.
bool WaitUntilReady(int descriptor, short events, Clock::time_point deadline) {
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd watched{descriptor, events, 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(left.count()));
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
}

// Reads exactly `size` bytes or gives up after `time`.
bool ReadExactly(int descriptor, char* into, std::size_t size, std::chrono::milliseconds time) {
    const auto deadline = Clock::now() + time;
    std::size_t got = 0;
    while (got < size) {
        const ssize_t count = ::recv(descriptor, into + got, size - got, 0);
        if (count > 0) {
            got += static_cast<std::size_t>(count);
            continue;
        }
        if (count == 0) return false;
        if (errno == EINTR) continue;
        if ((errno != EAGAIN && errno != EWOULDBLOCK) ||
            !WaitUntilReady(descriptor, POLLIN, deadline))
            return false;
    }
    return true;
}

bool WriteAll(int descriptor, const char* bytes, std::size_t size) {
    const auto deadline = Clock::now() + kConnectTime;
    std::size_t written = 0;
    while (written < size) {
        const ssize_t count = ::send(descriptor, bytes + written, size - written, MSG_NOSIGNAL);
        if (count >= 0) {
            written += static_cast<std::size_t>(count);
            continue;
        }
        if (errno == EINTR) continue;
        if ((errno != EAGAIN && errno != EWOULDBLOCK) ||
            !WaitUntilReady(descriptor, POLLOUT, deadline))
            return false;
    }
    return true;
}

// A connection to the endpoint, or none when nobody listens there. A connection to a local
// socket is made at once or waits for room in the owner's backlog; the send timeout bounds that
// wait.
Descriptor Open(const QString& endpoint) {
    const auto address = AddressOf(endpoint);
    if (!address) return Descriptor();
    Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket) return socket;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(kConnectTime);
    const timeval limit{
        static_cast<time_t>(seconds.count()),
        static_cast<suseconds_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(kConnectTime - seconds).count())};
    if (::setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit)) != 0 ||
        ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) !=
            0)
        return Descriptor();
    // From here every wait is a poll with the time left.
    const int flags = ::fcntl(socket.get(), F_GETFL);
    if (flags < 0 || ::fcntl(socket.get(), F_SETFL, flags | O_NONBLOCK) != 0) return Descriptor();
    return socket;
}

bool WriteRecord(int descriptor, Kind kind, const WindowMessage& message) {
    const Record record = EncodeRecord(kind, message);
    return WriteAll(descriptor, record.data(), record.size());
}

} // namespace

WindowEndpoint::WindowEndpoint() : procedure_([](const WindowMessage&) { return 0; }) {}

WindowEndpoint::~WindowEndpoint() {
    Unregister();
}

bool WindowEndpoint::Register(const QString& title) {
    Unregister();
    const QString path = EndpointPath(title);
    const auto address = AddressOf(path);
    if (!address || FindWindowByTitle(title)) return false;
    ::unlink(address->sun_path); // left behind by an owner that died
    Descriptor listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!listener ||
        ::bind(listener.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0)
        return false;
    // Only this user may send the window messages; the folder is private as well.
    if (::chmod(address->sun_path, S_IRUSR | S_IWUSR) != 0 ||
        ::listen(listener.get(), SOMAXCONN) != 0) {
        ::unlink(address->sun_path);
        return false;
    }
    acceptor_ = std::make_unique<QSocketNotifier>(listener.get(), QSocketNotifier::Read);
    QObject::connect(acceptor_.get(), &QSocketNotifier::activated, acceptor_.get(),
                     [this] { OnNewConnection(); });
    listener_ = std::move(listener).Release();
    path_ = path;
    title_ = title;
    return true;
}

void WindowEndpoint::Unregister() {
    acceptor_.reset();
    if (listener_ >= 0) {
        ::close(listener_);
        ::unlink(path_.toLocal8Bit().constData());
    }
    listener_ = -1;
    posted_.clear();
    path_.clear();
    title_.clear();
}

bool WindowEndpoint::IsRegistered() const {
    return listener_ >= 0;
}

WindowProcedure WindowEndpoint::SetProcedure(WindowProcedure procedure) {
    std::swap(procedure, procedure_);
    return procedure;
}

std::int64_t WindowEndpoint::Deliver(const WindowMessage& message) {
    return procedure_(message);
}

// Taken off the queue before it is handled, so a handler that runs the event loop (a modal box)
// does not see it again.
void WindowEndpoint::DeliverPosted() {
    while (listener_ >= 0 && !posted_.empty()) {
        const WindowMessage message = posted_.front();
        posted_.pop_front();
        Deliver(message);
    }
}

void WindowEndpoint::OnNewConnection() {
    for (;;) {
        Descriptor peer(::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!peer) return;
        // Senders write their record right after connecting, so reading it here keeps posts in
        // the order they were made (connections are accepted in the order they were opened).
        Record record{};
        if (!ReadExactly(peer.get(), record.data(), record.size(), kRecordTime)) continue;
        const auto kind = static_cast<Kind>(qFromLittleEndian<std::uint32_t>(record.data()));
        WindowMessage message;
        message.number = qFromLittleEndian<std::uint32_t>(record.data() + 4);
        message.wParam = qFromLittleEndian<std::int64_t>(record.data() + 8);
        message.lParam = qFromLittleEndian<std::int64_t>(record.data() + 16);
        if (kind == Kind::Post) {
            posted_.push_back(message);
            QMetaObject::invokeMethod(
                acceptor_.get(), [this] { DeliverPosted(); }, Qt::QueuedConnection);
        } else if (kind == Kind::Send) {
            // Messages posted before this one was sent are handled before it.
            DeliverPosted();
            if (listener_ < 0) return;
            const std::int64_t result = Deliver(message);
            std::array<char, kReplySize> reply{};
            qToLittleEndian(result, reply.data());
            WriteAll(peer.get(), reply.data(), reply.size());
        }
        // The handler may have unregistered this endpoint.
        if (listener_ < 0) return;
    }
}

std::optional<WindowHandle> FindWindowByTitle(const QString& title) {
    const QString path = EndpointPath(title);
    const Descriptor socket = Open(path);
    if (!socket || !WriteRecord(socket.get(), Kind::Probe, {})) return std::nullopt;
    return WindowHandle{path};
}

bool PostWindowMessage(const WindowHandle& window, const WindowMessage& message) {
    const Descriptor socket = Open(window.endpoint);
    return socket && WriteRecord(socket.get(), Kind::Post, message);
}

std::optional<std::int64_t> SendWindowMessage(const WindowHandle& window,
                                              const WindowMessage& message) {
    const Descriptor socket = Open(window.endpoint);
    if (!socket || !WriteRecord(socket.get(), Kind::Send, message)) return std::nullopt;
    std::array<char, kReplySize> reply{};
    if (!ReadExactly(socket.get(), reply.data(), reply.size(), kReplyTime)) return std::nullopt;
    return qFromLittleEndian<std::int64_t>(reply.data());
}

} // namespace vantrel::platform
