// The paths that end the process, run against the real program.
#include "app/exit_status.h"
#include "app/launch_source.h"
#include "lobby/lobby.h"
#include "protocol/wire/wire.h"
#include "proxy_support.h"
#include "support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace vantrel::testing {
namespace {

// Each test gets a runtime folder of its own, so no copy of the client started by another test
// (or by this process) counts as running.
class Process : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = qgetenv("VANTREL_RUNTIME_DIR");
        savedState_ = qgetenv("XDG_STATE_HOME");
        qputenv("VANTREL_RUNTIME_DIR", runtime_.path().toUtf8());
        qputenv("XDG_STATE_HOME", state.path().toUtf8());
        qputenv("VANTREL_MESSAGEBOX", "log");
    }
    void TearDown() override {
        if (client.state() != QProcess::NotRunning) {
            client.kill();
            client.waitForFinished(3000);
        }
        qputenv("VANTREL_RUNTIME_DIR", saved_);
        qputenv("XDG_STATE_HOME", savedState_);
        qunsetenv("VANTREL_MESSAGEBOX");
    }

    void Start(const std::string& line, const QStringList& before = {}) {
        client.start(ClientProgram(), before + QStringList{QString::fromStdString(line)});
        ASSERT_TRUE(client.waitForStarted());
    }
    static QString Read(const QString& file) {
        QFile log(file);
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }
    // Exit status, or -1 while it still runs after `ms`.
    int Finish(int ms = 10000) {
        if (!WaitFor([&] { return client.state() == QProcess::NotRunning; }, ms)) return -1;
        return client.exitStatus() == QProcess::NormalExit ? client.exitCode() : -2;
    }
    QString Errors() { return QString::fromUtf8(client.readAllStandardError()); }
    // The client started against `peer` with its launch line, up to its login frame.
    void StartLoggedIn(Peer& peer, std::string* launchLine = nullptr) {
        LineFields fields;
        fields.port = peer.Port();
        const std::string line = LaunchLine(fields);
        if (launchLine) *launchLine = line;
        Start(line);
        ASSERT_TRUE(peer.WaitForBytes(272, 10000));
    }

    QProcess client;
    QTemporaryDir state; // the per-user state folder, where the client keeps its log

private:
    QTemporaryDir runtime_;
    QByteArray saved_;
    QByteArray savedState_;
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

// Every end of the table says why in the client's log: in the state folder, or where --log says.
TEST_F(Process, TheLogSaysWhyTheTableEnded) {
    LobbyProcess lobby;
    const QString named = state.filePath(QStringLiteral("elsewhere/client.log"));
    struct Row {
        const char* name;
        QStringList before;
        std::string line;
        int status;
        const char* reason;
        QString log;
    };
    const Row rows[] = {
        {"no line",
         {},
         "",
         app::kExitNoCommandLine,
         "no launch line",
         state.filePath(QStringLiteral("vantrel/vantrel.log"))},
        {"a line that cannot be read",
         {QStringLiteral("--log=") + named},
         "a$b$",
         app::kExitStartupError,
         "the launch line cannot be read",
         named},
        {"a descriptor that is not open",
         {QStringLiteral("--log=") + named},
         std::string(app::kLaunchLineFdArgument) + "1000",
         app::kExitStartupError,
         "descriptor 1000 is not open",
         named},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Start(row.line, row.before);
        EXPECT_EQ(Finish(), row.status);
        const QString log = Read(row.log);
        EXPECT_TRUE(
            log.contains(QStringLiteral("the table ends with status %1 because").arg(row.status)))
            << log.toStdString();
        EXPECT_TRUE(log.contains(QString::fromUtf8(row.reason))) << log.toStdString();
        QFile::remove(row.log);
    }
    // The password of a line never reaches the log.
    Peer peer;
    std::string line;
    ASSERT_NO_FATAL_FAILURE(StartLoggedIn(peer, &line));
    client.kill();
    client.waitForFinished(3000);
    const QString log = Read(state.filePath(QStringLiteral("vantrel/vantrel.log")));
    EXPECT_TRUE(log.contains(QStringLiteral("the table starts")));
    EXPECT_FALSE(log.contains(QStringLiteral("pw1234")));
}

TEST_F(Process, AThirteenFieldLineStartsAndLogsIn) {
    LobbyProcess lobby;
    Peer peer;
    ASSERT_NO_FATAL_FAILURE(StartLoggedIn(peer));
    EXPECT_EQ(FrameOf(peer.Received())[3], 18);
    EXPECT_EQ(client.state(), QProcess::Running);
    EXPECT_TRUE(lobby.WaitForLine(QStringLiteral(" 0x303")));
}

// A spectator's line logs in with the watch frame: the login's layout, command 30 and the table.
TEST_F(Process, ASpectatorsLineStartsAndWatchesItsTable) {
    LobbyProcess lobby;
    Peer peer;
    Start("carol$pw$127.0.0.1$" + std::to_string(peer.Port()) + "$新手房$3");
    ASSERT_TRUE(peer.WaitForBytes(272, 10000));
    EXPECT_EQ(FrameOf(peer.Received()), wire::Encode(wire::Watch{"carol", "pw", 3}));
    EXPECT_EQ(client.state(), QProcess::Running);
}

