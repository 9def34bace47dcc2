/*
 * Converts a recorded game to and from the replay file's bytes. Serialize appends the fields in
 * file order through Put; Parse reads them back in that order through one Cursor, so a change to
 * the layout must be made in both. ReadFile loads a file under a size cap, hands the bytes to
 * Parse and adds the path to the problem text. A refusal carries an empty replay and a non-empty
 * problem, which is how callers tell it from success.
 */
#include "protocol/replay/replay.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace vantrel::replay {

namespace {

constexpr std::string_view kMagic = "VTRP";
constexpr std::size_t kFrameRecord = 4 + wire::kFrameSize;
constexpr std::size_t kLongestHeader = 4 + 2 + 2 + kMaxTitleBytes + 8 + 4;
// The size of a file with the longest title and kMaxFrames frames; ReadFile stops reading beyond
// it.
constexpr std::size_t kLongestFile = kLongestHeader + std::size_t{kMaxFrames} * kFrameRecord;

template <class T> void Put(std::string& out, T value) {
    // Shifting instead of copying memory gives the same bytes on any host: a 16-bit 1 becomes 01
    // 00.
    for (std::size_t k = 0; k < sizeof(T); ++k)
        out.push_back(static_cast<char>((static_cast<std::uint64_t>(value) >> (8 * k)) & 0xFF));
}

// Reads little-endian values from the front of the bytes; once one is missing, every later
// read fails too.
class Cursor {
public:
    explicit Cursor(std::string_view bytes) : rest_(bytes) {}
    template <class T> bool get(T& value) {
        if (rest_.size() < sizeof(T)) return false;
        std::uint64_t v = 0;
        for (std::size_t k = 0; k < sizeof(T); ++k)
            v |= std::uint64_t{static_cast<unsigned char>(rest_[k])} << (8 * k);
        value = static_cast<T>(v);
        rest_.remove_prefix(sizeof(T));
        return true;
    }
    bool take(std::size_t count, std::string_view& bytes) {
        if (rest_.size() < count) return false;
        bytes = rest_.substr(0, count);
        rest_.remove_prefix(count);
        return true;
    }
    std::size_t left() const { return rest_.size(); }

private:
    std::string_view rest_;
};

// The longest prefix of at most `limit` bytes that does not cut a UTF-8 character.
std::string_view CutAtCharacter(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t end = limit;
    // text[end] is the first byte dropped. While it is a continuation byte, the cut would split a
    // character, so it moves back. With a limit of 256 and a three-byte character at bytes 255 to
    // 257, end goes from 256 to 255 and the whole character is left out.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

ReadResult Refused(std::string problem) {
    return {{}, std::move(problem)};
}

} // namespace

std::string Serialize(const Replay& replay) {
    const std::string_view title = CutAtCharacter(replay.roomTitle, kMaxTitleBytes);
    std::string out(kMagic);
    Put(out, kVersion);
    // The cut above keeps the length at 256 or less, so it fits 16 bits and passes Parse's own
    // limit.
    Put(out, static_cast<std::uint16_t>(title.size()));
    out += title;
    Put(out, replay.gameId);
    Put(out, static_cast<std::uint32_t>(replay.frames.size()));
    for (const TimedFrame& timed : replay.frames) {
        Put(out, timed.atMs);
        out.append(reinterpret_cast<const char*>(timed.frame.data()), timed.frame.size());
    }
    return out;
}

ReadResult Parse(std::string_view bytes) {
    Cursor read(bytes);
    std::string_view magic;
    if (!read.take(kMagic.size(), magic) || magic != kMagic) return Refused("not a replay file");
    std::uint16_t version = 0;
    std::uint16_t titleBytes = 0;
    if (!read.get(version)) return Refused("the file is cut short");
    if (version != kVersion)
        return Refused("replay version " + std::to_string(version) + " is not known");
    std::string_view title;
    if (!read.get(titleBytes) || titleBytes > kMaxTitleBytes || !read.take(titleBytes, title))
        return Refused("the room title is damaged");
    ReadResult result;
    result.replay.roomTitle = std::string(title);
    std::uint32_t count = 0;
    if (!read.get(result.replay.gameId) || !read.get(count))
        return Refused("the file is cut short");
    if (count > kMaxFrames) return Refused("the file claims more frames than a game sends");
    // Checked before the resize, so memory is reserved only for frames that are really there; 2
    // frames need exactly 552 bytes. It also means the reads in the loop below cannot run out,
    // which is why their results are not tested.
    if (read.left() != std::size_t{count} * kFrameRecord)
        return Refused("the file's length does not match its frame count");
    result.replay.frames.resize(count);
    std::uint32_t previous = 0;
    for (TimedFrame& timed : result.replay.frames) {
        std::string_view frame;
        read.get(timed.atMs);
        read.take(wire::kFrameSize, frame);
        // Equal times are accepted, and the first frame may have any time because previous starts
        // at 0.
        if (timed.atMs < previous) return Refused("the frames' times go backwards");
        previous = timed.atMs;
        std::memcpy(timed.frame.data(), frame.data(), wire::kFrameSize);
    }
    return result;
}

ReadResult ReadFile(const std::string& path) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                               &std::fclose);
    if (!file) return Refused(path + " cannot be opened");
    std::string bytes;
    char buffer[65536];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, file.get())) {
        bytes.append(buffer, n);
        // Tested after each block, so at most one buffer more than the limit is ever held.
        if (bytes.size() > kLongestFile) return Refused(path + " is too long to be a replay");
    }
    // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
    if (std::ferror(file.get())) return Refused(path + " cannot be read");
    ReadResult result = Parse(bytes);
    if (!result.problem.empty()) result.problem = path + ": " + result.problem;
    return result;
}

} // namespace vantrel::replay
