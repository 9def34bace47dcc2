#include "profile/files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel::profile {

namespace {

// Owns one descriptor.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// A descriptor of the regular file at `path`, or -1. The open does not block: a fifo under the
// file's name must not stall the window.
int OpenRegularFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
    if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

// Reads up to `wanted` bytes; fewer only at the end of the file or on an error.
std::size_t ReadSome(int fd, char* into, std::size_t wanted) {
    std::size_t got = 0;
    while (got < wanted) {
        const ssize_t n = ::read(fd, into + got, wanted - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += std::size_t(n);
    }
    return got;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(std::size_t(n));
    }
    return true;
}

} // namespace

std::optional<std::string> ReadFileBytes(const std::string& path, std::size_t byteLimit) {
    const Descriptor fd(OpenRegularFile(path));
    if (fd.get() < 0) return std::nullopt;
    std::string bytes;
    std::array<char, 1 << 16> chunk{};
    while (bytes.size() < byteLimit) {
        const std::size_t got =
            ReadSome(fd.get(), chunk.data(), std::min(chunk.size(), byteLimit - bytes.size()));
        bytes.append(chunk.data(), got);
        if (got < chunk.size()) break;
    }
    return bytes;
}

bool ForEachFileLine(const std::string& path, std::size_t byteLimit,
                     const std::function<void(std::string_view)>& line) {
    const Descriptor fd(OpenRegularFile(path));
    if (fd.get() < 0) return false;
    std::string pending; // the start of a line whose end is not read yet
    std::array<char, 1 << 16> chunk{};
    std::size_t left = byteLimit;
    bool cut = false;
    while (true) {
        const std::size_t wanted = std::min(chunk.size(), left);
        const std::size_t got = ReadSome(fd.get(), chunk.data(), wanted);
        left -= got;
        std::string_view rest(chunk.data(), got);
        for (auto end = rest.find('\n'); end != std::string_view::npos; end = rest.find('\n')) {
            std::string_view whole = rest.substr(0, end);
            if (!pending.empty()) {
                pending.append(whole);
                whole = pending;
            }
            if (!whole.empty() && whole.back() == '\r') whole.remove_suffix(1);
            line(whole);
            pending.clear();
            rest.remove_prefix(end + 1);
        }
        pending.append(rest);
        if (got < wanted) break; // the end of the file
        if (left == 0) {
            // One more byte tells a file that ends exactly here from one that goes on.
            char next = 0;
            cut = ReadSome(fd.get(), &next, 1) == 1;
            break;
        }
    }
    if (!cut && !pending.empty()) {
        std::string_view whole = pending;
        if (whole.back() == '\r') whole.remove_suffix(1);
        line(whole);
    }
    return true;
}

bool ReplaceFile(const std::string& path, std::string_view bytes) {
    const std::filesystem::path target(path);
    std::string name = ".";
    name += target.filename().string();
    name += ".XXXXXX";
    std::string temporary = (target.parent_path() / name).string();
    const Descriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.get() < 0) return false;
    if (!WriteAll(fd.get(), bytes) || ::fsync(fd.get()) != 0 ||
        ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder.
    const Descriptor folder(
        ::open(target.parent_path().empty() ? "." : target.parent_path().c_str(),
               O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0) ::fsync(folder.get());
    return true;
}

} // namespace vantrel::profile
