/*
 * Tests how windows of different processes find and talk to each other. An endpoint registers a
 * title, which puts a socket file into the runtime folder; a look-up by title gives a handle, and
 * messages posted or sent to that handle reach the endpoint's procedure on its owner's event loop.
 * A post returns without waiting, while a send blocks until the procedure has answered. A test
 * that owns the window and sends to it therefore sends from a second thread and keeps its own loop
 * running. Other tests work on the socket files directly to imitate owners that died and peers
 * that stall.
 */
#include "platform/platform.h"
#include "support.h"

#include <QProcess>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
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
    // Unregistering frees the title at once, and the endpoint that was refused before can now take
    // it without being made anew.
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
    // The number 0x16 is there twice to show that equal messages are not merged into one.
    const std::vector<std::uint32_t> sent = {0x16, 0x16, 0x303, 0x400, 0x465, 0x466};
    for (std::uint32_t number : sent)
        ASSERT_TRUE(platform::PostWindowMessage(*handle, {number, 0, 0}));
    // The procedure runs on this thread's event loop, which has not run since the first post, so
    // nothing can have arrived yet.
    EXPECT_TRUE(received.empty()) << "a post does not wait for its handler";
    ASSERT_TRUE(WaitFor([&] { return received.size() == sent.size(); }));
    EXPECT_EQ(received, sent);
}

TEST(WindowRegistry, SendWaitsForTheHandlersResultAndProceduresChain) {
    platform::WindowEndpoint window;
    ASSERT_TRUE(window.Register(QStringLiteral("sender")));
    window.SetProcedure([](const WindowMessage& m) { return m.wParam + 1; });
    // SetProcedure returns the procedure it replaces. `previous` is captured by reference because
    // it gets its value only after the lambda is made; no message is handled before that, as the
    // loop is not running yet.
    platform::WindowProcedure previous = window.SetProcedure(
        [&](const WindowMessage& m) { return m.number == 7 ? std::int64_t{700} : previous(m); });
    const auto handle = platform::FindWindowByTitle(QStringLiteral("sender"));
    ASSERT_TRUE(handle);
    // The sender blocks, so it runs beside the owner's event loop.
    std::optional<std::int64_t> chained, own;
    // Message 5 is passed on to the first procedure, which answers 41 + 1 = 42. Message 7 is
    // answered by the second one with 700.
    std::thread sender([&] {
        chained = platform::SendWindowMessage(*handle, {5, 41, 0});
        own = platform::SendWindowMessage(*handle, {7, 0, 0});
    });
    // This wait runs the event loop that answers the sender. Without it the sender would stay
    // blocked and join would not return.
    WaitFor([&] { return own.has_value(); });
    sender.join();
    EXPECT_EQ(chained, 42);
    EXPECT_EQ(own, 700);
}

TEST(WindowRegistry, AWindowWhoseOwnerDiedIsNotFound) {
    auto lobby = std::make_unique<LobbyProcess>();
    ASSERT_TRUE(platform::FindWindowByTitle(QStringLiteral("Halvorn")));
    const auto handle = platform::FindWindowByTitle(QStringLiteral("Halvorn"));
    // No second thread is needed here, as the owner is another process with its own loop. The
    // comparison needs a real answer of 0: a send without an answer is an empty optional, which is
    // not equal to 0.
    EXPECT_EQ(
        platform::SendWindowMessage(*handle, {platform::kSysCommand, platform::kScRestore, 0}), 0);
    // The lobby writes out the message number and wParam in hex, which shows that both crossed
    // over unchanged.
    EXPECT_TRUE(lobby->WaitForLine(QStringLiteral("0x112 0xf120")));
    lobby->process.kill(); // no chance to tidy up: its endpoint file stays behind
    // kill returns before the process is gone, so its end is awaited before the title is looked
    // up.
    lobby->process.waitForFinished();
    EXPECT_FALSE(platform::FindWindowByTitle(QStringLiteral("Halvorn")));
    // The handle from before the kill is still in use. Posting and sending through it must report
    // failure instead of waiting for an owner that no longer exists.
    EXPECT_FALSE(platform::PostWindowMessage(*handle, {0x16, 0, 0}));
    EXPECT_FALSE(platform::SendWindowMessage(*handle, {0x16, 0, 0}));
    // A new owner can take the title over.
    platform::WindowEndpoint successor;
    EXPECT_TRUE(successor.Register(QStringLiteral("Halvorn")));
}

// A snapshot of the runtime folder; comparing two of them shows which file was added.
std::set<std::filesystem::path> RuntimeFiles() {
    std::set<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(platform::RuntimeDir()))
        files.insert(entry.path());
    return files;
}

