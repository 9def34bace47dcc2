// The built program, launched with the lobby's line, leaving when the lobby asks between games.
#include "protocol/wire/wire.h"
#include "support.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace vantrel::testing {
namespace {

TEST(LeaveProcess, TheLobbysStatusQuestionBetweenGamesSendsTheLeaveFrame) {
    const PrivateRuntimeFolder runtime;
    {
        LobbyProcess lobby;
        Peer peer;
        LineFields fields;
        fields.port = peer.Port();
        QProcess client;
        client.start(ClientProgram(), {QString::fromStdString(LaunchLine(fields))});
        ASSERT_TRUE(client.waitForStarted());
        ASSERT_TRUE(peer.WaitForBytes(272, 10000));
        wire::LoginReply accepted;
        accepted.result = wire::sub::loginAccepted;
        accepted.turnSeconds = 10;
        peer.Write(wire::Encode(accepted));
        // The accepted login is told to the lobby with a second 0x303.
        ASSERT_TRUE(
            WaitFor([&] { return lobby.Messages(QStringLiteral("0x303")).size() == 2; }, 10000));

        lobby.Command(QStringLiteral("post 0x303"));

        ASSERT_TRUE(peer.WaitForBytes(2 * 272, 10000));
        const wire::Frame leave = FrameOf(peer.Received(), 272);
        EXPECT_EQ(leave[3], 16);
        EXPECT_EQ(leave[15], 0);
        EXPECT_TRUE(lobby.WaitForLine(QStringLiteral(" 0x400")));
        EXPECT_EQ(client.state(), QProcess::Running);
        client.kill();
        client.waitForFinished(3000);
    }
}

} // namespace
} // namespace vantrel::testing
