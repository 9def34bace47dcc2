// The client's pictures in one file beside the program: drawn at build time, read one picture at
// a time when first shown. Read with pread rather than mapped: a mapped file brings in large runs
// of neighbouring pages with every picture read, megabytes for the few dozen the table shows at
// its start.
//
// Layout, little-endian: "VTPK", version (u32), entry count (u32); per entry the name's length
// (u16) and its UTF-8 bytes, the data's offset from the start of the file (u32) and its size
// (u32); then the data. Several names may share one piece of data.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::table {

struct PackEntry {
    std::string name;
    QByteArray data;
    std::vector<std::string> aliases; // further names for the same data
};

// The whole file for these entries.
QByteArray WritePicturePack(const std::vector<PackEntry>& entries);

class PicturePack {
public:
    // The pack at `path`, or the reason it cannot be used (missing, unreadable, not a pack, or
    // an index that points outside the file).
    static PicturePack Open(const std::filesystem::path& path);

    PicturePack(PicturePack&& other) noexcept;
    PicturePack& operator=(PicturePack&& other) noexcept;
    PicturePack(const PicturePack&) = delete;
    PicturePack& operator=(const PicturePack&) = delete;
    ~PicturePack();

    bool Usable() const { return descriptor_ >= 0; }
    const std::string& Problem() const { return problem_; }
    // The data stored under `name`; nothing when there is no such name or the read fails.
    std::optional<QByteArray> Read(const std::string& name) const;

private:
    struct Span {
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
    };
    PicturePack() = default;

    int descriptor_ = -1;
    std::string problem_;
    std::map<std::string, Span, std::less<>> index_;
};

} // namespace vantrel::table
