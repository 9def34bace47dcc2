/*
 * Runs the platform layer against the real system: folders and their rights, environment
 * variables, another process, timers and sockets on this machine. The folder and screen tests
 * steer the layer through environment variables, which belong to the whole process, so the earlier
 * values are saved before they are changed. The socket tests set host and port, call Connect, and
 * then wait for a state or an event, because connecting ends after Connect has returned. Scripted
 * peers on the other side count connections and collect bytes, so both ends can be compared.
 */
#include "platform/platform.h"
#include "support.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace vantrel::testing {
namespace {

// Returns the permission bits without the file type. The structure starts as zeros, so a path that
// can't be read gives 0, which does not match the 0700 expected by the caller.
mode_t ModeOf(const std::filesystem::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

TEST(Folders, RuntimeFolderIsMadePrivate) {
    const QByteArray saved = qgetenv("VANTREL_RUNTIME_DIR");
    QTemporaryDir base;
    // Neither this folder nor its parent exists yet, so both have to be made; the other folder
    // exists already with rights that are too wide and has to be narrowed.
    const std::filesystem::path fresh = base.path().toStdString() + "/a/b";
    const std::filesystem::path open = base.path().toStdString() + "/open";
    // The rights are set by chmod afterwards because those given at creation depend on the umask
    // of whoever runs the tests.
    std::filesystem::create_directory(open);
    ::chmod(open.c_str(), 0755);
    for (const auto& dir : {fresh, open}) {
        // RuntimeDir has to look at the variable on every call, or the second folder would not be
        // seen.
        qputenv("VANTREL_RUNTIME_DIR", QByteArray::fromStdString(dir.string()));
        EXPECT_EQ(platform::RuntimeDir(), dir);
        EXPECT_EQ(ModeOf(dir), 0700u) << dir;
    }
    qputenv("VANTREL_RUNTIME_DIR", saved);
}

TEST(Folders, ProgramFolderCanBeOverridden) {
    const QByteArray saved = qgetenv("VANTREL_PROGRAM_DIR");
    // The override is returned as it stands.
    qputenv("VANTREL_PROGRAM_DIR", "/opt/vantrel/bin");
    EXPECT_EQ(platform::ProgramDir(), std::filesystem::path("/opt/vantrel/bin"));
    qunsetenv("VANTREL_PROGRAM_DIR");
    // Without the override the answer is the folder of the running program, recognised here by the
    // test program lying in it.
    EXPECT_TRUE(std::filesystem::exists(platform::ProgramDir() / "platform_tests"));
    qputenv("VANTREL_PROGRAM_DIR", saved);
}

// Sets environment variables for one scope and puts back what was there.
class ScopedEnvironment {
public:
    // Notes the old value of a variable before overwriting it. A name may be listed once: given
    // twice, the second note would hold the first new value, and the destructor would end by
    // putting that one back.
    ScopedEnvironment(std::initializer_list<std::pair<const char*, std::string>> values) {
        for (const auto& [name, value] : values) {
            // A variable that is not set differs from one set to an empty text, so the first is
            // kept as nullopt and can be removed again later.
            saved_.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name))
                                                                      : std::nullopt);
            qputenv(name, QByteArray::fromStdString(value));
        }
    }
    // Runs at the end of the scope, also when a failed ASSERT leaves the test early.
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_)
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
    }
    // A copy would put the old values back a second time, perhaps after someone else had changed
    // them.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    // The names are kept as bare pointers, so they must outlive the object, as string literals do.
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved_;
};

// A program in <root>/usr/bin and a per-user data folder in <root>/data/vantrel; paths below
// relative to the root.
struct FolderCase {
    // Goes into the printed parameter and, with some characters replaced, into the test's name.
    const char* name;
    bool shippedFolder; // <root>/usr/share/vantrel exists
    bool ownPhrases;    // the user's chat.txt in the per-user data folder
    // From here on come the expected results, one for each folder or file the client looks up.
    const char* sounds;
    const char* phrases;
    const char* records;
    const char* soundModule;
    const char* webModule;
    const char* pictures;
};

// The shipped folder alone decides between the two layouts. Without it everything is found around
// the program and the user's own chat.txt is ignored; with it the shipped files are used, records
// go to the per-user folder, and the user's chat.txt, if there is one, goes before the shipped
// one.
const FolderCase kFolderCases[] = {
    {"build tree", false, false, "usr/common", "usr/bin/chat.txt", "usr/bin",
     "usr/bin/vantrel_sound_qt.so", "usr/bin/vantrel_web_qt.so", "usr/bin/pictures.pack"},
    {"build tree ignores the user's phrases", false, true, "usr/common", "usr/bin/chat.txt",
     "usr/bin", "usr/bin/vantrel_sound_qt.so", "usr/bin/vantrel_web_qt.so",
     "usr/bin/pictures.pack"},
    {"installed", true, false, "usr/share/vantrel/common", "usr/share/vantrel/chat.txt",
     "data/vantrel", "usr/lib/vantrel/vantrel_sound_qt.so", "usr/lib/vantrel/vantrel_web_qt.so",
     "usr/share/vantrel/pictures.pack"},
    {"installed with the user's phrases", true, true, "usr/share/vantrel/common",
     "data/vantrel/chat.txt", "data/vantrel", "usr/lib/vantrel/vantrel_sound_qt.so",
     "usr/lib/vantrel/vantrel_web_qt.so", "usr/share/vantrel/pictures.pack"},
};

