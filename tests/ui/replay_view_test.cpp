// A replay file fed through the table client started with it: the strip's controls and keys act
// on the source, the seat watched stays face down, every frame of the file reaches the session in
// order (the view audit writes their bytes) and the game comes to its settlement.
#include "app/app.h"
#include "app/table_client.h"
#include "app/view_audit.h"
#include "lobby_stand_in.h"
#include "net_support.h"
#include "protocol/replay/replay.h"
#include "protocol/wire/server_messages.h"
#include "rules/card.h"
#include "rules/hand.h"
#include "support.h"
#include "ui/results/results.h"
#include "ui/table/table.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vantrel::testing {
namespace {

// Seat codes by position: the seat watched is 2, then 4, 8 and 1.
constexpr std::array<std::uint8_t, 4> kSeatAt = {2, 4, 8, 1};
constexpr int kHearts = 4, kSpades = 8;

template <class Message> replay::TimedFrame At(std::uint32_t ms, const Message& message) {
    return {ms, wire::Encode(message)};
}

wire::PlayReport Play(std::uint8_t actor, std::uint8_t next, std::uint8_t turnKind, int rank,
                      int cardsLeft) {
    wire::PlayReport report;
    report.actor = actor;
    report.next = next;
    report.turnKind = turnKind;
    report.kind = static_cast<std::uint8_t>(rules::CombinationKind::single);
    report.playedCount = 1;
    report.played = {static_cast<wire::CardWord>(rules::makeCard(rank, kSpades))};
    report.cardsLeft = static_cast<std::uint8_t>(cardsLeft);
    report.multiplier = 1;
    report.turnSeconds = 15;
    return report;
}

// A short game as a spectator of seat 2 is shown it: the seat's cards come blank.
replay::Replay ShortGame() {
    replay::Replay game;
    game.roomTitle = "新手房";
    game.gameId = 17;
    for (int p = 0; p < 4; ++p) {
        wire::PlayerInfo info;
        info.ownSeat = kSeatAt[0];
        info.seat = kSeatAt[std::size_t(p)];
        info.account = "p" + std::to_string(p);
        info.nickname = "玩家" + std::to_string(p);
        info.avatarCode = "m1";
        info.coins = 1000;
        game.frames.push_back(At(0, info));
    }
    wire::Deal deal;
    deal.cardsPerSeat = wire::layout::deal::firstDeal;
    deal.receivers = 0x0F;
    deal.cards.assign(wire::layout::deal::firstDeal, 0);
    deal.caption = "本局底分：10";
    game.frames.push_back(At(100, deal));
    game.frames.push_back(At(1000, Play(2, 4, wire::sub::firstPlay, 3, 4)));
    game.frames.push_back(At(2000, Play(4, 8, 2, 5, 4)));
    game.frames.push_back(At(3000, Play(8, 1, 2, 7, 4)));
    game.frames.push_back(At(4000, Play(1, 2, 2, 9, 4)));
    game.frames.push_back(At(5000, Play(2, 4, wire::sub::newTrick, 4, 3)));
    game.frames.push_back(At(6000, Play(4, 8, 2, 6, 3)));
    for (int p = 0; p < 4; ++p) {
        wire::GameResult result;
        result.seat = kSeatAt[std::size_t(p)];
        result.outcome = p == 1 ? 1 : 0;
        result.remainingCount = 2;
        result.remaining = {static_cast<wire::CardWord>(rules::makeCard(10 + p, kHearts)),
                            static_cast<wire::CardWord>(rules::makeCard(3 + p, kSpades))};
        result.cardsLeft = 2;
        game.frames.push_back(At(9000, result));
    }
    return game;
}

void Key(int key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&app::mainForm->Pic1, &press);
}

class ReplayView : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(lobby_.registered()); }
    void TearDown() override {
        app::tableClient.reset();
        app::viewAudit.reset();
    }

    // The table started with the file and the view audit writing to `audit`.
    void Start(const replay::Replay& game, const char* screen = nullptr) {
        const std::string path = folder_.filePath(QStringLiteral("game.vtrp")).toStdString();
        std::ofstream(path, std::ios::binary) << replay::Serialize(game);
        const QByteArray saved = qgetenv("VANTREL_VIEW_AUDIT");
        const QByteArray savedScreen = qgetenv("VANTREL_SCREEN_SIZE");
        qputenv("VANTREL_VIEW_AUDIT", audit_.toUtf8());
        if (screen != nullptr) qputenv("VANTREL_SCREEN_SIZE", screen);
        app::StartReplay(path, [this](const QString& text, const QString&) { boxes_ << text; });
        qputenv("VANTREL_VIEW_AUDIT", saved);
        qputenv("VANTREL_SCREEN_SIZE", savedScreen);
        ASSERT_TRUE(app::tableClient && app::tableClient->replaying());
    }
    const transport::ReplaySource& Source() const { return *app::tableClient->replaySource(); }
    table::ReplayStrip& Strip() const { return *app::tableClient->replayStrip(); }

    QTemporaryDir folder_;
    QString audit_ = folder_.filePath(QStringLiteral("audit.jsonl"));
    QStringList boxes_;
    LobbyStandIn lobby_{QStringLiteral("Halvorn")};
};

