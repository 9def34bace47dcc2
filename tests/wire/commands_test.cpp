/*
 * Checks the protocol's command table and the lookups built on it. A command is identified by its
 * direction and code together, so one number can stand for different commands from server and
 * client. Codes without an entry must still give a defined text.
 */
#include "protocol/wire/commands.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <utility>

namespace vantrel::wire {
namespace {

TEST(Commands, HoldEveryCommandOnceInEachDirection) {
    std::set<std::pair<Direction, std::uint8_t>> codes;
    std::set<std::pair<Direction, std::string_view>> names;
    for (const CommandInfo& info : Commands()) {
        EXPECT_TRUE(codes.insert({info.direction, info.code}).second) << info.name;
        EXPECT_TRUE(names.insert({info.direction, info.name}).second) << info.name;
        // Compares addresses: the lookup must return the table's own entry, not a copy.
        EXPECT_EQ(FindCommand(info.direction, info.code), &info);
    }
    EXPECT_EQ(codes.size(), 13u + 7u);
}

TEST(Commands, NameCodesOfTheirOwnDirection) {
    struct Row {
        Direction direction;
        std::uint8_t code;
        std::string_view name;
    };
    // Code 16 is TableStatus from the server but ReadyOrLeave from the client; 28 is known from
    // the client alone, so the other direction gives "Unknown".
    for (const Row& row : {Row{Direction::ServerToClient, 16, "TableStatus"},
                           Row{Direction::ClientToServer, 16, "ReadyOrLeave"},
                           Row{Direction::ServerToClient, 18, "LoginReply"},
                           Row{Direction::ClientToServer, 18, "Login"},
                           Row{Direction::ServerToClient, 92, "OtherCoinsChange"},
                           Row{Direction::ClientToServer, 28, "Rejoin"},
                           Row{Direction::ServerToClient, 28, "Unknown"},
                           Row{Direction::ClientToServer, 1, "Unknown"}}) {
        EXPECT_EQ(CommandName(row.direction, row.code), row.name) << int(row.code);
    }
}

TEST(Commands, NameSubCodesWithACatchAll) {
    constexpr auto server = Direction::ServerToClient;
    EXPECT_EQ(SubCodeName(server, 16, 0), "wait");
    EXPECT_EQ(SubCodeName(server, 16, 7), "coins short");
    EXPECT_EQ(SubCodeName(server, 6, 9), "new trick");
    EXPECT_EQ(SubCodeName(server, 6, 3), "turn");
    EXPECT_EQ(SubCodeName(server, 18, 5), "verification failed");
    EXPECT_EQ(SubCodeName(Direction::ClientToServer, 7, 2), "play");
    EXPECT_EQ(SubCodeName(server, 1, 5), "");
    // Without a sub-code name the answer is an empty text, not "Unknown".
    EXPECT_EQ(SubCodeName(server, 77, 0), "");
}

} // namespace
} // namespace vantrel::wire
