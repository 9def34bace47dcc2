// The operation buttons, card clicks, keys of the table picture and the tick's automatic turn.
#include "app/app.h"
#include "app/forward.h"
#include "net/net.h"
#include "own_play_fixture.h"
#include "protocol/dispatch/handlers.h"
#include "protocol/table_state.h"
#include "protocol/wire/wire.h"
#include "table/own_play.h"
#include "table/play_display.h"
#include "table/select_form.h"
#include "table/table.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace vantrel::testing {
namespace {

using rules::CombinationKind;

// These values index table::Operation and are what onOperationClick takes. Button i has its
// pictures from 3 * i on: normal, hovered, disabled, so the disabled hint button shows entry 5.
enum { kPlay = 0, kHint = 1, kPass = 2, kArrange = 3, kFormer = 4, kRestore = 5 };

// Byte 15 is 1 for a pass and 2 for a play. The remaining bytes are zero, and tests compare the
// whole frame.
wire::Frame PassFrame() {
    wire::Frame frame{};
    frame[3] = 7;
    frame[6] = kOwnSeat;
    frame[15] = 1;
    return frame;
}

// Sends the event straight to the widget and returns once it is handled, so the effect can be
// checked on the next line. No release follows.
void Press(QWidget* target, Qt::MouseButton button) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), button, button,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
}

void Click(QWidget* target) {
    Press(target, Qt::LeftButton);
    // The last button argument is the state after the event, hence NoButton for a release.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
}

void Key(QWidget* target, int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

TEST_F(OwnPlayTest, HintCyclesThroughTwoCandidatesAndStartsAgain) {
    Table(CombinationKind::single, {9});
    Hand({Card(15, kHearts, 1), Card(10, kSpades, 2), Card(5, kDiamonds, 3), Card(4, kClubs, 4)});
    // Bit i stands for hand entry i. Over a 9 the 10 comes first (entry 1, 0b0010), then the 15
    // (entry 0, 0b0001), and the third click starts over.
    const std::vector<rules::RaisedMask> expected = {0b0010, 0b0001, 0b0010};
    for (std::size_t click = 0; click < expected.size(); ++click) {
        SCOPED_TRACE(click);
        Click(table::Operation[kHint]);
        EXPECT_EQ(table::raisedCards(), expected[click]);
    }
    EXPECT_TRUE(Queued().empty());
    // One hint sound per click, and no pass sound as long as there is a candidate.
    EXPECT_EQ(sounds, (std::vector<QString>(3, QStringLiteral("sys110.wav"))));
}

TEST_F(OwnPlayTest, HintWithNoCandidatePassesAfterTheHintSound) {
    // Nothing in the hand beats a 15, so the hint turns into a pass.
    Table(CombinationKind::single, {15});
    Hand({Card(9, kHearts, 1), Card(6, kSpades, 2), Card(5, kDiamonds, 3)});
    // Raised beforehand to show that the pass also lowers the cards.
    Raise({1});
    table::onOperationClick(kHint);

    EXPECT_EQ(Queued(), std::vector<wire::Frame>{PassFrame()});
    EXPECT_EQ(sounds, (std::vector<QString>{QStringLiteral("sys110.wav"), QStringLiteral("sys080.wav")}));
    EXPECT_EQ(table::raisedCards(), 0);
    EXPECT_FALSE(protocol::table.selectionOpen);
    EXPECT_FALSE(net::tickSlots[net::kTurnSlot].armed);
    // Play, hint and pass are the buttons of the turn; the pass hides and disables them and gives
    // them their disabled pictures, entries 2, 5 and 8.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(table::Operation[i]->isHidden());
        EXPECT_FALSE(table::Operation[i]->isEnabled());
        EXPECT_EQ(table::Operation[i]->property("pictureId").toInt(), table::operationPictureIds[3 * i + 2]);
    }
}

