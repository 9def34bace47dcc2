// The deal and the turns: what each PlayReport opens, shows and hides.
#include "app/app.h"
#include "net/net.h"
#include "protocol/dispatch/handlers.h"
#include "protocol/table_state.h"
#include "table/play_display.h"
#include "table/table.h"
#include "table_fixture.h"

#include <QListWidget>
#include <QStringList>
#include <QTimer>
#include <cmath>
#include <vector>

namespace vantrel::testing {
namespace {

using protocol::table;
using table::cardImage;
using table::Operation;

// Suits are single bits, but a picture number uses the index of the bit: 16 times the index plus
// the rank, so the three of spades is 16 * 3 + 3 = 51.
constexpr int kDiamond = 1, kClub = 2, kHeart = 4, kSpade = 8;

// Builds a report without cards, which counts as a pass in a running trick. actor and next are
// seat codes, not positions, and a next of 0 means that no seat follows.
wire::PlayReport Report(std::uint8_t actor, std::uint8_t next, std::uint8_t turnKind) {
    wire::PlayReport report;
    report.actor = actor;
    report.next = next;
    report.turnKind = turnKind;
    report.multiplier = 1;
    report.turnSeconds = 20;
    return report;
}

// Begins each test with four players seated and the first five cards dealt. Seating comes before
// the deal because the deal records the players' starting cash. The hand is given unsorted and
// with one wild card, so that the order of the row can be checked.
class TurnTest : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        SeatEveryone();
        wire::Deal deal;
        deal.cardsPerSeat = 5;
        deal.cards = {Card(9, kDiamond), Card(3, kClub), Card(14, kSpade), Card(7, kHeart, true),
                      Card(3, kSpade)};
        deal.caption = "第一局";
        deal.rejoinKey = 1234;
        Send(deal);
    }
};

TEST_F(TurnTest, FirstDealStepShowsTheOwnRowAndFiveCardFans) {
    EXPECT_TRUE(table.gameInProgress);
    EXPECT_EQ(table.dealtSinceLogin, 1);
    EXPECT_EQ(dispatch::rejoinKey, 1234);
    EXPECT_EQ(table.dealCaption, "第一局");
    EXPECT_TRUE(table::buttonPressed[2]);
    EXPECT_EQ(PictureId(table::AnNiu[2]), 156);
    EXPECT_FALSE(net::TimerKeepAlive->isActive());
    EXPECT_EQ(table.initialCash[1], "1000金币");
    EXPECT_EQ(table::lblBeishu->text(), QStringLiteral("1"));
    EXPECT_FALSE(table::lblBeishu->isHidden());
    EXPECT_FALSE(table::imgAllCards->isHidden());
    EXPECT_EQ(PictureId(table::imgAllCards), 80);

    // Threes first, then the wild card, then the natural cards from high to low; the pictures
    // keep their slots, one per place in the row.
    const std::vector<int> pictures = {16 * 3 + 3, 16 + 3, 32 + 7, 48 + 14, 9};
    const std::vector<int> lefts = {415, 435, 455, 475, 495};
    ASSERT_EQ(table.seats[0].cardCount, 5);
    for (int j = 0; j < 5; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(table.seats[0].cards[std::size_t(j)].pictureSlot, j);
        const QLabel* card = cardImage[0][std::size_t(j)];
        EXPECT_FALSE(card->isHidden());
        EXPECT_EQ(PictureId(card), pictures[std::size_t(j)]);
        EXPECT_EQ(card->pos(), QPoint(lefts[std::size_t(j)], 565));
    }
    // For the other seats only the number of cards shows: a fan picture is 259 plus the card
    // count, so five cards give 264. The own seat has no fan, hence the index p - 1.
    for (int p = 1; p < 4; ++p) {
        EXPECT_EQ(table.seats[std::size_t(p)].cardCount, 5);
        EXPECT_EQ(table.seats[std::size_t(p)].cards[4].pictureSlot, 4);
        EXPECT_EQ(PictureId(table::shanImage[std::size_t(p - 1)]), 264);
        EXPECT_FALSE(table::shanImage[std::size_t(p - 1)]->isHidden());
    }
}

QStringList Lines(int list) {
    QStringList lines;
    const QListWidget* widget = app::mainForm->Sysmsg[std::size_t(list)];
    for (int row = 0; row < widget->count(); ++row)
        lines << widget->item(row)->text();
    return lines;
}

using WaitPrompts = TableTest;

