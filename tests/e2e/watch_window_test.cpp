// Watching and replays as a person uses them, on a real X server with a window manager: the lobby
// lists a room's tables, 观战 on a table of four bots in the middle of its game shows that game to
// its settlement; after playing a game, 我的牌局 lists it and 回放 shows it again to its
// settlement. What the client was handed is checked frame by frame against what it must be: no
// seat's cards before the settlement, and in the replay exactly the recorded game.
#include "protocol/replay/replay.h"
#include "protocol/wire/server_messages.h"
#include "real_window.h"
#include "support.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>
#include <optional>

namespace vantrel::testing {
namespace {

constexpr int kGameMs = 240000;
constexpr int kWindowMs = 20000;

// The frame a view was made after, as the client's audit writes it (hex).
std::optional<wire::Frame> FrameOf(const View& view) {
    const QByteArray bytes =
        QByteArray::fromHex(view.line.value(QStringLiteral("bytes")).toString().toLatin1());
    if (bytes.size() != static_cast<qsizetype>(wire::kFrameSize)) return std::nullopt;
    wire::Frame frame{};
    std::copy(bytes.begin(), bytes.end(), frame.begin());
    return frame;
}

bool AllZero(const wire::Frame& frame, std::size_t first, std::size_t end) {
    return std::all_of(frame.begin() + static_cast<std::ptrdiff_t>(first),
                       frame.begin() + static_cast<std::ptrdiff_t>(end),
                       [](std::uint8_t b) { return b == 0; });
}

// A seat's cards that a spectator's frame shows face up before the settlement, in words.
QString CardsShown(const wire::Frame& frame) {
    switch (static_cast<wire::ServerCommand>(frame[wire::offset::command])) {
    case wire::ServerCommand::Deal:
        if (!AllZero(frame, 16, 36) || !AllZero(frame, 84, 260)) return QStringLiteral("Deal");
        break;
    case wire::ServerCommand::PlayReport:
        if (!AllZero(frame, 84, 252)) return QStringLiteral("PlayReport");
        break;
    default:
        break;
    }
    return {};
}

// The position a spectator shows seat code `seat` at: it sits behind seat code 1.
int SpectatorPosition(std::uint8_t seat) {
    int index = 0;
    while (seat > 1) {
        seat >>= 1;
        ++index;
    }
    return index;
}

std::string Describe(RealGame& run) {
    return (run.table.Report() + QStringLiteral("\nlobby: ") +
            QString::fromUtf8(QJsonDocument(run.table.Lobby()).toJson(QJsonDocument::Compact)))
        .toStdString();
}

class WatchWindow : public ::testing::TestWithParam<QSize> {};

TEST_P(WatchWindow, ASpectatorWatchesABotTableFromTheMiddleOfAGameToItsSettlement) {
    TableSetup setup = PlatformSetup();
    setup.botDelayMs = 300;
    setup.serverOptions << QStringLiteral("--bot-tables") << QStringLiteral("1");
    RealGame run(GetParam(), setup);
    ASSERT_TRUE(run.Up()) << run.table.Report().toStdString();
    RealTable& table = run.table;

    ASSERT_TRUE(CreateAccount(table.Server(), setup.account)) << Describe(run);
    // The bot table's game has been going for a while when 观战 is pressed.
    ASSERT_TRUE(table.Server().WaitForLog(QStringLiteral("starts, seat"), kWindowMs))
        << Describe(run);
    ASSERT_TRUE(WaitFor(
        [&] { return !LobbyButtons(table.Lobby(), QStringLiteral("watch")).empty(); }, kWindowMs))
        << Describe(run);
    ASSERT_TRUE(LobbyInFront(run)) << Describe(run);
    Pump(3000);
    run.screen.Click(LobbyButtons(table.Lobby(), QStringLiteral("watch")).front().rect.center());

    // To the settlement: every frame before it keeps the hands face down.
    int results = 0;
    ASSERT_TRUE(
        table.WatchUntil([&](const View& v) { return GameEnds(v) && ++results == 4; }, kGameMs))
        << Describe(run);
    ASSERT_TRUE(table.WaitForWindow(QStringLiteral("战绩板"), kWindowMs)) << Describe(run);
    Keep(run.screen,
         QStringLiteral("watch-%1x%2.png").arg(GetParam().width()).arg(GetParam().height()));
    EXPECT_TRUE(table.Faults().isEmpty()) << Describe(run);

    const std::vector<View>& views = table.Views();
    ASSERT_FALSE(views.empty());
    bool midGame = false; // the first deal it was shown rebuilt a game under way
    std::vector<wire::GameResult> settled;
    for (const View& view : views) {
        const std::optional<wire::Frame> frame = FrameOf(view);
        ASSERT_TRUE(frame) << "audit line without its frame: " << view.Command().toStdString();
        if (const auto deal = wire::Decode<wire::Deal>(*frame); deal && settled.empty() && !midGame)
            midGame = deal->cardsPerSeat == 1;
        if (auto result = wire::Decode<wire::GameResult>(*frame)) settled.push_back(*result);
        if (settled.empty()) {
            EXPECT_EQ(CardsShown(*frame), QString()) << "frame " << &view - views.data();
        }
    }
    EXPECT_TRUE(midGame) << "the watch began between games";
    ASSERT_EQ(settled.size(), 4u);

    // The table shows every seat as the settlement reveals it: the cards left in each hand.
    const View& last = views.back();
    for (const wire::GameResult& result : settled)
        EXPECT_EQ(last.Held(SpectatorPosition(result.seat & 0x0F)),
                  static_cast<int>(result.remaining.size()))
            << "seat " << int(result.seat);
}

INSTANTIATE_TEST_SUITE_P(Screens, WatchWindow,
                         ::testing::Values(QSize(1280, 1024), QSize(1024, 768), QSize(800, 600)),
                         [](const auto& info) {
                             return QStringLiteral("Screen%1x%2")
                                 .arg(info.param.width())
                                 .arg(info.param.height())
                                 .toStdString();
                         });

TEST(ReplayWindow, AGamePlayedIsListedAndReplayedToItsSettlementFrameForFrame) {
    TableSetup setup = PlatformSetup();
    setup.botDelayMs = 100;
    RealGame run(QSize(1024, 768), setup);
    ASSERT_TRUE(run.Up()) << run.table.Report().toStdString();
    RealTable& table = run.table;

    // A whole game at the table, then back to the lobby.
    ASSERT_TRUE(WaitFor([&] { return table.Lobby().value(QStringLiteral("visible")).toBool(); },
                        kWindowMs));
    ASSERT_TRUE(LobbyInFront(run)) << Describe(run);
    run.screen.Click(RectOf(table.Lobby().value(QStringLiteral("sitDown"))).center());
    ASSERT_TRUE(table.WatchUntil(GameEnds, kGameMs)) << Describe(run);
    ASSERT_TRUE(LeaveThroughTheExitQuestion(run)) << Describe(run);
    ASSERT_TRUE(LobbyInFront(run)) << Describe(run);

    // 我的牌局 lists it; 回放 shows it.
    run.screen.Click(RectOf(table.Lobby().value(QStringLiteral("tabs")).toArray().at(1)).center());
    ASSERT_TRUE(WaitFor(
        [&] { return !LobbyButtons(table.Lobby(), QStringLiteral("replay")).empty(); }, kWindowMs))
        << Describe(run);
    Pump(500); // the list laid out, as a person sees it before clicking
    const ButtonAt replay = LobbyButtons(table.Lobby(), QStringLiteral("replay")).front();
    const QString gameId = replay.name.mid(QStringLiteral("replay").size());
    const std::size_t before = table.Views().size();
    run.screen.Click(replay.rect.center());
    int results = 0;
    ASSERT_TRUE(
        table.WatchUntil([&](const View& v) { return GameEnds(v) && ++results == 4; }, kGameMs))
        << Describe(run);
    ASSERT_TRUE(table.WaitForWindow(QStringLiteral("战绩板"), kWindowMs)) << Describe(run);
    Keep(run.screen, QStringLiteral("replay-1024x768.png"));
    EXPECT_TRUE(table.Faults().isEmpty()) << Describe(run);

    // What the replay handed the table is the recorded game, frame for frame.
    const QString file = QDir(run.folder.path()).filePath(QStringLiteral("game.vtrp"));
    QProcess exporter;
    exporter.start(QStringLiteral(VANTREL_SERVER_PROGRAM),
                   {QStringLiteral("--db"), table.Server().Database(),
                    QStringLiteral("--export-game"), gameId, file});
    ASSERT_TRUE(exporter.waitForFinished(30000));
    ASSERT_EQ(exporter.exitCode(), 0) << exporter.readAllStandardError().toStdString();
    const replay::ReadResult recorded = replay::ReadFile(file.toStdString());
    ASSERT_EQ(recorded.problem, "");
    std::vector<wire::Frame> handed;
    for (std::size_t i = before; i < table.Views().size(); ++i)
        if (const auto frame = FrameOf(table.Views()[i])) handed.push_back(*frame);
    ASSERT_EQ(handed.size(), recorded.replay.frames.size()) << Describe(run);
    for (std::size_t i = 0; i < handed.size(); ++i)
        EXPECT_EQ(handed[i], recorded.replay.frames[i].frame) << "frame " << i;
}

} // namespace
} // namespace vantrel::testing
