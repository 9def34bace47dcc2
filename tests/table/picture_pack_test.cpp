/*
 * Writes picture packs into a temporary folder, opens them and compares what Read returns with the
 * entries that went in. The same three entries feed each test; the damaged packs are edited copies
 * of their packed bytes, and the last test shortens a file that is already open.
 */
#include "ui/widgets/picture_pack.h"

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace vantrel::table {
namespace {

class PicturePackTest : public ::testing::Test {
protected:
    std::filesystem::path Write(const std::string& name, const QByteArray& bytes) {
        const std::filesystem::path path =
            std::filesystem::path(folder_.path().toStdString()) / name;
        // The stream is a temporary, so the file is flushed and closed when this statement ends,
        // before a caller opens or resizes it. Writing the same name again replaces the old
        // content.
        std::ofstream(path, std::ios::binary).write(bytes.constData(), bytes.size());
        return path;
    }
    QTemporaryDir folder_;
};

const std::vector<PackEntry> kEntries = {
    {"GIF/16", QByteArray("sixteen"), {}},
    {"window/Pic1", QByteArray("green table"), {"window/pic3"}},
    {"window/empty", QByteArray(), {}},
};

TEST_F(PicturePackTest, EveryNameAndAliasReadsItsData) {
    const PicturePack pack = PicturePack::Open(Write("good.pack", WritePicturePack(kEntries)));
    ASSERT_TRUE(pack.Usable()) << pack.Problem();
    for (const PackEntry& entry : kEntries) {
        // The entry without data must come back as an empty array; nullopt is kept for names the
        // pack does not hold.
        EXPECT_EQ(pack.Read(entry.name), entry.data) << entry.name;
        for (const std::string& alias : entry.aliases)
            EXPECT_EQ(pack.Read(alias), entry.data) << alias;
    }
    // Names match whole: a bare folder, a name without its folder or one with a trailing space
    // finds nothing.
    for (const char* missing : {"GIF/17", "", "window/", "Pic1", "window/Pic1 "})
        EXPECT_EQ(pack.Read(missing), std::nullopt) << missing;
}

TEST_F(PicturePackTest, ADamagedPackIsRefusedWithItsReason) {
    const QByteArray good = WritePicturePack(kEntries);
    struct Case {
        const char* name;
        std::function<QByteArray()> bytes;
    };
    // Each edit changes a copy, so `good` stays whole for the cases after it.
    const Case cases[] = {
        {"empty", [] { return QByteArray(); }},
        {"another file", [] { return QByteArray("\x89PNG\r\n\x1a\n and more bytes"); }},
        {"another version", [&] { return QByteArray(good).replace(4, 1, "\x02"); }},
        {"a count past any pack",
         [&] { return QByteArray(good).replace(8, 4, "\xff\xff\xff\x7f"); }},
        {"cut inside the index", [&] { return good.left(20); }},
        {"cut inside the data", [&] { return good.left(good.size() - 3); }},
    };
    for (const Case& damaged : cases) {
        const PicturePack pack = PicturePack::Open(Write("damaged.pack", damaged.bytes()));
        EXPECT_FALSE(pack.Usable()) << damaged.name;
        EXPECT_NE(pack.Problem().find("damaged.pack"), std::string::npos) << damaged.name;
        EXPECT_EQ(pack.Read("GIF/16"), std::nullopt) << damaged.name;
    }
    // The empty name leaves the path at the folder itself, so a directory is refused as well as an
    // absent file.
    for (const char* missing : {"no-such.pack", ""}) {
        const PicturePack pack =
            PicturePack::Open(std::filesystem::path(folder_.path().toStdString()) / missing);
        EXPECT_FALSE(pack.Usable()) << missing;
        EXPECT_FALSE(pack.Problem().empty()) << missing;
    }
}

TEST_F(PicturePackTest, AFileCutShortAfterOpeningGivesNothing) {
    const QByteArray good = WritePicturePack(kEntries);
    const std::filesystem::path path = Write("shrinks.pack", good);
    const PicturePack pack = PicturePack::Open(path);
    ASSERT_TRUE(pack.Usable());
    // The last entry is empty, so the cut takes five of the eleven bytes of "green table", while
    // "sixteen" before it stays whole.
    std::filesystem::resize_file(path, std::uintmax_t(good.size() - 5));
    EXPECT_EQ(pack.Read("window/Pic1"), std::nullopt);
    EXPECT_EQ(pack.Read("GIF/16"), QByteArray("sixteen"));
}

} // namespace
} // namespace vantrel::table
