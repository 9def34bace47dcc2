/*
 * Runs app::StartUp inside the test process, between a lobby process and a local peer that plays
 * the server, and checks what it leaves behind: window geometry, titles, the connection and the
 * login frame. The plain tests create lobby and peer before StartUp, because the launch line
 * carries the peer's port and the lobby must be there to receive its messages. The two
 * ConnectedTable tests begin with the fixture's connection already made and act on the table
 * through lobby commands and the hide key.
 */
#include "app/app.h"
#include "client_fixture.h"
#include "support.h"
#include "ui/table/table.h"

#include <QListWidget>
#include <gtest/gtest.h>

namespace vantrel::testing {
namespace {

// The expected sizes are in twips, 15 to a pixel, so the checks multiply or divide by 15: 15360
// twips are 1024 pixels.
struct ScreenRow {
    const char* screen;
    int screenWidth, screenHeight; // pixels
    int width, height;             // twips
    int pic1Left, pic1Top, pic1Width, pic1Height;
    bool border;
    double scale;
};

// 1280x1024 leaves room around the 1024x768 picture: 15600 is 15360 plus 120 on each side, and
// 11940 is 11520 plus 300 above and 120 below. 1280x768 has room only at the sides, yet still
// counts as bordered. 1024x700 is wide enough but too low, so it takes the small scale, 800/1024 =
// 0.78125, while its window still fills the screen.
const ScreenRow kScreens[] = {
    {"1024x768", 1024, 768, 15360, 11520, 0, 0, 15360, 11520, false, 1.0},
    {"1280x1024", 1280, 1024, 15600, 11940, 120, 300, 15360, 11520, true, 1.0},
    {"800x600", 800, 600, 12000, 9000, 0, 0, 12000, 9000, false, 0.78125},
    {"1280x768", 1280, 768, 15600, 11520, 120, 0, 15360, 11520, true, 1.0},
    {"1024x700", 1024, 700, 15360, 10500, 0, 0, 15360, 10500, false, 0.78125},
};

TEST(Startup, SizesTheTableWindowFromTheScreen) {
    LobbyProcess lobby;
    Peer peer;
    LineFields fields;
    fields.port = peer.Port();
    for (const ScreenRow& row : kScreens) {
        qputenv("VANTREL_SCREEN_SIZE", row.screen);
        app::StartUp(LaunchLine(fields));
        // Fetched after StartUp in every round, so the checks look at the form that belongs to
        // this row's start.
        const ui::MainForm& form = *app::mainForm;
        EXPECT_EQ(form.width() * 15, row.width) << row.screen;
        EXPECT_EQ(form.height() * 15, row.height) << row.screen;
        EXPECT_EQ(form.pos(), QPoint(0, 0)) << row.screen;
        EXPECT_EQ(form.Pic1.geometry(), QRect(row.pic1Left / 15, row.pic1Top / 15,
                                              row.pic1Width / 15, row.pic1Height / 15))
            << row.screen;
        // Comparing doubles exactly works here: 0.78125 is 25/32, which binary floating point
        // holds without rounding.
        EXPECT_EQ(app::mainForm->layoutScaleX, row.scale) << row.screen;
        EXPECT_EQ(app::mainForm->layoutScaleY, row.scale) << row.screen;
        EXPECT_EQ(ui::ComputeTableGeometry(row.screenWidth, row.screenHeight).paintedBorder,
                  row.border)
            << row.screen;
        // The bottom strip sits on the bottom of the table picture.
        EXPECT_EQ(form.imgDilan.y() + form.imgDilan.height(), form.Pic1.height()) << row.screen;
        // The strips are 800 pixels wide on the 1024x700 row too, although the table picture there
        // is 1024 wide: they follow the scale, not the screen.
        if (row.scale != 1.0) {
            EXPECT_EQ(form.imgDilan.size(), QSize(800, 91)) << row.screen;
            EXPECT_EQ(form.imgDinglan.size(), QSize(800, 75)) << row.screen;
            EXPECT_EQ(form.Sysmsg[0]->font().pointSize(), 8) << row.screen;
        }
    }
    // The environment outlives the test, so the next StartUp in this process would otherwise still
    // see 1024x700.
    qputenv("VANTREL_SCREEN_SIZE", "1024x768");
}

struct HostedRow {
    const char* name;
    bool hosted;
    QString expectLobby;
    QString expectCaption;
};

TEST(Startup, HostedModeUsesTheLineTitlesOtherwiseHalvorn) {
    LobbyProcess halvorn;
    // Both lobbies run through both rows, so a message sent to the wrong one has somewhere to show
    // up.
    LobbyProcess other({QStringLiteral("--no-launch")}, QStringLiteral("Lobby 7"));
    Peer peer;
    const HostedRow rows[] = {
        {"hosted", true, QStringLiteral("Lobby 7"), QStringLiteral("桌子 3")},
        {"not hosted", false, QStringLiteral("Halvorn"), QStringLiteral("Vantrel")},
    };
    for (const HostedRow& row : rows) {
        LineFields fields;
        fields.port = peer.Port();
        fields.hosted = row.hosted;
        fields.lobbyTitle = "Lobby 7";
        fields.caption = "桌子 3";
        app::StartUp(LaunchLine(fields));
        EXPECT_EQ(app::lobbyTitle, row.expectLobby) << row.name;
        EXPECT_EQ(app::mainForm->windowTitle(), row.expectCaption) << row.name;
        // Showing the table minimises the lobby it belongs to.
        LobbyProcess& expected = row.hosted ? other : halvorn;
        EXPECT_TRUE(expected.WaitForLine(QStringLiteral("0x112 0xf020"))) << row.name;
    }
    // Counted after both runs: the hosted run accounts for the single message, so the unhosted run
    // left this lobby alone.
    EXPECT_EQ(other.Messages(QStringLiteral("0x112")).size(), 1) << "only the hosted run";
}

TEST(Startup, ConnectMode3StartsNoConnection) {
    LobbyProcess lobby;
    Peer peer;
    LineFields fields;
    fields.port = peer.Port();
    fields.connectMode = 3;
    app::StartUp(LaunchLine(fields));
    const QListWidget& list = *app::mainForm->Sysmsg[0];
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.item(0)->text(), QStringLiteral("正在连接服务器..."));
    // Absence can only be shown by waiting, so this always costs the full 500 ms when the test
    // passes.
    EXPECT_FALSE(peer.WaitForClient(500));
    EXPECT_TRUE(lobby.Messages(QStringLiteral("0x16")).isEmpty());
}

TEST(Startup, OwnAccountIsSetAndThePasswordIsOnlyInTheLoginFrame) {
    LobbyProcess lobby;
    Peer peer;
    LineFields fields;
    fields.port = peer.Port();
    app::StartUp(LaunchLine(fields));
    EXPECT_EQ(app::tableClient->game().table().seats[0].account, "player1");
    EXPECT_EQ(game::ownSeatCode(app::tableClient->game().table()), 0);
    // The own player's account sits in seats[0], and the matching own seat code is 0.
    EXPECT_TRUE(app::launch.password.empty());
    ASSERT_TRUE(peer.WaitForClient());
    ASSERT_TRUE(peer.WaitForBytes(272));
    const wire::Frame login = FrameOf(peer.Received());
    EXPECT_EQ(login[3], static_cast<std::uint8_t>(wire::ClientCommand::Login));
    EXPECT_EQ(login[32], 'p');
}

TEST_F(ConnectedTable, TheLobbysLeaveSendsTheLeaveFrameAndItsReconnectLogsInAgain) {
    lobby.Command(QStringLiteral("post 0x303"));
    ASSERT_TRUE(WaitFor([this] { return ReadyOrLeave() == std::vector<std::uint8_t>{0}; }));
    EXPECT_TRUE(lobby.WaitForLine(QStringLiteral(" 0x400")));
    EXPECT_FALSE(app::tableClient->game().table().gameInProgress);

    // The lobby's reconnect: a new connection that logs in again, the start button usable.
    const qsizetype before = peer.Received().size();
    lobby.Command(QStringLiteral("post 0x16"));
    ASSERT_TRUE(WaitFor([this] { return peer.Connections() == 2; }));
    // The size was taken after the leave frame had arrived, so the next 272 bytes start exactly at
    // the new connection's login.
    ASSERT_TRUE(peer.WaitForBytes(before + 272));
    EXPECT_EQ(FrameOf(peer.Received(), before)[3],
              static_cast<std::uint8_t>(wire::ClientCommand::Login));
    EXPECT_TRUE(vantrel::app::tablePresentation->AnNiu[2]->isEnabled());
}

// The hide key plays the own turns at once; showing the table again gives them back to the player.
TEST_F(ConnectedTable, ShowingTheHiddenTableUndoesTheHideKey) {
    Deal();
    // Serves a play by the seat before the own one that passes the turn on with 15 seconds, and
    // returns the countdown the session then starts, or -1 if there is none.
    const auto ownTurnSeconds = [this] {
        wire::PlayReport report;
        report.actor = kSeatAt[3];
        report.next = kOwnSeat;
        report.turnKind = wire::sub::firstPlay;
        report.turnSeconds = 15;
        // Read before serving; the wait for a higher count then proves that this very report was
        // handled, not an earlier one.
        const int reports = Table().reportCount;
        Serve(report);
        EXPECT_TRUE(WaitFor([reports] { return Table().reportCount > reports; }));
        return Session().turnCountdown().value_or(-1);
    };
    // Earlier messages of this kind may already be in the list, so the final check asks for
    // growth, not for a fixed number.
    const auto minimised = lobby.Messages(QStringLiteral("0x112")).size();
    Key(&app::mainForm->Pic1, Qt::Key_F1);
    EXPECT_TRUE(WaitFor([] { return app::mainForm->isMinimized(); }));
    EXPECT_EQ(ownTurnSeconds(), 1) << "a hidden table plays the turn at once";
    app::mainForm->showNormal();
    ASSERT_TRUE(WaitFor([] { return !app::mainForm->isMinimized(); }));
    EXPECT_EQ(ownTurnSeconds(), 15);
    EXPECT_TRUE(
        WaitFor([&] { return lobby.Messages(QStringLiteral("0x112")).size() > minimised; }));
}

} // namespace
} // namespace vantrel::testing
