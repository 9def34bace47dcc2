// The plays of the other seats on the table: pictures, frames, the play to beat, the multiplier,
// the fans and alarms, the sounds, and the previous-round view.
#include "app/app.h"
#include "protocol/table_state.h"
#include "sound/sound.h"
#include "table/play_display.h"
#include "table/table.h"
#include "table_fixture.h"

#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <cmath>
#include <memory>
#include <vector>

namespace vantrel::testing {
namespace {

using protocol::table;
using table::cardImage;

// Each suit is a bit of its own in the low byte of a card code, with the rank above it: the five
// of hearts in the table play is 5 x 256 + 4 = 1284.
constexpr int kDiamond = 1, kClub = 2, kHeart = 4, kSpade = 8;

wire::PlayReport Play(std::uint8_t actor, std::uint8_t turnKind, std::uint8_t kind,
                      std::vector<rules::CardCode> cards, std::uint8_t left,
                      std::int32_t multiplier = 1) {
    wire::PlayReport report;
    report.actor = actor;
    report.next = kOwn;
    report.turnKind = turnKind;
    // The count has to be read before the cards are moved into the report, because the move leaves
    // the parameter without reliable contents.
    report.playedCount = static_cast<std::uint8_t>(cards.size());
    report.kind = kind;
    report.cardsLeft = left;
    report.played = std::move(cards);
    report.multiplier = multiplier;
    report.turnSeconds = 20;
    return report;
}

// What the channel was asked to play.
struct Recording : sound::SoundDevice {
    // Borrowed from the test, which reads the log while the device itself belongs to the sound
    // module.
    std::vector<QString>* played;
    explicit Recording(std::vector<QString>* log) : played(log) {}
    bool Play(const QString& path, bool) override {
        played->push_back(path);
        return true;
    }
    bool Stop() override { return true; }
    bool SetVolume(int) override { return true; }
};

class PlayTest : public TableTest {
protected:
    void SetUp() override {
        // The base has to set up the table first; the players are then seated on it.
        TableTest::SetUp();
        SeatEveryone();
    }
    void TearDown() override {
        // Device and effects flag are global. They are reset here so that the next test starts
        // silent, whatever this one installed.
        sound::InstallDevice(nullptr);
        sound::effectsOn = false;
        TableTest::TearDown();
    }
};

TEST_F(PlayTest, AThreeCardPlayIsCentredOnItsAnchorWithItsWildFrame) {
    Send(Play(kLeft, 2, 3, {Played(5, kHeart), Played(9, kSpade, true, 6), Played(7, kSpade)}, 4,
              2));
    // Anchor 250: the row starts (0.11 x 3 + 0.39) x 90 to its left, a step is 0.22 x 80.
    const std::vector<int> lefts = {185, 203, 220};
    // The pictures count by rank from a base for each suit, 32 for hearts and 48 for spades. The
    // wild card keeps the picture of its printed nine, and the frame tells that it is a six.
    const std::vector<int> pictures = {32 + 5, 48 + 9, 48 + 7};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QLabel* card = cardImage[1][std::size_t(i)];
        EXPECT_FALSE(card->isHidden());
        // The row begins at 250 - 64.8 = 185.2. Steps of 17.6 lead to 202.8 and 220.4, which round
        // to 203 and 220.
        EXPECT_EQ(card->geometry(), QRect(lefts[std::size_t(i)], 310, 80, 108));
        EXPECT_EQ(PictureId(card), pictures[std::size_t(i)]);
    }
    EXPECT_EQ(table::tablePlay.tablePlayKind, rules::CombinationKind::straight);
    EXPECT_EQ(table::tablePlay.tablePlayCount, 3);
    EXPECT_EQ(table::tablePlay.tablePlayCards[0], 5 * 256 + kHeart);
    EXPECT_EQ(table::tablePlay.tablePlayCards[1], 6 * 256); // the wild nine stands for a six
    EXPECT_EQ(table::tablePlay.tablePlayCards[2], 7 * 256 + kSpade);
    EXPECT_FALSE(table::imgLzkuang[0]->isHidden());
    EXPECT_EQ(table::imgLzkuang[0]->pos(), QPoint(203, 310));
    EXPECT_EQ(table.seats[1].cardCount, 4);
    // The fan picture follows the cards left: 263 for four here, 260 for one in the alarm test.
    EXPECT_EQ(PictureId(table::shanImage[0]), 263);
    EXPECT_EQ(table::lblBeishu->text(), QStringLiteral("2"));
    // The seat's next play begins at this picture index. The three pictures just used stay
    // untouched behind it, so the former play can be shown again; that is why the single eight
    // below appears in picture 3.
    EXPECT_EQ(table::playBase[1], 3);

