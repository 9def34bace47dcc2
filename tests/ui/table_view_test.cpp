// The table view on the table window start-up builds: server frames go into the table client's
// session, the view shows what came of them, and real mouse events on the window's controls
// reach the session and the send queue.
#include "app/app.h"
#include "app/table_client.h"
#include "game/session.h"
#include "lobby_stand_in.h"
#include "protocol/wire/commands.h"
#include "protocol/wire/server_messages.h"
#include "rules/card.h"
#include "rules/hand.h"
#include "support.h"
#include "ui/chat/chat.h"
#include "ui/results/results.h"
#include "ui/table/select_form.h"
#include "ui/table/table.h"
#include "ui/widgets/image_catalogue.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vantrel::testing {
namespace {

// Seat codes by position: the own seat 2, then 4, 8 and 1.
constexpr std::array<std::uint8_t, 4> kSeatAt = {2, 4, 8, 1};
constexpr std::uint8_t kOwn = kSeatAt[0];
constexpr int kDiamonds = 1, kHearts = 4, kSpades = 8;
constexpr int kStraight = static_cast<int>(rules::CombinationKind::straight);

// The own hand of every game here: two wild jokers and three natural cards.
const std::vector<wire::CardWord> kOwnHand = {
    rules::makeCard(17, 1, true), rules::makeCard(16, 1, true), rules::makeCard(9, kHearts),
    rules::makeCard(7, kSpades), rules::makeCard(4, kDiamonds)};

struct SeatedPlayer {
    std::string account;
    std::string tag;
    std::string avatarCode;
    double coins;
    bool ready;
};
const std::array<SeatedPlayer, 4> kSeats = {{
    {"me", "新手", "w3", 25000, false},
    {"right", "高手", "m7", 1000, true},
    {"across", "", "w12", 300000, false},
    {"left", "客", "m1", 0, true},
}};

// Takes a position, not a seat code: position 3 gives seat 1 and the account "left". The tests
// repeat the nickname's fixed ending when they check the labels.
wire::PlayerInfo InfoOf(int position) {
    const SeatedPlayer& seat = kSeats[std::size_t(position)];
    wire::PlayerInfo info;
    info.ownSeat = kOwn;
    info.seat = kSeatAt[std::size_t(position)];
    info.account = seat.account;
    info.nickname = seat.account + "昵称";
    info.tag = seat.tag;
    info.avatarCode = seat.avatarCode;
    info.coins = seat.coins;
    info.ready = seat.ready ? 1 : 0;
    return info;
}

// isHidden is asked rather than !isVisible, so a control counts as shown even while its window is
// not on the screen. A null control counts as not shown.
bool Shown(const QWidget* control) {
    return control != nullptr && !control->isHidden();
}

// Pictures are compared by the number kept in a dynamic property, not by pixels. A control without
// that property reads as 0.
int PictureOf(const QWidget* control) {
    return control->property("pictureId").toInt();
}

// A press and a release of the left button inside the control, as the mouse makes them.
void Click(QWidget* control) {
    const QPointF inside(3, 3);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // The second button argument is the state after the event: the left button is down after
        // the press, none after the release.
        QMouseEvent event(type, inside, control->mapToGlobal(inside), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        // The event goes straight to this control, with no search by screen position, so a card
        // partly covered by its neighbour still gets its click.
        QCoreApplication::sendEvent(control, &event);
    }
    // A chooser closed by its own label goes once the click is handled.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The tests drive the client from both ends: Receive puts in server messages and Click works the
// controls. The checks read the session through State and the controls through the global
// tablePresentation. Seat, SeatAndDeal and OwnLead bring a game forward in that order.
class TableViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // lobby_ is a member, so it exists before SetUp runs. A failure here ends SetUp, and the
        // test body is not run.
        ASSERT_TRUE(lobby_.registered());
        Start();
    }
    void TearDown() override { app::tableClient.reset(); }

