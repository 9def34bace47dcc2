/*
 * Checks how a received frame is dispatched: the two echo token bytes at 260 and 261 go into
 * net::echoToken, and byte 3 selects the handler to run. Handlers that record their command are
 * set for the whole dispatch order, and each row then sends one frame through Dispatch. The
 * handlers are global, so they are cleared at the end.
 */
#include "net/net.h"
#include "protocol/dispatch/dispatch.h"

#include <gtest/gtest.h>
#include <vector>

namespace vantrel::testing {
namespace {

struct DispatchRow {
    const char* name;
    std::uint8_t command;
    bool tokenTaken;
    bool handled;
};

TEST(Dispatch, TakesTheEchoTokenAndRunsTheHandlerOfTheCommand) {
    const DispatchRow rows[] = {
        {"PlayerInfo", 20, true, true},       {"Deal", 1, true, true},
        {"OtherCoinsChange", 92, true, true}, {"RejoinReply keeps the old token", 29, false, true},
        {"unknown command", 99, true, false}, {"command 0", 0, true, false},
    };
    std::vector<std::uint8_t> ran;
    for (wire::ServerCommand command : dispatch::kDispatchOrder)
        dispatch::SetHandler(command, [&ran, command](const wire::Frame&) {
            ran.push_back(static_cast<std::uint8_t>(command));
        });
    // Each row starts from the token 01 02, so a token left by the previous row cannot pass for a
    // new one. Command 99 has no handler and still takes the token.
    for (const DispatchRow& row : rows) {
        ran.clear();
        net::echoToken = {0x01, 0x02};
        wire::Frame frame{};
        frame[3] = row.command;
        frame[260] = 0x7A;
        frame[261] = 0x7B;
        dispatch::Dispatch(frame);
        const std::array<std::uint8_t, 2> want = row.tokenTaken
                                                     ? std::array<std::uint8_t, 2>{0x7A, 0x7B}
                                                     : std::array<std::uint8_t, 2>{0x01, 0x02};
        EXPECT_EQ(net::echoToken, want) << row.name;
        const std::vector<std::uint8_t> want_ran =
            row.handled ? std::vector<std::uint8_t>{row.command} : std::vector<std::uint8_t>{};
        EXPECT_EQ(ran, want_ran) << row.name;
    }
    for (wire::ServerCommand command : dispatch::kDispatchOrder)
        dispatch::SetHandler(command, {});
}

} // namespace
} // namespace vantrel::testing
