// The lobby's window on the offscreen platform: the room list read over HTTP from a small stand-in
// of the platform's web server (directly and through a real SOCKS 5 proxy), "入座" launching a
// stand-in client that writes down the line it was handed, and the window following that client.
#include "app/app.h"
#include "lobby/lobby_window.h"
#include "net_support.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QPushButton>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace vantrel::testing {
namespace {

// Answers every request with `body` as JSON, or with what `Answer` set for the request's path,
// and keeps the request lines.
class RoomServer {
public:
    // No port is given, so the system picks a free one and tests must ask Port() for it.
    // Connections are served from the event loop of the test's own thread, so an answer arrives
    // only while a test waits in something that runs that loop.
    explicit RoomServer(QByteArray body) : body_(std::move(body)) {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            QTcpSocket* socket = server_.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                request_ += socket->readAll();
                // One request can arrive in several reads, so the bytes are gathered until the
                // blank line that ends the headers. The buffer belongs to the server and not to a
                // socket, which means requests have to come one after another.
                if (!request_.contains("\r\n\r\n")) return;
                const QByteArray line = request_.left(request_.indexOf("\r\n"));
                requests << QString::fromLatin1(line);
                request_.clear();
                // The path is the second word of the request line and keeps its query: "GET
                // /api/games?account=alice HTTP/1.1" looks up "/api/games?account=alice". A path
                // without an entry of its own gets the common body.
                const QByteArray path = line.split(' ').value(1);
                const QByteArray body = byPath_.value(path, body_);
                // Content-Length has to be the number of bytes. The body is a UTF-8 byte array, so
                // size() is right even though each Chinese character in it takes three bytes.
                socket->write(
                    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                    QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                // This closes the connection after the pending bytes are written, so the answer is
                // not cut short. The disconnected signal then frees the socket.
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        });
    }
    quint16 Port() const { return server_.serverPort(); }
    void Answer(QByteArray body) { body_ = std::move(body); }
    // The key has to match the requested path exactly, query included. A second call for the same
    // path replaces the first answer, and it counts from the next request on.
    void Answer(const QByteArray& path, QByteArray body) { byPath_[path] = std::move(body); }
    QStringList requests;

private:
    QTcpServer server_;
    QByteArray body_;
    QHash<QByteArray, QByteArray> byPath_;
    QByteArray request_;
};

// The second room's port, 40000, fits a TCP port but lies above the 32767 that the form accepts,
// so this room can be listed but not entered. It also leaves out turnSeconds, which must not keep
// it from being listed.
const QByteArray kRooms =
    R"({"rooms":[{"name":"新手房","host":"127.0.0.1","port":7400,"stake":10,"turnSeconds":15,
        "seatedHumans":3,"tables":2},
       {"name":"高手房","host":"127.0.0.1","port":40000,"stake":100,"seatedHumans":0,"tables":0}]})";