// Uses TableTest and not TurnTest, whose SetUp would already have dealt the first cards.
// SeatEveryone writes its own wait notice to list 0, so an empty list 0 after the deal means that
// this line went too, not only the continue line.
TEST_F(WaitPrompts, AGamesFirstDealTakesThemAndTheContinueButtonOffTheTable) {
    SeatEveryone();
    // As a settlement leaves the lines, beside a line that stays.
    app::AddSysmsg(0, QStringLiteral("请点击【继续】按钮继续游戏！"));
    app::AddSysmsg(1, QStringLiteral("欢迎进入http://127.0.0.1"));
    app::AddSysmsg(1, QStringLiteral("游戏将在15秒内开始"));
    EXPECT_FALSE(table::AnNiu[2]->isHidden());

    wire::Deal first;
    first.cardsPerSeat = 5;
    first.cards = std::vector<rules::CardCode>(5, Card(4, kClub));
    Send(first);
    EXPECT_EQ(Lines(0), QStringList{});
    EXPECT_EQ(Lines(1), QStringList{QStringLiteral("欢迎进入http://127.0.0.1")});
    EXPECT_TRUE(table::AnNiu[2]->isHidden());

    // A later deal step and the own profile arriving again mid-game leave them off.
    wire::Deal later;
    later.cardsPerSeat = 1;
    later.receivers = kOwn;
    later.cards = {Card(9, kHeart)};
    Send(later);
    Send(Player(kOwn, "me"));
    EXPECT_TRUE(table::AnNiu[2]->isHidden());
    EXPECT_EQ(Lines(0), QStringList{});
}

// SetUp has already dealt on the full-size window. Start replaces that window, so the players are
// seated and the cards dealt again.
TEST_F(TurnTest, OnASmallScreenTheOwnCardsStandFurtherApart) {
    Start(kSmallScreen);
    SeatEveryone();
    wire::Deal deal;
    deal.cardsPerSeat = 5;
    deal.cards = std::vector<rules::CardCode>(5, Card(4, kClub));
    Send(deal);
    // The row starts where a full-size row would, scaled; a step is 0.26 of a card width.
    const std::vector<int> lefts = {325, 339, 353, 368, 382};
    // The four steps cover 382 - 325 = 57 pixels, about 14.25 each, so the rounded gaps are 14,
    // 14, 15 and 14.
    for (int j = 0; j < 5; ++j)
        EXPECT_EQ(cardImage[0][std::size_t(j)]->pos(), QPoint(lefts[std::size_t(j)], 441)) << j;
}

TEST_F(TurnTest, LaterDealStepsFollowTheSeatMask) {
    wire::Deal own;
    own.cardsPerSeat = 2;
    own.receivers = kOwn;
    own.cards = {Card(10, kDiamond), Card(5, kHeart)};
    Send(own);
    EXPECT_EQ(table.seats[0].cardCount, 7);
    EXPECT_EQ(table.seats[1].cardCount, 5);
    EXPECT_EQ(PictureId(table::shanImage[0]), 264);
    EXPECT_EQ(table.nextCardPicture, 7);
    EXPECT_FALSE(cardImage[0][6]->isHidden());

    wire::Deal others;
    others.cardsPerSeat = 1;
    others.receivers = kLeft | kRight;
    Send(others);
    EXPECT_EQ(table.seats[1].cardCount, 6);
    EXPECT_EQ(table.seats[2].cardCount, 5);
    // The right seat's sixth card takes slot 7, the running number after the own draw (5 + 2), and
    // not 5, its index in the hand. A card's index must therefore not be used as its picture slot.
    EXPECT_EQ(table.seats[3].cards[5].pictureSlot, 7);
    EXPECT_EQ(PictureId(table::shanImage[0]), 265);
    EXPECT_EQ(PictureId(table::shanImage[1]), 264);
    EXPECT_EQ(table.seats[0].cardCount, 7);
}

TEST_F(TurnTest, ADealClosesTheExitQuestion) {
    int closed = 0;
    // Set after SetUp, so the deal made there is not counted. The lambda refers to a local, and
    // TearDown empties the hook before another test can deal.
    dispatch::CloseExitQuestion = [&] { ++closed; };
    wire::Deal deal;
    deal.cardsPerSeat = 5;
    deal.cards = std::vector<rules::CardCode>(5, Card(4, kClub));
    Send(deal);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(table.seats[0].cardCount, 5); // the first step empties the hands
}