TEST_F(Process, ASpectatorsLineThatCannotBeReadEndsWithTheStartupStatus) {
    LobbyProcess lobby;
    for (const char* line : {"carol$pw$127.0.0.1$7400$新手房$0", "carol$pw$127.0.0.1$7400$3",
                             "carol$pw$127.0.0.1$x$新手房$3", "carol$密码$127.0.0.1$7400$r$3"}) {
        Start(line);
        EXPECT_EQ(Finish(), app::kExitStartupError) << line;
        EXPECT_FALSE(Errors().contains(QStringLiteral("messagebox"))) << line;
    }
}

// A replay file that cannot be read is named with its reason; the status is a replay's own.
TEST_F(Process, AReplayThatCannotBeReadEndsWithItsOwnStatus) {
    LobbyProcess lobby;
    const QString missing = state.filePath(QStringLiteral("missing.vtrp"));
    const QString garbage = state.filePath(QStringLiteral("garbage.vtrp"));
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a replay");
    file.close();
    for (const QString& path : {missing, garbage}) {
        client.start(ClientProgram(), {QStringLiteral("--replay"), path});
        ASSERT_TRUE(client.waitForStarted());
        EXPECT_EQ(Finish(), app::kExitReplayUnreadable) << path.toStdString();
        const QString errors = Errors();
        EXPECT_TRUE(errors.contains(QStringLiteral("messagebox: 警告: 无法播放回放文件：")))
            << errors.toStdString();
        EXPECT_TRUE(errors.contains(QFileInfo(path).fileName())) << errors.toStdString();
    }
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
        {"not open", "descriptor 1000 is not open"},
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
    ASSERT_NO_FATAL_FAILURE(StartLoggedIn(peer));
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

TEST_F(Process, AServerThatNeverAnswersEndsTheTableAfterTwentySeconds) {
    LobbyProcess lobby;
    Peer silent; // takes the connection and the login, and says nothing
    ASSERT_NO_FATAL_FAILURE(StartLoggedIn(silent));
    EXPECT_EQ(Finish(30000), app::kExitServerUnreachable);
    EXPECT_TRUE(Errors().contains(QStringLiteral("连接服务器超时，请稍后重新入座！")));
    EXPECT_TRUE(lobby.WaitForLine(QStringLiteral("0x112 0xf120")));
}

TEST_F(Process, ARuntimeFolderThatCannotBeUsedIsNamedWithWhatIsWrong) {
    QTemporaryDir scratch;
    const QString real = scratch.filePath(QStringLiteral("real"));
    const QString link = scratch.filePath(QStringLiteral("link"));
    const QString foreign = scratch.filePath(QStringLiteral("foreign"));
    const QString file = scratch.filePath(QStringLiteral("file"));
    ASSERT_TRUE(QDir().mkdir(real) && QDir().mkdir(foreign));
    ASSERT_TRUE(QFile::link(real, link));
    QFile plain(file);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // Another user's folder can only be made by root; elsewhere that row is left out.
    const passwd* nobody = ::getpwnam("nobody");
    const bool canChown =
        ::geteuid() == 0 && nobody != nullptr &&
        ::chown(foreign.toLocal8Bit().constData(), nobody->pw_uid, nobody->pw_gid) == 0;
    struct Row {
        const char* name;
        QString folder;
        const char* fault;
        bool run;
    };
    const Row rows[] = {
        {"a symbolic link", link, "符号链接", true},
        {"another user's folder", foreign, "属于另一个用户", canChown},
        {"under a regular file", file + QStringLiteral("/runtime"), "无法创建", true},
    };
    for (const Row& row : rows) {
        if (!row.run) continue;
        qputenv("VANTREL_RUNTIME_DIR", row.folder.toUtf8());
        Start(LaunchLine({}));
        EXPECT_EQ(Finish(), app::kExitRuntimeFolderUnusable) << row.name;
        const QString errors = Errors();
        EXPECT_TRUE(errors.contains(QStringLiteral("messagebox: 警告: "))) << row.name;
        EXPECT_TRUE(errors.contains(row.folder)) << row.name;
        EXPECT_TRUE(errors.contains(QString::fromUtf8(row.fault))) << row.name;
        EXPECT_FALSE(errors.contains(QStringLiteral("已经运行"))) << row.name;
    }
}

TEST_F(Process, ASecondCopyIsToldTheFirstIsRunning) {
    LobbyProcess lobby;
    Peer peer;
    std::string line;
    ASSERT_NO_FATAL_FAILURE(StartLoggedIn(peer, &line));

    QProcess second;
    second.start(ClientProgram(), {QString::fromStdString(line)});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), app::kExitAlreadyRunning);
    EXPECT_TRUE(QString::fromUtf8(second.readAllStandardError())
                    .contains(QStringLiteral("messagebox: 警告: Vantrel已经运行！")));
    EXPECT_EQ(client.state(), QProcess::Running);
}

} // namespace
} // namespace vantrel::testing
