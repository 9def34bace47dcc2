// The table window as start-up lays it out, on a full-size and on a reduced screen.
#include "app/app.h"
#include "game/table_state.h"
#include "protocol/wire/server_messages.h"
#include "rules/card.h"
#include "table_window.h"
#include "ui/table/table.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace vantrel;

// Both sides shrink by the same factor, 800 / 1024 = 600 / 768 = 0.78125, so one scale serves
// places and sizes alike.
constexpr QSize kFullScreen{1024, 768};
constexpr QSize kSmallScreen{800, 600};

// Runs a started table window whose parts are reached through the globals in app. A test may start
// twice, once for each screen; control pointers taken before the second start belong to the old
// window and must be fetched again.
class LayoutTest : public testing::Test {
protected:
    void start(QSize screen) {
        // The old window goes first. Assignment alone would build the new one while the old is
        // still alive, and both would share the globals in app.
        window.reset();
        window = std::make_unique<TableWindow>(screen);
        ASSERT_TRUE(window->started());
    }
    void TearDown() override { window.reset(); }

    std::unique_ptr<TableWindow> window;
};

// A control by its design name; the rows below name each control once.
using ControlOf = std::function<QWidget*()>;

struct Place {
    const char* name;
    // Called when a row is checked, not when the rows are built: the rows are static and outlive
    // the windows, so a stored pointer would belong to the window of an earlier start.
    ControlOf control;
    QRect full;    // at scale 1: left, top and, when not empty, the size
    QRect reduced; // at scale 0.78125
};

// The zero size makes the rectangle empty, which tells expectPlaces to compare the position alone.
QRect at(int left, int top) {
    return {left, top, 0, 0};
}