    // The next play of that seat takes fresh pictures and the former one leaves the table.
    Send(Play(kLeft, 2, 1, {Played(8, kClub)}, 3, 2));
    EXPECT_TRUE(cardImage[1][0]->isHidden());
    EXPECT_TRUE(table::imgLzkuang[0]->isHidden());
    EXPECT_FALSE(cardImage[1][3]->isHidden());
    EXPECT_EQ(table::formerPlay[1].count, 3);
    EXPECT_EQ(table::currentPlay[1].slots[0], 3);
}

TEST_F(PlayTest, WildCardsShowTheRanksTheyStandForWhereTheNextCardLeavesThemInView) {
    // Q-K-A made of a queen and two wild threes, on both screen sizes.
    for (const QSize screen : {kFullScreen, kSmallScreen}) {
        SCOPED_TRACE(screen.width());
        // The table is started anew for each size, so the players must be seated again before the
        // play is sent.
        Start(screen);
        SeatEveryone();
        Send(Play(kLeft, 2, 3,
                  {Played(12, kSpade), Played(3, kHeart, true, 13), Played(3, kClub, true, 14)},
                  4));
        const std::vector<QString> standsFor = {QStringLiteral("K"), QStringLiteral("A")};
        for (std::size_t f = 0; f < standsFor.size(); ++f) {
            SCOPED_TRACE(f);
            const QLabel* frame = table::imgLzkuang[f];
            // Frames are handed out to wild cards alone. The queen in picture 0 takes none, so
            // frame f lies over picture f + 1.
            const QLabel* card = cardImage[1][f + 1];
            EXPECT_FALSE(frame->isHidden());
            EXPECT_EQ(frame->geometry(), card->geometry());
            EXPECT_EQ(frame->property("standsFor").toString(), standsFor[f]);
            // The plate with the rank lies in the strip the next card leaves uncovered, where
            // the bare frame picture is clear.
            const QImage picture = frame->pixmap().toImage();
            ASSERT_EQ(picture.size(), card->size());
            // A step of 0.22 widths stays uncovered, and 0.11 is its middle. On a card of 80 x 108
            // this is the pixel 8, 59.
            const QPoint plate(static_cast<int>(0.11 * picture.width()),
                               static_cast<int>(0.55 * picture.height()));
            EXPECT_EQ(picture.pixelColor(plate).alpha(), 255);
            // The bare frame is scaled to the same size so that the same pixel can be compared. It
            // is clear there, so the opaque pixel above must come from the rank plate.
            const QImage bare =
                table::windowPicture(QStringLiteral("imgLzkuang")).scaled(picture.size()).toImage();
            EXPECT_EQ(bare.pixelColor(plate).alpha(), 0);
        }
    }
}

struct MultiplierRow {
    const char* name;
    std::int32_t value;
    int pointSize;
};

TEST_F(PlayTest, MultiplierTypeShrinksWithItsDigits) {
    // The rows have to run in this order: seven digits set no size of their own and keep the 7
    // that the six-digit row left.
    const std::vector<MultiplierRow> rows = {{"two digits", 48, 18},
                                             {"four digits", 1500, 12},
                                             {"five digits", 24000, 9},
                                             {"six digits", 480000, 7},
                                             {"seven digits keep the size", 4800000, 7}};
    for (const MultiplierRow& row : rows) {
        SCOPED_TRACE(row.name);
        Send(Play(kTop, 2, 1, {Played(9, kClub)}, 5, row.value));
        EXPECT_EQ(table::lblBeishu->text(), QString::number(row.value));
        EXPECT_EQ(table::lblBeishu->font().pointSize(), row.pointSize);
    }
    // A repeated value leaves the label alone.
    QFont font = table::lblBeishu->font();
    // None of the rows gives 30, so it survives only if the repeated value does not set the font
    // again. The card differs from the last play, so it is the equal multiplier that counts.
    font.setPointSize(30);
    table::lblBeishu->setFont(font);
    Send(Play(kTop, 2, 1, {Played(10, kClub)}, 5, 4800000));
    EXPECT_EQ(table::lblBeishu->font().pointSize(), 30);
}

TEST_F(PlayTest, OneCardLeftRaisesTheAlarmAndNoneTakesTheFan) {
    Send(Play(kRight, 2, 1, {Played(9, kClub)}, 1));
    EXPECT_FALSE(table::Speak[6]->isHidden());
    EXPECT_EQ(PictureId(table::Speak[6]), 402);
    // The three fans belong to the other seats, so their index is the position less one: left 0,
    // top 1, right 2.
    EXPECT_EQ(PictureId(table::shanImage[2]), 260);
    Send(Play(kRight, 2, 1, {Played(10, kClub)}, 0));
    EXPECT_TRUE(table::shanImage[2]->isHidden());
}

TEST_F(PlayTest, TheTopFanMovesWithItsCount) {
    Send(Play(kTop, 2, 1, {Played(9, kClub)}, 9));
    // With nine cards left the fan stands 12 pixels left of 440, at 428.
    EXPECT_EQ(table::shanImage[1]->x(), 440 - 3 * 4);
    EXPECT_FALSE(table::shanImage[1]->isHidden());
}

TEST_F(PlayTest, TheSeventhWildCardOfAGameHasNoFrame) {
    const rules::CardCode wild = Played(6, kDiamond, true, 9);
    // Six wild cards in one play take the frames 0 to 5.
    Send(Play(kLeft, 2, 3, std::vector<rules::CardCode>(6, wild), 5));
    for (int f = 0; f < 6; ++f)
        EXPECT_FALSE(table::imgLzkuang[std::size_t(f)]->isHidden());
    Send(Play(kTop, 2, 1, {wild}, 5));
    EXPECT_EQ(table::wildFrames[2].count, 1);
    // The numbering runs on from one seat's play to the next within a game. The seventh wild card
    // is still recorded, with index 6, one past the last frame, so nothing is drawn for it and no
    // earlier frame is taken away.
    EXPECT_EQ(table::wildFrames[2].frames[0], 6);
    // Frames of the left seat's play stay where they were.
    EXPECT_FALSE(table::imgLzkuang[5]->isHidden());
}

TEST_F(PlayTest, TheOwnPlayOnlyMovesTheMultiplier) {
    Send(Play(kOwn, 2, 2, {Played(9, kClub), Played(9, kHeart)}, 3, 4));
    EXPECT_EQ(table::lblBeishu->text(), QStringLiteral("4"));
    // The own play is not recorded as a play on the table and does not become the one to beat. Of
    // its report, the multiplier is what shows.
    EXPECT_EQ(table::currentPlay[0].count, 0);
    EXPECT_EQ(table::tablePlay.tablePlayKind, rules::CombinationKind::none);
}

TEST_F(PlayTest, ThePreviousRoundViewShowsTheFormerPlaysForAWhile) {
    Send(Play(kLeft, 2, 1, {Played(5, kClub)}, 5));
    // The second play makes the first one the former play: picture 0 holds the five, picture 1 the
    // six.
    Send(Play(kLeft, 2, 1, {Played(6, kClub)}, 4));
    table::showFormerPlays();
    // The flag reads false while the former plays are in view and true once the current ones are
    // back.
    EXPECT_FALSE(table::formerShown);
    EXPECT_TRUE(table::Timerformer()->isActive());
    EXPECT_EQ(table::Timerformer()->interval(), 3000);
    EXPECT_FALSE(cardImage[1][0]->isHidden());
    EXPECT_TRUE(cardImage[1][1]->isHidden());
    // Firing the signal directly runs the connected handler at once, without the three seconds of
    // waiting.
    QMetaObject::invokeMethod(table::Timerformer(), "timeout", Qt::DirectConnection);
    EXPECT_TRUE(table::formerShown);
    EXPECT_FALSE(table::Timerformer()->isActive());
    EXPECT_TRUE(cardImage[1][0]->isHidden());
    EXPECT_FALSE(cardImage[1][1]->isHidden());

    // A trick closed before the view does not come back after it.
    Send(Play(kTop, wire::sub::newTrick, 1, {Played(7, kClub)}, 5));
    EXPECT_TRUE(cardImage[1][1]->isHidden());
    table::showFormerPlays();
    // Called directly here, in place of the timer.
    table::restoreCurrentPlays();
    EXPECT_TRUE(cardImage[1][1]->isHidden());
    EXPECT_FALSE(cardImage[2][0]->isHidden());
}

TEST_F(PlayTest, BombsSpeakInThePlayersVoiceAndOrdinaryPlaysClick) {
    std::vector<QString> played;
    sound::InstallDevice(std::make_unique<Recording>(&played));
    sound::effectsOn = true;
    table.players[3].voicePart1 = "ab";
    table.players[3].voicePart2 = "cd";
    table.players[3].sex = 1;
    Send(Play(kRight, 2, 12, {Played(5, kDiamond, true), Played(6, kClub, true)}, 5));
    // Only the voice has reached the device so far. The effect is held back as pending, so the two
    // do not start together.
    ASSERT_EQ(played.size(), 1U);
    // The name joins both voice parts of the player in the right seat, the sex 1 and then 007.
    EXPECT_EQ(played[0], sound::voiceDir + QStringLiteral("vabcd1007.wav"));
    // The rocket's effect follows the voice.
    EXPECT_EQ(sound::pendingEffect, sound::voiceDir + QStringLiteral("sys060.wav"));

    Send(Play(kLeft, 2, 1, {Played(9, kClub)}, 5));
    ASSERT_EQ(played.size(), 2U);
    EXPECT_EQ(played[1], sound::voiceDir + QStringLiteral("sys070.wav"));

    // Without effects a bomb is silent.
    sound::effectsOn = false;
    // The count stays at 2, so with effects off neither the voice nor a click is played.
    Send(Play(kTop, 2, 10, std::vector<rules::CardCode>(4, Played(8, kClub)), 5));
    EXPECT_EQ(played.size(), 2U);
}

} // namespace
} // namespace vantrel::testing
