/*
 * Checks the lobby at three levels: functions called directly, a running lobby process that
 * exchanges window messages with the test, and whole chains in which the lobby launches the client
 * against a game server. Tests of whole chains first write an account into a temporary database,
 * then start the server on that folder, then the lobby. They judge the outcome by exit codes, log
 * lines and files, because the processes share no memory with the test. Process command lines are
 * read from /proc, which ties that part to Linux.
 */
#include "app/app.h"
#include "app/launch_source.h"
#include "game_server.h"
#include "lobby/lobby.h"
#include "proxy_support.h"
#include "support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace vantrel::testing {
namespace {

// An account with its own password in a server database in `folder`.
void CreateAccount(const QString& folder, const QString& account, const QByteArray& password) {
    // Runs the server program once, only to write the account into server.db. Callers do this
    // before they start a GameServer on the same folder, so the account is there when the client
    // logs in.
    QProcess create;
    create.start(QStringLiteral(VANTREL_SERVER_PROGRAM),
                 {QStringLiteral("--db"), QDir(folder).filePath(QStringLiteral("server.db")),
                  QStringLiteral("--create-account"), account, QStringLiteral("--hash-ops"),
                  QStringLiteral("1"), QStringLiteral("--hash-memory-kib"), QStringLiteral("8")});
    ASSERT_TRUE(create.waitForStarted());
    // The password goes through standard input, ended by a newline, and so stays off the command
    // line. Closing the channel then gives the program an end of input, so it cannot wait for
    // more.
    create.write(password + '\n');
    create.closeWriteChannel();
    ASSERT_TRUE(create.waitForFinished(20000));
    ASSERT_EQ(create.exitCode(), 0) << create.readAllStandardError().toStdString();
}

// What every local user can read of a process's command line.
QByteArray CommandLineOf(qint64 pid) {
    // The arguments in this file are each ended by a zero byte, which a caller can match on. A
    // process that is gone gives an empty result, so callers must check for that before they
    // conclude that something is absent.
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The first child process of `pid`, 0 when it has none.
qint64 ChildOf(qint64 pid) {
    // Both places in the path take the same number, since a process's main thread has the
    // process's own id. The file lists ids separated by blanks; an empty one converts to 0, the
    // same answer as a file that cannot be opened.
    QFile file(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    return QString::fromLatin1(file.readAll()).section(' ', 0, 0).toLongLong();
}

TEST(Lobby, TheLineItBuildsIsTheLineTheClientReads) {
    lobby::LaunchSettings settings;
    settings.account = "bob";
    settings.password = "s3cret";
    settings.serverPort = 7400;
    settings.connectMode = 5;
    settings.proxyHost = "127.0.0.1";
    settings.proxyPort = 1080;
    settings.proxyUser = "u";
    settings.proxyPassword = "p";
    settings.hosted = true;
    settings.lobbyTitle = "大厅";
    // The blank must survive both ways, as only "$" separates fields.
    settings.windowCaption = "桌子 3";
    const std::string line = lobby::BuildLaunchLine(settings);
    EXPECT_EQ(line, "bob$s3cret$127.0.0.1$7400$新手房$5$127.0.0.1$1080$u$p$1$大厅$桌子 3$");
    const auto parsed = app::ParseLaunchLine(line);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->account, "bob");
    EXPECT_EQ(parsed->connectMode, 5);
    EXPECT_EQ(parsed->proxyPort, 1080);
    EXPECT_TRUE(parsed->hostedMode);
    EXPECT_EQ(parsed->lobbyTitle, "大厅");
    EXPECT_EQ(parsed->windowCaption, "桌子 3");
}

TEST(Lobby, LogsOneLinePerMessageAndAnswersRestoreAndMinimise) {
    // Times are written in seconds with three decimals and numbers in hexadecimal. The zero values
    // of the first message are left out, while the minimise command shows its second value.
    EXPECT_EQ(lobby::LogLine(1.5, {0x16, 0, 0}), QStringLiteral("1.500 0x16"));
    EXPECT_EQ(lobby::LogLine(0.25, {platform::kSysCommand, platform::kScMinimize, 0}),
              QStringLiteral("0.250 0x112 0xf020"));
    LobbyProcess lobby;
    const auto window = platform::FindWindowByTitle(QStringLiteral("Halvorn"));
    ASSERT_TRUE(window);
    // Sent before the restore command so that the order of the log can be checked: the posted
    // message must be the first of the two lines.
    ASSERT_TRUE(platform::PostWindowMessage(*window, {0x303, 0, 0}));
    EXPECT_EQ(
        platform::SendWindowMessage(*window, {platform::kSysCommand, platform::kScRestore, 0}), 0);
    // The log comes from another process, so the test waits for the later line before it counts.
    // Once that line is there, the one before it is too.
    ASSERT_TRUE(lobby.WaitForLine(QStringLiteral("0x112 0xf120")));
    const QStringList lines = lobby.Lines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" 0x303")));
}