// The window with its settings in a folder of its own and a stand-in client: each launch appends
// the line read from its --launch-line-fd and its VANTREL_WEB_ADDRESS to files; it ends with the
// status in the file "exit" when there is one, otherwise it waits to be ended.
struct WindowFixture {
    // The settings path is built from folder, and folder from folderHolder, so these members must
    // stay declared in this order.
    WindowFixture()
        : settings(folder.filePath(QStringLiteral("lobby.conf")), QSettings::IniFormat) {
        QFile script(folder.filePath(QStringLiteral("client.sh")));
        script.open(QIODevice::WriteOnly);
        // The number after "--launch-line-fd=" is the descriptor to read. cat returns at end of
        // file, so the line is complete only once the lobby has closed its end, and the echo after
        // it separates one launch from the next. exec puts sleep in the shell's place, so ending
        // the client process leaves no sleeping child behind.
        script.write(QStringLiteral("#!/bin/bash\n"
                                    "cd '%1'\n"
                                    "if [ \"$1\" = --replay ]; then\n"
                                    "  cp \"$2\" replayed; echo \"$@\" >> args; exec sleep 60\n"
                                    "fi\n"
                                    "fd=${1#--launch-line-fd=}\n"
                                    "{ cat <&\"$fd\"; echo; } >> lines\n"
                                    "echo \"$VANTREL_WEB_ADDRESS\" >> web\n"
                                    "[ -f exit ] && exit \"$(cat exit)\"\n"
                                    "exec sleep 60\n")
                         .arg(folder.path())
                         .toUtf8());
        // Closing writes out the buffered text before any launch can run the script. A newly
        // created file is not executable, hence the permissions after it.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The window is the last member and so the first destroyed, while the log its callback
        // appends to still exists.
        window = std::make_unique<lobby::LobbyWindow>(
            lobby::LobbyWindowSetup{
                script.fileName(), {}, {}, [this](const QString& line) { log << line; }},
            settings);
    }
    // A file that does not exist yet reads as an empty list, so a test can poll for a client that
    // has not written anything. Skipping empty parts drops the piece after the final newline:
    // "a\nb\n" counts as two entries.
    QStringList Written(const char* name) const {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    // Fills the form for the room server and waits for its list.
    bool ShowRooms(const RoomServer& rooms) {
        window->Fill({.account = QStringLiteral("alice"),
                      .password = QStringLiteral("s3cret-pw"),
                      .platformHost = QStringLiteral("127.0.0.1"),
                      .platformPort = QString::number(rooms.Port())});
        window->RefreshRooms();
        // Two is the number of rooms in kRooms, so a test that passes another body must keep two
        // rooms in it. The row count says nothing new if the list was already filled before the
        // call.
        return WaitFor([&] { return window->rooms.rowCount() == 2; });
    }
    // The click runs the window's handler before it returns, so a refusal can be checked at once.
    // What a launched client writes comes later and has to be waited for.
    void SitDownIn(int row) {
        window->rooms.selectRow(row);
        window->sitDown.click();
    }

    QTemporaryDir folderHolder;
    QDir folder{folderHolder.path()};
    QSettings settings;
    QStringList log;
    std::unique_ptr<lobby::LobbyWindow> window;
};

// Everything except the account and password keeps the defaults of LaunchSettings. The comparison
// therefore holds just for a launch whose other fields equal those defaults, as they must for the
// first room of kRooms with the rest of the form untouched.
std::string ExpectedLine(const char* account, const char* password) {
    lobby::LaunchSettings launch;
    launch.account = account;
    launch.password = password;
    return lobby::BuildLaunchLine(launch);
}

TEST(LobbyWindow, TheRoomListFillsAndSittingDownHandsTheRoomsLine) {
    RoomServer rooms(kRooms);
    WindowFixture fixture;
    lobby::LobbyWindow& window = *fixture.window;
    ASSERT_TRUE(fixture.ShowRooms(rooms)) << window.roomStatus.text().toStdString();
    EXPECT_EQ(rooms.requests.first(), QStringLiteral("GET /api/rooms HTTP/1.1"));
    const char* shown[2][4] = {{"新手房", "10", "3", "2"}, {"高手房", "100", "0", "0"}};
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(window.rooms.item(row, column)->text(),
                      QString::fromUtf8(shown[row][column]));

    // A room whose port the line cannot carry is refused in the form.
    fixture.SitDownIn(1);
    // Port 40000 is above the limit named in the sentence. The refused room comes first, so the
    // single line expected from the next sit-down also shows that this one handed nothing to a
    // client.
    EXPECT_TRUE(window.status.text().contains(QStringLiteral("须为 1 到 32767")))
        << window.status.text().toStdString();
    fixture.SitDownIn(0);
    ASSERT_TRUE(WaitFor([&] { return fixture.Written("lines").size() == 1; }));
    EXPECT_EQ(fixture.Written("lines").first().toStdString(), ExpectedLine("alice", "s3cret-pw"));
    // The script writes "web" after "lines", so having seen the line does not mean the address is
    // there yet.
    ASSERT_TRUE(WaitFor([&] { return fixture.Written("web").size() == 1; }));
    EXPECT_EQ(fixture.Written("web").first(),
              QStringLiteral("http://127.0.0.1:%1").arg(rooms.Port()));

    // The settings keep the form and the room, never the password.
    QFile kept(fixture.settings.fileName());
    // The file is searched as raw bytes while the window is still open, so the password would be
    // found under whatever key it had been stored. Finding the account shows that the form had
    // really been written by then.
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    const QByteArray settingsText = kept.readAll();
    EXPECT_TRUE(settingsText.contains("alice"));
    EXPECT_FALSE(settingsText.contains("s3cret-pw"));
    EXPECT_EQ(fixture.settings.value(QStringLiteral("lastRoom")).toString(),
              QStringLiteral("新手房"));

    // A refresh that fails says so and keeps the list.
    rooms.Answer("{\"rooms\":");
    // The server still answers with status 200, but the JSON breaks off after the colon. The
    // failure therefore has to come from reading the body, and neither the old rows nor the
    // selection may be cleared before that has succeeded.
    window.RefreshRooms();
    ASSERT_TRUE(WaitFor([&] { return window.roomStatus.text().contains(QStringLiteral("失败")); }));
    EXPECT_EQ(window.rooms.rowCount(), 2);
    EXPECT_EQ(window.rooms.currentRow(), 0);
}

TEST(LobbyWindow, TheChosenRoomsTablesAreListedAndWatchingOneHandsTheSpectatorsLine) {
    QByteArray answer = kRooms;
    // The text "tables":2} occurs once in kRooms, in the first room, so the second room stays
    // without a tableList. The match includes the room's closing brace, which the replacement puts
    // back at its end.
    answer.replace(R"("tables":2})",
                   R"("tables":2,"tableList":[
        {"id":3,"playing":true,"spectators":1,"players":["阿福","bob",null,"小虎"]},
        {"id":8,"playing":false,"players":["carol"]}]})");
    RoomServer rooms(answer);
    WindowFixture fixture;
    lobby::LobbyWindow& window = *fixture.window;
    ASSERT_TRUE(fixture.ShowRooms(rooms));
    window.rooms.selectRow(0);
    // The tables came with the room list, so selecting a room must show them without another
    // request and there is nothing to wait for.
    ASSERT_EQ(window.tables.rowCount(), 2);
    // A null in players is an empty seat and keeps its place between the names, so the third of
    // the four seats reads as free.
    EXPECT_EQ(window.tables.item(0, 1)->text(), QStringLiteral("阿福、bob、空位、小虎"));
    EXPECT_EQ(window.tables.item(0, 2)->text(), QStringLiteral("游戏中"));
    EXPECT_EQ(window.tables.item(1, 2)->text(), QStringLiteral("等待中"));
    // The other room has no tables to show.
    window.rooms.selectRow(1);
    EXPECT_EQ(window.tables.rowCount(), 0);
    window.rooms.selectRow(0);
    // The button is taken after the last change of room, because each change refills the table
    // list and a pointer from an earlier filling would be stale.
    auto* watch = qobject_cast<QPushButton*>(window.tables.cellWidget(0, 4));
    ASSERT_NE(watch, nullptr);
    EXPECT_EQ(watch->text(), QStringLiteral("观战"));
    watch->click();
    ASSERT_TRUE(WaitFor([&] { return fixture.Written("lines").size() == 1; }));
    // The last field is the table's id from the JSON, 3, and not its row, 0. A mix-up of the two
    // would show here and in the status sentence below.
    EXPECT_EQ(fixture.Written("lines").first(),
              QStringLiteral("alice$s3cret-pw$127.0.0.1$7400$新手房$3"));
    EXPECT_TRUE(window.status.text().contains(QStringLiteral("第 3 桌观战")));
}

