/*
 * Checks how a launch line becomes settings and how the line is fetched from a file descriptor.
 * ParseLaunchLine gets two shapes of line, a player's with thirteen "$"-ended fields and a
 * spectator's that ends in a table number, and must give no value for the rest.
 * ReadHandedLaunchLine gets an argument that names a descriptor and returns the line or the reason
 * it has none. The two steps are tested apart, so the reading tests may hand over text that would
 * not parse. No client is started; the tests work from tables of rows and share a sample line.
 */
#include "app/app.h"
#include "app/launch_source.h"

#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace vantrel::testing {
namespace {

// In order: account, password, server host and port, room title, connect mode, proxy host and
// port, proxy user and password, hosted mode, lobby title and window caption. Several tests depend
// on these exact values.
const std::string kGood =
    "alice$pw$game.example$7400$新手房$0$10.0.0.9$1080$u$p$0$Other lobby$桌子$";

struct LineRow {
    const char* name;
    std::string line;
    bool parses;
};

// Most rows spoil a single field of a line that is otherwise good, so a refusal can be put down to
// that field.
TEST(LaunchLine, AcceptsThirteenDollarEndedFieldsAndRefusesEverythingElse) {
    // Each text is one longer than a length that other rows or checks treat as allowed or refused:
    // 17 against 16 for the account and 256 against 255 for the proxy user. substr(1) cuts one
    // character off to reach the allowed length.
    const std::string longAccount(17, 'a');
    const std::string longPassword(229, 'p');
    const std::string longProxyUser(256, 'u');
    // Ports stop at 32767, so 32768 is refused although it would fit an unsigned 16-bit number.
    // Spaces around a port are accepted, but an empty port or a stray letter refuses the whole
    // line. Without its final "$" the sample is no player's line, and its last part is no table
    // number either.
    const LineRow rows[] = {
        {"thirteen fields", kGood, true},
        {"surrounding spaces", "  " + kGood + "   ", true},
        {"further fields are ignored", kGood + "extra$more$", true},
        {"without the final $", kGood.substr(0, kGood.size() - 1), false},
        {"twelve fields", "alice$pw$h$7400$r$0$ph$0$u$p$0$lobby$", false},
        {"empty", "", false},
        {"port above 32767", "a$p$h$32768$r$0$ph$0$u$p$0$l$c$", false},
        {"port 32767", "a$p$h$32767$r$0$ph$0$u$p$0$l$c$", true},
        {"port with spaces", "a$p$h$ 7400 $r$0$ph$0$u$p$0$l$c$", true},
        {"port not a number", "a$p$h$74x0$r$0$ph$0$u$p$0$l$c$", false},
        {"port empty", "a$p$h$$r$0$ph$0$u$p$0$l$c$", false},
        {"negative port", "a$p$h$-1$r$0$ph$0$u$p$0$l$c$", false},
        {"connect mode not a number", "a$p$h$1$r$x$ph$0$u$p$0$l$c$", false},
        {"proxy port above 32767", "a$p$h$1$r$0$ph$40000$u$p$0$l$c$", false},
        {"account without a single-byte code", "é$p$h$1$r$0$ph$0$u$p$0$l$c$", false},
        {"password without a single-byte code", "a$密码$h$1$r$0$ph$0$u$p$0$l$c$", false},
        {"account of 17 bytes", longAccount + "$p$h$1$r$0$ph$0$u$p$0$l$c$", false},
        {"account of 16 bytes", longAccount.substr(1) + "$p$h$1$r$0$ph$0$u$p$0$l$c$", true},
        {"password of 229 bytes", "a$" + longPassword + "$h$1$r$0$ph$0$u$p$0$l$c$", false},
        {"proxy user of 256 characters", "a$p$h$1$r$0$ph$0$" + longProxyUser + "$p$0$l$c$", false},
        {"proxy user of 255 characters",
         "a$p$h$1$r$0$ph$0$" + longProxyUser.substr(1) + "$p$0$l$c$", true},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the name tells which row failed.
    for (const LineRow& row : rows)
        EXPECT_EQ(app::ParseLaunchLine(row.line).has_value(), row.parses) << row.name;
}

TEST(LaunchLine, ReadsEveryFieldInItsPlace) {
    const auto p = app::ParseLaunchLine(kGood);
    // Reading through an empty optional is undefined, so the test has to stop here if the line was
    // refused.
    ASSERT_TRUE(p);
    EXPECT_EQ(p->account, "alice");
    EXPECT_EQ(p->password, "pw");
    EXPECT_EQ(p->serverHost, "game.example");
    EXPECT_EQ(p->serverPort, 7400);
    EXPECT_EQ(p->roomTitle, "新手房");
    EXPECT_EQ(p->connectMode, 0);
    EXPECT_EQ(p->proxyHost, "10.0.0.9");
    EXPECT_EQ(p->proxyPort, 1080);
    EXPECT_EQ(p->proxyUser, "u");
    // The length is stored beside the text and has to agree with it: "u" gives 1.
    EXPECT_EQ(p->proxyUserLength, 1);
    EXPECT_EQ(p->proxyPassword, "p");
    EXPECT_FALSE(p->hostedMode);
    EXPECT_EQ(p->lobbyTitle, "Other lobby");
    EXPECT_EQ(p->windowCaption, "桌子");
}

// The field is read as the number it begins with, and the mode is on when that number is 1. So
// "1abc" and "1.0" count as 1, while "11" is eleven and does not.
TEST(LaunchLine, HostedModeIsALeadingNumberOfOne) {
    const std::pair<const char*, bool> rows[] = {
        {"1", true},  {"1abc", true}, {" 1", true},   {"1.0", true}, {"0", false},
        {"2", false}, {"", false},    {"yes", false}, {"11", false},
    };
    for (const auto& [field, hosted] : rows) {
        const std::string line = std::string("a$p$h$1$r$0$ph$0$u$p$") + field + "$l$c$";
        const auto p = app::ParseLaunchLine(line);
        // Even an empty field or "yes" leaves the line valid and merely turns the mode off, unlike
        // a bad port or connect mode, which refuses the line.
        ASSERT_TRUE(p) << field;
        EXPECT_EQ(p->hostedMode, hosted) << "field 11 = \"" << field << "\"";
    }
}

// A line that does not end with "$" is a spectator's: five "$"-ended fields, then the table.
TEST(LaunchLine, ASpectatorsLineNamesTheTableWatched) {
    const std::string longAccount(17, 'a');
    const std::string longPassword(229, 'p');
    struct Row {
        const char* name;
        std::string line;
        // Zero is free to mean a refusal because table 0 is itself refused.
        std::uint32_t table; // 0: the line is refused
    };
    // The table must be plain digits from 1 to 2147483647, the largest signed 32-bit value. Signs,
    // fractions and inner spaces are refused, while outer spaces and a leading zero are accepted:
    // "07" is table 7. The number of fields has to be exact, so both four and six "$"-ended fields
    // fail. The longest digit row checks that a number too big for any integer type is refused and
    // does not wrap round.
    const Row rows[] = {
        {"the shared example", "carol$pw$127.0.0.1$7400$新手房$3", 3},
        {"surrounding spaces", "  carol$pw$h$7400$r$12  ", 12},
        {"the largest table", "c$p$h$1$r$2147483647", 2147483647},
        {"a leading zero", "c$p$h$1$r$07", 7},
        {"one past the largest table", "c$p$h$1$r$2147483648", 0},
        {"table 0", "c$p$h$1$r$0", 0},
        {"a negative table", "c$p$h$1$r$-3", 0},
        {"a signed table", "c$p$h$1$r$+3", 0},
        {"a fraction", "c$p$h$1$r$3.5", 0},
        {"a table that is no number", "c$p$h$1$r$three", 0},
        {"a number and more", "c$p$h$1$r$3x", 0},
        {"a space inside", "c$p$h$1$r$3 4", 0},
        {"far too large", "c$p$h$1$r$99999999999999999999999", 0},
        {"four fields", "c$p$h$1$3", 0},
        {"no field at all", "3", 0},
        {"a sixth field", "c$p$h$1$r$x$3", 0},
        {"port 0", "c$p$h$0$r$3", 0},
        {"a negative port", "c$p$h$-1$r$3", 0},
        {"port above 32767", "c$p$h$32768$r$3", 0},
        {"port not a number", "c$p$h$7x$r$3", 0},
        {"account of 17 bytes", longAccount + "$p$h$1$r$3", 0},
        {"account of 16 bytes", longAccount.substr(1) + "$p$h$1$r$3", 3},
        {"password of 229 bytes", "c$" + longPassword + "$h$1$r$3", 0},
        {"account without a single-byte code", "é$p$h$1$r$3", 0},
    };
    for (const Row& row : rows) {
        // Adds the row's name to each failure in this pass, including those of the checks after
        // the ASSERT.
        SCOPED_TRACE(row.name);
        const auto p = app::ParseLaunchLine(row.line);
        ASSERT_EQ(p.has_value(), row.table != 0);
        // A refused line has no settings to look at.
        if (!p) continue;
        EXPECT_TRUE(p->watch);
        EXPECT_EQ(p->watchedTable, row.table);
    }
    const auto p = app::ParseLaunchLine("carol$pw$127.0.0.1$7400$新手房$3");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->account, "carol");
    EXPECT_EQ(p->password, "pw");
    EXPECT_EQ(p->serverHost, "127.0.0.1");
    EXPECT_EQ(p->serverPort, 7400);
    EXPECT_EQ(p->roomTitle, "新手房");
    // A spectator's line has no field for the connect mode or the hosted mode, so both must come
    // out at their defaults.
    EXPECT_EQ(p->connectMode, 0);
    EXPECT_FALSE(p->hostedMode);
    // The thirteen-field line is a player's.
    const auto player = app::ParseLaunchLine(kGood);
    ASSERT_TRUE(player);
    // watch is what tells the two kinds of line apart after parsing, and a player's settings keep
    // table 0.
    EXPECT_FALSE(player->watch);
    EXPECT_EQ(player->watchedTable, 0U);
}

// What a lobby may hand through a descriptor, and what the client makes of it.
struct HandedRow {
    const char* name;
    std::string written; // into a pipe whose write end is then closed
    std::string line;    // the line read, when it is read
    // Compared as a part of the reason, so the wording around it may change.
    const char* problem; // part of the reason when it is not, or nullptr
};

// Builds the argument as a launcher would: the fixed prefix followed by the descriptor in decimal,
// so descriptor 5 gives the prefix and "5".
std::string FdArgument(int fd) {
    return std::string(app::kLaunchLineFdArgument) + std::to_string(fd);
}

// Each row is written in full and the write end closed before the reader starts. The reader then
// meets the end of the data, and one thread is enough because even the longest row fits in a
// pipe's buffer on Linux.
TEST(LaunchLine, AHandedLineIsReadFromItsPipeWithinItsLimit) {
    // Exactly the limit, 4096 bytes, must pass; the row with one more "$" has 4097 and must fail.
    // The content is no valid launch line, which does not matter because reading does not parse.
    const std::string full(app::kLaunchLineLimit, '$');
    const HandedRow rows[] = {
        {"a line", kGood, kGood, nullptr},
        {"a line and its line break", kGood + "\r\n", kGood, nullptr},
        {"as long as a line may be", full, full, nullptr},
        {"one byte too long", full + "$", "", "longer than 4096 bytes"},
        {"nothing", "", "", "holds no launch line"},
    };
    for (const HandedRow& row : rows) {
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        // Comparing with the full size catches a short write. For the empty row both sides are 0.
        ASSERT_EQ(::write(ends[1], row.written.data(), row.written.size()),
                  static_cast<ssize_t>(row.written.size()));
        ::close(ends[1]);
        // Takes over the read end, so the test does not close it.
        const app::HandedLaunchLine handed = app::ReadHandedLaunchLine(FdArgument(ends[0]));
        EXPECT_EQ(handed.line, row.line) << row.name;
        if (row.problem)
            EXPECT_NE(handed.problem.find(row.problem), std::string::npos)
                << row.name << ": " << handed.problem;
        else
            EXPECT_EQ(handed.problem, "") << row.name;
        // The client closes what it was handed.
        EXPECT_EQ(::fcntl(ends[0], F_GETFD), -1) << row.name;
    }
}

// Covers the arguments that must end in a reason and an empty line, whether the descriptor is of
// the wrong kind, silent, not open or not named at all.
TEST(LaunchLine, ASourceThatIsNoPipeOrFileOrNeverEndsIsRefused) {
    QTemporaryDir folder;
    // A directory opens as a valid descriptor, so the refusal has to come from checking what kind
    // of file it is.
    const int directory = ::open(folder.path().toUtf8().constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(directory, 0);
    int unfinished[2];
    ASSERT_EQ(::pipe(unfinished), 0);
    // The write end stays open until the loop is over. The reader gets two bytes but no end of
    // data, so it must give up by itself and not wait for ever.
    ASSERT_EQ(::write(unfinished[1], "a$", 2), 2);
    // The row for descriptor 1000 counts on the test process having no such descriptor open. In
    // the last three rows the text after the prefix is missing, is followed by a letter or is
    // negative.
    const std::pair<std::string, const char*> rows[] = {
        {FdArgument(directory), "neither a pipe nor a file"},
        {FdArgument(unfinished[0]), "did not finish writing"},
        {FdArgument(1000), "descriptor 1000 is not open"},
        {std::string(app::kLaunchLineFdArgument), "names no descriptor"},
        {std::string(app::kLaunchLineFdArgument) + "3x", "names no descriptor"},
        {std::string(app::kLaunchLineFdArgument) + "-1", "names no descriptor"},
    };
    for (const auto& [argument, problem] : rows) {
        const app::HandedLaunchLine handed = app::ReadHandedLaunchLine(argument);
        EXPECT_EQ(handed.line, "") << argument;
        EXPECT_NE(handed.problem.find(problem), std::string::npos)
            << argument << ": " << handed.problem;
    }
    ::close(unfinished[1]);
    // A descriptor that was refused is closed as well, just like one that was read.
    EXPECT_EQ(::fcntl(directory, F_GETFD), -1);
}

} // namespace
} // namespace vantrel::testing