    // A table window started afresh, on a screen of this size when one is given.
    static void Start(const char* screen = nullptr) {
        // The variable has to be set before StartUp and gets its earlier value back afterwards, so
        // a size given here does not reach later starts.
        const QByteArray saved = qgetenv("VANTREL_SCREEN_SIZE");
        if (screen != nullptr) qputenv("VANTREL_SCREEN_SIZE", screen);
        // Connect mode 9 makes no connection: the table client has its session and view only.
        app::StartUp(LaunchLine({.port = 1, .connectMode = 9}));
        qputenv("VANTREL_SCREEN_SIZE", saved);
        ASSERT_TRUE(app::tableClient);
    }

    // The message is encoded as for the wire and handed to the client's frame handler, so session
    // and view react without a socket.
    template <class Message> void Receive(const Message& message) {
        app::tableClient->frameReceived(wire::Encode(message));
    }

    const game::TableState& State() const { return app::tableClient->game().table(); }

    // Logged in and the four seats filled.
    void Seat() {
        wire::LoginReply login;
        login.result = wire::sub::loginAccepted;
        login.turnSeconds = 15;
        Receive(login);
        // The own player comes first. The fourth message fills the table and makes the client
        // clear it for a new game.
        for (int p = 0; p < 4; ++p)
            Receive(InfoOf(p));
    }

    // Seated, then the first deal step of a game.
    void SeatAndDeal() {
        Seat();
        wire::Deal deal;
        deal.cardsPerSeat = wire::layout::deal::firstDeal;
        deal.cards = kOwnHand;
        deal.caption = "第一局";
        Receive(deal);
    }

    // The own seat leads the first trick.
    void OwnLead() {
        // Needs SeatAndDeal first. The own seat is both actor and next and no cards are reported,
        // so the clock and the play button come up for this player.
        wire::PlayReport report;
        report.actor = kOwn;
        report.next = kOwn;
        report.turnKind = wire::sub::firstPlay;
        report.multiplier = 1;
        report.turnSeconds = 15;
        Receive(report);
    }

    // The picture of the own hand's card with this code.
    QLabel* OwnPicture(wire::CardWord code) const {
        // Each card in the hand names its label by pictureSlot, so neither its index in kOwnHand
        // nor its index in the hand tells which label to take. The code finds the card first.
        const game::SeatRecord& own = State().seats[0];
        for (int j = 0; j < own.cardCount; ++j)
            if (own.cards[std::size_t(j)].code == rules::CardCode(code))
                return vantrel::app::tablePresentation
                    ->cardImage[0][std::size_t(own.cards[std::size_t(j)].pictureSlot)];
        // A function that returns a value cannot use the fatal assertions, so the failure is
        // recorded and an existing label is returned for the caller.
        ADD_FAILURE() << "no card " << code << " in the own hand";
        return vantrel::app::tablePresentation->cardImage[0][0];
    }

    // Clicks on the own cards of these entries of kOwnHand, in order.
    void ClickOwn(const std::vector<std::size_t>& entries) const {
        for (const std::size_t entry : entries)
            Click(OwnPicture(kOwnHand[entry]));
    }

    // The lobby the table minimises when it comes to the front.
    LobbyStandIn lobby_{QStringLiteral("Halvorn")};

    static std::vector<const QLabel*> ShownFrames() {
        std::vector<const QLabel*> frames;
        for (const QLabel* frame : vantrel::app::tablePresentation->imgLzkuang)
            if (Shown(frame)) frames.push_back(frame);
        return frames;
    }
};