TEST(LobbyWindow, TheRecentGamesAreListedAndAReplayIsFetchedAndShown) {
    RoomServer rooms(kRooms);
    // The account in the query is the one ShowRooms puts in the form. A request for any other
    // account would get the room list instead, which has no games in it.
    rooms.Answer("/api/games?account=alice",
                 R"({"games":[{"id":17,"room":"新手房","table":3,"ended":"2026-12-15 02:10:33",
                     "players":["alice","阿福","小虎","金花"],"won":true,"coins":120}]})");
    // The literal's length is taken at compile time, so the bytes after the zero belong to the
    // array. Built from a plain char pointer, it would end after five bytes and the comparison
    // below could not notice a replay cut at the zero.
    const QByteArray replay = QByteArrayLiteral("VTRP\x01\x00 some game"); // a zero inside
    rooms.Answer("/api/games/17/replay", replay);
    WindowFixture fixture;
    lobby::LobbyWindow& window = *fixture.window;
    ASSERT_TRUE(fixture.ShowRooms(rooms));
    // Nothing here calls RefreshGames, so opening the tab has to be enough to fetch the list.
    window.tabs.setCurrentIndex(1);
    ASSERT_TRUE(WaitFor([&] { return window.games.rowCount() == 1; }))
        << window.gamesStatus.text().toStdString();
    EXPECT_EQ(window.games.item(0, 1)->text(), QStringLiteral("新手房 第3桌"));
    EXPECT_EQ(window.games.item(0, 3)->text(), QStringLiteral("胜 +120 金币"));
    auto* replayButton = qobject_cast<QPushButton*>(window.games.cellWidget(0, 4));
    ASSERT_NE(replayButton, nullptr);
    replayButton->click();
    // The script copies the replay before it adds to "args", so once this line is there the copy
    // is complete and can be compared.
    ASSERT_TRUE(WaitFor([&] { return fixture.Written("args").size() == 1; }));
    // The path must be absolute, since the client changes its directory before it opens the file.
    EXPECT_TRUE(fixture.Written("args").first().startsWith(QStringLiteral("--replay /")));
    QFile replayed(fixture.folder.filePath(QStringLiteral("replayed")));
    ASSERT_TRUE(replayed.open(QIODevice::ReadOnly));
    EXPECT_EQ(replayed.readAll(), replay);
    // A replay is not a table: sitting down ends it and launches the table.
    EXPECT_FALSE(window.Table().Running());
    fixture.SitDownIn(0);
    ASSERT_TRUE(WaitFor([&] { return fixture.Written("lines").size() == 1; }));

    // A broken list is said, not shown.
    rooms.Answer("/api/games?account=alice", "{\"games\":7}");
    // The body is valid JSON, but 7 is not a list. The message has to name the field that was
    // wrong, which is why the test looks for "games" in it.
    window.RefreshGames();
    ASSERT_TRUE(
        WaitFor([&] { return window.gamesStatus.text().contains(QStringLiteral("games")); }));
}