TEST_F(OwnPlayTest, TheLeadHintRaisesTheFirstGroupTwentyPixelsUp) {
    // No table play is set, so the hint is for a lead. The expected bit 4 is the last entry, the 5
    // of clubs.
    Hand({Card(16, 1, 1, true), Card(12, kSpades, 2), Card(6, kSpades, 3), Card(6, kHearts, 4), Card(5, kClubs, 5)});
    table::onOperationClick(kHint);
    EXPECT_EQ(table::raisedCards(), 0b10000);  // the 5 comes first in the lead order, held once
    EXPECT_EQ(Picture(4)->y(), table::ownRowTop - 20);
}

TEST_F(OwnPlayTest, PlayHintAndPassDoNothingOnceTheTurnRanOutWhileRestoreStillWorks) {
    Table(CombinationKind::single, {9});
    Hand({Card(15, kHearts, 1), Card(10, kSpades, 2)});
    // The raised card stays up through all three clicks, which shows that they return before
    // touching the hand; restore does not depend on this flag.
    protocol::table.turnOpen = false;
    Raise({0});
    for (int index : {kPlay, kHint, kPass}) table::onOperationClick(index);
    EXPECT_TRUE(Queued().empty());
    EXPECT_EQ(table::raisedCards(), 0b01);
    table::onOperationClick(kRestore);
    EXPECT_EQ(table::raisedCards(), 0);
}

TEST_F(OwnPlayTest, NothingHappensWhileTheCountdownsAreStopped) {
    Hand({Card(15, kHearts, 1), Card(10, kSpades, 2)});
    Raise({0});
    // Unlike a closed turn, this stops restore as well, so the card remains raised.
    net::countdownsActive = false;
    table::onOperationClick(kPass);
    table::onOperationClick(kRestore);
    EXPECT_TRUE(Queued().empty());
    EXPECT_EQ(table::raisedCards(), 0b01);
}

TEST_F(OwnPlayTest, CardClicksSelectAndTheRightButtonPlaysOnlyDuringTheOwnTurn) {
    Hand({Card(9, kHearts, 1), Card(6, kSpades, 2), Card(5, kDiamonds, 3)});
    // Cards can be raised outside the own turn; the right button, however, sends nothing then.
    protocol::table.selectionOpen = false;
    // A click on a card shows that the user is there and sets the count of automatic turns back to
    // 0.
    net::autoTurnCount = 2;
    Press(Picture(1), Qt::LeftButton);
    EXPECT_EQ(table::raisedCards(), 0b010);
    EXPECT_EQ(Picture(1)->y(), table::ownRowTop - Picture(1)->height() / 5);
    EXPECT_EQ(net::autoTurnCount, 0);
    Press(Picture(1), Qt::RightButton);
    EXPECT_TRUE(Queued().empty());
    EXPECT_EQ(table::raisedCards(), 0b010);

    protocol::table.selectionOpen = true;
    Press(Picture(1), Qt::RightButton);
    ASSERT_EQ(Queued().size(), 1U);
    // Byte 20 carries the slot of the played card, here 2 for the 6 of spades.
    EXPECT_EQ(Queued()[0][20], 2);
    EXPECT_EQ(sounds, (std::vector<QString>{QStringLiteral("sys020.wav")}));

    // A second left click lowers a raised card; a click on a played picture does nothing.
    Press(Picture(0), Qt::LeftButton);
    Press(Picture(0), Qt::LeftButton);
    EXPECT_EQ(table::raisedCards(), 0);
    // Taken from cardImage directly, because Picture(1) goes through hand entry 1, which after the
    // play no longer has to lead to the played card.
    const QLabel* played = table::cardImage[0][1];
    const QPoint where = played->pos();
    Press(table::cardImage[0][1], Qt::LeftButton);
    EXPECT_EQ(played->pos(), where);
}