TEST_F(TableViewTest, SeatedPlayersFillTheirPanelsAndTheBoards) {
    Seat();
    for (int p = 0; p < 4; ++p) {
        SCOPED_TRACE(p);
        const SeatedPlayer& seat = kSeats[std::size_t(p)];
        const auto at = std::size_t(p);
        // The brackets are written even when the tag is empty: position 2 reads "[] across昵称".
        EXPECT_EQ(vantrel::app::tablePresentation->Nid[at]->text().toStdString(),
                  "[" + seat.tag + "] " + seat.account + "昵称");
        // Cast to long long, because to_string of the double would write 25000 as "25000.000000".
        EXPECT_EQ(vantrel::app::tablePresentation->Cash[at]->text().toStdString(),
                  std::to_string(static_cast<long long>(seat.coins)) + "金币");
        EXPECT_EQ(PictureOf(vantrel::app::tablePresentation->Tou[at]),
                  table::avatarPictureIds[std::size_t(game::AvatarNumber(seat.avatarCode))]);
        // The ready picture follows the coins, not the ready flag, and is checked at positions 0
        // and 2 too, where the mark stays hidden.
        EXPECT_EQ(PictureOf(vantrel::app::tablePresentation->OK[at]),
                  table::readyPictureIds[std::size_t(game::ReadyLevel(seat.coins))]);
        EXPECT_EQ(Shown(vantrel::app::tablePresentation->OK[at]), seat.ready);
        EXPECT_EQ(results::Score(*vantrel::app::mainForm).ID[at]->text().toStdString(),
                  seat.account + "昵称");
        EXPECT_EQ(results::Hero(*vantrel::app::mainForm).ID[at]->text().toStdString(),
                  seat.account + "昵称");
    }
}

TEST_F(TableViewTest, TheTableClearedForTheNextGamePutsTheChatWindowAway) {
    chat::ShowTalk(*vantrel::app::tablePresentation);
    // The window has to be open first, or the last check would pass with nothing put away.
    ASSERT_TRUE(Shown(&chat::Talk(*vantrel::app::mainForm)));
    Seat(); // the fourth seat filled clears the table
    EXPECT_FALSE(Shown(&chat::Talk(*vantrel::app::mainForm)));
}

TEST_F(TableViewTest, TheFirstDealLaysOutTheOwnRowInHandOrderAndTheOthersFans) {
    SeatAndDeal();
    // The deal takes the ready marks away.
    for (const QLabel* mark : vantrel::app::tablePresentation->OK)
        EXPECT_FALSE(Shown(mark));
    const game::SeatRecord& own = State().seats[0];
    ASSERT_EQ(own.cardCount, int(kOwnHand.size()));
    int shown = 0;
    // The whole row is counted, so a label left showing beyond the hand is noticed; the loop below
    // looks only at labels the hand uses.
    for (const QLabel* card : vantrel::app::tablePresentation->cardImage[0])
        shown += Shown(card) ? 1 : 0;
    EXPECT_EQ(shown, own.cardCount);
    int left = -1;
    for (int j = 0; j < own.cardCount; ++j) {
        SCOPED_TRACE(j);
        const rules::HandCard& card = own.cards[std::size_t(j)];
        // The loop runs in hand order but takes the label through pictureSlot, so rising x values
        // show that the hand's order decides the layout.
        const QLabel* picture =
            vantrel::app::tablePresentation->cardImage[0][std::size_t(card.pictureSlot)];
        EXPECT_TRUE(Shown(picture));
        EXPECT_GT(picture->x(), left);
        left = picture->x();
        EXPECT_EQ(picture->y(), vantrel::app::tablePresentation->ownRowTop);
        EXPECT_EQ(PictureOf(picture), vantrel::app::tablePresentation->pictureIds()
                                          .card[std::size_t(table::cardPictureIndex(card.code))]);
    }
    for (const QLabel* fan : vantrel::app::tablePresentation->shanImage)
        EXPECT_TRUE(Shown(fan));
}

