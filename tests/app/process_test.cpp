// The paths that end the process, run against the real program.
#include "app/exit_status.h"
#include "app/launch_source.h"
#include "lobby/lobby.h"
#include "protocol/wire/wire.h"
#include "proxy_support.h"
#include "support.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vantrel::testing {
namespace {

// Each test gets a runtime folder of its own, so no copy of the client started by another test
// (or by this process) counts as running.
class Process : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = qgetenv("VANTREL_RUNTIME_DIR");
        qputenv("VANTREL_RUNTIME_DIR", runtime_.path().toUtf8());
        qputenv("VANTREL_MESSAGEBOX", "log");
    }
    void TearDown() override {
        if (client.state() != QProcess::NotRunning) {
            client.kill();
            client.waitForFinished(3000);
        }
        qputenv("VANTREL_RUNTIME_DIR", saved_);
        qunsetenv("VANTREL_MESSAGEBOX");
    }

    void Start(const std::string& line) {
        client.start(ClientProgram(), {QString::fromStdString(line)});
        ASSERT_TRUE(client.waitForStarted());
    }
    // Exit status, or -1 while it still runs after `ms`.
    int Finish(int ms = 10000) {
        if (!WaitFor([&] { return client.state() == QProcess::NotRunning; }, ms)) return -1;
        return client.exitStatus() == QProcess::NormalExit ? client.exitCode() : -2;
    }
    QString Errors() { return QString::fromUtf8(client.readAllStandardError()); }

    QProcess client;

private:
    QTemporaryDir runtime_;
    QByteArray saved_;
};

struct EndRow {
    const char* name;
    std::string line;
    const char* message; // expected message box, or nullptr for none
};

TEST_F(Process, ALineThatCannotStartEndsWithAFailureStatus) {
    LobbyProcess lobby;
    const std::string good = LaunchLine({});
    const EndRow rows[] = {
        {"empty line", "", "messagebox: 警告: 本游戏需从游戏大厅中启动！"},
        {"spaces only", "    ", "messagebox: 警告: 本游戏需从游戏大厅中启动！"},
        {"without the final $", good.substr(0, good.size() - 1), nullptr},
        {"port above 32767", "a$p$127.0.0.1$40000$r$0$h$0$$$0$Halvorn$c$", nullptr},
    };
    for (const EndRow& row : rows) {
        Start(row.line);
        EXPECT_GT(Finish(), 0) << row.name;
        const QString errors = Errors();
        if (row.message)
            EXPECT_TRUE(errors.contains(QString::fromUtf8(row.message))) << row.name;
        else
            EXPECT_FALSE(errors.contains(QStringLiteral("messagebox"))) << row.name;
    }
}

TEST_F(Process, AThirteenFieldLineStartsAndLogsIn) {
    LobbyProcess lobby;
    Peer peer;
    LineFields fields;
    fields.port = peer.Port();
    Start(LaunchLine(fields));
    ASSERT_TRUE(peer.WaitForBytes(272, 10000));
    EXPECT_EQ(FrameOf(peer.Received())[3], 18);
    EXPECT_EQ(client.state(), QProcess::Running);
    EXPECT_TRUE(lobby.WaitForLine(QStringLiteral(" 0x303")));
}

// The way the lobby stand-in hands the line over: through a pipe the argument names.
TEST_F(Process, ALineHandedThroughAPipeStartsAndLogsIn) {
    LobbyProcess lobby;
    Peer peer;
    LineFields fields;
    fields.port = peer.Port();
    ASSERT_TRUE(lobby::StartWithLaunchLine(client, ClientProgram(), LaunchLine(fields)));
    ASSERT_TRUE(peer.WaitForBytes(272, 10000));
    EXPECT_EQ(FrameOf(peer.Received()), ExpectedLoginFrame());
    EXPECT_EQ(client.state(), QProcess::Running);
}

TEST_F(Process, AHandedLineThatCannotBeReadEndsWithTheStartupStatus) {
    LobbyProcess lobby;
    const std::pair<const char*, const char*> rows[] = {
        {"not open", "vantrel: descriptor 1000 is not open"},
        {"garbage", nullptr},
    };
    for (const auto& [name, message] : rows) {
        if (message)
            Start(std::string(app::kLaunchLineFdArgument) + "1000");
        else
            ASSERT_TRUE(lobby::StartWithLaunchLine(client, ClientProgram(), "garbage"));
        EXPECT_EQ(Finish(), app::kExitStartupError) << name;
        if (message) {
            EXPECT_TRUE(Errors().contains(QString::fromUtf8(message))) << name;
        }
    }
}

TEST_F(Process, WithoutItsLobbyTheTableEndsAtItsFirstResize) {
    Peer peer;
    LineFields fields;
    fields.port = peer.Port();
    Start(LaunchLine(fields));
    EXPECT_GT(Finish(), 0);
}

TEST_F(Process, ReceiveQueueOverflowRestoresTheLobbyAndEnds) {
    LobbyProcess lobby;
    Peer peer;
    LineFields fields;
    fields.port = peer.Port();
    Start(LaunchLine(fields));
    ASSERT_TRUE(peer.WaitForBytes(272, 10000));
    // Far more than the 128 frames the ring holds, in one write: even if a receive step runs
    // between two reads of it, the rest alone overflows the ring. The frames are ones the
    // dispatcher takes quietly, so a cut in between cannot end the connection instead.
    const wire::Frame frame = wire::Encode(wire::TableStatus{.subCode = wire::sub::nothingToDo});
    QByteArray flood;
    for (int i = 0; i < 1000; ++i)
        flood += BytesOf(frame);
    peer.Write(flood);
    EXPECT_GT(Finish(), 0);
    EXPECT_TRUE(lobby.WaitForLine(QStringLiteral("0x112 0xf120")));
}

} // namespace
} // namespace vantrel::testing