// A new trick that opens with the own seat has nothing on the table to beat, so tablePlayKind is
// none and the pass button is both hidden and disabled.
TEST_F(TurnTest, ALeadShowsOnlyPlayAndHint) {
    Send(Report(kRight, kOwn, wire::sub::newTrick));
    EXPECT_TRUE(table.ownLead);
    EXPECT_TRUE(table.ownTurn);
    EXPECT_TRUE(table.turnOpen);
    EXPECT_TRUE(table.selectionOpen);
    EXPECT_EQ(table::tablePlay.tablePlayKind, rules::CombinationKind::none);
    EXPECT_FALSE(Operation[0]->isHidden());
    EXPECT_FALSE(Operation[1]->isHidden());
    EXPECT_TRUE(Operation[0]->isEnabled());
    EXPECT_TRUE(Operation[2]->isHidden());
    EXPECT_FALSE(Operation[2]->isEnabled());
    // The shown buttons take places from x = 400 in steps of 78, in the order pass, hint, play.
    // Without pass, hint stands at 400 and play at 478; in the follow test below they move on to
    // 478 and 556.
    EXPECT_EQ(Operation[1]->pos(), QPoint(400, 470));
    EXPECT_EQ(Operation[0]->pos(), QPoint(478, 470));
    EXPECT_EQ(table::Time_Img->pos(), QPoint(800, 550));
    EXPECT_EQ(table::Number->text(), QStringLiteral("20"));
    EXPECT_TRUE(net::tickSlots[net::kTurnSlot].armed);

    // The next report takes the lead away again.
    Send(Report(kOwn, kLeft, 2));
    EXPECT_FALSE(table.ownLead);
    EXPECT_FALSE(table.ownTurn);
    EXPECT_TRUE(Operation[0]->isHidden());
}

