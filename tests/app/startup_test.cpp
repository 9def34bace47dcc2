#include "app/app.h"
#include "net/net.h"
#include "protocol/table_state.h"
#include "support.h"

#include <QListWidget>
#include <gtest/gtest.h>

namespace vantrel::testing {
namespace {

struct ScreenRow {
    const char* screen;
    int screenWidth, screenHeight; // pixels
    int width, height;             // twips
    int pic1Left, pic1Top, pic1Width, pic1Height;
    bool border;
    double scale;
};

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
        StartClient(LaunchLine(fields));
        const app::MainForm& form = *app::mainForm;
        EXPECT_EQ(form.width() * 15, row.width) << row.screen;
        EXPECT_EQ(form.height() * 15, row.height) << row.screen;
        EXPECT_EQ(form.pos(), QPoint(0, 0)) << row.screen;
        EXPECT_EQ(form.Pic1.geometry(), QRect(row.pic1Left / 15, row.pic1Top / 15,
                                              row.pic1Width / 15, row.pic1Height / 15))
            << row.screen;
        EXPECT_EQ(app::layoutScaleX, row.scale) << row.screen;
        EXPECT_EQ(app::layoutScaleY, row.scale) << row.screen;
        EXPECT_EQ(app::ComputeTableGeometry(row.screenWidth, row.screenHeight).paintedBorder,
                  row.border)
            << row.screen;
        // The bottom strip sits on the bottom of the table picture.
        EXPECT_EQ(form.imgDilan.y() + form.imgDilan.height(), form.Pic1.height()) << row.screen;
        if (row.scale != 1.0) {
            EXPECT_EQ(form.imgDilan.size(), QSize(800, 91)) << row.screen;
            EXPECT_EQ(form.imgDinglan.size(), QSize(800, 75)) << row.screen;
            EXPECT_EQ(form.Sysmsg[0]->font().pointSize(), 8) << row.screen;
        }
    }
    qputenv("VANTREL_SCREEN_SIZE", "1024x768");
}

struct HostedRow {
    const char* name;
    bool hosted;
    QString expectLobby;
    QString expectCaption;
    int expectTurnSeconds;
};

TEST(Startup, HostedModeUsesTheLineTitlesOtherwiseHalvorn) {
    LobbyProcess halvorn;
    LobbyProcess other({QStringLiteral("--no-launch")}, QStringLiteral("Lobby 7"));
    Peer peer;
    const HostedRow rows[] = {
        {"hosted", true, QStringLiteral("Lobby 7"), QStringLiteral("桌子 3"), 1},
        {"not hosted", false, QStringLiteral("Halvorn"), QStringLiteral("Vantrel"), 10},
    };
    for (const HostedRow& row : rows) {
        LineFields fields;
        fields.port = peer.Port();
        fields.hosted = row.hosted;
        fields.lobbyTitle = "Lobby 7";
        fields.caption = "桌子 3";
        StartClient(LaunchLine(fields));
        EXPECT_EQ(app::lobbyTitle, row.expectLobby) << row.name;
        EXPECT_EQ(app::mainForm->windowTitle(), row.expectCaption) << row.name;
        EXPECT_EQ(app::turnSeconds, row.expectTurnSeconds) << row.name;
        EXPECT_EQ(app::autoTurns, row.hosted) << row.name;
        // Showing the table minimises the lobby it belongs to.
        LobbyProcess& expected = row.hosted ? other : halvorn;
        EXPECT_TRUE(expected.WaitForLine(QStringLiteral("0x112 0xf020"))) << row.name;
    }
    EXPECT_EQ(other.Messages(QStringLiteral("0x112")).size(), 1) << "only the hosted run";
}

TEST(Startup, ConnectMode3StartsNoConnection) {
    LobbyProcess lobby;
    Peer peer;
    LineFields fields;
    fields.port = peer.Port();
    fields.connectMode = 3;
    StartClient(LaunchLine(fields));
    const QListWidget& list = *app::mainForm->Sysmsg[0];
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.item(0)->text(), QStringLiteral("正在连接服务器..."));
    EXPECT_FALSE(net::TimerBong->isActive());
    EXPECT_FALSE(net::tickSlots[net::kPollSlot].armed);
    Pump(300);
    EXPECT_EQ(net::Winsock1->State(), 0);
    EXPECT_FALSE(peer.WaitForClient(200));
    EXPECT_TRUE(lobby.Messages(QStringLiteral("0x16")).isEmpty());
}