const std::vector<Place>& places() {
    using namespace table;
    // A reduced value is usually the full one times 0.78125, rounded: the own avatar's top, 668,
    // gives 521.9 and so 522. Some rows differ and must not be recomputed that way. The exit
    // button lies three steps of 55 after 506, at 671, where 858 scaled would give 670. The
    // seconds end with the clock, 757 + 25 = 719 + 63 = 782. The arrange button stays 10 pixels
    // from the right edge, 800 - 10 - 48 = 742. The left fan keeps its left of 10, and the system
    // lines are 12 high, not 10.
    static const std::vector<Place> rows = {
        {"own avatar",
         [] { return app::tablePresentation->Tou[0]; },
         {10, 668, 85, 90},
         {8, 522, 66, 70}},
        {"left avatar",
         [] { return app::tablePresentation->Tou[1]; },
         {7, 15, 70, 62},
         {5, 12, 55, 48}},
        {"right avatar",
         [] { return app::tablePresentation->Tou[3]; },
         {693, 15, 70, 62},
         {541, 12, 55, 48}},
        {"send button",
         [] { return app::tablePresentation->AnNiu[0]; },
         {573, 730, 50, 30},
         {448, 570, 39, 23}},
        {"chat button",
         [] { return app::tablePresentation->AnNiu[1]; },
         {648, 699, 60, 30},
         {506, 546, 47, 23}},
        {"hide button ends the first row", [] { return app::tablePresentation->AnNiu[4]; },
         at(858, 699), at(671, 546)},
        {"record button starts the second row", [] { return app::tablePresentation->AnNiu[5]; },
         at(648, 731), at(506, 571)},
        {"exit button ends the second row", [] { return app::tablePresentation->AnNiu[8]; },
         at(858, 731), at(671, 571)},
        {"top name", [] { return app::tablePresentation->Nid[2]; }, at(509, 15), at(398, 12)},
        {"right money", [] { return app::tablePresentation->Cash[3]; }, at(852, 40), at(666, 31)},
        {"own level", [] { return app::tablePresentation->Level[0]; }, at(181, 744), at(141, 581)},
        {"location strip ends inside the table",
         [] { return app::tablePresentation->imgLocation; },
         {630, 654, 394, 39},
         {492, 511, 308, 30}},
        {"second phrase button moves with the strip",
         [] { return app::tablePresentation->imgword2; },
         {638, 675, 57, 13},
         {498, 527, 45, 10}},
        {"right ready mark", [] { return app::tablePresentation->OK[3]; }, at(900, 280),
         at(703, 219)},
        {"clock",
         [] { return app::tablePresentation->Time_Img; },
         {920, 778, 81, 38},
         {719, 608, 63, 30}},
        {"clock seconds to the clock's right edge",
         [] { return app::tablePresentation->Number; },
         {968, 783, 33, 24},
         {757, 612, 25, 19}},
        {"pass",
         [] { return app::tablePresentation->Operation[2]; },
         {400, 470, 60, 40},
         {313, 367, 47, 31}},
        {"hint", [] { return app::tablePresentation->Operation[1]; }, at(478, 470), at(374, 367)},
        {"play", [] { return app::tablePresentation->Operation[0]; }, at(556, 470), at(435, 367)},
        {"arrange",
         [] { return app::tablePresentation->Operation[3]; },
         {952, 629, 62, 25},
         {742, 491, 48, 20}},
        {"restore", [] { return app::tablePresentation->Operation[5]; }, at(952, 579),
         at(742, 451)},
        {"left fan, its left unscaled",
         [] { return app::tablePresentation->shanImage[0]; },
         {10, 280, 150, 150},
         {10, 219, 117, 117}},
        {"top fan", [] { return app::tablePresentation->shanImage[1]; }, at(430, 90), at(336, 70)},
        {"top bubble below the top avatar",
         [] { return app::tablePresentation->Speak[2]; },
         {406, 64, 129, 100},
         {317, 50, 101, 78}},
        {"right bubble ends inside the table",
         [] { return app::tablePresentation->Speak[3]; },
         {885, 280, 131, 102},
         {692, 219, 102, 80}},
        {"left alarm above the left bubble", [] { return app::tablePresentation->Speak[4]; },
         at(8, 174), at(6, 136)},
        {"top alarm right of the top fan",
         [] { return app::tablePresentation->Speak[5]; },
         {590, 86, 131, 102},
         {461, 67, 102, 80}},
        {"right alarm above the right bubble", [] { return app::tablePresentation->Speak[6]; },
         at(885, 174), at(692, 136)},
        {"first system line",
         [] { return app::mainForm->Sysmsg[0]; },
         {312, 696, 281, 13},
         {244, 542, 220, 12}},
        {"second system line",
         [] { return app::mainForm->Sysmsg[1]; },
         {312, 709, 281, 13},
         {244, 554, 220, 12}},
        {"chat box",
         [] { return app::tablePresentation->Chat; },
         {312, 732, 250, 33},
         {244, 572, 195, 26}},
        {"chat history label",
         [] { return app::tablePresentation->Lbchat; },
         {594, 695, 25, 33},
         {464, 543, 20, 26}},
        {"bird",
         [] { return app::tablePresentation->Bird; },
         {936, 680, 82, 80},
         {731, 531, 64, 63}},
        {"web pane over the bird",
         [] { return app::tablePresentation->WebBrowser1; },
         {938, 682, 82, 80},
         {733, 533, 64, 63}},
        {"third rule note", [] { return app::tablePresentation->lbfont[2]; }, at(424, 344),
         at(321, 269)},
        {"wealth mark", [] { return app::tablePresentation->Imgwealth; }, at(8, 517), at(6, 404)},
        {"wealth label", [] { return app::tablePresentation->lbwealth; }, at(56, 517), at(52, 404)},
    };
    return rows;
}

// Reads whichever window is running, so start must have been called with the screen that `reduced`
// stands for. A null control ends the pass at its row, because its place cannot be read; a wrong
// place is reported and the pass goes on.
void expectPlaces(bool reduced) {
    for (const Place& row : places()) {
        const QWidget* control = row.control();
        ASSERT_NE(control, nullptr) << row.name;
        const QRect& expected = reduced ? row.reduced : row.full;
        EXPECT_EQ(control->pos(), expected.topLeft()) << row.name;
        if (!expected.isEmpty()) {
            EXPECT_EQ(control->size(), expected.size()) << row.name;
        }
    }
}

TEST_F(LayoutTest, FullScreenUsesEveryDesignPlaceUnchanged) {
    start(kFullScreen);
    EXPECT_EQ(app::mainForm->layoutScaleX, 1.0);
    expectPlaces(false);
}

TEST_F(LayoutTest, ReducedScreenScalesEveryPlace) {
    start(kSmallScreen);
    // 0.78125 is 25/32 and has an exact binary form, so the doubles can be compared for equality.
    EXPECT_EQ(app::mainForm->layoutScaleX, 0.78125);
    expectPlaces(true);
}