// The file a window of this title listens on, found as the one its registration adds.
std::filesystem::path EndpointFileOf(const QString& title) {
    // The snapshot must be taken before the registration. The endpoint unregisters when the
    // function returns, so the path it returns names a file that is gone again. The path is empty
    // when the title is taken or no new file appears.
    const auto before = RuntimeFiles();
    platform::WindowEndpoint window;
    if (!window.Register(title)) return {};
    for (const auto& file : RuntimeFiles())
        if (!before.contains(file)) return file;
    return {};
}

// A connected local socket to the file, or -1.
int ConnectTo(const std::filesystem::path& file) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address starts as zeros and the last byte is left out of the copy, so the path always
    // ends in a zero.
    std::strncpy(address.sun_path, file.c_str(), sizeof(address.sun_path) - 1);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
        return socket;
    ::close(socket);
    // The socket is closed first, so the caller has nothing to clean up when it gets -1.
    return -1;
}

// What an owner that died may leave at its endpoint: a socket nobody listens on, or a file of
// another kind. Neither is a window, and a new owner replaces it.
struct StaleCase {
    // Part of the window title as well as of the test's name.
    const char* name;
    bool socket;
};

class StaleEndpoint : public ::testing::TestWithParam<StaleCase> {};

TEST_P(StaleEndpoint, IsNotFoundAndIsReplaced) {
    // Each row has a title of its own, so the rows do not share an endpoint file.
    const QString title = QStringLiteral("stale ") + QString::fromLatin1(GetParam().name);
    const std::filesystem::path file = EndpointFileOf(title);
    ASSERT_FALSE(file.empty());
    ASSERT_FALSE(std::filesystem::exists(file)) << "an unregistered window leaves no file";
    // bind creates the file, and closing the socket does not remove it. As listen was never
    // called, a connection to it is refused, just as after an owner's death.
    if (GetParam().socket) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, file.c_str(), sizeof(address.sun_path) - 1);
        const int dead = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_EQ(::bind(dead, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        ::close(dead);
    } else {
        std::ofstream(file) << "left over";
    }
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_FALSE(platform::FindWindowByTitle(title));
    // The look-up gives no handle for a dead endpoint, so one is built from the path to test
    // posting by itself.
    EXPECT_FALSE(platform::PostWindowMessage({QString::fromStdString(file.string())}, {1, 0, 0}));
    platform::WindowEndpoint successor;
    ASSERT_TRUE(successor.Register(title));
    EXPECT_TRUE(platform::FindWindowByTitle(title));
    using std::filesystem::perms;
    // The rights must be exactly read and write for the owner (0600), also where the file replaced
    // an older one.
    EXPECT_EQ(std::filesystem::status(file).permissions(), perms::owner_read | perms::owner_write)
        << "only this user may reach the window";
}

INSTANTIATE_TEST_SUITE_P(Registry, StaleEndpoint,
                         ::testing::Values(StaleCase{"DeadSocket", true},
                                           StaleCase{"OtherFile", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Peers that connect and then write nothing, or half a record, are given up after a short wait;
// the window keeps answering everyone else.
TEST(WindowRegistry, PeersThatNeverFinishTheirRecordDoNotStopTheWindow) {
    const QString title = QStringLiteral("patient");
    // The path is learned from a short registration; the window below takes the same title and so
    // listens on the same file.
    const std::filesystem::path file = EndpointFileOf(title);
    ASSERT_FALSE(file.empty());
    platform::WindowEndpoint window;
    ASSERT_TRUE(window.Register(title));
    std::vector<std::uint32_t> handled;
    window.SetProcedure([&](const WindowMessage& m) {
        handled.push_back(m.number);
        return m.wParam * 2;
    });
    // The system accepts the connection on behalf of the listening window, so this works before
    // the window's loop has run.
    const int silent = ConnectTo(file);
    ASSERT_GE(silent, 0);
    const int halfway = ConnectTo(file);
    ASSERT_GE(halfway, 0);
    // Five bytes are less than a record. The length is given as a number because the text contains
    // zero bytes.
    ASSERT_EQ(::write(halfway, "\x01\0\0\0\x05", 5), 5);
    const auto handle = platform::FindWindowByTitle(title);
    ASSERT_TRUE(handle);
    ASSERT_TRUE(platform::PostWindowMessage(*handle, {0x16, 0, 0}));
    std::optional<std::int64_t> answer;
    // Sent from a second thread because it blocks, while this thread runs the loop that has to
    // answer it.
    std::thread sender([&] { answer = platform::SendWindowMessage(*handle, {0x17, 21, 0}); });
    // Waits for both messages, since the answer alone would not show that the posted one was
    // handled. The longer limit leaves room for giving up the two stalled peers first.
    WaitFor([&] { return answer.has_value() && handled.size() == 2; }, 15000);
    sender.join();
    // The procedure doubles wParam: 21 * 2 = 42.
    EXPECT_EQ(answer, 42);
    EXPECT_EQ(handled, (std::vector<std::uint32_t>{0x16, 0x17})) << "posted before it was sent";
    ::close(silent);
    ::close(halfway);
}

} // namespace
} // namespace vantrel::testing