TEST_F(ReplayView, TheStripsButtonsAndKeysPauseChangeTheSpeedAndStep) {
    Start(ShortGame());
    EXPECT_EQ(Strip().pauseButton.text(), QStringLiteral("暂停"));
    EXPECT_EQ(Strip().speedButton.text(), QStringLiteral("1x"));
    EXPECT_EQ(Strip().progress.text(), QStringLiteral("4/15")); // the seats, at time 0
    EXPECT_EQ(app::mainForm->Location.text(), QStringLiteral("新手房 · 回放"));

    Key(Qt::Key_Space, QStringLiteral(" "));
    EXPECT_TRUE(Source().paused());
    EXPECT_EQ(Strip().pauseButton.text(), QStringLiteral("继续"));
    Strip().pauseButton.click();
    EXPECT_FALSE(Source().paused());
    Key(Qt::Key_Plus, QStringLiteral("+"));
    EXPECT_EQ(Strip().speedButton.text(), QStringLiteral("2x"));
    Strip().speedButton.click();
    EXPECT_EQ(Source().speed(), 4);
    Key(Qt::Key_Minus, QStringLiteral("-"));
    EXPECT_EQ(Source().speed(), 2);

    // The step runs to the report that opens the second trick.
    Key(Qt::Key_Right);
    EXPECT_EQ(Source().handedOver(), 10U);
    EXPECT_EQ(Strip().progress.text(), QStringLiteral("10/15"));
    const game::TableState& state = app::tableClient->game().table();
    EXPECT_EQ(state.seats[0].cardCount, 3);
    // The seat watched shows backs in its row and none of the player's buttons.
    const table::TablePresentation& table = *app::tablePresentation;
    for (int j = 0; j < state.seats[0].cardCount; ++j) {
        const QLabel* card =
            table.cardImage[0][std::size_t(state.seats[0].cards[std::size_t(j)].pictureSlot)];
        EXPECT_TRUE(card->isVisible()) << j;
        EXPECT_EQ(card->property("pictureId").toInt(),
                  table.pictureIds().card[table::kCardBackPicture])
            << j;
    }
    for (const QLabel* button : table.Operation)
        EXPECT_FALSE(button->isVisible());
    EXPECT_FALSE(table.AnNiu[2]->isVisible());
    // The strip stands clear of the own row of cards.
    for (const QLabel* card : table.cardImage[0])
        if (card->isVisible()) {
            EXPECT_FALSE(card->geometry().intersects(Strip().geometry()));
        }

    // The next step ends with the first result; the others were sent with it.
    Strip().stepButton.click();
    EXPECT_TRUE(Source().finished());
    EXPECT_EQ(Strip().progress.text(), QStringLiteral("回放结束"));
    EXPECT_FALSE(Strip().stepButton.isEnabled());
    EXPECT_EQ(app::tableClient->game().gameCount(), 1);
    EXPECT_TRUE(results::Score(*app::mainForm).isVisible());
    // Position 0's cards are revealed with the others'.
    EXPECT_EQ(state.seats[0].cardCount, 2);
    EXPECT_TRUE(boxes_.isEmpty());
}

// The strip stands clear of everything else a spectator sees below the felt: the seat's full row
// of fourteen cards, its turn clock, the table buttons, the chat and the system lines.
TEST_F(ReplayView, TheStripStandsClearOfTheRowTheButtonsAndTheChatAtEveryScreenSize) {
    replay::Replay game = ShortGame();
    game.frames.resize(5); // the seats and the first deal step
    wire::Deal more;
    more.cardsPerSeat = 9;
    more.receivers = 0x0F;
    more.cards.assign(9, 0);
    game.frames.push_back(At(200, more));
    game.frames.push_back(At(300, Play(4, kSeatAt[0], wire::sub::firstPlay, 3, 13)));
    for (const char* screen : {"1280x1024", "1024x768", "800x600"}) {
        SCOPED_TRACE(screen);
        Start(game, screen);
        Strip().stepButton.click();
        ASSERT_TRUE(Source().finished());
        const table::TablePresentation& table = *app::tablePresentation;
        ASSERT_EQ(app::tableClient->game().table().seats[0].cardCount, 14);
        std::vector<const QWidget*> others = {
            table.Chat,     table.imgword1,           table.imgword2,          table.imgLocation,
            table.Time_Img, app::mainForm->Sysmsg[0], app::mainForm->Sysmsg[1]};
        for (const QLabel* card : table.cardImage[0])
            others.push_back(card);
        for (const QLabel* button : table.AnNiu)
            others.push_back(button);
        ASSERT_TRUE(table.Time_Img->isVisible());
        const QRect strip = Strip().geometry();
        EXPECT_TRUE(app::mainForm->rect().contains(strip));
        for (const QWidget* other : others) {
            if (other == nullptr || !other->isVisible()) continue;
            const QRect place(other->mapTo(app::mainForm.get(), QPoint(0, 0)), other->size());
            EXPECT_FALSE(place.intersects(strip)) << other->objectName().toStdString();
        }
        app::tableClient.reset();
    }
}

TEST_F(ReplayView, EveryFrameOfTheFileReachesTheSessionInOrder) {
    const replay::Replay game = ShortGame();
    Start(game);
    for (int i = 0; i < 3; ++i)
        Key(Qt::Key_Plus, QStringLiteral("+"));
    ASSERT_TRUE(WaitFor([this] { return Source().finished(); }, 60000));
    QFile audit(audit_);
    ASSERT_TRUE(audit.open(QIODevice::ReadOnly));
    std::vector<std::string> handled;
    for (const QByteArray& line : audit.readAll().split('\n'))
        if (!line.isEmpty())
            handled.push_back(
                QJsonDocument::fromJson(line).object().value("bytes").toString().toStdString());
    std::vector<std::string> expected;
    for (const replay::TimedFrame& timed : game.frames)
        expected.push_back(QByteArray(reinterpret_cast<const char*>(timed.frame.data()),
                                      qsizetype(timed.frame.size()))
                               .toHex()
                               .toStdString());
    EXPECT_EQ(handled, expected);
    EXPECT_EQ(app::tableClient->game().gameCount(), 1);
}

} // namespace
} // namespace vantrel::testing
