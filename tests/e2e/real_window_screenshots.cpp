// Pictures of the whole X screen from real-window games at each screen size the client supports:
// a game in progress, the exit question, a play with two wild cards showing their readings, and
// the settlement report, saved as screen-<width>x<height>-{game,exit,wild,settlement}.png in the
// folder given on the command line; then the lobby window listing the server's rooms (lobby.png)
// and, after 入座, the rule book page of the server's web site in the table (rule-book.png); then
// a table of four bots watched from the middle of its game (watch.png) and a game the player
// played shown again by 回放 with the replay's control strip (replay.png). The
// bots think for 0.7 s, so a picture shows the table as it stood when its moment came.
#include "real_window.h"
#include "support.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <cstdio>
#include <optional>

namespace vantrel::testing {
namespace {

constexpr int kGameMs = 300000;
constexpr int kGamesForAWildPair = 3;

bool TwoWildCardsLie(const View& view) {
    for (int p = 0; p < 4; ++p)
        if (view.WildShown(p) >= 2) return true;
    return false;
}

// Pictures of one screen size; the names of those it could not take.
QStringList ShootScreen(QSize size, const QDir& out) {
    TableSetup setup;
    setup.seed = 11;
    setup.botDelayMs = 700;
    setup.turnSeconds = 8;
    RealGame run(size, setup);
    if (!run.Up()) return {QStringLiteral("all (the screen or the table did not come up)")};
    RealTable& table = run.table;
    const QString prefix = QStringLiteral("screen-%1x%2-").arg(size.width()).arg(size.height());
    const auto shoot = [&](const QString& what) {
        return run.screen.Shot(out.filePath(prefix + what + QStringLiteral(".png")));
    };
    QStringList missing;

    // A few turns in: cards on the table and in every hand.
    int reports = 0;
    if (!table.WatchUntil(
            [&](const View& v) {
                return v.Command() == QStringLiteral("PlayReport") && ++reports == 6;
            },
            kGameMs) ||
        !shoot(QStringLiteral("game")))
        missing << QStringLiteral("game");

    const std::optional<XWindow> question =
        table.OpenWindow([&] { run.screen.Click(table.Last().ButtonRect(8)); });
    if (!question || !shoot(QStringLiteral("exit"))) missing << QStringLiteral("exit");
    if (question)
        run.screen.Click(QPoint(question->frame.x() + question->frame.width() * 7 / 10,
                                question->frame.bottom() - 30));

    bool wild = false;
    bool settled = false;
    for (int game = 0; game < kGamesForAWildPair && !(wild && settled); ++game) {
        const bool ended = table.WatchUntil(
            [&](const View& v) {
                if (!wild && v.Game() && TwoWildCardsLie(v)) wild = shoot(QStringLiteral("wild"));
                return GameEnds(v);
            },
            kGameMs);
        if (!ended) break;
        if (!settled && table.WaitForWindow(QStringLiteral("战绩板"), 20000))
            settled = shoot(QStringLiteral("settlement"));
        // The next game starts once the client's countdown between games has pressed ready.
        table.WatchUntil([](const View& v) { return v.Command() == QStringLiteral("Deal"); },
                         60000);
    }
    if (!wild) missing << QStringLiteral("wild");
    if (!settled) missing << QStringLiteral("settlement");
    const QStringList faults = table.Faults();
    if (!faults.isEmpty())
        std::printf("%dx%d: %lld things a person would see wrong, first: %s\n", size.width(),
                    size.height(), static_cast<long long>(faults.size()),
                    faults.first().toUtf8().constData());
    return missing;
}

// The lobby with its rooms, and the rule book the platform serves, at 1024 x 768.
QStringList ShootPlatform(const QDir& out) {
    TableSetup setup = PlatformSetup();
    setup.botDelayMs = 700;
    RealGame run(QSize(1024, 768), setup);
    if (!run.Up()) return {QStringLiteral("lobby, rule-book (the platform did not come up)")};
    RealTable& table = run.table;
    QStringList missing;
    const bool listed = WaitFor(
        [&] { return table.Lobby().value(QStringLiteral("rooms")).toArray().size() == 2; }, 20000);
    // Its frame drawn by the window manager.
    Pump(1000);
    if (!listed || !run.screen.Shot(out.filePath(QStringLiteral("lobby.png"))))
        missing << QStringLiteral("lobby");
    run.screen.Click(RectOf(table.Lobby().value(QStringLiteral("sitDown"))).center());
    const bool seated = table.WatchUntil(
        [](const View& v) { return v.Command() == QStringLiteral("PlayerInfo"); }, 30000);
    const std::optional<XWindow> book =
        seated ? table.OpenWindow([&] { run.screen.Click(table.Last().ButtonRect(7)); })
               : std::nullopt;
    Pump(1000);
    if (!book || !run.screen.Shot(out.filePath(QStringLiteral("rule-book.png"))))
        missing << QStringLiteral("rule-book");
    return missing;
}

// 观战 on a table of four bots, then a game of the player's own and its 回放, at 1024 x 768.
QStringList ShootWatching(const QDir& out) {
    TableSetup setup = PlatformSetup();
    setup.botDelayMs = 700;
    setup.serverOptions << QStringLiteral("--bot-tables") << QStringLiteral("1");
    RealGame run(QSize(1024, 768), setup);
    if (!run.Up() || !CreateAccount(run.table.Server(), setup.account))
        return {QStringLiteral("watch, replay (the platform did not come up)")};
    RealTable& table = run.table;
    QStringList missing;
    const auto clickFirst = [&](const QString& kind) {
        if (!WaitFor([&] { return !LobbyButtons(table.Lobby(), kind).empty(); }, 30000))
            return false;
        Pump(1000);
        run.screen.Click(LobbyButtons(table.Lobby(), kind).front().rect.center());
        return true;
    };
    const auto reports = [&](int count) {
        int seen = 0;
        return table.WatchUntil(
            [&](const View& v) {
                return v.Command() == QStringLiteral("PlayReport") && ++seen == count;
            },
            kGameMs);
    };

    const bool watched = LobbyInFront(run) && clickFirst(QStringLiteral("watch")) && reports(8);
    Pump(500);
    if (!watched || !run.screen.Shot(out.filePath(QStringLiteral("watch.png"))))
        missing << QStringLiteral("watch");

    // 入座 ends the spectator's client and seats the player for a game of its own.
    const bool played = LeaveThroughTheExitQuestion(run) && LobbyInFront(run);
    if (played) run.screen.Click(RectOf(table.Lobby().value(QStringLiteral("sitDown"))).center());
    const bool replayed =
        played && table.WatchUntil(GameEnds, kGameMs) && LeaveThroughTheExitQuestion(run) &&
        LobbyInFront(run) &&
        (run.screen.Click(
             RectOf(table.Lobby().value(QStringLiteral("tabs")).toArray().at(1)).center()),
         clickFirst(QStringLiteral("replay"))) &&
        reports(12);
    Pump(500);
    if (!replayed || !run.screen.Shot(out.filePath(QStringLiteral("replay.png"))))
        missing << QStringLiteral("replay");
    return missing;
}

} // namespace
} // namespace vantrel::testing

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    int failed = 0;
    for (const QSize size : {QSize(1280, 1024), QSize(1024, 768), QSize(800, 600)}) {
        const QStringList missing = vantrel::testing::ShootScreen(size, out);
        std::printf("%dx%d: %s\n", size.width(), size.height(),
                    missing.isEmpty() ? "all pictures taken"
                                      : ("missing " + missing.join(", ")).toUtf8().constData());
        if (!missing.isEmpty()) failed = 1;
    }
    for (const auto& [what, shoot] : {std::pair{"platform", &vantrel::testing::ShootPlatform},
                                      std::pair{"watching", &vantrel::testing::ShootWatching}}) {
        const QStringList missing = shoot(out);
        std::printf("%s: %s\n", what,
                    missing.isEmpty() ? "all pictures taken"
                                      : ("missing " + missing.join(", ")).toUtf8().constData());
        if (!missing.isEmpty()) failed = 1;
    }
    return failed;
}