TEST_F(OwnPlayTest, PreviousRoundViewActsOncePerThreeSeconds) {
    // The flag reads the other way round from its name: it is true while the current plays are
    // shown and false while the previous round is.
    table::formerShown = true;
    // Slot 1 and a count of 1: picture 1 of seat 1 belongs to the current play, picture 0 to the
    // previous one, so the switch must swap the two.
    table::currentPlay[1] = {{1}, 1};
    table::formerPlay[1] = {{0}, 1};
    table::cardImage[1][1]->show();
    table::cardImage[1][0]->hide();

    table::onOperationClick(kFormer);
    EXPECT_FALSE(table::formerShown);
    EXPECT_TRUE(table::cardImage[1][1]->isHidden());
    EXPECT_FALSE(table::cardImage[1][0]->isHidden());
    ASSERT_TRUE(table::Timerformer()->isActive());
    // Lets the timer run down a little. A restart would lift the remaining time back to about 3000
    // ms, above the value read here.
    Pump(200);
    const int remaining = table::Timerformer()->remainingTime();
    table::onOperationClick(kFormer);  // within the 3 seconds: the timer is not started again
    EXPECT_LE(table::Timerformer()->remainingTime(), remaining);

    // Called directly instead of waiting for the timer; afterwards the button acts again.
    table::restoreCurrentPlays();
    EXPECT_TRUE(table::formerShown);
    EXPECT_FALSE(table::cardImage[1][1]->isHidden());
    table::onOperationClick(kFormer);
    EXPECT_FALSE(table::formerShown);
    table::restoreCurrentPlays();
}

TEST_F(OwnPlayTest, HoverMarksAndTheirReset) {
    table::clearOperationHover();
    for (int i : {kPlay, kPass, kArrange}) table::onOperationHover(i);
    EXPECT_EQ(table::Operation[kPlay]->property("pictureId").toInt(), table::operationPictureIds[1]);
    // The pass button keeps its normal picture, entry 6, although its hover flag is set; play and
    // arrange change to their hovered ones.
    EXPECT_EQ(table::Operation[kPass]->property("pictureId").toInt(), table::operationPictureIds[6]);
    EXPECT_EQ(table::Operation[kArrange]->property("pictureId").toInt(), table::operationPictureIds[10]);
    EXPECT_TRUE(table::operationHover[kPass]);

    // A move over the table picture, outside the buttons, clears every hover flag and brings the
    // normal pictures back.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&app::mainForm->Pic1, &move);
    for (int i = 0; i < 6; ++i) EXPECT_FALSE(table::operationHover[std::size_t(i)]);
    EXPECT_EQ(table::Operation[kPlay]->property("pictureId").toInt(), table::operationPictureIds[0]);
    EXPECT_EQ(table::Operation[kArrange]->property("pictureId").toInt(), table::operationPictureIds[9]);
}

int PictureOf(int button) {
    return table::Operation[std::size_t(button)]->property("pictureId").toInt();
}

void Move(QWidget* target) {
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
}

TEST_F(OwnPlayTest, AfterAPassTheNextOwnTurnShowsTheButtonsEnabledInTheirOwnPictures) {
    Table(CombinationKind::single, {9});
    Hand({Card(15, kHearts, 1), Card(10, kSpades, 2)});
    // The pass disables the buttons; the next turn has to enable them again by itself.
    Click(table::Operation[kPass]);
    for (int i : {kPlay, kHint, kPass}) {
        EXPECT_FALSE(table::Operation[std::size_t(i)]->isEnabled()) << i;
        EXPECT_EQ(PictureOf(i), table::operationPictureIds[std::size_t(3 * i + 2)]) << i;
    }
    // The grey play button takes no click, even while the turn is still open.
    Raise({0});
    // Qt gives a disabled widget no mouse clicks, so the queue still holds just the pass.
    Click(table::Operation[kPlay]);
    EXPECT_EQ(Queued(), std::vector<wire::Frame>{PassFrame()});

    // The next seat passes too and the turn comes round again, without the mouse crossing the felt.
    wire::PlayReport report;
    report.actor = 4;
    // Naming the own seat as next is what opens the turn again.
    report.next = kOwnSeat;
    report.turnKind = 2;
    report.multiplier = 1;
    report.turnSeconds = 20;
    // Fed in as an encoded frame through the handler, so the buttons change by the same path as
    // for a real report.
    dispatch::OnPlayReport(wire::Encode(report));
    for (int i : {kPlay, kHint, kPass}) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(table::Operation[std::size_t(i)]->isHidden());
        EXPECT_TRUE(table::Operation[std::size_t(i)]->isEnabled());
        EXPECT_EQ(PictureOf(i), table::operationPictureIds[std::size_t(3 * i)]);
    }
    Move(table::Operation[kPlay]);
    EXPECT_EQ(PictureOf(kPlay), table::operationPictureIds[1]);
    // No card is raised anew: the one raised before the report is still up and is what gets
    // played.
    Click(table::Operation[kPlay]);
    ASSERT_EQ(Queued().size(), 2U);
    EXPECT_EQ(Queued()[1][15], 2);
}