TEST_F(TurnTest, AFollowShowsPassHintAndPlay) {
    int cleared = 0;
    dispatch::ClearHintList = [&] { ++cleared; };
    Send(Report(kRight, kOwn, 2));
    // TearDown does not empty this hook, and its lambda refers to the local count, so the test has
    // to empty it itself.
    dispatch::ClearHintList = {};
    EXPECT_FALSE(table.ownLead);
    EXPECT_EQ(cleared, 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(Operation[std::size_t(i)]->isHidden());
    EXPECT_EQ(Operation[2]->pos(), QPoint(400, 470));
    EXPECT_EQ(Operation[1]->pos(), QPoint(478, 470));
    EXPECT_EQ(Operation[0]->pos(), QPoint(556, 470));
}

TEST_F(TurnTest, EmptyingTheOwnHandLeavesTheOwnCardsAndHidesTheClock) {
    table::currentPlay[0] = {{3, 4}, 2};
    table::currentPlay[1] = {{0}, 1};
    for (QLabel* card : {cardImage[0][3], cardImage[0][4], cardImage[1][0]})
        card->show();
    Send(Report(kRight, kOwn, 2));
    EXPECT_FALSE(table::Time_Img->isHidden());
    // The own play is laid down again after the first report, so that the checks below depend only
    // on what the last report does with these cards.
    table::currentPlay[0] = {{3, 4}, 2};
    cardImage[0][3]->show();
    cardImage[0][4]->show();

    // The report still names kLeft as the next seat, yet handEmptied hides the clock and disarms
    // its slot.
    wire::PlayReport last = Report(kOwn, kLeft, wire::sub::handEmptied);
    last.playedCount = 2;
    last.kind = 2;
    last.played = {Played(9, kDiamond), Played(9, kClub)};
    Send(last);
    EXPECT_TRUE(table.ownHandEmptied);
    EXPECT_FALSE(cardImage[0][3]->isHidden());
    EXPECT_FALSE(cardImage[0][4]->isHidden());
    EXPECT_TRUE(cardImage[1][0]->isHidden());
    EXPECT_TRUE(table::Time_Img->isHidden());
    EXPECT_TRUE(table::Number->isHidden());
    EXPECT_FALSE(net::tickSlots[net::kTurnSlot].armed);
}

// None of the three reports plays a card. The first opens the game, so its empty play is no pass;
// the later two are passes, and their bubbles appear at the actor's position.
TEST_F(TurnTest, NoPassBubbleOnTheFirstReportOfAGame) {
    Send(Report(kLeft, kTop, wire::sub::firstPlay));
    EXPECT_TRUE(table::Speak[1]->isHidden());
    Send(Report(kTop, kRight, 2));
    EXPECT_FALSE(table::Speak[2]->isHidden());
    EXPECT_EQ(PictureId(table::Speak[2]), 235);
    // The next report takes the bubble away.
    Send(Report(kRight, kOwn, 2));
    EXPECT_TRUE(table::Speak[2]->isHidden());
    EXPECT_EQ(PictureId(table::Speak[3]), 238);
}

// The bubble follows the kind of play: 11 shows picture 483 and 12 shows 481, where passes from
// the same two seats gave 235 and 238 above.
TEST_F(TurnTest, BombsAndRocketsShowTheirBubbles) {
    wire::PlayReport bomb = Report(kTop, kRight, 2);
    bomb.playedCount = 4;
    bomb.kind = 11;
    bomb.cardsLeft = 1;
    bomb.played = {Played(8, kDiamond), Played(8, kClub), Played(8, kHeart), Played(8, kSpade)};
    Send(bomb);
    EXPECT_FALSE(table::Speak[2]->isHidden());
    EXPECT_EQ(PictureId(table::Speak[2]), 483);

    wire::PlayReport rocket = Report(kRight, kOwn, 2);
    rocket.playedCount = 2;
    rocket.kind = 12;
    rocket.cardsLeft = 3;
    rocket.played = {Played(5, kDiamond, true), Played(6, kClub, true)};
    Send(rocket);
    EXPECT_EQ(PictureId(table::Speak[3]), 481);
    EXPECT_FALSE(table::Speak[3]->isHidden());
}

struct ClockRow {
    const char* name;
    std::uint8_t seconds;
    bool windowHidden;
    int shown;
};

// Turn seconds of 0 or 1 count as 12. A hidden window cuts the clock to 1 whatever the report
// says, and that rule comes first: 1 second with a hidden window stays 1 and does not become 12.
TEST_F(TurnTest, TheClockCountsTheTurnSeconds) {
    const std::vector<ClockRow> rows = {{"1 means 12", 1, false, 12},
                                        {"0 means 12", 0, false, 12},
                                        {"30", 30, false, 30},
                                        {"hidden window", 30, true, 1},
                                        {"hidden window, 1", 1, true, 1}};
    for (const ClockRow& row : rows) {
        SCOPED_TRACE(row.name);
        app::windowHidden = row.windowHidden;
        wire::PlayReport report = Report(kRight, kOwn, 2);
        report.turnSeconds = row.seconds;
        Send(report);
        EXPECT_EQ(table.countdown, row.shown);
        EXPECT_EQ(table::Number->text(), QString::number(row.shown));
        EXPECT_FALSE(table::Number->isHidden());
    }
}

TEST_F(TurnTest, TheClockStandsAtTheSeatWhoseTurnItIs) {
    const int w = table::Time_Img->width();
    // The two side clocks mirror each other, with a gap of 0.2 of the clock's width to the edge.
    // For a width of 100 the left one would start at 20 and the right one at 1024 - 120 = 904,
    // ending 20 before the edge.
    const std::vector<std::pair<std::uint8_t, QPoint>> rows = {
        {kOwn, {800, 550}},
        {kLeft, {static_cast<int>(std::lround(0.2 * w)), 210}},
        {kTop, {600, 100}},
        {kRight, {static_cast<int>(std::lround(1024 - 1.2 * w)), 210}}};
    for (const auto& [seat, place] : rows) {
        Send(Report(kOwn, seat, 2));
        EXPECT_EQ(table::Time_Img->pos(), place);
        EXPECT_EQ(table::Number->pos(), place + QPoint(48, 5));
    }
    // No next seat: no clock, no turn.
    table::Time_Img->hide();
    // The reports above armed this slot. Without clearing clock and slot by hand, the checks could
    // not tell a clock left over from one newly started.
    net::Disarm(net::kTurnSlot);
    Send(Report(kOwn, 0, 2));
    EXPECT_TRUE(table::Time_Img->isHidden());
    EXPECT_FALSE(table.ownTurn);
    EXPECT_FALSE(net::tickSlots[net::kTurnSlot].armed);
}

// The mask 1 | 4 = 5 gives the own and the top seat one card each, 5 + 1 = 6. dealt holds only the
// own seat's card; the top seat's draw shows just in its count.
TEST_F(TurnTest, DrawsComeWithTheReportAndShrinkTheStock) {
    wire::PlayReport draw = Report(kOwn, kLeft, wire::sub::firstPlay);
    draw.receivers = kOwn | kTop;
    draw.dealtCount = 1;
    draw.dealt = {Card(12, kHeart)};
    draw.stockCount = 4;
    Send(draw);
    EXPECT_EQ(table.seats[0].cardCount, 6);
    EXPECT_EQ(table.seats[2].cardCount, 6);
    EXPECT_EQ(table.seats[1].cardCount, 5);
    EXPECT_EQ(table.stockCount, 4);
    EXPECT_EQ(PictureId(table::imgAllCards), 81);
    EXPECT_FALSE(table::imgAllCards->isHidden());

    draw.stockCount = 0;
    draw.receivers = kLeft;
    Send(draw);
    EXPECT_TRUE(table::imgAllCards->isHidden());
}

} // namespace
} // namespace vantrel::testing