TEST_F(TableViewTest, AnotherSeatsPlayLiesOnTheTableWithAFrameOnItsWildCard) {
    SeatAndDeal();
    wire::PlayReport report;
    report.actor = kSeatAt[1];
    report.next = kSeatAt[2];
    report.turnKind = wire::sub::newTrick;
    report.kind = std::uint8_t(kStraight);
    report.playedCount = 3;
    // A wild big joker standing for the 5, then a natural 6 and 7.
    report.played = {wire::CardWord(rules::makeCard(17, 1, true) | 5 << 4),
                     rules::makeCard(6, kHearts), rules::makeCard(7, kSpades)};
    report.cardsLeft = 1;
    report.multiplier = 2;
    report.turnSeconds = 15;
    Receive(report);

    std::vector<const QLabel*> played;
    for (const QLabel* card : vantrel::app::tablePresentation->cardImage[1])
        if (Shown(card)) played.push_back(card);
    ASSERT_EQ(played.size(), 3U);
    const std::vector<const QLabel*> frames = ShownFrames();
    ASSERT_EQ(frames.size(), 1U);
    // The joker's word has 5 shifted left by four bits put into it, and the frame gives that
    // number back as text.
    EXPECT_EQ(frames[0]->property("standsFor").toString(), QStringLiteral("5"));
    EXPECT_EQ(frames[0]->geometry(), played[0]->geometry());
    // One card left: the fan and the one-card alarm.
    EXPECT_TRUE(Shown(vantrel::app::tablePresentation->shanImage[0]));
    // Speak holds a seat's bubble at its position and its alarm at 3 plus the position, so
    // position 1 has index 4.
    EXPECT_TRUE(Shown(vantrel::app::tablePresentation->Speak[4]));
    // The turn clock moves to the next seat and counts from the report's seconds.
    EXPECT_TRUE(Shown(vantrel::app::tablePresentation->Number));
    EXPECT_EQ(vantrel::app::tablePresentation->Number->text(), QStringLiteral("15"));
    EXPECT_EQ(vantrel::app::tablePresentation->lblBeishu->text(), QStringLiteral("2"));
}

std::vector<const QLabel*> ShownCardsOf(int position) {
    std::vector<const QLabel*> cards;
    for (const QLabel* card : vantrel::app::tablePresentation->cardImage[std::size_t(position)])
        if (Shown(card)) cards.push_back(card);
    return cards;
}

TEST_F(TableViewTest, ABombsBubbleItsOneCardAlarmAndItsCardsKeepClearOfEachOther) {
    for (const char* screen : {"1024x768", "800x600"}) {
        // Replaces the window SetUp started, so that this screen size applies; the new client then
        // has to be seated and dealt to again.
        Start(screen);
        SeatAndDeal();
        const QRect area = app::mainForm->Pic1.geometry();
        for (int p = 1; p <= 3; ++p) {
            SCOPED_TRACE(std::string(screen) + " position " + std::to_string(p));
            wire::PlayReport bomb;
            bomb.actor = kSeatAt[std::size_t(p)];
            // p % 3 + 1 goes round the other seats and skips the own one: 1 to 2, 2 to 3, 3 back
            // to 1.
            bomb.next = kSeatAt[std::size_t(p % 3 + 1)];
            bomb.turnKind = wire::sub::newTrick;
            bomb.kind = 11;
            bomb.playedCount = 4;
            for (int suit : {1, 2, 4, 8})
                bomb.played.push_back(rules::makeCard(9, suit));
            bomb.cardsLeft = 1;
            bomb.multiplier = 4;
            bomb.turnSeconds = 15;
            Receive(bomb);
            // The cards follow once the bubble has been seen.
            ASSERT_TRUE(WaitFor([p] { return ShownCardsOf(p).size() == 4; }));
            // Starts as a null rectangle: uniting it with the first card gives that card's
            // rectangle, and the later cards widen it to enclose all four.
            QRect cards;
            for (const QLabel* card : ShownCardsOf(p))
                cards |= card->geometry();
            const QLabel* bubble = vantrel::app::tablePresentation->Speak[std::size_t(p)];
            const QLabel* alarm = vantrel::app::tablePresentation->Speak[std::size_t(3 + p)];
            // A hidden label still has a geometry, so the rectangles below mean something only
            // once both labels are showing.
            ASSERT_TRUE(Shown(bubble));
            ASSERT_TRUE(Shown(alarm));
            EXPECT_FALSE(bubble->geometry().intersects(alarm->geometry()));
            EXPECT_FALSE(bubble->geometry().intersects(cards));
            EXPECT_FALSE(alarm->geometry().intersects(cards));
            EXPECT_TRUE(area.contains(bubble->geometry()));
            EXPECT_TRUE(area.contains(alarm->geometry()));
        }
    }
}

