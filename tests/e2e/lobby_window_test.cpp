// The lobby as a person uses it, on a real X server with a window manager: the server with two
// rooms and its web pages, the lobby window listing the rooms it reads there, 入座 clicked
// through the X server, a whole game played with the mouse, the table left through its exit
// question, the lobby back in front, 入座 again, and a wrong password told in words.
#include "real_window.h"
#include "support.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace vantrel::testing {
namespace {

constexpr int kGameMs = 240000;
constexpr int kWindowMs = 20000;
const QString kLobbyTitle = QStringLiteral("Halvorn");
const QString kTableTitle = QStringLiteral("Vantrel");
const QString kFirstRoom = QStringLiteral("新手房");

QStringList RoomNames(const QJsonObject& lobby) {
    QStringList names;
    for (const QJsonValue& room : lobby.value(QStringLiteral("rooms")).toArray())
        names << room.toObject().value(QStringLiteral("name")).toString();
    return names;
}

// The top of the window manager's stack.
QString TopWindow(const RealScreen& screen) {
    const std::vector<XWindow> stack = screen.Stacking();
    return stack.empty() ? QString() : stack.back().name;
}

bool TableShown(const RealScreen& screen) {
    for (const XWindow& window : screen.Stacking())
        if (window.name == kTableTitle) return true;
    return false;
}

// With VANTREL_E2E_SHOTS=<folder> the test keeps pictures of what it saw there.
void Keep(const RealScreen& screen, const QString& name) {
    const QString folder = qEnvironmentVariable("VANTREL_E2E_SHOTS");
    if (!folder.isEmpty()) screen.Shot(QDir(folder).filePath(name));
}

// The lobby shown, in front and taking the keyboard, ready for a person's next click.
bool LobbyInFront(RealGame& run) {
    const bool ready = WaitFor(
        [&] {
            run.table.Watch();
            const QJsonObject lobby = run.table.Lobby();
            return lobby.value(QStringLiteral("visible")).toBool() &&
                   lobby.value(QStringLiteral("active")).toBool() &&
                   TopWindow(run.screen) == kLobbyTitle;
        },
        kWindowMs);
    // The window manager may still be drawing its frame.
    Pump(500);
    return ready;
}

// Leaves the table through its exit question, answered with its left-hand button (确定), until
// the lobby is back: a game starting closes the question, and may do so before the click reaches
// it, and a person then asks again.
bool LeaveThroughTheExitQuestion(RealGame& run) {
    RealTable& table = run.table;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const std::optional<XWindow> question =
            table.OpenWindow([&] { run.screen.Click(table.Last().ButtonRect(8)); });
        if (!question) continue;
        Pump(300);
        const QRect& f = question->frame;
        run.screen.Click(QPoint(f.x() + f.width() * 3 / 10, f.bottom() - 30));
        if (WaitFor(
                [&] {
                    table.Watch();
                    return table.Lobby().value(QStringLiteral("visible")).toBool();
                },
                5000))
            return true;
    }
    return false;
}

TEST(LobbyWindowGame, ListsTheRoomsSitsDownPlaysLeavesSitsDownAgainAndTellsAWrongPassword) {
    RealGame run(QSize(1024, 768), PlatformSetup());
    ASSERT_TRUE(run.Up()) << run.table.Report().toStdString();
    RealTable& table = run.table;
    const auto report = [&] {
        return (run.table.Report() + QStringLiteral("\nlobby: ") +
                QString::fromUtf8(QJsonDocument(table.Lobby()).toJson()))
            .toStdString();
    };

    // The rooms come from the server's web pages; the last room chosen stays chosen.
    ASSERT_TRUE(WaitFor(
        [&] {
            const QJsonObject lobby = table.Lobby();
            return RoomNames(lobby) == QStringList{kFirstRoom, QStringLiteral("高手房")} &&
                   lobby.value(QStringLiteral("selected")).toString() == kFirstRoom &&
                   lobby.value(QStringLiteral("visible")).toBool();
        },
        kWindowMs))
        << report();
    ASSERT_TRUE(LobbyInFront(run)) << report();
    Keep(run.screen, QStringLiteral("lobby.png"));

    // 入座: the table comes up in the chosen room and a whole game is played.
    run.screen.Click(RectOf(table.Lobby().value(QStringLiteral("sitDown"))).center());
    ASSERT_TRUE(table.WatchUntil(GameEnds, kGameMs)) << report();
    EXPECT_TRUE(table.Faults().isEmpty()) << report();

    // Left through the exit question: the table goes down and the lobby comes to the front.
    ASSERT_TRUE(LeaveThroughTheExitQuestion(run)) << report();
    ASSERT_TRUE(LobbyInFront(run)) << report();
    EXPECT_FALSE(TableShown(run.screen));

    // 入座 again: the same table client logs in again and the table is up.
    const std::size_t before = table.Views().size();
    run.screen.Click(RectOf(table.Lobby().value(QStringLiteral("sitDown"))).center());
    ASSERT_TRUE(table.WatchUntil(
        [](const View& v) { return v.Command() == QStringLiteral("LoginReply"); }, kWindowMs))
        << report();
    EXPECT_GT(table.Views().size(), before);
    ASSERT_TRUE(WaitFor([&] { return TableShown(run.screen); }, kWindowMs)) << report();

    // Leave again, then a wrong password in the form: the new table is refused and the lobby
    // says why.
    ASSERT_TRUE(LeaveThroughTheExitQuestion(run)) << report();
    ASSERT_TRUE(LobbyInFront(run)) << report();
    run.screen.Click(RectOf(table.Lobby().value(QStringLiteral("password"))).center());
    run.screen.Run(QStringLiteral("xdotool"),
                   {QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("BackSpace"),
                    QStringLiteral("type"), QStringLiteral("wrong-1")});
    run.screen.Click(RectOf(table.Lobby().value(QStringLiteral("sitDown"))).center());
    EXPECT_TRUE(WaitFor(
        [&] {
            return table.Lobby()
                .value(QStringLiteral("status"))
                .toString()
                .contains(QStringLiteral("账号或密码错误"));
        },
        kWindowMs))
        << report();
    EXPECT_TRUE(LobbyInFront(run)) << report();
    Keep(run.screen, QStringLiteral("lobby-wrong-password.png"));
}

} // namespace
} // namespace vantrel::testing