TEST(LobbyWindow, TheRoomListComesThroughTheChosenProxy) {
    RoomServer rooms(kRooms);
    Microsocks proxy(QStringLiteral("vantrel"), QStringLiteral("proxy-pw"));
    ASSERT_TRUE(proxy.Started());
    WindowFixture fixture;
    lobby::LobbyWindow& window = *fixture.window;
    // A proxy that refuses the user: the list cannot be read, and nothing reached the platform.
    window.Fill({.platformHost = QStringLiteral("127.0.0.1"),
                 .platformPort = QString::number(rooms.Port()),
                 .connectMode = lobby::kProxyConnection,
                 .proxyHost = QStringLiteral("127.0.0.1"),
                 .proxyPort = QString::number(proxy.Port()),
                 .proxyUser = QStringLiteral("vantrel"),
                 .proxyPassword = QStringLiteral("wrong")});
    window.RefreshRooms();
    ASSERT_TRUE(WaitFor([&] { return window.roomStatus.text().contains(QStringLiteral("失败")); }))
        << window.roomStatus.text().toStdString();
    EXPECT_EQ(window.rooms.rowCount(), 0);
    // The proxy turns the user away before it opens a connection onwards, so the room server has
    // no request line to show.
    EXPECT_TRUE(rooms.requests.isEmpty());
    // Changing just this field and refreshing again shows that the proxy settings are read anew
    // for each refresh and that an earlier refusal does not stick.
    window.proxyPassword.setText(QStringLiteral("proxy-pw"));
    window.RefreshRooms();
    ASSERT_TRUE(WaitFor([&] { return window.rooms.rowCount() == 2; }))
        << window.roomStatus.text().toStdString();
    // A count of one means the refused attempt was not sent later and the good one was not sent
    // twice.
    EXPECT_EQ(rooms.requests.size(), 1);
}