TEST_F(TableViewTest, ClicksOnTheOwnCardsRaiseAndLowerThem) {
    SeatAndDeal();
    struct Row {
        const char* name;
        std::vector<std::size_t> clicked; // entries of kOwnHand, in click order
        std::vector<std::size_t> raised;
    };
    const Row rows[] = {
        {"one card", {2}, {2}},
        {"two cards", {2, 4}, {2, 4}},
        {"a second click lowers", {2, 4, 2}, {4}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClickOwn(row.clicked);
        for (std::size_t entry = 0; entry < kOwnHand.size(); ++entry) {
            const QLabel* picture = OwnPicture(kOwnHand[entry]);
            // In the third row entry 2 is clicked twice and is down again, which leaves entry 4
            // alone raised.
            const bool raised =
                std::find(row.raised.begin(), row.raised.end(), entry) != row.raised.end();
            // y grows downwards, so a raised card lies a fifth of its height above the row: at a
            // height of 100 its y is 20 less.
            EXPECT_EQ(picture->y(),
                      raised ? vantrel::app::tablePresentation->ownRowTop - picture->height() / 5
                             : vantrel::app::tablePresentation->ownRowTop)
                << entry;
        }
        // Lowered again for the next row.
        ClickOwn(row.raised);
    }
}

TEST_F(TableViewTest, TheChooserListsTheReadingsAndACaptionClickPlaysThatOne) {
    SeatAndDeal();
    OwnLead();
    EXPECT_TRUE(Shown(vantrel::app::tablePresentation->Number));
    EXPECT_EQ(vantrel::app::tablePresentation->Number->text(), QStringLiteral("15"));
    EXPECT_TRUE(vantrel::app::tablePresentation->Number->styleSheet().contains(
        QStringLiteral("rgb(0, 255, 0)")));
    ASSERT_TRUE(Shown(vantrel::app::tablePresentation->Operation[0]));

    // Both jokers and the 7 of spades go up. Two wild cards fit around the 7 in four ways, hence
    // the chooser.
    ClickOwn({0, 1, 3});
    Click(vantrel::app::tablePresentation->Operation[0]);
    ASSERT_TRUE(vantrel::app::tablePresentation->frmSelect);
    // This reference is good only until a reading is clicked, because that destroys the form; it
    // is not used afterwards.
    const table::SelectForm& chooser = *vantrel::app::tablePresentation->frmSelect;
    EXPECT_TRUE(Shown(&chooser));
    // Three of a kind comes first, then the straights that contain the 7, ordered by their lowest
    // card: 5, 6, 7.
    const QStringList captions = {QStringLiteral(" 7 7 7"), QStringLiteral(" 5 6 7"),
                                  QStringLiteral(" 6 7 8"), QStringLiteral(" 7 8 9")};
    for (int k = 0; k < table::SelectForm::kLabels; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(Shown(chooser.lbSelect[std::size_t(k)]), k < 4);
        if (k < 4) {
            EXPECT_EQ(chooser.lbSelect[std::size_t(k)]->text(), captions[k]);
        }
    }
    EXPECT_EQ(app::tableClient->framesToSend(), 0U);

    // 6-7-8: the jokers stand for the 6 and the 8 around the natural 7.
    Click(chooser.lbSelect[2]);
    EXPECT_FALSE(vantrel::app::tablePresentation->frmSelect);
    EXPECT_EQ(app::tableClient->framesToSend(), 1U);
    // No server frame has come in since the click: the client itself puts the clock and the button
    // away and takes three of the five cards from the hand.
    EXPECT_FALSE(Shown(vantrel::app::tablePresentation->Number));
    EXPECT_FALSE(Shown(vantrel::app::tablePresentation->Operation[0]));
    EXPECT_EQ(State().seats[0].cardCount, 2);
    QStringList stoodFor;
    for (const QLabel* frame : ShownFrames())
        stoodFor << frame->property("standsFor").toString();
    // Sorted, because the order of the frames does not matter here, only the two ranks.
    stoodFor.sort();
    EXPECT_EQ(stoodFor, (QStringList{QStringLiteral("6"), QStringLiteral("8")}));
}

TEST_F(TableViewTest, CardsThatMakeNoPlayBringTheRuleNoticeUntilTheNextClick) {
    SeatAndDeal();
    OwnLead();
    ClickOwn({2, 4});
    Click(vantrel::app::tablePresentation->Operation[0]);
    ASSERT_TRUE(vantrel::app::tablePresentation->ChuPai);
    EXPECT_TRUE(Shown(vantrel::app::tablePresentation->ChuPai));
    EXPECT_TRUE(vantrel::app::tablePresentation->ChuPai->Label2.text().startsWith(
        QStringLiteral("不符合规则！")));
    EXPECT_FALSE(vantrel::app::tablePresentation->frmSelect);
    // The refused play leaves the turn as it was: nothing is queued and the clock still shows.
    EXPECT_EQ(app::tableClient->framesToSend(), 0U);
    EXPECT_TRUE(Shown(vantrel::app::tablePresentation->Number));

    Click(OwnPicture(kOwnHand[2]));
    EXPECT_FALSE(Shown(vantrel::app::tablePresentation->ChuPai));
}

// The score is given without a sign, for losers too; the outcome tells them apart and the view
// writes the minus. The caller fills in the remaining cards.
wire::GameResult ResultOf(int position, bool won, double score) {
    wire::GameResult result;
    result.seat = kSeatAt[std::size_t(position)];
    result.outcome = won ? 1 : 0;
    result.subtotalGain = won ? 1 : 0;
    result.subtotal = score;
    result.finalScore = score;
    return result;
}

TEST_F(TableViewTest, FourResultsFillTheSettlementWindowInTheirColours) {
    SeatAndDeal();
    struct Row {
        bool won;
        double score;
        std::vector<wire::CardWord> remaining;
    };
    // Three losses of 100 make up the winner's 300. The losers keep two, one and no cards, so
    // their face-up counts differ.
    const std::array<Row, 4> rows = {{
        {true, 300, {}},
        {false, 100, {rules::makeCard(5, kHearts), rules::makeCard(8, kSpades)}},
        {false, 100, {rules::makeCard(11, kDiamonds)}},
        {false, 100, {}},
    }};
    for (int p = 0; p < 4; ++p) {
        wire::GameResult result = ResultOf(p, rows[std::size_t(p)].won, rows[std::size_t(p)].score);
        result.remaining = rows[std::size_t(p)].remaining;
        result.remainingCount = std::uint8_t(result.remaining.size());
        Receive(result);
    }
    const results::ScoreForm& score = results::Score(*vantrel::app::mainForm);
    EXPECT_TRUE(Shown(&score));
    for (int p = 0; p < 4; ++p) {
        SCOPED_TRACE(p);
        const auto at = std::size_t(p);
        const Row& row = rows[at];
        EXPECT_GT(score.State[at]->count(), 0);
        // The winner is red in both places, while a loser is black in the list and yellow in the
        // name.
        EXPECT_EQ(score.State[at]->property("foreColor").toInt(),
                  row.won ? results::kRed : results::kBlack);
        EXPECT_EQ(score.ID[at]->property("foreColor").toInt(),
                  row.won ? results::kRed : results::kYellow);
        // State holds two lists for a player, the second at the position plus 4. The check is
        // fatal because item(0) is null for an empty list.
        ASSERT_EQ(score.State[at + 4]->count(), 1);
        EXPECT_TRUE(score.State[at + 4]->item(0)->text().startsWith(
            row.won ? QStringLiteral("最终分：") : QStringLiteral("总分：- ")));
        EXPECT_EQ(results::Hero(*vantrel::app::mainForm).Grade[at]->count(), 1);
        // The own row has been face up since the deal, so counting it would say nothing about the
        // cards in the result.
        if (p == 0) continue;
        // Another seat's cards left are turned face up.
        int faceUp = 0;
        for (const QLabel* card : vantrel::app::tablePresentation->cardImage[at])
            faceUp += Shown(card) ? 1 : 0;
        EXPECT_EQ(faceUp, int(row.remaining.size()));
    }
}

} // namespace
} // namespace vantrel::testing
