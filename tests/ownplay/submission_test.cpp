// The play submission: readings, the chooser, the rule notice and the exact play message.
#include <QCoreApplication>
#include <QMouseEvent>

#include "net/net.h"
#include "own_play_fixture.h"
#include "protocol/table_state.h"
#include "table/own_play.h"
#include "table/play_display.h"
#include "table/select_form.h"
#include "table/table.h"

namespace vantrel::testing {
namespace {

using rules::CombinationKind;

// The notice object may not exist yet, so the pointer is tested before it is asked. isHidden tells
// whether the notice itself was hidden, whatever its parents show.
bool NoticeShown() { return table::ChuPai && !table::ChuPai->isHidden(); }

// Entries 0 and 1 are wild and entry 3 is the 7, so with nothing to beat the three cards read as a
// triple or as a run holding the 7: 5-6-7, 6-7-8 or 7-8-9. The 9 and the 4 stay down and must not
// enter the readings.
TEST_F(OwnPlayTest, LeadingWithSevenAndTwoWildCardsListsFourReadingsOnTheFirstPage) {
    Hand({Card(17, 1, 3, true), Card(16, 1, 4, true), Card(9, kHearts, 5), Card(7, kSpades, 6), Card(4, kDiamonds, 7)});
    Raise({0, 1, 3});
    table::submitPlay();

    ASSERT_TRUE(table::frmSelect);
    const table::SelectForm& chooser = *table::frmSelect;
    EXPECT_FALSE(chooser.isHidden());
    // The order matters as well as the set: the triple comes first, then the runs from the lowest
    // up. Each rank has a space before it, the first one too.
    const QStringList captions = {QStringLiteral(" 7 7 7"), QStringLiteral(" 5 6 7"), QStringLiteral(" 6 7 8"),
                                  QStringLiteral(" 7 8 9")};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(chooser.lbSelect[std::size_t(k)]->text(), captions[k]);
        EXPECT_FALSE(chooser.lbSelect[std::size_t(k)]->isHidden());
        EXPECT_TRUE(chooser.lbSelect[std::size_t(k)]->isEnabled());
    }
    for (int k = 4; k < table::SelectForm::kLabels; ++k) EXPECT_TRUE(chooser.lbSelect[std::size_t(k)]->isHidden());
    // Four readings fill one page exactly, so the label for turning pages is shown but can't be
    // used.
    EXPECT_FALSE(chooser.lbNext.isHidden());
    EXPECT_FALSE(chooser.lbNext.isEnabled());
    // Opening the chooser must not send anything; the play is queued once a reading is chosen.
    EXPECT_TRUE(Queued().empty());

    // Choosing 6-7-8 with a click: the big joker stands for the 6, the natural 7 takes its own
    // place, the small joker stands for the 8.
    const QPointF inside(3, 3);
    // A click is a press followed by a release. During the press the left button counts as held;
    // in the release it is named as the cause but is no longer among the held buttons.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, inside, chooser.lbSelect[2]->mapToGlobal(inside), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        // Label 2 carries the third caption, 6 7 8.
        QCoreApplication::sendEvent(chooser.lbSelect[2], &click);
    }
    // Objects given to deleteLater go away when the event loop runs, which sendEvent does not do.
    // The pending deletions are carried out here so that the next check sees the chooser gone; the
    // reference taken above is not to be used after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(table::frmSelect);
    const std::vector<wire::Frame> sent = Queued();
    ASSERT_EQ(sent.size(), 1U);
    const wire::Frame& play = sent[0];
    // Byte 17 holds the number of cards played and byte 18 the kind of the combination.
    EXPECT_EQ(play[17], 3);
    EXPECT_EQ(play[18], static_cast<int>(CombinationKind::straight));
    // From byte 20 on stand the server slots in the order of the reading, not of the hand: the big
    // joker from slot 3 as 6, the 7 from slot 6, the small joker from slot 4 as 8.
    EXPECT_EQ((std::vector<int>{play[20], play[21], play[22]}), (std::vector<int>{3, 6, 4}));
    // Wild cards are described from byte 40 on, four bytes apart. The first byte of an entry is
    // the rank stood for times 16 plus the suit bit: 6 * 16 + 1 = 97 for the 6 and 8 * 16 + 1 =
    // 129 for the 8.
    EXPECT_EQ(play[40], 6 * 16 + 1);
    EXPECT_EQ(play[44], 8 * 16 + 1);
}