TEST(Lobby, PostsItsOwnMessagesToTheTableWindow) {
    platform::WindowEndpoint table;
    // The test plays the table here. The window must be registered before the lobby starts,
    // because the lobby is told on its command line to post a message of its own accord.
    ASSERT_TRUE(table.Register(QStringLiteral("Vantrel")));
    std::vector<std::uint32_t> received;
    table.SetProcedure([&](const platform::WindowMessage& m) {
        received.push_back(m.number);
        return 0;
    });
    LobbyProcess lobby(
        {QStringLiteral("--no-launch"), QStringLiteral("--post"), QStringLiteral("0x465@0")});
    lobby.Command(QStringLiteral("post 0x303"));
    lobby.Command(QStringLiteral("post 1024"));
    // Message numbers may be given in either notation: 1024 arrives as 0x400 and 22 as 0x16.
    lobby.Command(QStringLiteral("post 22"));
    // Four messages are due: one from the --post option and three from the commands. The
    // comparison below also fixes their order, with the option's message first.
    ASSERT_TRUE(WaitFor([&] { return received.size() == 4; }));
    EXPECT_EQ(received, (std::vector<std::uint32_t>{0x465, 0x303, 0x400, 0x16}));
}

TEST(Lobby, EveryWayTheClientEndsHasItsOwnSentence) {
    // Known statuses run from 0 to one below the count, so the count itself is the first unknown
    // one.
    const QString unknown = lobby::ClientEndSentence(app::kExitStatusCount);
    EXPECT_TRUE(unknown.contains(QString::number(app::kExitStatusCount)));
    // The set drops equal sentences. It starts with those for an unknown status and for -1, then
    // takes one for each known status, so its final size reaches the count plus 2 only if no two
    // are alike.
    QSet<QString> sentences{unknown, lobby::ClientEndSentence(-1)};
    for (int status = 0; status < app::kExitStatusCount; ++status) {
        sentences.insert(lobby::ClientEndSentence(status));
        // Only a status the lobby does not know is reported by its number.
        EXPECT_FALSE(lobby::ClientEndSentence(status).contains(QString::number(status))) << status;
    }
    EXPECT_EQ(sentences.size(), app::kExitStatusCount + 2);
    // The line carries the status as a number for programs and the sentence for people. The
    // literal 7 pins the value of kExitLoginRefused, which other tests here search for.
    EXPECT_EQ(lobby::ClientEndLine(2.5, app::kExitLoginRefused),
              QStringLiteral("2.500 client-exit 7 ") +
                  lobby::ClientEndSentence(app::kExitLoginRefused));
}

