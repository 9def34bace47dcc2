// Whole games as a person sees them: the server with three bots, the lobby window and the table
// client on a real X server with a window manager, at the screen sizes the client supports. The
// own turns are played with the mouse (a lead with hint and play, else a pass); after every frame
// the client handles, each seat must show as many cards as it holds, the own turn must show live
// buttons, and every dialog must lie on the screen and above the table.
#include "proxy_support.h"
#include "real_window.h"
#include "support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vantrel::testing {
namespace {

constexpr int kGameMs = 240000;
constexpr int kDoubleClickMs = 500;
const QString kReconnecting = QStringLiteral("正在重连服务器，请等待...！");
const QString kSettlement = QStringLiteral("战绩板");

// A draw in which a seat with room in its hand got nothing: the stock ran out part-way.
bool StockRanOutMidDraw(const std::vector<View>& views) {
    for (std::size_t i = 1; i < views.size(); ++i) {
        const View& before = views[i - 1];
        const View& after = views[i];
        if (after.Command() != QStringLiteral("Deal") || !before.Game()) continue;
        bool someDrew = false, someMissed = false;
        for (int p = 0; p < 4; ++p) {
            if (after.Held(p) == before.Held(p) + 1)
                someDrew = true;
            else if (before.Held(p) < 14)
                someMissed = true;
        }
        if (someDrew && someMissed) return true;
    }
    return false;
}

// Clicks `at` and watches until the X server no longer shows `window`.
bool ClosesOnClick(RealGame& run, const XWindow& window, QPoint at) {
    // Two clicks on one spot within the double-click time are one double click to Qt.
    Pump(kDoubleClickMs);
    run.screen.Click(at);
    return WaitFor([&] {
        run.table.Watch();
        for (const XWindow& shown : run.screen.Stacking())
            if (shown.id == window.id) return false;
        return true;
    });
}

// A screen size and the seed of the server's shuffle, a different game at each size.
struct Screen {
    QSize size;
    int seed;
};

void PrintTo(const Screen& screen, std::ostream* out) {
    *out << screen.size.width() << "x" << screen.size.height() << ", seed " << screen.seed;
}

class WholeGame : public ::testing::TestWithParam<Screen> {};

TEST_P(WholeGame, EverySeatShowsItsCardsTheOwnTurnIsLiveAndTheReportLiesOnTop) {
    TableSetup setup;
    setup.seed = GetParam().seed;
    RealGame run(GetParam().size, setup);
    ASSERT_TRUE(run.Up()) << run.table.Report().toStdString();
    ASSERT_TRUE(run.table.WatchUntil(GameEnds, kGameMs)) << run.table.Report().toStdString();
    EXPECT_TRUE(run.table.WaitForWindow(kSettlement, 20000)) << run.table.Report().toStdString();
    EXPECT_TRUE(run.table.Faults().isEmpty()) << run.table.Report().toStdString();
}

// One name per screen for the test list.
std::string ScreenName(const ::testing::TestParamInfo<Screen>& info) {
    const QSize size = info.param.size;
    return QStringLiteral("Screen%1x%2").arg(size.width()).arg(size.height()).toStdString();
}

const auto kScreens =
    ::testing::Values(Screen{{1280, 1024}, 1}, Screen{{1024, 768}, 2}, Screen{{800, 600}, 3});

INSTANTIATE_TEST_SUITE_P(ScreenSizes, WholeGame, kScreens, ScreenName);

TEST(RealWindowGame, TheStockRunsOutPartWayThroughARoundOfDraws) {
    // Seed 1 deals a game long enough for the 34 cards of the stock to end inside a round.
    TableSetup setup;
    setup.seed = 1;
    RealGame run(QSize(1024, 768), setup);
    ASSERT_TRUE(run.Up()) << run.table.Report().toStdString();
    ASSERT_TRUE(run.table.WatchUntil(GameEnds, kGameMs)) << run.table.Report().toStdString();
    ASSERT_TRUE(StockRanOutMidDraw(run.table.Views())) << "the game ended before the stock ran out";
    EXPECT_TRUE(run.table.Faults().isEmpty()) << run.table.Report().toStdString();
}

TEST(RealWindowGame, AfterARejoinEverySeatShowsItsCardsAndTheReconnectLineClears) {
    const QString user = QStringLiteral("vantrel"), password = QStringLiteral("s3cr3t!");
    auto proxy = std::make_unique<Microsocks>(user, password);
    ASSERT_TRUE(proxy->Started());
    const quint16 proxyPort = proxy->Port();
    TableSetup setup;
    setup.botDelayMs = 300;
    setup.serverOptions = {QStringLiteral("--rejoin-grace"), QStringLiteral("60")};
    setup.lobbyOptions = {QStringLiteral("--connect-mode"), QStringLiteral("5"),
                          QStringLiteral("--proxy-host"),   QStringLiteral("127.0.0.1"),
                          QStringLiteral("--proxy-port"),   QString::number(proxyPort),
                          QStringLiteral("--proxy-user"),   user};
    setup.proxyPassword = password;
    RealGame run(QSize(1024, 768), setup);
    ASSERT_TRUE(run.Up()) << run.table.Report().toStdString();
    // Some tricks into the game, the proxy dies and comes back on its port.
    int reports = 0;
    ASSERT_TRUE(run.table.WatchUntil(
        [&](const View& v) {
            return v.Command() == QStringLiteral("PlayReport") && ++reports == 8;
        },
        kGameMs))
        << run.table.Report().toStdString();
    proxy->Stop();
    proxy = std::make_unique<Microsocks>(user, password, proxyPort);
    ASSERT_TRUE(proxy->Started());
    ASSERT_TRUE(run.table.WatchUntil(
        [](const View& v) { return v.Command() == QStringLiteral("RejoinReply"); }, 60000))
        << run.table.Report().toStdString();
    const std::size_t rejoined = run.table.Views().size();
    // The first turn report after the rejoin shows the table as it stands.
    ASSERT_TRUE(run.table.WatchUntil(
        [](const View& v) { return v.Command() == QStringLiteral("PlayReport"); }, 30000))
        << run.table.Report().toStdString();
    const View& back = run.table.Views().back();
    for (int p = 0; p < 4; ++p) {
        EXPECT_GT(back.Held(p), 0) << "position " << p;
        EXPECT_EQ(back.Shown(p), back.Held(p)) << "position " << p;
    }
    EXPECT_FALSE(back.Lines().contains(kReconnecting)) << back.Lines().join('|').toStdString();
    EXPECT_TRUE(run.table.WatchUntil(GameEnds, kGameMs)) << run.table.Report().toStdString();
    EXPECT_GT(run.table.Views().size(), rejoined);
    EXPECT_TRUE(run.table.Faults().isEmpty()) << run.table.Report().toStdString();
}

class DialogGame : public ::testing::TestWithParam<Screen> {};

TEST_P(DialogGame, EveryDialogOpensOnTheScreenAboveTheTable) {
    TableSetup setup;
    setup.seed = GetParam().seed;
    RealGame run(GetParam().size, setup);
    ASSERT_TRUE(run.Up()) << run.table.Report().toStdString();
    RealTable& table = run.table;
    ASSERT_TRUE(table.WatchUntil(
        [](const View& v) { return v.Command() == QStringLiteral("PlayReport"); }, kGameMs))
        << table.Report().toStdString();
    // The table buttons chat 1, settings 3 and history 6 each open a window of their own; a
    // second click closes it again.
    struct Dialog {
        const char* what;
        int button;
    };
    for (const Dialog& dialog :
         {Dialog{"chat history", 1}, Dialog{"sound settings", 3}, Dialog{"history board", 6}}) {
        const QRect button = table.Last().ButtonRect(dialog.button);
        // A draw resets the table and closes the chat history with it: a person clicks again.
        std::optional<XWindow> opened;
        for (int attempt = 0; attempt < 3 && !opened; ++attempt)
            opened = table.OpenWindow([&] { run.screen.Click(button); });
        EXPECT_TRUE(opened) << dialog.what << " did not open";
        // Closed again, so it covers nothing the next click aims at.
        if (opened) ClosesOnClick(run, *opened, button.center());
    }
    // The exit question, cancelled with its right-hand button.
    const std::optional<XWindow> question =
        table.OpenWindow([&] { run.screen.Click(table.Last().ButtonRect(8)); });
    EXPECT_TRUE(question) << "the exit question did not open";
    if (question) {
        const QRect& f = question->frame;
        EXPECT_TRUE(ClosesOnClick(run, *question, {f.x() + f.width() * 7 / 10, f.bottom() - 30}))
            << "the exit question stays after its cancel button";
    }
    // Without a web server the rules button (7) shows the bundled rule book in a window; the
    // settlement report that a game's end brings up meanwhile is not it.
    const std::optional<XWindow> rules =
        table.OpenWindow([&] { run.screen.Click(table.Last().ButtonRect(7)); });
    EXPECT_TRUE(rules && rules->name != kSettlement) << "the rules button opens no window";
    ASSERT_TRUE(table.WatchUntil(GameEnds, kGameMs)) << table.Report().toStdString();
    EXPECT_TRUE(table.WaitForWindow(kSettlement, 20000)) << table.Report().toStdString();
    EXPECT_TRUE(table.Faults().isEmpty()) << table.Report().toStdString();
}

INSTANTIATE_TEST_SUITE_P(ScreenSizes, DialogGame, kScreens, ScreenName);

} // namespace
} // namespace vantrel::testing
