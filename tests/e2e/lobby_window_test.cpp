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
const QString kFirstRoom = QStringLiteral("新手房");

QStringList RoomNames(const QJsonObject& lobby) {
    QStringList names;
    for (const QJsonValue& room : lobby.value(QStringLiteral("rooms")).toArray())
        names << room.toObject().value(QStringLiteral("name")).toString();
    return names;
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