TEST(Startup, OwnAccountAndSeatCodeAreSetAndThePasswordIsOnlyInTheLoginFrame) {
    LobbyProcess lobby;
    Peer peer;
    LineFields fields;
    fields.port = peer.Port();
    StartClient(LaunchLine(fields));
    EXPECT_EQ(protocol::table.seats[0].account, "player1");
    EXPECT_EQ(protocol::ownSeatCode(), 0);
    EXPECT_TRUE(app::launch.password.empty());
    EXPECT_EQ(net::loginFrame[32], 'p');
}

struct AnswerRow {
    const char* name;
    const char* post;
    bool gameInProgress;
    bool readyNoticeSent;
    const char* answer;
};

TEST(WindowProcedure, AnswersTheLobbysQuestions) {
    LobbyProcess lobby({QStringLiteral("--no-launch")});
    Peer peer;
    LineFields fields;
    fields.port = peer.Port();
    StartClient(LaunchLine(fields));
    const AnswerRow rows[] = {
        {"status between games", "0x465", false, false, "0x400"},
        {"status during a game", "0x465", true, false, "0x465"},
        {"leave before login", "0x303", false, true, "0x466"},
        {"leave during a game", "0x303", true, false, "0x465"},
    };
    for (const AnswerRow& row : rows) {
        protocol::table.gameInProgress = row.gameInProgress;
        net::readyNoticeSent = row.readyNoticeSent;
        const auto before = lobby.Messages(QString::fromLatin1(row.answer)).size();
        lobby.Command(QStringLiteral("post ") + QString::fromLatin1(row.post));
        EXPECT_TRUE(WaitFor([&] {
            return lobby.Messages(QString::fromLatin1(row.answer)).size() == before + 1;
        })) << row.name;
    }
}

TEST(WindowProcedure, LeaveRequestSendsTheLeaveFrameAndReconnectConnectsAgain) {
    LobbyProcess lobby({QStringLiteral("--no-launch")});
    Peer peer;
    LineFields fields;
    fields.port = peer.Port();
    StartClient(LaunchLine(fields));
    ASSERT_TRUE(peer.WaitForClient());
    ASSERT_TRUE(WaitFor([] { return net::Winsock1->State() == 7; }));
    protocol::SetOwnSeatCode(8);
    net::Arm(net::kWatchSlot);
    lobby.Command(QStringLiteral("post 0x303"));
    ASSERT_TRUE(peer.WaitForBytes(272));
    const wire::Frame leave = FrameOf(peer.Received());
    EXPECT_EQ(leave[3], 16);
    EXPECT_EQ(leave[6], 8);
    EXPECT_EQ(leave[15], 0);
    EXPECT_TRUE(lobby.WaitForLine(QStringLiteral(" 0x400")));
    EXPECT_FALSE(net::tickSlots[net::kWatchSlot].armed);
    EXPECT_FALSE(net::TimerBong->isActive());

    // The lobby's reconnect: a new connection, the tick running and the poll armed.
    lobby.Command(QStringLiteral("post 0x16"));
    ASSERT_TRUE(WaitFor([] { return net::tickSlots[net::kPollSlot].armed; }));
    net::TimerBong->stop();
    EXPECT_TRUE(net::frameMode);
    ASSERT_TRUE(WaitFor([] { return net::Winsock1->State() == 7; }));
}

TEST(FormResize, ShowingTheHiddenTableUndoesTheHideKey) {
    LobbyProcess lobby;
    Peer peer;
    LineFields fields;
    fields.port = peer.Port();
    StartClient(LaunchLine(fields));
    app::windowHidden = true;
    app::autoTurns = true;
    app::turnSeconds = 0;
    net::autoTurnCount = 2;
    net::autoTurnPaused = true;
    const auto before = lobby.Messages(QStringLiteral("0x112")).size();
    app::mainForm->showMinimized();
    Pump(20);
    app::mainForm->showNormal();
    ASSERT_TRUE(WaitFor([] { return !app::windowHidden; }));
    EXPECT_FALSE(app::autoTurns);
    EXPECT_EQ(app::turnSeconds, 10);
    EXPECT_EQ(net::autoTurnCount, 0);
    EXPECT_FALSE(net::autoTurnPaused);
    EXPECT_TRUE(WaitFor([&] { return lobby.Messages(QStringLiteral("0x112")).size() > before; }));
}

} // namespace
} // namespace vantrel::testing
