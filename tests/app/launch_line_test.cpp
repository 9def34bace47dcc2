#include "app/app.h"

#include <gtest/gtest.h>
#include <string>

namespace vantrel::testing {
namespace {

const std::string kGood =
    "alice$pw$game.example$7400$新手房$0$10.0.0.9$1080$u$p$0$Other lobby$桌子$";

struct LineRow {
    const char* name;
    std::string line;
    bool parses;
};

TEST(LaunchLine, AcceptsThirteenDollarEndedFieldsAndRefusesEverythingElse) {
    const std::string longAccount(17, 'a');
    const std::string longPassword(229, 'p');
    const std::string longProxyUser(256, 'u');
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
    for (const LineRow& row : rows)
        EXPECT_EQ(app::ParseLaunchLine(row.line).has_value(), row.parses) << row.name;
}

TEST(LaunchLine, ReadsEveryFieldInItsPlace) {
    const auto p = app::ParseLaunchLine(kGood);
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
    EXPECT_EQ(p->proxyUserLength, 1);
    EXPECT_EQ(p->proxyPassword, "p");
    EXPECT_FALSE(p->hostedMode);
    EXPECT_EQ(p->lobbyTitle, "Other lobby");
    EXPECT_EQ(p->windowCaption, "桌子");
}

TEST(LaunchLine, HostedModeIsALeadingNumberOfOne) {
    const std::pair<const char*, bool> rows[] = {
        {"1", true},  {"1abc", true}, {" 1", true},   {"1.0", true}, {"0", false},
        {"2", false}, {"", false},    {"yes", false}, {"11", false},
    };
    for (const auto& [field, hosted] : rows) {
        const std::string line = std::string("a$p$h$1$r$0$ph$0$u$p$") + field + "$l$c$";
        const auto p = app::ParseLaunchLine(line);
        ASSERT_TRUE(p) << field;
        EXPECT_EQ(p->hostedMode, hosted) << "field 11 = \"" << field << "\"";
    }
}

} // namespace
} // namespace vantrel::testing
