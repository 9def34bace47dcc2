/*
 * Checks the replay file format: Serialize turns a replay into bytes, Parse turns them back, and
 * ReadFile does the same from disk. One small sample serves as the good case, and the damaged
 * files are made from its bytes by changing, cutting or adding a few. Results carry a problem text
 * that is empty on success, and a refused file must yield no frames.
 */
#include "protocol/replay/replay.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace vantrel::replay {
namespace {

// The id has eight different bytes so that a wrong byte order shows. The frames differ in byte 3,
// and byte 271, the last of a frame, is set so that a copy one byte short would be noticed. Times
// are 0, 800 and 1600.
Replay Sample() {
    Replay replay{"新手房 1", 0x0102030405060708ULL, {}};
    for (std::uint32_t k = 0; k < 3; ++k) {
        TimedFrame timed{k * 800, {}};
        timed.frame[3] = static_cast<std::uint8_t>(k + 1);
        timed.frame[271] = 0xEE;
        replay.frames.push_back(timed);
    }
    return replay;
}

TEST(ReplayFile, RoundTripsAndHasItsLayout) {
    const std::string bytes = Serialize(Sample());
    const std::string title = "新手房 1";
    EXPECT_EQ(bytes.substr(0, 4), "VTRP");
    // Magic, version, title length, title, id, frame count, then a time and a frame for each
    // entry. The title has 11 bytes in UTF-8, so the sum is 31 + 3 * 276 = 859.
    EXPECT_EQ(bytes.size(), 4 + 2 + 2 + title.size() + 8 + 4 + 3 * (4 + 272));
    EXPECT_EQ(static_cast<unsigned char>(bytes[4]), 1); // version, little-endian
    EXPECT_EQ(static_cast<unsigned char>(bytes[6]), title.size());
    EXPECT_EQ(static_cast<unsigned char>(bytes[8 + title.size()]), 0x08); // id, low byte first
    const ReadResult read = Parse(bytes);
    EXPECT_EQ(read.problem, "");
    EXPECT_EQ(read.replay, Sample());
}

// The character takes bytes 255 to 257. A cut inside it would leave broken UTF-8, so it is dropped
// whole and 255 bytes remain.
TEST(ReplayFile, ALongTitleIsCutAtACharacter) {
    Replay replay = Sample();
    replay.roomTitle = "a" + std::string(300, 'x');
    replay.roomTitle.replace(255, 3, "房"); // a three-byte character across the limit
    const ReadResult read = Parse(Serialize(replay));
    EXPECT_EQ(read.problem, "");
    EXPECT_EQ(read.replay.roomTitle, replay.roomTitle.substr(0, 255));
}

TEST(ReplayFile, DamagedFilesAreRefusedWithTheirReason) {
    const std::string good = Serialize(Sample());
    // Offset of the frame count, 27 for this title. The rows below count from here, so it must
    // follow any change to the header.
    const std::size_t countAt = 4 + 2 + 2 + std::string("新手房 1").size() + 8;
    auto with = [&](std::size_t at, char value) {
        std::string bytes = good;
        bytes[at] = value;
        return bytes;
    };
    std::string backwards = good;
    // This is the highest byte of the second time, which turns 800 into 0x7F000320 while the third
    // stays 1600.
    backwards[countAt + 4 + 276 + 3] = 0x7F; // the second frame long after the third
    struct Row {
        const char* name;
        std::string bytes;
        const char* problem;
    };
    // Each row breaks one thing. Byte 7 is the high byte of the title length, so 11 becomes 267.
    // Byte countAt + 3 is the high byte of the count, giving 0x10000003 frames.
    for (const Row& row : {
             Row{"empty", "", "not a replay file"},
             Row{"magic", with(0, 'X'), "not a replay file"},
             Row{"version", with(4, 2), "replay version 2 is not known"},
             Row{"title too long", with(7, 1), "the room title is damaged"},
             Row{"cut in the header", good.substr(0, countAt + 2), "the file is cut short"},
             Row{"count too big", with(countAt + 3, 0x10), "more frames than a game sends"},
             Row{"cut in a frame", good.substr(0, good.size() - 1), "does not match"},
             Row{"bytes after the last frame", good + "x", "does not match"},
             Row{"times go backwards", backwards, "backwards"},
         }) {
        const ReadResult read = Parse(row.bytes);
        EXPECT_NE(read.problem.find(row.problem), std::string::npos)
            << row.name << ": " << read.problem;
        EXPECT_TRUE(read.replay.frames.empty()) << row.name;
    }
}

TEST(ReplayFile, ReadsAFileAndNamesAMissingOne) {
    const auto path = std::filesystem::temp_directory_path() / "vantrel_replay_test.vtrp";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read. Binary mode keeps bytes that look like line ends from being
    // translated.
    std::ofstream(path, std::ios::binary) << Serialize(Sample());
    EXPECT_EQ(ReadFile(path.string()).replay, Sample());
    std::filesystem::remove(path);
    const ReadResult missing = ReadFile(path.string());
    EXPECT_NE(missing.problem.find(path.string() + " cannot be opened"), std::string::npos);
}

} // namespace
} // namespace vantrel::replay