// Lets GoogleTest print a row by its name instead of its bytes; it is found through the type of
// the argument.
void PrintTo(const FolderCase& layout, std::ostream* out) {
    *out << layout.name;
}

class ClientFolderLayouts : public ::testing::TestWithParam<FolderCase> {};

// Builds the row's folders in a temporary root, asks for the result in two ways and holds both to
// the same expectations. The sounds, modules and pictures are not created, so their paths must be
// given without looking whether they exist.
TEST_P(ClientFolderLayouts, FoundFromTheProgramsFolder) {
    const FolderCase& layout = GetParam();
    QTemporaryDir temporary;
    const std::filesystem::path root = temporary.path().toStdString();
    const std::filesystem::path program = root / "usr" / "bin";
    const std::filesystem::path userData = root / "data" / "vantrel";
    std::filesystem::create_directories(program);
    // Made for every row, so that its mere existence can't be what marks an installed client.
    std::filesystem::create_directories(userData);
    if (layout.shippedFolder) std::filesystem::create_directories(root / "usr/share/vantrel");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // folders are looked up.
    if (layout.ownPhrases) std::ofstream(userData / "chat.txt") << "[chat]\n";

    const platform::ClientFolders given = platform::FindClientFolders(program, userData);
    // The same through the environment: the program folder's override and the XDG data home.
    const ScopedEnvironment environment{{"VANTREL_PROGRAM_DIR", program.string()},
                                        {"XDG_DATA_HOME", (root / "data").string()}};
    // XDG_DATA_HOME names <root>/data, and the client adds its own folder name to it, which gives
    // the same <root>/data/vantrel that was passed in directly above.
    const platform::ClientFolders found = platform::ThisClientsFolders();
    for (const platform::ClientFolders& folders : {given, found}) {
        EXPECT_EQ(folders.sounds, root / layout.sounds);
        EXPECT_EQ(folders.phrases, root / layout.phrases);
        EXPECT_EQ(folders.records, root / layout.records);
        EXPECT_EQ(folders.userData, userData);
        EXPECT_EQ(folders.soundModule, root / layout.soundModule);
        EXPECT_EQ(folders.webModule, root / layout.webModule);
        EXPECT_EQ(folders.pictures, root / layout.pictures);
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, ClientFolderLayouts, ::testing::ValuesIn(kFolderCases),
                         [](const auto& info) {
                             // GoogleTest takes letters, digits and underscores in these names, so
                             // spaces and apostrophes are replaced: "installed with the user's
                             // phrases" becomes "installed_with_the_user_s_phrases".
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             std::replace(name.begin(), name.end(), '\'', '_');
                             return name;
                         });

TEST(Screen, SizeCanBeFixedForStartUp) {
    const QByteArray saved = qgetenv("VANTREL_SCREEN_SIZE");
    qputenv("VANTREL_SCREEN_SIZE", "1280x1024");
    EXPECT_EQ(platform::ScreenSizePixels(), QSize(1280, 1024));
    // With a fixed size the work area is the whole screen from the corner on, with nothing taken
    // off for panels.
    EXPECT_EQ(platform::WorkAreaPixels(), QRect(0, 0, 1280, 1024));
    qunsetenv("VANTREL_SCREEN_SIZE");
    // The size found without the variable is the measure for the bad values below, since it
    // differs from machine to machine.
    const QSize screen = platform::ScreenSizePixels();
    // The form is digits, a small x, digits, and nothing else. The list breaks it by words, an
    // empty text, a missing side, six digits, a third number, a sign, a capital X and a leading
    // space.
    for (const char* bad :
         {"huge", "", "1280x", "x1024", "123456x10", "12x34x5", "-1x5", "1280X1024", " 1x1"}) {
        qputenv("VANTREL_SCREEN_SIZE", bad);
        EXPECT_EQ(platform::ScreenSizePixels(), screen) << "a bad value falls back: " << bad;
    }
    qputenv("VANTREL_SCREEN_SIZE", saved);
}

// The lock is not given back in this test; it stays with the process. Asking twice tells the
// holder asking again apart from a second copy of the program.
TEST(InstanceLock, HeldUntilTheProcessEnds) {
    ASSERT_EQ(platform::AcquireInstanceLock(QStringLiteral("lock-test")),
              platform::InstanceLock::kTaken);
    EXPECT_EQ(platform::AcquireInstanceLock(QStringLiteral("lock-test")),
              platform::InstanceLock::kTaken)
        << "the holder asking again is not a second copy";
    // The lock is a file in the runtime folder, named after the key with .lock added.
    const QString file =
        QString::fromStdString((platform::RuntimeDir() / "lock-test.lock").string());
    QProcess other;
    // The flock command runs `true` if it gets the lock. With -n it gives up at once with a
    // failing exit code; without it, it would wait for as long as this process lives.
    other.start(QStringLiteral("flock"), {QStringLiteral("-n"), file, QStringLiteral("true")});
    // Also fails when flock could not be started, which would otherwise look like a refused lock.
    ASSERT_TRUE(other.waitForFinished());
    EXPECT_NE(other.exitCode(), 0) << "another process cannot take it";
}

TEST(Waits, WaitsProcessEventsAndSleepDoesNot) {
    bool fired = false;
    // The timer is due after 10 ms, well inside the 50 ms sleep. It can fire only when events are
    // processed, so it is still pending after the sleep and fires in the wait that follows.
    QTimer::singleShot(10, [&] { fired = true; });
    platform::SleepSeconds(0.05);
    EXPECT_FALSE(fired);
    platform::WaitMilliseconds(50);
    EXPECT_TRUE(fired);
    fired = false;
    // Armed again so that the wait given in seconds is tested by itself.
    QTimer::singleShot(10, [&] { fired = true; });
    const double start = platform::SecondsSinceMidnight();
    platform::WaitSeconds(0.1);
    EXPECT_TRUE(fired);
    // The timer goes off after about 10 ms, but an event must not end the wait: the full tenth of
    // a second has to pass.
    EXPECT_GE(platform::SecondsSinceMidnight() - start, 0.1);
}

TEST(StreamSocket, ReportsStateDataAndThePeersClose) {
    Peer peer;
    platform::StreamSocket socket;
    std::vector<int> arrivals;
    int closes = 0;
    // The handler is told how many bytes have arrived and reads them all, so that a later event
    // does not count the same bytes again.
    socket.onDataArrival = [&](int bytes) {
        arrivals.push_back(bytes);
        socket.ReadAll();
    };
    socket.onClose = [&] { ++closes; };
    EXPECT_EQ(socket.State(), platform::StreamSocket::kClosed);
    // Host and port are read by Connect, so they are set before it.
    socket.remoteHost = QStringLiteral("127.0.0.1");
    socket.remotePort = peer.Port();
    socket.Connect();
    ASSERT_TRUE(WaitFor([&] { return socket.State() == platform::StreamSocket::kConnected; }));
    // The two ends learn of the connection separately, so the peer is waited for as well before
    // bytes are exchanged.
    ASSERT_TRUE(peer.WaitForClient());
    const std::uint8_t hello[3] = {1, 2, 3};
    socket.Send(hello, 3);
    ASSERT_TRUE(peer.WaitForBytes(3));
    peer.Write(QByteArray(10, 'x'));
    ASSERT_TRUE(WaitFor([&] { return !arrivals.empty(); }));
    // Ten bytes written at once are reported with their full count in the first event.
    EXPECT_EQ(arrivals.front(), 10);
    socket.Close();
    EXPECT_EQ(socket.State(), platform::StreamSocket::kClosed);
    EXPECT_EQ(closes, 0) << "closing it ourselves raises no close event";

    // The same socket is used again after Close. The host is kept from before; the port alone
    // changes.
    Peer second;
    socket.remotePort = second.Port();
    socket.Connect();
    ASSERT_TRUE(second.WaitForClient());
    ASSERT_TRUE(WaitFor([&] { return socket.State() == platform::StreamSocket::kConnected; }));
    second.CloseClient();
    // Closing from this side left the count at 0, so exactly 1 means that the peer's close was
    // reported once.
    ASSERT_TRUE(WaitFor([&] { return closes == 1; }));
}

// A name is looked up off the event loop, and what is sent arrives whole and in order even when
// it is far more than the system takes at once.
TEST(StreamSocket, ConnectsToANameAndSendsEverythingInOrder) {
    Peer peer;
    platform::StreamSocket socket;
    socket.remoteHost = QStringLiteral("localhost");
    socket.remotePort = peer.Port();
    socket.Connect();
    // Read right after Connect, which has to return while the look-up is still under way.
    EXPECT_EQ(socket.State(), platform::StreamSocket::kResolving);
    ASSERT_TRUE(WaitFor([&] { return socket.State() == platform::StreamSocket::kConnected; }));
    ASSERT_TRUE(peer.WaitForClient());
    // 8 << 20 is 8388608 bytes, more than the system's buffers take in one go, so the socket has
    // to keep the rest and send it as room appears.
    QByteArray large(8 << 20, '\0');
    // The values repeat every 251 bytes, a prime that does not divide the usual block sizes, so a
    // block that is lost, doubled or swapped changes what arrives.
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>(i * 7 % 251);
    const QByteArray tail("tail");
    socket.Send(reinterpret_cast<const std::uint8_t*>(large.constData()),
                static_cast<std::size_t>(large.size()));
    // Sent at once, most likely while part of the large block is still waiting, so it must queue
    // up behind that part.
    socket.Send(reinterpret_cast<const std::uint8_t*>(tail.constData()),
                static_cast<std::size_t>(tail.size()));
    // The total is 8388608 + 4 bytes. The longer limit leaves time for a slow machine.
    ASSERT_TRUE(peer.WaitForBytes(large.size() + tail.size(), 30000));
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both sides, millions of bytes, on
    // a failure.
    EXPECT_TRUE(peer.Received() == large + tail) << "the bytes arrived changed or out of order";
}

struct UnreachableCase {
    const char* name;
    QString host;
    bool listening; // false: a port nobody listens on
};

class UnreachableStreamSocket : public ::testing::TestWithParam<UnreachableCase> {};

// A connection that cannot be made leaves the socket closed and raises no close event.
TEST_P(UnreachableStreamSocket, EndsClosedWithoutACloseEvent) {
    const UnreachableCase& row = GetParam();
    platform::StreamSocket socket;
    int closes = 0;
    socket.onClose = [&] { ++closes; };
    socket.remoteHost = row.host;
    // The port is set for every row, but the unknown host fails before a port matters.
    socket.remotePort = UnusedPort();
    socket.Connect();
    // Straight after Connect the attempt may still be running or may have failed already, so the
    // check just rules out a connection.
    EXPECT_NE(socket.State(), platform::StreamSocket::kConnected);
    ASSERT_TRUE(WaitFor([&] { return socket.State() == platform::StreamSocket::kClosed; }));
    EXPECT_EQ(closes, 0);
    // Sending on the closed socket must neither fail nor start a new attempt; the state stays
    // closed.
    const std::uint8_t byte = 1;
    socket.Send(&byte, 1); // nowhere to go: dropped
    EXPECT_EQ(socket.State(), platform::StreamSocket::kClosed);
}

INSTANTIATE_TEST_SUITE_P(
    Refused, UnreachableStreamSocket,
    ::testing::Values(UnreachableCase{"Address", QStringLiteral("127.0.0.1"), false},
                      UnreachableCase{"Name", QStringLiteral("localhost"), false},
                      UnreachableCase{"UnknownName", QStringLiteral("no-such-host.invalid"),
                                      false}),
    [](const auto& info) { return std::string(info.param.name); });

// A look-up the socket left, by closing or by being destroyed, comes to nothing: only the last
// connection asked for is made.
TEST(StreamSocket, ALookUpLeftBehindConnectsNowhere) {
    Peer left;
    Peer wanted;
    // Held by a pointer so that it can be destroyed at a chosen moment, right after Connect, while
    // its look-up is open.
    auto destroyed = std::make_unique<platform::StreamSocket>();
    destroyed->remoteHost = QStringLiteral("localhost");
    destroyed->remotePort = left.Port();
    destroyed->Connect();
    destroyed.reset();
    platform::StreamSocket socket;
    socket.remoteHost = QStringLiteral("localhost");
    socket.remotePort = left.Port();
    socket.Connect();
    // The second way to leave a look-up: the socket lives on but has given up the connection.
    socket.Close();
    EXPECT_EQ(socket.State(), platform::StreamSocket::kClosed);
    // Both look-ups of this socket are for the same name, so they can be told apart only by which
    // Connect they belong to. An answer to the first must not be taken for the second.
    socket.remotePort = wanted.Port();
    socket.Connect();
    ASSERT_TRUE(wanted.WaitForClient());
    ASSERT_TRUE(WaitFor([&] { return socket.State() == platform::StreamSocket::kConnected; }));
    // The look-ups left behind were started first; a last one through the same resolver has
    // finished after them.
    platform::StreamSocket last;
    last.remoteHost = QStringLiteral("localhost");
    last.remotePort = wanted.Port();
    last.Connect();
    ASSERT_TRUE(WaitFor([&] { return last.State() == platform::StreamSocket::kConnected; }));
    EXPECT_EQ(left.Connections(), 0);
    // The two connections are those of `socket` and `last`; a third would come from a look-up that
    // was not dropped.
    EXPECT_EQ(wanted.Connections(), 2);
}

} // namespace
} // namespace vantrel::testing