TEST(LobbyWindow, SittingDownAgainReconnectsTheWaitingTableOrLaunchesAnew) {
    // The launched client is a script without a window, so this endpoint takes the place of the
    // table's window and collects what the lobby sends to it. The client's own notices are fed to
    // the lobby through Receive.
    platform::WindowEndpoint table;
    ASSERT_TRUE(table.Register(QStringLiteral("Vantrel")));
    std::vector<platform::WindowMessage> received;
    table.SetProcedure([&](const platform::WindowMessage& m) {
        received.push_back(m);
        return 0;
    });
    RoomServer rooms(kRooms);
    WindowFixture fixture;
    lobby::LobbyWindow& window = *fixture.window;
    ASSERT_TRUE(fixture.ShowRooms(rooms));
    fixture.SitDownIn(0);
    ASSERT_TRUE(WaitFor([&] { return fixture.Written("lines").size() == 1; }));

    // Still at its table: the table comes to the front, nothing new starts.
    window.Receive({lobby::kReadyNotice, 0, 0});
    // The ready notice makes the lobby count the player as seated. Sitting down again then sends a
    // single restore message, which is the first entry in received.
    fixture.SitDownIn(0);
    EXPECT_TRUE(window.status.text().contains(QStringLiteral("您还在游戏桌上")));
    ASSERT_TRUE(WaitFor([&] { return received.size() == 1; }));
    EXPECT_EQ(received.back().wParam, platform::kScRestore);

    // The player left the table: the same room connects the waiting table again.
    window.Receive({platform::kSysCommand, platform::kScRestore, 0});
    EXPECT_TRUE(window.status.text().contains(QStringLiteral("可以重新入座")));
    fixture.SitDownIn(0);
    // One message came from the earlier sit-down, and this one adds two, which makes three. The
    // connecting notice has to come before the restore.
    ASSERT_TRUE(WaitFor([&] { return received.size() == 3; }));
    EXPECT_EQ(received[1].number, lobby::kConnectingNotice);
    EXPECT_EQ(received[2].wParam, platform::kScRestore);
    EXPECT_EQ(fixture.Written("lines").size(), 1);

    // Left again, and another account: the waiting client is ended and a new one launched, and
    // that end is the lobby's, not told as the client's.
    window.Receive({platform::kSysCommand, platform::kScRestore, 0});
    // The room stays the same and the account alone differs, which must be enough to rule out
    // using the waiting client again, as it was started with alice's line.
    window.account.setText(QStringLiteral("bob"));
    fixture.SitDownIn(0);
    ASSERT_TRUE(WaitFor([&] { return fixture.Written("lines").size() == 2; }));
    EXPECT_EQ(fixture.Written("lines")[1].toStdString(), ExpectedLine("bob", "s3cret-pw"));
    EXPECT_TRUE(fixture.log.filter(QStringLiteral("client-exit")).isEmpty())
        << fixture.log.join('\n').toStdString();
    // The count stays at three because the old table is ended without being told to connect or to
    // come to the front.
    EXPECT_EQ(received.size(), 3u);
}

TEST(LobbyWindow, AnEndedClientIsExplainedAndTheNextSitDownLaunchesAgain) {
    RoomServer rooms(kRooms);
    WindowFixture fixture;
    lobby::LobbyWindow& window = *fixture.window;
    QFile exitStatus(fixture.folder.filePath(QStringLiteral("exit")));
    ASSERT_TRUE(exitStatus.open(QIODevice::WriteOnly));
    // The script leaves with this status right after writing its line, so the file has to be
    // complete before the first sit-down.
    exitStatus.write(QByteArray::number(app::kExitLoginRefused));
    exitStatus.close();
    ASSERT_TRUE(fixture.ShowRooms(rooms));
    window.showMinimized();
    fixture.SitDownIn(0);
    ASSERT_TRUE(WaitFor([&] {
        return window.status.text() == lobby::ClientEndSentence(app::kExitLoginRefused);
    })) << window.status.text().toStdString();
    // The window was minimized before the launch, so the client's end must have brought it back
    // for the sentence to be seen.
    EXPECT_FALSE(window.isMinimized());
    // The spaces on both sides keep the filter from matching a longer number such as 17 or 70.
    // Exactly one entry means the end was logged once.
    EXPECT_EQ(fixture.log.filter(QStringLiteral(" client-exit 7 ")).size(), 1);
    fixture.SitDownIn(0);
    // The "exit" file is still there, so the second client ends at once as well, but not before it
    // has added its line.
    ASSERT_TRUE(WaitFor([&] { return fixture.Written("lines").size() == 2; }));
}