TEST_F(LayoutTest, OperationButtonsReadPassHintPlayAndStartHiddenAndDisabled) {
    start(kFullScreen);
    // The array order is not the screen order: from left to right stand elements 2, 1 and 0, 78
    // pixels apart.
    EXPECT_EQ(app::tablePresentation->Operation[2]->x(), 400);
    EXPECT_EQ(app::tablePresentation->Operation[1]->x(), 478);
    EXPECT_EQ(app::tablePresentation->Operation[0]->x(), 556);
    // One picture id for each element of Operation, in array order. The loop below takes its
    // length from the array, so an element added there needs an entry here.
    const std::vector<int> pictures = {178, 181, 184, 187, 189, 191};
    for (std::size_t i = 0; i < app::tablePresentation->Operation.size(); ++i) {
        // isHidden reads the button's own flag, so the result does not depend on whether the
        // window itself is shown.
        EXPECT_TRUE(app::tablePresentation->Operation[i]->isHidden()) << i;
        EXPECT_FALSE(app::tablePresentation->Operation[i]->isEnabled()) << i;
        EXPECT_EQ(app::tablePresentation->Operation[i]->property("pictureId").toInt(), pictures[i])
            << i;
    }
}

TEST_F(LayoutTest, EveryControlArrayHasItsElements) {
    start(kFullScreen);
    struct Array {
        const char* name;
        // Copied into vectors, arrays of different lengths, which are different types, can share
        // one loop.
        std::vector<QLabel*> elements;
    };
    using namespace table;
    const std::vector<Array> arrays = {
        {"imgLzkuang",
         {app::tablePresentation->imgLzkuang.begin(), app::tablePresentation->imgLzkuang.end()}},
        {"Tou", {app::tablePresentation->Tou.begin(), app::tablePresentation->Tou.end()}},
        {"AnNiu", {app::tablePresentation->AnNiu.begin(), app::tablePresentation->AnNiu.end()}},
        {"Nid", {app::tablePresentation->Nid.begin(), app::tablePresentation->Nid.end()}},
        {"Cash", {app::tablePresentation->Cash.begin(), app::tablePresentation->Cash.end()}},
        {"Level", {app::tablePresentation->Level.begin(), app::tablePresentation->Level.end()}},
        {"Operation",
         {app::tablePresentation->Operation.begin(), app::tablePresentation->Operation.end()}},
        {"shanImage",
         {app::tablePresentation->shanImage.begin(), app::tablePresentation->shanImage.end()}},
        {"Speak", {app::tablePresentation->Speak.begin(), app::tablePresentation->Speak.end()}},
        {"OK", {app::tablePresentation->OK.begin(), app::tablePresentation->OK.end()}},
        {"lbfont", {app::tablePresentation->lbfont.begin(), app::tablePresentation->lbfont.end()}},
        {"cardImage0",
         {app::tablePresentation->cardImage[0].begin(),
          app::tablePresentation->cardImage[0].end()}},
        {"cardImage3",
         {app::tablePresentation->cardImage[3].begin(),
          app::tablePresentation->cardImage[3].end()}},
    };
    for (const Array& array : arrays)
        for (std::size_t i = 0; i < array.elements.size(); ++i) {
            ASSERT_NE(array.elements[i], nullptr) << array.name << i;
            // The name carries the index, as in Tou(0) or cardImage3(13), so two elements that
            // changed places would fail here even though neither is null.
            EXPECT_EQ(array.elements[i]->objectName(),
                      QStringLiteral("%1(%2)").arg(array.name).arg(i));
            EXPECT_EQ(array.elements[i]->parentWidget(), app::mainForm.get()) << array.name << i;
        }
    // The own row, position 0, has larger cards than the rows of the other seats.
    EXPECT_EQ(app::tablePresentation->cardImage[0][13]->size(), QSize(90, 120));
    EXPECT_EQ(app::tablePresentation->cardImage[2][13]->size(), QSize(80, 108));
}

