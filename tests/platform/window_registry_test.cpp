#include "platform/platform.h"
#include "support.h"

#include <QProcess>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace vantrel::testing {
namespace {

using platform::WindowMessage;

TEST(WindowRegistry, FindsRegisteredTitlesOnly) {
    platform::WindowEndpoint window;
    ASSERT_TRUE(window.Register(QStringLiteral("桌子 A")));
    EXPECT_TRUE(platform::FindWindowByTitle(QStringLiteral("桌子 A")));
    EXPECT_FALSE(platform::FindWindowByTitle(QStringLiteral("桌子 B")));
    platform::WindowEndpoint twin;
    EXPECT_FALSE(twin.Register(QStringLiteral("桌子 A"))) << "a live window keeps its title";
    window.Unregister();
    EXPECT_FALSE(platform::FindWindowByTitle(QStringLiteral("桌子 A")));
    EXPECT_TRUE(twin.Register(QStringLiteral("桌子 A")));
}

TEST(WindowRegistry, PostedMessagesArriveInOrderOnTheOwnersLoop) {
    platform::WindowEndpoint window;
    ASSERT_TRUE(window.Register(QStringLiteral("poster")));
    std::vector<std::uint32_t> received;
    window.SetProcedure([&](const WindowMessage& m) {
        received.push_back(m.number);
        return 0;
    });
    const auto handle = platform::FindWindowByTitle(QStringLiteral("poster"));
    ASSERT_TRUE(handle);
    const std::vector<std::uint32_t> sent = {0x16, 0x16, 0x303, 0x400, 0x465, 0x466};
    for (std::uint32_t number : sent)
        ASSERT_TRUE(platform::PostWindowMessage(*handle, {number, 0, 0}));
    EXPECT_TRUE(received.empty()) << "a post does not wait for its handler";
    ASSERT_TRUE(WaitFor([&] { return received.size() == sent.size(); }));
    EXPECT_EQ(received, sent);
}

TEST(WindowRegistry, SendWaitsForTheHandlersResultAndProceduresChain) {
    platform::WindowEndpoint window;
    ASSERT_TRUE(window.Register(QStringLiteral("sender")));
    window.SetProcedure([](const WindowMessage& m) { return m.wParam + 1; });
    platform::WindowProcedure previous = window.SetProcedure(
        [&](const WindowMessage& m) { return m.number == 7 ? std::int64_t{700} : previous(m); });
    const auto handle = platform::FindWindowByTitle(QStringLiteral("sender"));
    ASSERT_TRUE(handle);
    // The sender blocks, so it runs beside the owner's event loop.
    std::optional<std::int64_t> chained, own;
    std::thread sender([&] {
        chained = platform::SendWindowMessage(*handle, {5, 41, 0});
        own = platform::SendWindowMessage(*handle, {7, 0, 0});
    });
    WaitFor([&] { return own.has_value(); });
    sender.join();
    EXPECT_EQ(chained, 42);
    EXPECT_EQ(own, 700);
}

TEST(WindowRegistry, AWindowWhoseOwnerDiedIsNotFound) {
    auto lobby = std::make_unique<LobbyProcess>();
    ASSERT_TRUE(platform::FindWindowByTitle(QStringLiteral("Halvorn")));
    const auto handle = platform::FindWindowByTitle(QStringLiteral("Halvorn"));
    EXPECT_EQ(
        platform::SendWindowMessage(*handle, {platform::kSysCommand, platform::kScRestore, 0}), 0);
    EXPECT_TRUE(lobby->WaitForLine(QStringLiteral("0x112 0xf120")));
    lobby->process.kill(); // no chance to tidy up: its endpoint file stays behind
    lobby->process.waitForFinished();
    EXPECT_FALSE(platform::FindWindowByTitle(QStringLiteral("Halvorn")));
    EXPECT_FALSE(platform::PostWindowMessage(*handle, {0x16, 0, 0}));
    EXPECT_FALSE(platform::SendWindowMessage(*handle, {0x16, 0, 0}));
    // A new owner can take the title over.
    platform::WindowEndpoint successor;
    EXPECT_TRUE(successor.Register(QStringLiteral("Halvorn")));
}

} // namespace
} // namespace vantrel::testing