// Without a secret service the remembered password stays in memory: the sit-down still hands it to
// the client, the status line says so, and no file gets it.
TEST(LobbyWindow, WithoutASecretStoreThePasswordStaysInMemory) {
    // No session bus answers here, whatever the desktop running the test has.
    const QByteArray savedBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // The address is changed before the window is built, so nothing the window sets up can have
    // reached the desktop's real bus first.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vantrel-test-bus");
    RoomServer rooms(kRooms);
    WindowFixture fixture;
    lobby::LobbyWindow& window = *fixture.window;
    ASSERT_TRUE(fixture.ShowRooms(rooms));
    window.remember.setChecked(true);
    fixture.SitDownIn(0);
    ASSERT_TRUE(WaitFor([&] { return window.status.text().contains(QStringLiteral("密码库")); }))
        << window.status.text().toStdString();
    ASSERT_TRUE(WaitFor([&] { return fixture.Written("lines").size() == 1; }));
    EXPECT_EQ(fixture.Written("lines").first().toStdString(), ExpectedLine("alice", "s3cret-pw"));
    // Destroying the window first lets it save whatever it saves on closing, so the search below
    // sees the final files.
    fixture.window.reset();
    EXPECT_TRUE(fixture.settings.value(QStringLiteral("remember")).isValid());
    // The "lines" file is left out of the check because the script records the handed line there,
    // password included. The settings and the other files in the folder must not contain it.
    for (const QString& name : fixture.folder.entryList(QDir::Files)) {
        QFile file(fixture.folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        if (name != QStringLiteral("lines")) {
            EXPECT_FALSE(file.readAll().contains("s3cret-pw")) << name.toStdString();
        }
    }
    // A null value means the variable was not set before, so it is removed again instead of being
    // left empty. The environment belongs to the whole process and would otherwise carry over into
    // later tests.
    if (savedBus.isNull())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", savedBus);
}

TEST(LobbyWindow, TheCommandLineFillsTheFormOverTheSavedSettings) {
    WindowFixture fixture;
    fixture.window->account.setText(QStringLiteral("saved-account"));
    fixture.window->proxyUser.setText(QStringLiteral("saved-user"));
    fixture.window->socks5.setChecked(true);
    fixture.window->hosted.setChecked(true);
    fixture.window.reset(); // keeps the settings
    // This setup names no client program, which is enough here because the test never sits down.
    fixture.window =
        std::make_unique<lobby::LobbyWindow>(lobby::LobbyWindowSetup{}, fixture.settings);
    lobby::LobbyWindow& window = *fixture.window;
    EXPECT_EQ(window.account.text(), QStringLiteral("saved-account"));
    EXPECT_TRUE(window.socks5.isChecked());
    EXPECT_TRUE(window.proxyUser.isEnabled());
    // Fields that are not given leave the form as it is: the saved proxy user and the hosted
    // choice survive, while the account and connection mode are replaced.
    window.Fill({.account = QStringLiteral("given"), .connectMode = lobby::kDirectConnection});
    EXPECT_EQ(window.account.text(), QStringLiteral("given"));
    EXPECT_TRUE(window.direct.isChecked());
    // Direct connection disables the proxy field without clearing it, so going back to the proxy
    // does not lose the saved user.
    EXPECT_FALSE(window.proxyUser.isEnabled());
    EXPECT_EQ(window.proxyUser.text(), QStringLiteral("saved-user"));
    EXPECT_TRUE(window.hosted.isChecked());
    EXPECT_TRUE(window.password.text().isEmpty());
}

TEST(LobbyWindow, TheWindowShowsWhyTheTableClosedInFront) {
    WindowFixture fixture;
    lobby::LobbyWindow& window = *fixture.window;
    window.showMinimized();
    // The end is reported by a direct call with no client ever launched, so showing the reason and
    // raising the window must not depend on a running client.
    window.ShowClientEnd(app::kExitServerUnreachable);
    EXPECT_EQ(window.status.text(), lobby::ClientEndSentence(app::kExitServerUnreachable));
    EXPECT_FALSE(window.status.isHidden());
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isMinimized());
}

} // namespace
} // namespace vantrel::testing