TEST_F(LayoutTest, TableButtonsShowTheirNormalPicturesAtBothScales) {
    // Send, chat, start, then settings onwards: the continue pair is skipped.
    const std::vector<int> full = {150, 152, 154, 158, 160, 162, 164, 166, 168};
    for (const QSize screen : {kFullScreen, kSmallScreen}) {
        start(screen);
        const bool reduced = screen == kSmallScreen;
        for (std::size_t i = 0; i < vantrel::app::tablePresentation->AnNiu.size(); ++i) {
            // On the reduced screen only the first button keeps its full-size picture; the others
            // move by 131, for example from 152 to 283 and from 168 to 299.
            const int expected = reduced && i > 0 ? full[i] + 131 : full[i];
            EXPECT_EQ(vantrel::app::tablePresentation->AnNiu[i]->property("pictureId").toInt(),
                      expected)
                << i;
            EXPECT_FALSE(vantrel::app::tablePresentation->AnNiu[i]->isHidden()) << i;
            EXPECT_FALSE(vantrel::app::tablePresentation->buttonPressed[i]) << i;
        }
    }
}

TEST_F(LayoutTest, FanKeepsItsPictureSizeAtFullScaleAndIsStretchedOnAReducedScreen) {
    start(kFullScreen);
    // Fans exist for positions 1 to 3, so position p uses shanImage[p - 1]. Fourteen cards give
    // picture 260 + 14 - 1 = 273.
    vantrel::app::tablePresentation->showFan(1, 14);
    const QLabel* fan = vantrel::app::tablePresentation->shanImage[0];
    EXPECT_FALSE(fan->isHidden());
    EXPECT_EQ(fan->property("pictureId").toInt(), 273);
    EXPECT_EQ(fan->size(), fan->pixmap().size());
    // fanSizes is indexed by the number of cards less one. The 206 x 141 found here becomes 160.9
    // x 110.2 on the reduced screen, which rounds to the 161 x 110 expected below.
    EXPECT_EQ(vantrel::app::tablePresentation->fanSizes[13].height, 141);
    EXPECT_EQ(vantrel::app::tablePresentation->fanSizes[13].width, 206);

    start(kSmallScreen);
    // The restart has replaced the controls, so the fan is shown again and read through the array,
    // not through the pointer taken above.
    vantrel::app::tablePresentation->showFan(1, 14);
    EXPECT_EQ(vantrel::app::tablePresentation->shanImage[0]->size(), QSize(161, 110));
    vantrel::app::tablePresentation->showFan(3, 1);
    EXPECT_EQ(vantrel::app::tablePresentation->shanImage[2]->size(),
              QSize(61, 80)); // 78 x 103 scaled
    // A fan of no cards has no picture of its own, since the first id already stands for one card;
    // the label is hidden instead.
    vantrel::app::tablePresentation->showFan(3, 0);
    EXPECT_TRUE(vantrel::app::tablePresentation->shanImage[2]->isHidden());
}

TEST_F(LayoutTest, ResetSetsTheAnchorsForTheScale) {
    struct Anchor {
        int position;
        QPoint play, hand;
    };
    // Places at scale 1. Those of the reduced screen are derived in the loop: (250, 310) becomes
    // (195.3, 242.2) and is expected at (195, 242).
    const std::vector<Anchor> full = {{0, {500, 440}, {500, 565}},
                                      {1, {250, 310}, {120, 310}},
                                      {2, {500, 190}, {440, 96}},
                                      {3, {760, 310}, {810, 310}}};
    for (const QSize screen : {kFullScreen, kSmallScreen}) {
        start(screen);
        vantrel::app::tablePresentation->resetTable();
        const double s = screen == kFullScreen ? 1.0 : 0.78125;
        for (const Anchor& row : full) {
            const table::SeatAnchors& anchor =
                vantrel::app::tablePresentation->anchors[std::size_t(row.position)];
            // toPoint rounds to the nearest pixel where a cast to int would cut off: 440 x 0.78125
            // = 343.75 has to become 344.
            EXPECT_EQ(QPoint(anchor.playX, anchor.playY), (QPointF(row.play) * s).toPoint())
                << row.position;
            EXPECT_EQ(QPoint(anchor.handX, anchor.handY), (QPointF(row.hand) * s).toPoint())
                << row.position;
        }
        // The top of the own row equals the hand anchor of position 0: 565 at full size, and 565 x
        // 0.78125 = 441.4 when reduced.
        EXPECT_EQ(vantrel::app::tablePresentation->ownRowTop, screen == kFullScreen ? 565 : 441);
    }
}