TEST_F(OwnPlayTest, HandButtonsStandWhileTheOwnSeatHoldsCardsAndAnswerTheirKeys) {
    QWidget* pic1 = &app::mainForm->Pic1;
    for (int i : {kArrange, kFormer, kRestore})
        EXPECT_TRUE(table::Operation[std::size_t(i)]->isHidden()) << i;
    // Clears the seats and the picture counter so that the deal starts on an empty table.
    for (protocol::SeatRecord& seat : protocol::table.seats)
        seat.cardCount = 0;
    protocol::table.nextCardPicture = 0;
    wire::Deal deal;
    deal.cardsPerSeat = 5;
    deal.cards = {Card(7, kHearts, 1), Card(3, kSpades, 2), Card(6, kClubs, 3), Card(5, kSpades, 4),
                  Card(4, kDiamonds, 5)};
    table::dealCards(wire::Encode(deal), 5);
    for (int i : {kArrange, kFormer, kRestore}) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(table::Operation[std::size_t(i)]->isHidden());
        EXPECT_TRUE(table::Operation[std::size_t(i)]->isEnabled());
    }

    // F2 arranges (the first press after a deal by rank, largest first), F4 puts raised cards
    // back, F3 shows the previous round.
    table::arrangementToggle = true;
    Key(pic1, Qt::Key_F2);
    // Ranks are compared instead of codes, since arranging can add marks to a code, as it does for
    // a three.
    std::vector<int> ranks;
    for (rules::CardCode code : HandCodes())
        ranks.push_back(rules::rankOf(code));
    EXPECT_EQ(ranks, (std::vector<int>{7, 6, 5, 4, 3}));
    Raise({1, 2});
    Key(pic1, Qt::Key_F4);
    EXPECT_EQ(table::raisedCards(), 0);
    Key(pic1, Qt::Key_F3);
    EXPECT_FALSE(table::formerShown);
    table::restoreCurrentPlays();

    // Leading with the whole hand empties it: nothing is left to arrange or put back.
    Raise({0, 1, 2, 3, 4});
    table::submitPlay();
    ASSERT_EQ(Queued().size(), 1U);
    for (int i : {kArrange, kFormer, kRestore})
        EXPECT_TRUE(table::Operation[std::size_t(i)]->isHidden()) << i;
    // With no cards in hand the key is ignored, so the flag stays true and the view does not
    // change.
    Key(pic1, Qt::Key_F3);
    EXPECT_TRUE(table::formerShown);
}

TEST_F(OwnPlayTest, KeysOfTheTablePicture) {
    int exitToggles = 0;
    int chatOpened = 0;
    int hidden = 0;
    table::ToggleExitDialog = [&] { ++exitToggles; };
    table::OpenChatEntry = [&] { ++chatOpened; };
    // Kept so that it can be put back at the end. The replacements capture local counters by
    // reference and must not outlast this test.
    const auto hideTable = app::forward::HideTable;
    app::forward::HideTable = [&] { ++hidden; };
    QWidget* pic1 = &app::mainForm->Pic1;

    // Chat opens on Alt directly followed by C. The X in between breaks the sequence, and C before
    // Alt does not count either.
    for (int key : {Qt::Key_Alt, Qt::Key_X, Qt::Key_C}) Key(pic1, key);
    EXPECT_EQ(chatOpened, 0);
    for (int key : {Qt::Key_C, Qt::Key_Alt}) Key(pic1, key);
    EXPECT_EQ(chatOpened, 0);
    for (int key : {Qt::Key_Alt, Qt::Key_C}) Key(pic1, key);
    EXPECT_EQ(chatOpened, 1);
    Key(pic1, Qt::Key_Escape);
    Key(pic1, Qt::Key_Escape);
    EXPECT_EQ(exitToggles, 2);
    Key(pic1, Qt::Key_F1);
    // F1 hides the table from Pic2 as well, which makes two, while Escape there leaves the exit
    // count at 2.
    Key(&app::mainForm->Pic2, Qt::Key_F1);
    Key(&app::mainForm->Pic2, Qt::Key_Escape);
    EXPECT_EQ(hidden, 2);
    EXPECT_EQ(exitToggles, 2);

    table::ToggleExitDialog = {};
    table::OpenChatEntry = {};
    app::forward::HideTable = hideTable;
}