// Four wild cards and a 7 make a run of five that can start at 3, 4, 5, 6 or 7: one reading more
// than a page holds. The queen at entry 4 is not raised.
TEST_F(OwnPlayTest, FiveReadingsTakeTwoPagesThatTheNextLabelTurns) {
    Hand({Card(17, 1, 1, true), Card(17, 1, 2, true), Card(16, 1, 3, true), Card(16, 1, 4, true), Card(12, kHearts, 5),
          Card(7, kSpades, 6)});
    Raise({0, 1, 2, 3, 5});
    table::submitPlay();
    ASSERT_TRUE(table::frmSelect);
    table::SelectForm& chooser = *table::frmSelect;
    // Collects the labels not hidden at the moment of the call. It looks at the chooser through a
    // reference, so calling it again after a page turn gives the new page.
    const auto shown = [&] {
        std::vector<int> labels;
        for (int k = 0; k < table::SelectForm::kLabels; ++k)
            if (!chooser.lbSelect[std::size_t(k)]->isHidden()) labels.push_back(k);
        return labels;
    };
    EXPECT_EQ(shown(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(chooser.lbNext.isEnabled());
    // The fifth caption is already filled in while its page is still hidden.
    EXPECT_EQ(chooser.lbSelect[4]->text(), QStringLiteral(" 7 8 9 10 J"));
    // The second page uses the same place as the first: label 4 sits at the height of label 0, so
    // the two may not be shown together.
    EXPECT_EQ(chooser.lbSelect[4]->y(), chooser.lbSelect[0]->y());

    table::turnChooserPage();
    // With two pages one label serves both ways: it now reads "previous page", and "next page"
    // again after turning back.
    EXPECT_EQ(chooser.lbNext.text(), QStringLiteral("上一页"));
    EXPECT_EQ(shown(), std::vector<int>{4});
    EXPECT_TRUE(chooser.lbSelect[4]->isEnabled());
    table::turnChooserPage();
    EXPECT_EQ(chooser.lbNext.text(), QStringLiteral("下一页"));
    EXPECT_EQ(shown(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(Queued().empty());
}

TEST_F(OwnPlayTest, ChooserCancelSendsNothingAndKeepsTheCardsRaised) {
    Hand({Card(17, 1, 3, true), Card(16, 1, 4, true), Card(9, kHearts, 5), Card(7, kSpades, 6), Card(4, kDiamonds, 7)});
    Raise({0, 1, 3});
    table::submitPlay();
    ASSERT_TRUE(table::frmSelect);
    table::cancelChooser();
    // No deferred deletions are run here, so the pointer has to be empty as soon as cancelChooser
    // returns.
    EXPECT_FALSE(table::frmSelect);
    EXPECT_TRUE(Queued().empty());
    // Entry j is bit j of the mask: entries 0, 1 and 3 give 1 + 2 + 8 = 11, the same cards that
    // were raised before.
    EXPECT_EQ(table::raisedCards(), 0b01011);
}

// Two jokers and a 6 can also be 6-6-6, 4-5-6 or 5-6-7, but on 5-6-7 the triple is the wrong kind
// and the other runs are not higher. With 6-7-8 alone left there is nothing to ask, so the play
// goes out at once.
TEST_F(OwnPlayTest, FollowingARunPlaysTheOnlyReadingThatBeatsItWithoutTheChooser) {
    Table(CombinationKind::straight, {5, 6, 7});
    Hand({Card(17, 1, 1, true), Card(16, 1, 2, true), Card(12, kClubs, 3), Card(6, kHearts, 8), Card(4, kSpades, 9)});
    Raise({0, 1, 3});
    table::submitPlay();

    EXPECT_FALSE(table::frmSelect);
    EXPECT_FALSE(NoticeShown());
    const std::vector<wire::Frame> sent = Queued();
    ASSERT_EQ(sent.size(), 1U);
    // 6-7-8: the natural 6 first, the jokers stand for 7 and 8.
    EXPECT_EQ((std::vector<int>{sent[0][20], sent[0][21], sent[0][22]}), (std::vector<int>{8, 1, 2}));
    // Two wild entries follow one another: 7 * 16 + 1 = 113 for the first joker and 8 * 16 + 1 =
    // 129 for the second.
    EXPECT_EQ(sent[0][40], 7 * 16 + 1);
    EXPECT_EQ(sent[0][44], 8 * 16 + 1);
}

// Checks the whole message byte by byte, then what the play leaves on the table and in the hand.
// The raised cards could also be 4-5-6, but that only equals the run on the table.
TEST_F(OwnPlayTest, PlayMessageOfFiveSixAndAWildJokerReadAsFiveSixSeven) {
    Table(CombinationKind::straight, {4, 5, 6});
    Hand({Card(17, 1, 13, true), Card(13, kSpades, 2), Card(6, kHearts, 12), Card(5, kClubs, 11), Card(4, kDiamonds, 9)});
    Raise({0, 2, 3});
    table::submitPlay();

    const std::vector<wire::Frame> sent = Queued();
    ASSERT_EQ(sent.size(), 1U);
    // The expected frame starts as zeros and is compared whole, so a stray value in a byte not set
    // below fails the test too.
    wire::Frame expected{};
    expected[3] = 7;
    expected[6] = kOwnSeat;
    expected[15] = 2;
    expected[16] = 1;
    expected[17] = 3;
    expected[18] = 3;
    expected[20] = 11;  // the server slots of 5, 6 and the joker
    expected[21] = 12;
    expected[22] = 13;
    expected[40] = 7 * 16 + 1;  // the joker stands for 7; its suit bit
    // Bytes 41 and 43 describe the joker itself, not what it stands for: its own rank 17 and its
    // server slot 13.
    expected[41] = 17;
    expected[42] = 0x01;
    expected[43] = 13;
    EXPECT_EQ(sent[0], expected);

    // The played pictures lie on the table at the played-card size; two cards stay in the hand.
    const protocol::SeatRecord& own = protocol::table.seats[0];
    ASSERT_EQ(own.cardCount, 2);
    EXPECT_EQ(HandCodes(), (std::vector<rules::CardCode>{Card(13, kSpades, 2), Card(4, kDiamonds, 9)}));
    EXPECT_EQ(table::currentPlay[0].count, 3);
    // The wanted size is read from a picture of another set, which this play does not touch,
    // instead of being written down as a number.
    const QSize played = table::cardImage[1][0]->size();
    // Starting at -1 lets the first picture lie at x = 0; each later one must lie strictly to the
    // right of the one before it.
    int left = -1;
    for (int j = 0; j < 3; ++j) {
        // The slots of the current play are indexes into the own pictures, given in the order of
        // the reading.
        const QLabel* picture = table::cardImage[0][std::size_t(table::currentPlay[0].slots[std::size_t(j)])];
        EXPECT_FALSE(picture->isHidden());
        EXPECT_EQ(picture->size(), played);
        EXPECT_EQ(picture->y(), own.playAnchorY);
        EXPECT_GT(picture->x(), left);
        left = picture->x();
    }
    EXPECT_EQ(table::currentPlay[0].slots[2], 0);  // the joker's picture, framed as wild
    EXPECT_EQ(table::wildFrames[0].count, 1);
    EXPECT_FALSE(table::imgLzkuang[0]->isHidden());
    EXPECT_EQ(table::imgLzkuang[0]->pos(), table::cardImage[0][0]->pos());
    // The turn is over: no clock, no buttons, no further selection.
    EXPECT_FALSE(protocol::table.selectionOpen);
    EXPECT_FALSE(net::tickSlots[net::kTurnSlot].armed);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(table::Operation[i]->isHidden());
    EXPECT_TRUE(table::Number->isHidden());
}

TEST_F(OwnPlayTest, EachWildCardPlayedShowsTheRankItStandsForInAFrameOfItsOwnSize) {
    // Q with two wild threes on J-Q-K: only Q-K-A beats it, the threes stand for K and A.
    Table(CombinationKind::straight, {11, 12, 13});
    // The queen could also end 10-J-Q or sit inside J-Q-K, but neither is higher than the table.
    // The 9 stays in the hand, so this play does not end the game.
    Hand({Card(12, kSpades, 1), Card(3, kHearts, 2, true), Card(3, kClubs, 3, true),
          Card(9, kDiamonds, 4)});
    Raise({0, 1, 2});
    table::submitPlay();
    // One queued frame also shows that no chooser came in between.
    ASSERT_EQ(Queued().size(), 1U);
    const std::vector<QString> standsFor = {QStringLiteral("K"), QStringLiteral("A")};
    for (std::size_t f = 0; f < standsFor.size(); ++f) {
        SCOPED_TRACE(f);
        const QLabel* frame = table::imgLzkuang[f];
        EXPECT_FALSE(frame->isHidden());
        // Picture 0 is the natural queen and gets no frame, so frame f belongs to picture f + 1:
        // frame 0 to the first three, frame 1 to the second.
        EXPECT_EQ(frame->geometry(), table::cardImage[0][f + 1]->geometry());
        EXPECT_EQ(frame->property("standsFor").toString(), standsFor[f]);
    }
}

// One refused play. The table ranks are plain ranks, `raised` holds indexes into `hand`, and
// `notice` is the full text expected, in UTF-8. Kind none with no ranks means there is nothing to
// beat.
struct RefusedCase {
    const char* name;
    CombinationKind tableKind;
    std::vector<int> tableRanks;
    std::vector<rules::CardCode> hand;
    std::vector<int> raised;
    const char* notice;
};

// GoogleTest finds this by the type of its argument, so it has to stay in the namespace of
// RefusedCase. It makes a failure show the row's name instead of raw bytes.
void PrintTo(const RefusedCase& row, std::ostream* os) { *os << row.name; }

// The fixture already is a GoogleTest test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base. The leading :: is needed because this namespace
// is itself called testing.
class RefusedPlay : public OwnPlayTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedPlay, ShowsTheRuleNoticeSendsNothingAndKeepsTheCardsRaised) {
    const RefusedCase& row = GetParam();
    // Table and Raise take initializer lists, which can't be built from a row's vectors, so the
    // play and the mask are put together by hand. Clearing first keeps an earlier play from
    // showing through.
    table::tablePlay = {};
    table::tablePlay.tablePlayKind = row.tableKind;
    // A rank sits above the low byte, so a 10 is stored as 10 << 8 = 2560. The count serves as the
    // next free index and ends up as the number of ranks.
    for (int rank : row.tableRanks) table::tablePlay.tablePlayCards[std::size_t(table::tablePlay.tablePlayCount++)] = rank << 8;
    Hand(row.hand);
    rules::RaisedMask mask = 0;
    // Raising all thirteen cards, for example, sets bits 0 to 12, which is 8191.
    for (int entry : row.raised) mask |= rules::RaisedMask(1U << entry);
    table::raiseCards(mask, 24);
    table::submitPlay();

    EXPECT_TRUE(NoticeShown());
    // The reason follows on the same line, and the notice is wide enough to show all of it.
    const QLabel& line = table::ChuPai->Label2;
    EXPECT_EQ(line.text(), QString::fromUtf8(row.notice));
    // The text is measured in the label's own font, so the check holds whatever font the system
    // supplies.
    EXPECT_GE(line.width(), line.fontMetrics().horizontalAdvance(line.text()));
    EXPECT_LE(line.geometry().right(), table::ChuPai->width());
    EXPECT_TRUE(Queued().empty());
    EXPECT_EQ(table::raisedCards(), mask);
    // A refused play does not use up the turn: other cards can still be picked.
    EXPECT_TRUE(protocol::table.selectionOpen);
}

// Twelve spades from 3 to 14, each in the slot equal to its rank, and a second 14 in slot 1, which
// the spades leave free, so that no two cards share a slot.
std::vector<rules::CardCode> ThirteenCards() {
    std::vector<rules::CardCode> hand;
    for (int rank = 3; rank <= 14; ++rank) hand.push_back(Card(rank, kSpades, rank));
    hand.push_back(Card(14, kHearts, 1));
    return hand;
}

// The 9s lose to a pair of 10s. The 8 is higher than the 6 and is still refused: on the same kind
// a play must be the next rank up or a 2, which is what the notice names. The row names become
// parts of test names, so they may not contain spaces.
INSTANTIATE_TEST_SUITE_P(
    Rows, RefusedPlay,
    ::testing::Values(RefusedCase{"NoCombination",
                                  CombinationKind::none,
                                  {},
                                  {Card(9, kSpades, 1), Card(5, kHearts, 2), Card(4, kClubs, 3)},
                                  {0, 1},
                                  "不符合规则！牌型不符"},
                      RefusedCase{"DoesNotBeatTheTable",
                                  CombinationKind::pair,
                                  {10, 10},
                                  {Card(9, kSpades, 1), Card(9, kHearts, 2), Card(4, kClubs, 3)},
                                  {0, 1},
                                  "不符合规则！需要 一对 J 或 2"},
                      RefusedCase{"SameKindTwoRanksHigher",
                                  CombinationKind::single,
                                  {6},
                                  {Card(8, kSpades, 1), Card(4, kClubs, 3)},
                                  {0},
                                  "不符合规则！需要 一张 7 或 2"},
                      // A play report carries twelve cards at most.
                      RefusedCase{"MoreThanTwelveCards",
                                  CombinationKind::none,
                                  {},
                                  ThirteenCards(),
                                  {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
                                  "不符合规则！一次最多出12张"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OwnPlayTest, AChoiceMadeAfterTheTableChangedShowsTheNotice) {
    Hand({Card(17, 1, 3, true), Card(16, 1, 4, true), Card(9, kHearts, 5), Card(7, kSpades, 6), Card(4, kDiamonds, 7)});
    Raise({0, 1, 3});
    table::submitPlay();
    ASSERT_TRUE(table::frmSelect);
    // The table changes while the chooser is open. The listed readings were worked out against the
    // old table, so the chosen one has to be checked again when it is taken.
    Table(CombinationKind::triple, {8, 8, 8});
    table::chooseListedReading(0);  // 7-7-7 no longer beats
    EXPECT_TRUE(NoticeShown());
    EXPECT_TRUE(Queued().empty());
}

TEST_F(OwnPlayTest, AnAcceptedPlayAfterTheTurnRanOutSendsNothing) {
    Hand({Card(9, kSpades, 1), Card(5, kHearts, 2)});
    // Closed after the hand is dealt and before the play. A single 9 would be accepted otherwise,
    // so the closed turn alone keeps it from being sent and keeps both cards in the hand.
    protocol::table.turnOpen = false;
    Raise({0});
    table::submitPlay();
    EXPECT_TRUE(Queued().empty());
    EXPECT_EQ(protocol::table.seats[0].cardCount, 2);
}

}  // namespace
}  // namespace vantrel::testing