// The file's text, empty when it cannot be read.
QString TextOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The lobby, with its window, launches the real client against the real server with a wrong
// password: the client ends refused and the lobby says why, in its log file too; neither the log
// nor the kept settings hold the password.
TEST(Lobby, AWrongPasswordIsExplainedByTheLobby) {
    QTemporaryDir folder;
    CreateAccount(folder.path(), QStringLiteral("alice"), "right-one");
    GameServer server(folder.path(), 1, 0);
    ASSERT_NE(server.port, 0);

    QProcess lobby;
    // Starts from a copy of the test's own environment, since the one that is set replaces the
    // whole. The two XDG folders lead the lobby's settings and log into the temporary folder,
    // where the test can find them and the user's own stay untouched.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       folder.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), folder.filePath(QStringLiteral("data")));
    lobby.setProcessEnvironment(environment);
    lobby.start(LobbyProgram(),
                // Qt takes no option of the lobby's for its own, --platform neither.
                {QStringLiteral("--sit-now"), QStringLiteral("--platform"),
                 QStringLiteral("127.0.0.1:9"), QStringLiteral("--client"), ClientProgram(),
                 QStringLiteral("--server-port"), QString::number(server.port),
                 QStringLiteral("--account"), QStringLiteral("alice"),
                 QStringLiteral("--passwords-stdin"), QStringLiteral("--exit-with-client")});
    ASSERT_TRUE(lobby.waitForStarted());
    lobby.write("wrong-one\n");
    // The lobby ends by itself only because of --exit-with-client; the half minute covers the
    // start of the client and its attempt to log in.
    ASSERT_TRUE(WaitFor([&] { return lobby.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(lobby.exitCode(), 1);
    const QString log = QString::fromUtf8(lobby.readAllStandardOutput());
    EXPECT_TRUE(log.contains(QStringLiteral(" client-exit 7 ") +
                             lobby::ClientEndSentence(app::kExitLoginRefused)))
        << log.toStdString();
    // The server's own log shows that the password was really checked there, and that the client
    // did not end for another reason, such as a failed connection.
    EXPECT_TRUE(server.Log().contains(QStringLiteral("wrong password for alice")));
    const QString logFile =
        TextOf(folder.filePath(QStringLiteral("data/Vantrel/vantrel-lobby/lobby.log")));
    EXPECT_TRUE(logFile.contains(QStringLiteral(" client-exit 7 "))) << logFile.toStdString();
    const QString settings =
        TextOf(folder.filePath(QStringLiteral("config/Vantrel/vantrel-lobby.conf")));
    EXPECT_TRUE(settings.contains(QStringLiteral("account=alice"))) << settings.toStdString();
    // An unreadable file gives an empty text, which would pass this check. The expectations above,
    // that both texts hold something known, are what give it meaning.
    for (const QString& kept : {logFile, settings})
        EXPECT_FALSE(kept.contains(QStringLiteral("wrong-one")));
}

// The real lobby launches the real client through a proxy that wants a user and a password, to a
// server that knows the account's password: both passwords arrive where they are checked, and
// neither stands on the command line of either process while the client plays.
TEST(Lobby, ThePasswordsReachTheServerAndTheProxyButNoCommandLine) {
    // Locals are destroyed in reverse order, so the lobby goes first, then the proxy and the
    // server, and last the folder that holds the database.
    QTemporaryDir folder;
    // The two differ, so that each can be searched for on its own and a mix-up of the two would
    // fail the login.
    const QByteArray password = "right-one", proxyPassword = "pr0xy-s3cret";
    CreateAccount(folder.path(), QStringLiteral("alice"), password);
    GameServer server(folder.path(), 1, 0);
    ASSERT_NE(server.port, 0);
    Microsocks proxy(QStringLiteral("vantrel"), QString::fromLatin1(proxyPassword));
    ASSERT_TRUE(proxy.Started());
    PrivateRuntimeFolder runtime;
    LobbyProcess lobby(
        {QStringLiteral("--client"), ClientProgram(), QStringLiteral("--server-port"),
         QString::number(server.port), QStringLiteral("--account"), QStringLiteral("alice"),
         QStringLiteral("--connect-mode"), QStringLiteral("5"), QStringLiteral("--proxy-host"),
         QStringLiteral("127.0.0.1"), QStringLiteral("--proxy-port"), QString::number(proxy.Port()),
         QStringLiteral("--proxy-user"), QStringLiteral("vantrel")},
        QStringLiteral("Halvorn"),
        {QString::fromLatin1(password), QString::fromLatin1(proxyPassword)});

    // A login needs the proxy to let the client through and the server to accept the account, so
    // this one line vouches for both passwords. It also marks the moment from which the client is
    // running and can be inspected.
    ASSERT_TRUE(server.WaitForLog(QStringLiteral("alice logged in"), 30000))
        << server.Log().toStdString() << lobby.Lines().join('\n').toStdString();
    const qint64 client = ChildOf(lobby.process.processId());
    ASSERT_GT(client, 0);
    for (const qint64 pid : {lobby.process.processId(), client}) {
        const QByteArray commandLine = CommandLineOf(pid);
        // An empty result means the process could not be read, and the two checks below would then
        // pass without having looked at anything.
        ASSERT_FALSE(commandLine.isEmpty()) << pid;
        EXPECT_FALSE(commandLine.contains(password)) << commandLine.toStdString();
        EXPECT_FALSE(commandLine.contains(proxyPassword)) << commandLine.toStdString();
    }
    // The client's first argument is the fixed option, not the launch line itself, which holds
    // both passwords. The zero byte in the pattern ensures that the program's path ends there.
    EXPECT_TRUE(CommandLineOf(client).startsWith(ClientProgram().toUtf8() + '\0' +
                                                 QByteArray(app::kLaunchLineFdArgument.data())));
    // Had the client ended meanwhile, the lobby would have logged it; this confirms that the
    // command lines belonged to a client still at play.
    EXPECT_TRUE(lobby.Lines().filter(QStringLiteral("client-exit")).isEmpty())
        << lobby.Lines().join('\n').toStdString();
}

// A platform server that is no HOST:PORT ends the lobby with the reason, before anything starts.
TEST(Lobby, APlatformServerThatIsNoHostAndPortIsRefused) {
    // Two kinds of refusal: a missing host or colon asks for the form host:port, while a port
    // outside the range names 1 to 65535.
    const struct {
        const char* given;
        const char* says;
    } rows[] = {
        {"127.0.0.1", "主机:端口"},
        {"127.0.0.1:0", "1 到 65535"},
        {"127.0.0.1:65536", "1 到 65535"},
        {":80", "主机:端口"},
    };
    for (const auto& row : rows) {
        QProcess lobby;
        lobby.start(LobbyProgram(),
                    {QStringLiteral("--headless"), QStringLiteral("--client"), ClientProgram(),
                     QStringLiteral("--platform"), QString::fromUtf8(row.given)});
        ASSERT_TRUE(lobby.waitForStarted());
        ASSERT_TRUE(WaitFor([&] { return lobby.state() == QProcess::NotRunning; }, 10000))
            << row.given;
        EXPECT_EQ(lobby.exitCode(), 1) << row.given;
        const QString errors = QString::fromUtf8(lobby.readAllStandardError());
        EXPECT_TRUE(errors.contains(QString::fromUtf8(row.says))) << errors.toStdString();
    }
}

// Ports are text, as they come from the command line. An absent proxy means that the option was
// not given, which is not the same as an empty or zero one.
struct PortRow {
    const char* name;
    std::string server;
    std::optional<std::string> proxy;
    int connectMode;
    bool refused;
};

// A proxy port of 0 is fine while no proxy is used, but 65535 is refused even then, because the
// line has a field for it in either case. With connect mode 5 the port must be given and lie
// between 1 and 32767.
TEST(Lobby, APortTheLineCannotCarryIsRefused) {
    const PortRow rows[] = {
        {"usual", "7400", {}, 0, false},
        {"the range's ends", "32767", "1", 5, false},
        {"an unused proxy port of 0", "7400", "0", 0, false},
        {"server above 32767", "32768", {}, 0, true},
        {"server 0", "0", {}, 0, true},
        {"server negative", "-1", {}, 0, true},
        {"server not a number", "74x0", {}, 0, true},
        {"server empty", "", {}, 0, true},
        {"proxy above 32767", "7400", "40000", 5, true},
        {"unused proxy above 32767", "7400", "65535", 0, true},
        {"proxy not given", "7400", {}, 5, true},
        {"proxy 0", "7400", "0", 5, true},
    };
    for (const PortRow& row : rows) {
        lobby::LaunchSettings settings;
        settings.connectMode = row.connectMode;
        // ApplyPorts returns an empty text when it accepts the ports and writes them into the
        // settings, which is why the settings are examined only for accepted rows.
        const QString refusal = lobby::ApplyPorts({row.server, row.proxy}, settings);
        EXPECT_EQ(!refusal.isEmpty(), row.refused) << row.name << ": " << refusal.toStdString();
        if (row.refused) continue;
        EXPECT_EQ(std::to_string(settings.serverPort), row.server) << row.name;
        // A proxy port that was not given is expected to stay 0, the value that also stands for
        // none in the launch line.
        EXPECT_EQ(std::to_string(settings.proxyPort), row.proxy.value_or("0")) << row.name;
    }
}

// The headless lobby says why on standard error and ends without starting the client.
TEST(Lobby, AHeadlessLobbyRefusesAPortTheLineCannotCarry) {
    // One port is too high for the line, the other is a 0 that only matters because connect mode 5
    // makes the proxy port necessary.
    const QStringList rows[] = {
        {QStringLiteral("--server-port"), QStringLiteral("40000")},
        {QStringLiteral("--connect-mode"), QStringLiteral("5"), QStringLiteral("--proxy-port"),
         QStringLiteral("0")},
    };
    for (const QStringList& options : rows) {
        QProcess lobby;
        lobby.start(LobbyProgram(), QStringList{QStringLiteral("--headless"),
                                                QStringLiteral("--client"), ClientProgram()} +
                                        options);
        ASSERT_TRUE(lobby.waitForStarted());
        ASSERT_TRUE(WaitFor([&] { return lobby.state() == QProcess::NotRunning; }, 10000))
            << options.join(' ').toStdString();
        EXPECT_EQ(lobby.exitCode(), 1);
        const QString errors = QString::fromUtf8(lobby.readAllStandardError());
        EXPECT_TRUE(errors.contains(QStringLiteral("须为 1 到 32767"))) << errors.toStdString();
        // Standard output carries the lobby's log, where the end of a client would leave a
        // client-exit line.
        EXPECT_FALSE(lobby.readAllStandardOutput().contains("client-exit"));
    }
}

} // namespace
} // namespace vantrel::testing