TEST_F(OwnPlayTest, RightClickOnTheTablePlaysWhileTheTurnIsOpen) {
    int boardHidden = 0;
    table::HideBoardWindows = [&] { ++boardHidden; };
    Hand({Card(9, kHearts, 1), Card(6, kSpades, 2)});
    Raise({0});
    // While the countdowns are stopped the right click does nothing, not even hide the board
    // windows.
    net::countdownsActive = false;
    Press(&app::mainForm->Pic1, Qt::RightButton);
    EXPECT_TRUE(Queued().empty());
    EXPECT_EQ(boardHidden, 0);
    net::countdownsActive = true;
    Press(&app::mainForm->Pic1, Qt::RightButton);
    EXPECT_EQ(Queued().size(), 1U);
    EXPECT_EQ(boardHidden, 1);
    // The hook refers to the local boardHidden and has to go before that variable does.
    table::HideBoardWindows = {};
}

// The tick's automatic turn, with the frames as the peer receives them.
class AutomaticTurn : public OwnPlayTest {
protected:
    // A countdown of 0 makes the first step of the slot the expiry. The wait uses EXPECT because
    // ASSERT needs a function that returns void. Calls is not used here, so the installed handlers
    // do the work.
    wire::Frame ExpireTurn() {
        protocol::table.countdown = 0;
        net::Arm(net::kTurnSlot);
        ManualTick(21);  // the twentieth runs out the turn, the next sends its frame
        EXPECT_TRUE(peer.WaitForBytes(sentBase + 272));
        return FrameOf(peer.Received(), sentBase);
    }
};

TEST_F(AutomaticTurn, ALeadPlaysTheLeadHintInPlaceOfTheRaisedCards) {
    protocol::table.ownLead = true;
    // The raised threes go back down; the lead hint offers the queen.
    Hand({Card(3, kSpades, 5, true), Card(3, kHearts, 6, true), Card(3, kClubs, 7, true), Card(12, kSpades, 8)});
    Raise({0, 1});
    const wire::Frame play = ExpireTurn();
    EXPECT_EQ(play[15], 2);
    EXPECT_EQ(play[17], 1);
    EXPECT_EQ(play[20], 8);
    // One of four cards has left the hand, and no selection form is waiting for the absent user.
    EXPECT_EQ(protocol::table.seats[0].cardCount, 3);
    EXPECT_FALSE(table::frmSelect);
    EXPECT_FALSE(protocol::table.turnOpen);
}

TEST_F(AutomaticTurn, AFollowPassesAndLowersTheRaisedCards) {
    Table(CombinationKind::single, {9});
    Hand({Card(15, kHearts, 1), Card(10, kSpades, 2)});
    Raise({0});
    // Starts at 1 to show that an automatic turn adds to the count and does not set it.
    net::autoTurnCount = 1;
    EXPECT_EQ(ExpireTurn(), PassFrame());
    EXPECT_EQ(table::raisedCards(), 0);
    EXPECT_EQ(net::autoTurnCount, 2);
    EXPECT_FALSE(protocol::table.turnOpen);
    EXPECT_TRUE(table::Number->isHidden());
}

}  // namespace
}  // namespace vantrel::testing
