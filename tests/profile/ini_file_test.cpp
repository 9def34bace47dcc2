// The private-profile layer on real files in a temporary folder.
#include "profile/profile.h"
#include "protocol/wire/codepage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>

namespace {

using vantrel::profile::classIniFile;

// Gives each test its own temporary folder and an ini_ that points at info.qv inside it. SetUp
// sets only the path; the file does not exist until a test writes it, which the first test relies
// on.
class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        ini_.SetIniPath(folder_.path().toStdString(), "info.qv");
    }

    // Raw bytes, so that line ends and code page stay visible. A file that cannot be opened gives
    // the same empty array as an empty file.
    QByteArray FileBytes() const {
        QFile file(QString::fromStdString(ini_.INIFileName));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Plants content without going through classIniFile, so a test can use line ends, tabs and
    // zero bytes of its own choice. The QFile closes on return, so the bytes are in the file
    // before ini_ reads it.
    void WriteFile(const std::string& utf8) const {
        const auto gbk = vantrel::wire::Utf8ToGbk(utf8);
        QFile file(QString::fromStdString(ini_.INIFileName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(gbk.data()), qint64(gbk.size()));
    }

    QTemporaryDir folder_;
    classIniFile ini_;
};

TEST(IniPath, JoinsWithOneSeparator) {
    struct Row {
        const char* name;
        const char* folder;
        const char* file;
        const char* joined;
    };
    // In the last row the folder ends in two slashes and a backslash and the file begins with two
    // backslashes; all five collapse into one slash.
    const Row rows[] = {
        {"plain", "/opt/game", "info.qv", "/opt/game/info.qv"},
        {"both sides", "/opt/game/", "/info.qv", "/opt/game/info.qv"},
        {"many and backslashes", "/opt/game//\\", "\\\\chat.txt", "/opt/game/chat.txt"},
    };
    for (const Row& row : rows) {
        classIniFile ini;
        ini.SetIniPath(row.folder, row.file);
        EXPECT_EQ(ini.INIFileName, row.joined) << row.name;
    }
}

TEST_F(IniFileTest, MissingFileSectionOrKeyGivesEmptyText) {
    EXPECT_EQ(ini_.GetIniKey("chat", "num"), "");
    // Reading must not create the file as a side effect.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(ini_.INIFileName)));
    ASSERT_TRUE(ini_.WriteIniKey("chat", "1", "你好"));
    EXPECT_EQ(ini_.GetIniKey("chat", "num"), "");
    EXPECT_EQ(ini_.GetIniKey("other", "1"), "");
}

TEST_F(IniFileTest, WritesCreateFileSectionAndKeyInCodePage936) {
    ASSERT_TRUE(ini_.WriteIniKey("juNum:1", "name( 0 )", "张三"));
    ASSERT_TRUE(ini_.WriteIniKey("juNum:1", "count( 0 )", "12"));
    ASSERT_TRUE(ini_.WriteIniKey("juNum:2", "name( 0 )", "李四"));
    ASSERT_TRUE(ini_.WriteIniKey("juNum:1", "NAME( 0 )", "王五")); // replaces, whatever the case
    // The fourth write keeps the key's first place in its section but takes the new spelling NAME,
    // and the later section stays behind it.
    const auto gbk = vantrel::wire::Utf8ToGbk(
        "[juNum:1]\r\nNAME( 0 )=王五\r\ncount( 0 )=12\r\n[juNum:2]\r\nname( 0 )=李四\r\n");
    EXPECT_EQ(FileBytes(),
              QByteArray(reinterpret_cast<const char*>(gbk.data()), qsizetype(gbk.size())));
    EXPECT_EQ(ini_.GetIniKey("JUNUM:1", "name( 0 )"), "王五");
    EXPECT_EQ(ini_.GetIniKey("junum:2", "Name( 0 )"), "李四");
    // Nothing of the temporary file stays behind.
    EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files), QStringList{"info.qv"});
}

TEST_F(IniFileTest, ValuesComeBackTrimmedWithoutZerosAndCut) {
    // The zero byte is appended as a char because a literal holding it would be cut there when
    // converted to std::string.
    WriteFile(std::string("[S]\n  a  =   two words  \t\nq=\"quoted \"\nz=x") + '\0' +
              "y\n[T]\nb=1\n");
    EXPECT_EQ(ini_.GetIniKey("s", "A"), "two words");
    EXPECT_EQ(ini_.GetIniKey("S", "q"), "quoted");
    EXPECT_EQ(ini_.GetIniKey("S", "z"), "xy");
    EXPECT_EQ(ini_.GetIniKey("S", "b"), ""); // keys of the next section are not this one's
    ASSERT_TRUE(ini_.WriteIniKey("S", "spaces", "   padded   "));
    EXPECT_EQ(ini_.GetIniKey("S", "spaces"), "padded");

    std::string longValue;
    for (int i = 0; i < 1100; ++i)
        longValue += "汉";
    // The limit counts characters, not bytes: of 1100 characters 1023 return, which is 3069 bytes
    // in UTF-8 at three bytes each.
    ASSERT_TRUE(ini_.WriteIniKey("S", "long", longValue));
    EXPECT_EQ(ini_.GetIniKey("S", "long"), longValue.substr(0, 1023 * 3));
}

TEST_F(IniFileTest, LineBreaksInAValueCannotMakeKeysOrSections) {
    // Each CR or LF becomes one space: the CR LF pair after "evil" gives two, the single LF after
    // the bracket gives one.
    ASSERT_TRUE(ini_.WriteIniKey("juNum:1", "name( 0 )", "evil\r\n[juNum:2]\nname( 0 )=x"));
    EXPECT_EQ(ini_.GetIniKey("juNum:2", "name( 0 )"), "");
    EXPECT_EQ(ini_.GetIniKey("juNum:1", "name( 0 )"), "evil  [juNum:2] name( 0 )=x");
}

TEST_F(IniFileTest, DeletesKeysAndSections) {
    ASSERT_TRUE(ini_.WriteIniKeys("a", {{"k1", "1"}, {"k2", "2"}}));
    ASSERT_TRUE(ini_.WriteIniKeys("b", {{"k1", "3"}}));
    ASSERT_TRUE(ini_.DelIniKey("A", "K1"));
    EXPECT_EQ(ini_.GetIniKey("a", "k1"), "");
    EXPECT_EQ(ini_.GetIniKey("a", "k2"), "2");
    ASSERT_TRUE(ini_.DelIniSec("a"));
    EXPECT_EQ(ini_.GetIniKey("a", "k2"), "");
    EXPECT_EQ(ini_.GetIniKey("b", "k1"), "3");
    // Deleting what is not there counts as success.
    EXPECT_TRUE(ini_.DelIniSec("missing"));
    EXPECT_TRUE(ini_.DelIniKey("b", "missing"));
}

// The file size limit binds every user, root included, so the new file's write fails for certain.
TEST_F(IniFileTest, AWriteThatCannotCompleteFailsAndKeepsTheFile) {
    ASSERT_TRUE(ini_.WriteIniKey("a", "k", "kept"));
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process; ignored, it lets the write return an error instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = saved;
    // Only the soft limit drops, so it can be raised again without privileges. The 64-character
    // value alone is over 8 bytes.
    tiny.rlim_cur = 8;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    const bool written = ini_.WriteIniKey("a", "k", std::string(64, 'n'));
    // Both are restored before any expectation, since the limit applies to the whole process and
    // not just to the profile file.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(ini_.GetIniKey("a", "k"), "kept");
    EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files), QStringList{QStringLiteral("info.qv")});
}

} // namespace
