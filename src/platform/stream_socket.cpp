#include "platform.h"

#include <QMetaObject>
#include <QObject>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace vantrel::platform {

struct StreamSocket::Address {
    int family = AF_UNSPEC;
    sockaddr_storage storage{};
    socklen_t length = 0;
};

// The thread holds the look-up as long as it runs; the socket lets go of it by clearing the
// receiver, under the lock the thread posts under, so no result reaches a socket that left it.
struct StreamSocket::Lookup {
    std::mutex mutex;
    QObject* receiver = nullptr;
};

namespace {

// What one read takes at most; a peer that keeps sending is read again at the next turn of the
// event loop, so it cannot hold the loop.
constexpr std::size_t kReadChunk = 64 * 1024;

} // namespace

std::vector<StreamSocket::Address> StreamSocket::Resolve(const std::string& host,
                                                         std::uint16_t port, int flags) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = flags | AI_NUMERICSERV | AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    std::vector<Address> addresses;
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0) return addresses;
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_addrlen > sizeof(sockaddr_storage)) continue;
        Address address;
        address.family = entry->ai_family;
        std::memcpy(&address.storage, entry->ai_addr, entry->ai_addrlen);
        address.length = entry->ai_addrlen;
        addresses.push_back(address);
    }
    ::freeaddrinfo(found);
    return addresses;
}

StreamSocket::StreamSocket() : resultReceiver_(std::make_unique<QObject>()) {}

StreamSocket::~StreamSocket() {
    Release();
}

void StreamSocket::Connect() {
    Release();
    const std::string host = remoteHost.toStdString();
    std::vector<Address> numeric = Resolve(host, remotePort, AI_NUMERICHOST);
    if (!numeric.empty()) {
        TryAddresses(std::move(numeric));
        return;
    }
    // A name service can take seconds to answer; the event loop must not wait for it.
    state_ = kResolving;
    auto lookup = std::make_shared<Lookup>();
    lookup->receiver = resultReceiver_.get();
    lookup_ = lookup;
    std::thread([this, lookup, host, port = remotePort] {
        std::vector<Address> addresses = Resolve(host, port, 0);
        const std::lock_guard<std::mutex> hold(lookup->mutex);
        if (lookup->receiver == nullptr) return;
        QMetaObject::invokeMethod(
            lookup->receiver,
            [this, lookup, addresses = std::move(addresses)]() mutable {
                // A result posted just before the socket let go of its look-up.
                if (lookup != lookup_) return;
                lookup_.reset();
                TryAddresses(std::move(addresses));
            },
            Qt::QueuedConnection);
    }).detach();
}

void StreamSocket::Close() {
    Release();
}

void StreamSocket::Send(const std::uint8_t* data, std::size_t size) {
    if (state_ != kConnected) return;
    std::size_t taken = 0;
    // Written straight from the caller's bytes while nothing waits before them, so what the
    // system takes at once is never copied.
    if (unsent_.isEmpty()) taken = WriteSome(data, size);
    unsent_.append(reinterpret_cast<const char*>(data) + taken,
                   static_cast<qsizetype>(size - taken));
    writable_->setEnabled(!unsent_.isEmpty());
}

QByteArray StreamSocket::ReadAll() {
    return std::exchange(received_, QByteArray());
}

void StreamSocket::TryAddresses(std::vector<Address> addresses) {
    addresses_ = std::move(addresses);
    TryNextAddress();
}

// Each address gets its own socket; the first that connects is kept. With none left the socket
// is closed again without an event, as a failed connection raises none.
void StreamSocket::TryNextAddress() {
    readable_.reset();
    writable_.reset();
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
    while (!addresses_.empty()) {
        const Address address = addresses_.front();
        addresses_.erase(addresses_.begin());
        const int descriptor =
            ::socket(address.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
        if (descriptor < 0) continue;
        if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&address.storage),
                      address.length) != 0 &&
            errno != EINPROGRESS) {
            ::close(descriptor);
            continue;
        }
        descriptor_ = descriptor;
        state_ = kConnecting;
        readable_ = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
        readable_->setEnabled(false);
        QObject::connect(readable_.get(), &QSocketNotifier::activated, readable_.get(),
                         [this] { OnReadable(); });
        // Writable means connected or failed, whichever it was: SO_ERROR tells.
        writable_ = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Write);
        QObject::connect(writable_.get(), &QSocketNotifier::activated, writable_.get(),
                         [this] { OnWritable(); });
        return;
    }
    state_ = kClosed;
}

void StreamSocket::OnWritable() {
    if (state_ == kConnecting) {
        int error = 0;
        socklen_t length = sizeof(error);
        if (::getsockopt(descriptor_, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
            TryNextAddress();
            return;
        }
        addresses_.clear();
        state_ = kConnected;
        readable_->setEnabled(true);
    }
    WriteUnsent();
}

// Writes what the system takes now and says how much that was. A failed write takes everything:
// the connection is broken, and the read side reports its end.
std::size_t StreamSocket::WriteSome(const std::uint8_t* data, std::size_t size) {
    std::size_t taken = 0;
    while (taken < size) {
        const ssize_t written = ::send(descriptor_, data + taken, size - taken, MSG_NOSIGNAL);
        if (written >= 0) {
            taken += static_cast<std::size_t>(written);
            continue;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        return size;
    }
    return taken;
}

void StreamSocket::WriteUnsent() {
    const std::size_t taken = WriteSome(reinterpret_cast<const std::uint8_t*>(unsent_.constData()),
                                        static_cast<std::size_t>(unsent_.size()));
    unsent_.remove(0, static_cast<qsizetype>(taken));
    writable_->setEnabled(!unsent_.isEmpty());
}

void StreamSocket::OnReadable() {
    const qsizetype before = received_.size();
    received_.resize(before + static_cast<qsizetype>(kReadChunk));
    const ssize_t count = ::recv(descriptor_, received_.data() + before, kReadChunk, 0);
    const int error = errno;
    received_.resize(before + std::max<qsizetype>(count, 0));
    if (count > 0) {
        if (onDataArrival) onDataArrival(static_cast<int>(received_.size()));
        return;
    }
    if (count < 0 && (error == EAGAIN || error == EWOULDBLOCK || error == EINTR)) return;
    // Zero is the peer's end of the stream; any other error (a reset) ends it as well. What was
    // received stays readable after the end.
    QByteArray kept = std::move(received_);
    Release();
    received_ = std::move(kept);
    if (onClose) onClose();
}

void StreamSocket::Release() {
    if (lookup_) {
        const std::lock_guard<std::mutex> hold(lookup_->mutex);
        lookup_->receiver = nullptr;
    }
    lookup_.reset();
    addresses_.clear();
    readable_.reset();
    writable_.reset();
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
    received_.clear();
    unsent_.clear();
    state_ = kClosed;
}

} // namespace vantrel::platform