// Everything of the table the reset touches, to compare two resets.
struct Snapshot {
    std::vector<std::string> controls;
    std::vector<int> values;
    // Compares both lists element by element, order included, so two snapshots are comparable only
    // when they come from the same window.
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot() {
    Snapshot shot;
    // Children are listed in an order that raise() and lower() change, so a second reset that
    // leaves the controls stacked differently is noticed as well.
    for (const QWidget* control : app::mainForm->findChildren<QWidget*>()) {
        const auto* label = qobject_cast<const QLabel*>(control);
        // One string for each control: hidden or shown, place, size, enabled or not, and font
        // size. Labels add their text and picture id, and a label that never got a picture reads
        // #0, because an invalid property converts to 0.
        shot.controls.push_back(
            control->objectName().toStdString() + (control->isHidden() ? " hidden " : " shown ") +
            std::to_string(control->x()) + "," + std::to_string(control->y()) + " " +
            std::to_string(control->width()) + "x" + std::to_string(control->height()) +
            (control->isEnabled() ? " on " : " off ") +
            std::to_string(control->font().pointSize()) +
            (label ? " " + label->text().toStdString() + " #" +
                         std::to_string(label->property("pictureId").toInt())
                   : std::string()));
    }
    for (const table::SeatAnchors& anchor : vantrel::app::tablePresentation->anchors)
        shot.values.insert(shot.values.end(),
                           {anchor.playX, anchor.playY, anchor.handX, anchor.handY});
    shot.values.insert(shot.values.end(), {vantrel::app::tablePresentation->ownRowTop,
                                           vantrel::app::tablePresentation->lastBubblePos,
                                           vantrel::app::tablePresentation->tableMultiplier});
    // Of the plays and wild frames only the count is recorded; cards that remain in the array
    // behind a count of 0 do not make two snapshots differ.
    for (int p = 0; p < 4; ++p)
        shot.values.insert(shot.values.end(),
                           {vantrel::app::tablePresentation->playBase[std::size_t(p)],
                            vantrel::app::tablePresentation->currentPlay[std::size_t(p)].count,
                            vantrel::app::tablePresentation->formerPlay[std::size_t(p)].count,
                            vantrel::app::tablePresentation->wildFrames[std::size_t(p)].count});
    return shot;
}

// A table in the middle of a game: cards, a fan, a bubble, the clock, the multiplier, the wealth.
void dressAsInPlay() {
    using namespace table;
    // Needs a started window. What follows sets values away from those the reset must produce, so
    // that the checks after it cannot pass on a table that was clear from the beginning.
    for (QLabel* card : app::tablePresentation->cardImage[0])
        card->show();
    app::tablePresentation->cardImage[0][3]->move(app::tablePresentation->cardImage[0][3]->x(),
                                                  400);
    // Hiding a card does not enable it again, so this state survives unless the reset undoes it
    // separately.
    app::tablePresentation->cardImage[0][5]->setEnabled(false);
    app::tablePresentation->cardImage[2][0]->show();
    app::tablePresentation->showFan(2, 9);
    // A hidden label keeps its picture, which is why the test looks for an empty pixmap on the
    // bubbles rather than for a hidden label.
    loadResourcePicture(235, u"GIF", app::tablePresentation->Speak[2]);
    app::tablePresentation->Speak[2]->show();
    app::tablePresentation->Time_Img->show();
    app::tablePresentation->Number->show();
    app::tablePresentation->imgLzkuang[4]->show();
    app::tablePresentation->imgBeishu->show();
    app::tablePresentation->lblBeishu->setText(QStringLiteral("1500"));
    app::tablePresentation->lblBeishu->show();
    app::tablePresentation->lbwealth->setText(QStringLiteral("300"));
    app::tablePresentation->lbwealth->show();
    app::tablePresentation->Imgwealth->show();
    app::tablePresentation->lbfont[1]->show();
    for (QLabel* button :
         {app::tablePresentation->Operation[0], app::tablePresentation->Operation[1],
          app::tablePresentation->Operation[2]})
        button->show();
    // The last value in this aggregate and in the next is the count, which the test expects to be
    // 0 after the reset.
    app::tablePresentation->currentPlay[1] = {{3, 4, 5}, 3};
    app::tablePresentation->wildFrames[3] = {{0}, 1};
    app::tablePresentation->playBase[2] = 6;
    // The test names no expected value for this one; it is only compared between the two
    // snapshots.
    app::tablePresentation->lastBubblePos = 2;
    app::tablePresentation->tableMultiplier = 1500;
}

TEST_F(LayoutTest, ResetClearsTheTableAndASecondResetChangesNothing) {
    for (const QSize screen : {kFullScreen, kSmallScreen}) {
        start(screen);
        dressAsInPlay();
        vantrel::app::tablePresentation->resetTable();
        // Comparing two resets shows that a second one changes nothing, but a reset that did
        // nothing at all would pass too. The fixed values checked further down close that gap.
        const Snapshot once = snapshot();
        vantrel::app::tablePresentation->resetTable();
        EXPECT_EQ(snapshot(), once);

        using namespace table;
        for (const auto& row : app::tablePresentation->cardImage)
            for (const QLabel* card : row)
                EXPECT_TRUE(card->isHidden());
        EXPECT_TRUE(app::tablePresentation->cardImage[0][5]->isEnabled());
        for (const QLabel* bubble : app::tablePresentation->Speak)
            EXPECT_TRUE(bubble->pixmap().isNull());
        // The casts give the list a single element type, whatever class each control has.
        // shanImage[1] is the fan of position 2, which showFan(2, 9) put up.
        for (const QWidget* gone :
             {static_cast<const QWidget*>(app::tablePresentation->shanImage[1]),
              static_cast<const QWidget*>(app::tablePresentation->Time_Img),
              static_cast<const QWidget*>(app::tablePresentation->Number),
              static_cast<const QWidget*>(app::tablePresentation->imgLzkuang[4]),
              static_cast<const QWidget*>(app::tablePresentation->imgBeishu),
              static_cast<const QWidget*>(app::tablePresentation->lblBeishu),
              static_cast<const QWidget*>(app::tablePresentation->lbwealth),
              static_cast<const QWidget*>(app::tablePresentation->Imgwealth),
              static_cast<const QWidget*>(app::tablePresentation->lbfont[1]),
              static_cast<const QWidget*>(app::tablePresentation->Operation[0])})
            EXPECT_TRUE(gone->isHidden()) << gone->objectName().toStdString();
        // The cleared value is 1, not 0 or an empty text, both for this label and for
        // tableMultiplier below.
        EXPECT_EQ(app::tablePresentation->lbwealth->text(), QStringLiteral("1"));
        EXPECT_EQ(app::tablePresentation->lblBeishu->font().pointSize(), 18);
        EXPECT_EQ(app::tablePresentation->tableMultiplier, 1);
        EXPECT_EQ(app::tablePresentation->currentPlay[1].count, 0);
        EXPECT_EQ(app::tablePresentation->wildFrames[3].count, 0);
        EXPECT_EQ(app::tablePresentation->playBase[2], 0);
    }
}

TEST_F(LayoutTest, LocationStripShowsWholeInsideTheTableArea) {
    for (const QSize screen : {kFullScreen, kSmallScreen}) {
        start(screen);
        // geometry() is in the parent's coordinates, so the comparisons need the strip, Pic1 and
        // the parts to have the same parent. Touching edges count as inside: at full size the
        // strip's last column is 630 + 394 - 1 = 1023, the last one of a table 1024 wide.
        const QRect strip = vantrel::app::tablePresentation->imgLocation->geometry();
        EXPECT_TRUE(app::mainForm->Pic1.geometry().contains(strip)) << screen.width();
        for (const QWidget* part :
             {static_cast<QWidget*>(vantrel::app::tablePresentation->imgword1),
              static_cast<QWidget*>(vantrel::app::tablePresentation->imgword2),
              static_cast<QWidget*>(&app::mainForm->Location)})
            EXPECT_TRUE(strip.contains(part->geometry()))
                << screen.width() << " " << part->objectName().toStdString();
    }
}

TEST_F(LayoutTest, ClockSecondsShowThreeDigitsWhole) {
    for (const QSize screen : {kFullScreen, kSmallScreen}) {
        start(screen);
        const QLabel* seconds = vantrel::app::tablePresentation->Number;
        // Measured in the label's own font at each scale, because a label that is too narrow cuts
        // its text off instead of shrinking it. contentsRect leaves out the frame and margins,
        // where no digit can be drawn.
        EXPECT_LE(seconds->fontMetrics().horizontalAdvance(QStringLiteral("120")),
                  seconds->contentsRect().width())
            << screen.width();
        // At full size the right edges coincide, 968 + 33 = 920 + 81 = 1001, so seconds one pixel
        // wider would fail.
        EXPECT_TRUE(
            vantrel::app::tablePresentation->Time_Img->geometry().contains(seconds->geometry()))
            << screen.width();
    }
}

// A bomb of four nines as a report carries it.
std::vector<wire::CardWord> fourNines() {
    std::vector<wire::CardWord> cards;
    // A suit is a single bit, 1, 2, 4 or 8, not a number from 0 to 3.
    for (int suit : {1, 2, 4, 8})
        cards.push_back(rules::makeCard(9, suit));
    return cards;
}

TEST_F(LayoutTest, APlayStaysInFrontOfItsSeatsFan) {
    start(kFullScreen);
    vantrel::app::tablePresentation->resetTable();
    vantrel::app::tablePresentation->showPlay(2, 11, fourNines(), 6, game::PlayerRecord{});
    vantrel::app::tablePresentation->showFan(2, 7); // a draw refreshes the fan after the play
    // Counts the cards that meet the fan; without it the test would pass when no card overlaps the
    // fan at all.
    int covered = 0;
    for (const QLabel* card : vantrel::app::tablePresentation->cardImage[2]) {
        if (card->isHidden()) continue;
        // Cards and fan are direct children of the window, so their geometries can be intersected
        // as they are, and the centre of the overlap is a valid point for the window's childAt.
        // shanImage[1] is the fan of position 2.
        const QRect overlap =
            card->geometry() & vantrel::app::tablePresentation->shanImage[1]->geometry();
        if (overlap.isEmpty()) continue;
        ++covered;
        // The cards overlap each other too: what shows there is one of the played cards.
        const QWidget* seen = app::mainForm->childAt(overlap.center());
        EXPECT_NE(std::find(vantrel::app::tablePresentation->cardImage[2].begin(),
                            vantrel::app::tablePresentation->cardImage[2].end(), seen),
                  vantrel::app::tablePresentation->cardImage[2].end())
            << card->objectName().toStdString() << " under " << seen->objectName().toStdString();
    }
    EXPECT_GT(covered, 0) << "the top seat's play lies partly on its fan";
}

TEST_F(LayoutTest, UncoveredHandLiesWhereTheSeatPlays) {
    start(kFullScreen);
    // The reset sets the anchors from which the hand is laid out and hides the cards, on which the
    // last check depends.
    vantrel::app::tablePresentation->resetTable();
    // Each entry holds a card and the slot of the label that shows it. The slots 4, 0 and 9 are
    // out of order, so a layout that took labels by running number would fail.
    game::SeatRecord seat;
    seat.cardCount = 3;
    seat.cards[0] = {rules::makeCard(14, 8), 4}; // ace of spades
    seat.cards[1] = {rules::makeCard(10, 4), 0}; // ten of hearts
    seat.cards[2] = {rules::makeCard(3, 1), 9};  // three of diamonds
    vantrel::app::tablePresentation->arrangeOtherHand(1, seat);
    // Centred on the play anchor (250, 310): start 250 - 0.72 x 90 + 40, then 0.22 of 80 per card.
    const std::vector<std::pair<int, int>> slotsAndLefts = {{4, 225}, {0, 243}, {9, 260}};
    // At scale 1 the id is 16 x the number of the suit's bit + rank: spades are bit 3, so 48 + 14
    // = 62; hearts are bit 2, so 32 + 10 = 42; diamonds are bit 0, which leaves 3.
    const std::vector<int> pictures = {62, 42, 3};
    for (std::size_t j = 0; j < slotsAndLefts.size(); ++j) {
        const QLabel* card =
            vantrel::app::tablePresentation->cardImage[1][std::size_t(slotsAndLefts[j].first)];
        EXPECT_FALSE(card->isHidden()) << j;
        // The exact lefts are 225.2, 242.8 and 260.4, with a step of 17.6, and each is rounded by
        // itself. Adding a step already rounded to 18 would put the last card at 261. The top is
        // the play anchor's 310 for all three.
        EXPECT_EQ(card->pos(), QPoint(slotsAndLefts[j].second, 310)) << j;
        EXPECT_EQ(card->property("pictureId").toInt(), pictures[j]) << j;
    }
    // No card of the seat names slot 1, so its label must stay as the reset left it.
    EXPECT_TRUE(vantrel::app::tablePresentation->cardImage[1][1]->isHidden());
}

} // namespace
