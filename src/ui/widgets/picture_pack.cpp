/*
 * Builds a picture pack in memory and reads one back from disk. The writer lays down header, index
 * and data in that order, working out each offset before any data is appended. Open reads only the
 * header and the index, checks them and keeps the file open; Read then fetches one entry's bytes
 * through that descriptor. A pack that failed to open holds descriptor -1 and a problem text, and
 * Read on it returns nothing.
 */
#include "ui/widgets/picture_pack.h"

#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel::table {

namespace {

constexpr char kMagic[4] = {'V', 'T', 'P', 'K'};
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kHeaderBytes = 12;
// Far above the few hundred pictures the client has; a count past it is a damaged file.
constexpr std::uint32_t kMaximumEntries = 1u << 16;

template <typename Number> void Append(QByteArray& out, Number value) {
    char bytes[sizeof(Number)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(Number));
}

// Reads exactly `size` bytes at `offset`; false on a short read or an error.
bool ReadAt(int descriptor, char* into, std::size_t size, off_t offset) {
    // pread may deliver fewer bytes than asked, so the loop goes on from where it stopped; zero
    // means the file ended early.
    while (size > 0) {
        const ssize_t got = ::pread(descriptor, into, size, offset);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        into += got;
        size -= std::size_t(got);
        offset += got;
    }
    return true;
}

} // namespace

QByteArray WritePicturePack(const std::vector<PackEntry>& entries) {
    std::size_t names = 0, indexBytes = 0;
    for (const PackEntry& entry : entries) {
        names += 1 + entry.aliases.size();
        indexBytes += 2 + entry.name.size() + 8;
        for (const std::string& alias : entry.aliases)
            indexBytes += 2 + alias.size() + 8;
    }
    QByteArray out(kMagic, sizeof kMagic);
    Append(out, kVersion);
    Append(out, std::uint32_t(names));
    // Data begins right after the index: a single entry named "a" without aliases takes 2 + 1 + 8
    // = 11 index bytes, so its data starts at 12 + 11 = 23.
    std::uint32_t offset = std::uint32_t(kHeaderBytes + indexBytes);
    const auto appendName = [&out](const std::string& name, std::uint32_t at, std::uint32_t size) {
        Append(out, std::uint16_t(name.size()));
        out.append(name.data(), qsizetype(name.size()));
        Append(out, at);
        Append(out, size);
    };
    for (const PackEntry& entry : entries) {
        const auto size = std::uint32_t(entry.data.size());
        appendName(entry.name, offset, size);
        for (const std::string& alias : entry.aliases)
            appendName(alias, offset, size);
        // Advances once per entry, not per name, which is what lets aliases share the data.
        offset += size;
    }
    // Same order as the index loop, or the offsets written there would point at other entries'
    // data.
    for (const PackEntry& entry : entries)
        out.append(entry.data);
    return out;
}

PicturePack PicturePack::Open(const std::filesystem::path& path) {
    PicturePack pack;
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        pack.problem_ = path.string() + ": " + std::strerror(errno);
        return pack;
    }
    // The pack does not own the descriptor yet, so a refusal closes it here; the pack goes back
    // with descriptor -1 and no half-read index.
    const auto refuse = [&](const char* why) {
        ::close(descriptor);
        pack.index_.clear();
        pack.problem_ = path.string() + ": " + why;
        return std::move(pack);
    };
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        return refuse("not a regular file");
    const auto fileSize = std::uint64_t(status.st_size);
    char header[kHeaderBytes];
    if (!ReadAt(descriptor, header, sizeof header, 0) ||
        std::memcmp(header, kMagic, sizeof kMagic) != 0 ||
        qFromLittleEndian<std::uint32_t>(header + 4) != kVersion)
        return refuse("not a picture pack of this version");
    const auto count = qFromLittleEndian<std::uint32_t>(header + 8);
    if (count > kMaximumEntries) return refuse("too many entries");
    off_t at = kHeaderBytes;
    for (std::uint32_t i = 0; i < count; ++i) {
        char length[2];
        if (!ReadAt(descriptor, length, sizeof length, at)) return refuse("the index is cut short");
        std::string name(qFromLittleEndian<std::uint16_t>(length), '\0');
        char span[8];
        if (!ReadAt(descriptor, name.data(), name.size(), at + 2) ||
            !ReadAt(descriptor, span, sizeof span, at + 2 + off_t(name.size())))
            return refuse("the index is cut short");
        const Span entry{qFromLittleEndian<std::uint32_t>(span),
                         qFromLittleEndian<std::uint32_t>(span + 4)};
        // Added in 64 bits: offset 4294967295 with size 1 would wrap to 0 in 32 bits and pass.
        if (std::uint64_t(entry.offset) + entry.size > fileSize)
            return refuse("an entry lies outside the file");
        at += 2 + off_t(name.size()) + 8;
        // A repeated name keeps its last entry.
        pack.index_.insert_or_assign(std::move(name), entry);
    }
    // Ownership passes to the pack only once the whole index has been accepted; from here its
    // destructor closes the file.
    pack.descriptor_ = descriptor;
    return pack;
}

PicturePack::PicturePack(PicturePack&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), problem_(std::move(other.problem_)),
      index_(std::move(other.index_)) {}

PicturePack& PicturePack::operator=(PicturePack&& other) noexcept {
    if (this != &other) {
        if (descriptor_ >= 0) ::close(descriptor_);
        // The source is left with -1, so its destructor does not close the descriptor now held
        // here.
        descriptor_ = std::exchange(other.descriptor_, -1);
        problem_ = std::move(other.problem_);
        index_ = std::move(other.index_);
    }
    return *this;
}

PicturePack::~PicturePack() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

std::optional<QByteArray> PicturePack::Read(const std::string& name) const {
    const auto found = index_.find(name);
    if (descriptor_ < 0 || found == index_.end()) return std::nullopt;
    QByteArray data(qsizetype(found->second.size), Qt::Uninitialized);
    if (!ReadAt(descriptor_, data.data(), std::size_t(data.size()), off_t(found->second.offset)))
        return std::nullopt;
    return data;
}

} // namespace vantrel::table
