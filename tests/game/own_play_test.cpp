// The own play at the session: raised cards, the hint, the pass, the submission read by the rules
// with its chooser and rule notice, the exact play frame, the arrangements and the turn played for
// the user when its clock runs out.
#include "game/arrangements.h"
#include "session_fixture.h"

#include <gtest/gtest.h>
#include <vector>

namespace vantrel::game {
namespace {

using rules::CombinationKind;
using Button = Session::OperationButton;

// Logged in at a table of four.
struct OwnPlayDriver : SessionDriver {
    void Start(std::int16_t autoTurnLimit = 0) {
        LogIn(autoTurnLimit);
        SeatFour();
        session.takeFrames();
    }
    // The own hand dealt and the own turn opened on this play of position 3 (a lead without).
    void Turn(const std::vector<rules::CardCode>& hand,
              CombinationKind kind = CombinationKind::none,
              const std::vector<wire::CardWord>& played = {}) {
        DealHand(hand);
        OpenTurn(kind, played);
        session.takeFrames();
    }
    std::vector<Event> Click(Button button) {
        session.operationClicked(button);
        return session.takeEvents();
    }
};

class OwnPlay : public ::testing::Test, public OwnPlayDriver {
protected:
    void SetUp() override { Start(); }
};

const rules::CardCode kBigJoker = Card(17, 1, 3, true);
const rules::CardCode kSmallJoker = Card(16, 1, 4, true);

TEST_F(OwnPlay, HintCyclesThroughTheCandidatesWithoutSendingAndPassesWhenNoneBeatsTheTable) {
    const rules::CardCode ace = Card(15, kHearts, 1), ten = Card(10, kSpades, 2);
    Turn({ace, ten, Card(5, kDiamonds, 3), Card(4, kClubs, 4)}, CombinationKind::single,
         {Played(9, kClubs)});
    std::vector<rules::RaisedMask> raised;
    for (int click = 0; click < 3; ++click) {
        const std::vector<Event> events = Click(Button::hint);
        EXPECT_TRUE(Contains(events, SoundPlayed{"pk/sys110.wav"}));
        raised.push_back(session.raised());
    }
    EXPECT_EQ(raised,
              (std::vector<rules::RaisedMask>{MaskOf({ten}), MaskOf({ace}), MaskOf({ten})}));
    EXPECT_TRUE(session.takeFrames().empty());

    // Nothing beats a two: the hint passes after its sound, the raised cards go down and the turn
    // closes.
    OwnPlayDriver fresh;
    fresh.Start();
    const rules::CardCode six = Card(6, kSpades, 2);
    fresh.Turn({Card(9, kHearts, 1), six, Card(5, kDiamonds, 3)}, CombinationKind::single,
               {Played(15, kClubs)});
    fresh.Raise({six});
    fresh.session.takeEvents();
    const std::vector<Event> events = fresh.Click(Button::hint);
    EXPECT_EQ(All<SoundPlayed>(events),
              (std::vector<SoundPlayed>{{"pk/sys110.wav"}, {"pk/sys080.wav"}}));
    EXPECT_EQ(fresh.SentPlay(), (wire::PlayCards{kOwn, wire::sub::pass}));
    EXPECT_EQ(fresh.session.raised(), 0);
    EXPECT_TRUE(Contains(events, TurnButtonsHidden{}));
    EXPECT_FALSE(fresh.session.table().selectionOpen);
    EXPECT_FALSE(fresh.session.turnCountdown());
}

TEST_F(OwnPlay, TheLeadHintRaisesTheFirstGroupMarkedAsTheLeads) {
    const rules::CardCode five = Card(5, kClubs, 5);
    Turn({Card(16, 1, 1, true), Card(12, kSpades, 2), Card(6, kSpades, 3), Card(6, kHearts, 4),
          five});
    EXPECT_EQ(All<SelectionChanged>(Click(Button::hint)),
              (std::vector<SelectionChanged>{{MaskOf({five}), true}}));
}

TEST_F(OwnPlay, CardClicksRaiseAndLowerAndTheRightButtonPlaysOnlyInAnOpenTurn) {
    const rules::CardCode nine = Card(9, kHearts, 1), six = Card(6, kSpades, 2);
    DealHand({nine, six, Card(5, kDiamonds, 3)});
    // Not the own turn yet: a card is raised, the right button plays nothing.
    session.toggleCard(Entry(six));
    EXPECT_TRUE(Contains(session.takeEvents(), SoundPlayed{"pk/sys020.wav"}));
    EXPECT_EQ(session.raised(), MaskOf({six}));
    session.rightClicked();
    EXPECT_FALSE(SentPlay());

    OpenTurn();
    // While the countdowns stand still (the connection is lost) neither button acts.
    OwnPlayDriver lost;
    lost.Start();
    lost.Turn({nine, six});
    lost.Raise({nine});
    ASSERT_TRUE(lost.session.connectionLost());
    lost.session.rightClicked();
    lost.session.operationClicked(Button::pass);
    lost.session.operationClicked(Button::restore);
    EXPECT_FALSE(lost.SentPlay());
    EXPECT_EQ(lost.session.raised(), lost.MaskOf({nine}));

    session.rightClicked();
    const std::optional<wire::PlayCards> play = SentPlay();
    ASSERT_TRUE(play);
    EXPECT_EQ(play->subCode, wire::sub::play);
    EXPECT_EQ(play->slots, std::vector<std::uint8_t>{2});

    // A second click lowers a raised card with its own sound.
    session.toggleCard(Entry(nine));
    session.takeEvents();
    session.toggleCard(Entry(nine));
    EXPECT_TRUE(Contains(session.takeEvents(), SoundPlayed{"pk/sys030.wav"}));
    EXPECT_EQ(session.raised(), 0);
}

TEST_F(OwnPlay, AfterAPassTheNextOwnTurnPlaysAgain) {
    const rules::CardCode ace = Card(15, kHearts, 1);
    Turn({ace, Card(10, kSpades, 2)}, CombinationKind::single, {Played(9, kClubs)});
    EXPECT_TRUE(Contains(Click(Button::pass), TurnButtonsHidden{}));
    EXPECT_EQ(SentPlay(), (wire::PlayCards{kOwn, wire::sub::pass}));

    // The others pass too and the turn comes round again.
    wire::PlayReport report;
    report.actor = kSeatAt[3];
    report.next = kOwn;
    report.turnKind = 2;
    report.multiplier = 1;
    report.turnSeconds = 20;
    std::vector<Event> events = Send(report);
    for (int step = 0; step < 10 && session.holdsFrames(); ++step)
        for (Event& event : Advance(kBubbleMs))
            events.push_back(event);
    EXPECT_TRUE(Contains(events, OwnTurnOpened{false}));
    Raise({ace});
    session.operationClicked(Button::play);
    const std::optional<wire::PlayCards> play = SentPlay();
    ASSERT_TRUE(play);
    EXPECT_EQ(play->subCode, wire::sub::play);
}

TEST_F(OwnPlay, PlayHintAndPassActOnlyInAnOpenTurnWhileRestoreAlwaysLowers) {
    const rules::CardCode nine = Card(9, kSpades, 1);
    Turn({nine, Card(5, kHearts, 2)}, CombinationKind::single, {Played(6, kClubs)});
    ExpireTurn(); // a follow: passed for the user
    EXPECT_EQ(SentPlay(), (wire::PlayCards{kOwn, wire::sub::pass}));
    Raise({nine});
    for (Button button : {Button::play, Button::hint, Button::pass})
        session.operationClicked(button);
    // The play itself, however it comes, sends nothing once the turn ran out.
    session.submitPlay();
    EXPECT_FALSE(SentPlay());
    EXPECT_EQ(session.table().seats[0].cardCount, 2);
    EXPECT_EQ(session.raised(), MaskOf({nine}));
    session.operationClicked(Button::restore);
    EXPECT_EQ(session.raised(), 0);
}

TEST_F(OwnPlay, TheHandButtonsStandWhileTheOwnSeatHoldsCardsInAGame) {
    // Before a game the arrange and previous-round buttons do nothing.
    EXPECT_FALSE(Contains(Click(Button::arrange), OwnHandArranged{}));
    EXPECT_FALSE(Contains(Click(Button::former), FormerPlaysAsked{}));

    const std::vector<rules::CardCode> hand = {Card(7, kHearts, 1), Card(3, kSpades, 2),
                                               Card(6, kClubs, 3), Card(5, kSpades, 4),
                                               Card(4, kDiamonds, 5)};
    EXPECT_TRUE(Contains(DealHand(hand), HandButtonsShown{true}));
    // The first press after a deal arranges by rank, largest first.
    EXPECT_TRUE(Contains(Click(Button::arrange), OwnHandArranged{}));
    std::vector<int> ranks;
    for (rules::CardCode code : HandCodes())
        ranks.push_back(rules::rankOf(code));
    EXPECT_EQ(ranks, (std::vector<int>{7, 6, 5, 4, 3}));
    EXPECT_TRUE(Contains(Click(Button::former), FormerPlaysAsked{}));

    // Leading with the whole hand empties it: the hand buttons go.
    OpenTurn();
    Raise(std::initializer_list<rules::CardCode>{hand[0], hand[1], hand[2], hand[3], hand[4]});
    EXPECT_TRUE(Contains(Click(Button::play), HandButtonsShown{false}));
    EXPECT_TRUE(SentPlay());
}

TEST_F(OwnPlay, ArrangeSortsByRankThenGroupsByColourAndKeepsTheServersWildMarks) {
    // Two decks: two spades and two clubs of rank 9 make a black group; one big joker makes no
    // joker group.
    Turn({Card(9, kClubs, 1), Card(13, kHearts, 2), Card(9, kSpades, 3), Card(3, kSpades, 4, true),
          Card(10, kDiamonds, 5, true), Card(17, 1, 6), Card(9, kSpades, 7), Card(5, kHearts, 8),
          Card(15, kDiamonds, 9), Card(9, kClubs, 10), Card(6, kDiamonds, 11)});
    const rules::CardCode three = Card(3, kSpades, 4, true) | rules::kThreeMark;
    Raise({Card(13, kHearts, 2)});

    Click(Button::arrange);
    EXPECT_EQ(HandCodes(), (std::vector<rules::CardCode>{
                               Card(17, 1, 6), Card(15, kDiamonds, 9), Card(13, kHearts, 2),
                               Card(10, kDiamonds, 5, true), Card(9, kSpades, 7),
                               Card(9, kSpades, 3), Card(9, kClubs, 1), Card(9, kClubs, 10),
                               Card(6, kDiamonds, 11), Card(5, kHearts, 8), three}));
    EXPECT_EQ(session.raised(), 0); // the row is laid out again
    Click(Button::arrange);
    EXPECT_EQ(HandCodes(),
              (std::vector<rules::CardCode>{
                  Card(9, kSpades, 7), Card(9, kSpades, 3), Card(9, kClubs, 1), Card(9, kClubs, 10),
                  three, Card(10, kDiamonds, 5, true), Card(17, 1, 6), Card(15, kDiamonds, 9),
                  Card(13, kHearts, 2), Card(6, kDiamonds, 11), Card(5, kHearts, 8)}));

    // Four jokers make the first group.
    std::vector<rules::CardCode> jokers = {Card(5, kHearts, 1), Card(17, 1, 2), Card(16, 1, 3),
                                           Card(17, 1, 4), Card(16, 1, 5)};
    ArrangeByColour(jokers);
    EXPECT_EQ(jokers, (std::vector<rules::CardCode>{Card(17, 1, 2), Card(16, 1, 3), Card(17, 1, 4),
                                                    Card(16, 1, 5), Card(5, kHearts, 1)}));
}

TEST_F(OwnPlay, ALeadThatWildCardsReadSeveralWaysOpensTheChooserAndPlaysThePickedReading) {
    const rules::CardCode seven = Card(7, kSpades, 6);
    Turn({kBigJoker, kSmallJoker, Card(9, kHearts, 5), seven, Card(4, kDiamonds, 7)});
    Raise({kBigJoker, kSmallJoker, seven});
    session.operationClicked(Button::play);
    const std::vector<ChooserOpened> opened = All<ChooserOpened>(session.takeEvents());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].readings,
              (std::vector<std::string>{" 7 7 7", " 5 6 7", " 6 7 8", " 7 8 9"}));
    EXPECT_FALSE(SentPlay());

    // 6-7-8: the big joker stands for the 6, the natural 7 takes its own place, the small joker
    // stands for the 8.
    session.chooseListedReading(2);
    EXPECT_TRUE(Contains(session.takeEvents(), ChooserClosed{}));
    const std::optional<wire::PlayCards> play = SentPlay();
    ASSERT_TRUE(play);
    EXPECT_EQ(play->kind, static_cast<std::uint8_t>(CombinationKind::straight));
    EXPECT_EQ(play->slots, (std::vector<std::uint8_t>{3, 6, 4}));
    ASSERT_EQ(play->wildCards.size(), 2u);
    EXPECT_EQ(play->wildCards[0] & 0xFF, 6 * 16 + 1);
    EXPECT_EQ(play->wildCards[1] & 0xFF, 8 * 16 + 1);
}

TEST_F(OwnPlay, TheChooserTurnsItsPageAndClosesWithoutSending) {
    Turn({Card(17, 1, 1, true), Card(17, 1, 2, true), Card(16, 1, 3, true), Card(16, 1, 4, true),
          Card(12, kHearts, 5), Card(7, kSpades, 6)});
    Raise({Card(17, 1, 1, true), Card(17, 1, 2, true), Card(16, 1, 3, true), Card(16, 1, 4, true),
           Card(7, kSpades, 6)});
    const rules::RaisedMask raised = session.raised();
    session.operationClicked(Button::play);
    const std::vector<ChooserOpened> opened = All<ChooserOpened>(session.takeEvents());
    ASSERT_EQ(opened.size(), 1u);
    ASSERT_EQ(opened[0].readings.size(), 5u); // the fifth on the second page
    EXPECT_EQ(opened[0].readings[4], " 7 8 9 10 J");
    session.turnChooserPage();
    session.turnChooserPage();
    EXPECT_EQ(All<ChooserPageTurned>(session.takeEvents()),
              (std::vector<ChooserPageTurned>{{true}, {false}}));
    session.closeChooser();
    EXPECT_TRUE(Contains(session.takeEvents(), ChooserClosed{}));
    EXPECT_FALSE(SentPlay());
    EXPECT_EQ(session.raised(), raised);
}

TEST_F(OwnPlay, FollowingARunPlaysTheOnlyReadingThatBeatsItWithoutTheChooser) {
    const rules::CardCode six = Card(6, kHearts, 8);
    Turn(
        {Card(17, 1, 1, true), Card(16, 1, 2, true), Card(12, kClubs, 3), six, Card(4, kSpades, 9)},
        CombinationKind::straight, {Played(5, kClubs), Played(6, kClubs), Played(7, kClubs)});
    Raise({Card(17, 1, 1, true), Card(16, 1, 2, true), six});
    session.operationClicked(Button::play);
    const std::vector<Event> events = session.takeEvents();
    EXPECT_TRUE(All<ChooserOpened>(events).empty());
    EXPECT_TRUE(All<RuleNoticeShown>(events).empty());
    // 6-7-8: the natural 6 first, the jokers stand for 7 and 8.
    const std::optional<wire::PlayCards> play = SentPlay();
    ASSERT_TRUE(play);
    EXPECT_EQ(play->slots, (std::vector<std::uint8_t>{8, 1, 2}));
    ASSERT_EQ(play->wildCards.size(), 2u);
    EXPECT_EQ(play->wildCards[0] & 0xFF, 7 * 16 + 1);
    EXPECT_EQ(play->wildCards[1] & 0xFF, 8 * 16 + 1);
}

TEST_F(OwnPlay, APlayedRunIsSentExactlyLaidOnTheTableAndEndsTheTurn) {
    const rules::CardCode joker = Card(17, 1, 13, true), six = Card(6, kHearts, 12),
                          five = Card(5, kClubs, 11);
    Turn({joker, Card(13, kSpades, 2), six, five, Card(4, kDiamonds, 9)}, CombinationKind::straight,
         {Played(4, kClubs), Played(5, kClubs), Played(6, kClubs)});
    Raise({joker, six, five});
    session.takeEvents();
    session.operationClicked(Button::play);
    const std::vector<Event> events = session.takeEvents();

    // The server slots of 5, 6 and the joker; the joker stands for 7.
    wire::PlayCards expected{kOwn, wire::sub::play, 1, 3, 3, {11, 12, 13}};
    expected.wildCards = {static_cast<wire::CardWord>(joker | (7 << 4))};
    EXPECT_EQ(SentPlay(), expected);
    // Laid on the table in the order of the reading, each by the picture it was dealt with.
    EXPECT_EQ(All<OwnPlayShown>(events),
              (std::vector<OwnPlayShown>{
                  {{{3, five, false, 0}, {2, six, false, 0}, {0, joker, true, 7}}}}));
    EXPECT_EQ(HandCodes(),
              (std::vector<rules::CardCode>{Card(13, kSpades, 2), Card(4, kDiamonds, 9)}));
    // The turn is over: no clock, no buttons, no further selection.
    EXPECT_TRUE(Contains(events, TurnButtonsHidden{}));
    EXPECT_TRUE(Contains(events, ClockHidden{}));
    EXPECT_FALSE(session.turnCountdown());
    EXPECT_FALSE(session.table().selectionOpen);
}

TEST_F(OwnPlay, EachWildCardPlayedCarriesTheRankItStandsFor) {
    // Q with two wild threes on J-Q-K: only Q-K-A beats it, the threes stand for K and A.
    const rules::CardCode queen = Card(12, kSpades, 1), three1 = Card(3, kHearts, 2, true),
                          three2 = Card(3, kClubs, 3, true);
    Turn({queen, three1, three2, Card(9, kDiamonds, 4)}, CombinationKind::straight,
         {Played(11, kClubs), Played(12, kClubs), Played(13, kClubs)});
    Raise({queen, three1, three2});
    session.operationClicked(Button::play);
    const std::vector<OwnPlayShown> shown = All<OwnPlayShown>(session.takeEvents());
    ASSERT_EQ(shown.size(), 1u);
    std::vector<int> standsFor;
    for (const OwnPlayedCard& card : shown[0].cards)
        if (card.wild) standsFor.push_back(card.standsFor);
    EXPECT_EQ(standsFor, (std::vector<int>{13, 14}));
    EXPECT_TRUE(SentPlay());
}

TEST_F(OwnPlay, ARefusedPlayShowsTheRulesReasonSendsNothingAndKeepsTheCardsRaised) {
    std::vector<rules::CardCode> thirteen;
    for (int rank = 3; rank <= 14; ++rank)
        thirteen.push_back(Card(rank, kSpades, rank));
    thirteen.push_back(Card(14, kHearts, 1));
    struct Row {
        const char* name;
        CombinationKind tableKind;
        std::vector<wire::CardWord> table;
        std::vector<rules::CardCode> hand;
        std::size_t raised; // the first cards of the hand as dealt
        const char* reason;
    };
    const Row rows[] = {
        {"no combination",
         CombinationKind::none,
         {},
         {Card(9, kSpades, 1), Card(5, kHearts, 2), Card(4, kClubs, 3)},
         2,
         "牌型不符"},
        {"does not beat the table",
         CombinationKind::pair,
         {Played(10, kClubs), Played(10, kHearts)},
         {Card(9, kSpades, 1), Card(9, kHearts, 2), Card(4, kClubs, 3)},
         2,
         "需要 一对 J 或 2"},
        {"same kind two ranks higher",
         CombinationKind::single,
         {Played(6, kClubs)},
         {Card(8, kSpades, 1), Card(4, kClubs, 3)},
         1,
         "需要 一张 7 或 2"},
        // A play report carries twelve cards at most.
        {"more than twelve cards", CombinationKind::none, {}, thirteen, 13, "一次最多出12张"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        OwnPlayDriver table;
        table.Start();
        table.Turn(row.hand, row.tableKind, row.table);
        for (std::size_t j = 0; j < row.raised; ++j)
            table.session.toggleCard(table.Entry(row.hand[j]));
        const rules::RaisedMask raised = table.session.raised();
        table.session.takeEvents();
        table.session.operationClicked(Button::play);
        EXPECT_EQ(All<RuleNoticeShown>(table.session.takeEvents()),
                  std::vector<RuleNoticeShown>{{row.reason}});
        EXPECT_FALSE(table.SentPlay());
        EXPECT_EQ(table.session.raised(), raised);
        EXPECT_TRUE(table.session.table().selectionOpen);
    }
}

TEST_F(OwnPlay, AReadingPickedAfterTheTableChangedIsRefused) {
    const rules::CardCode seven = Card(7, kSpades, 6);
    Turn({kBigJoker, kSmallJoker, Card(9, kHearts, 5), seven, Card(4, kDiamonds, 7)});
    Raise({kBigJoker, kSmallJoker, seven});
    session.operationClicked(Button::play);
    ASSERT_EQ(session.listedReadings().size(), 4u);
    OpenTurn(CombinationKind::triple, {Played(8, kClubs), Played(8, kHearts), Played(8, kSpades)});
    session.chooseListedReading(0); // 7-7-7 no longer beats
    EXPECT_EQ(All<RuleNoticeShown>(session.takeEvents()).size(), 1u);
    EXPECT_FALSE(SentPlay());
}

TEST_F(OwnPlay, AnExpiredLeadPlaysTheLeadHintInPlaceOfTheRaisedCards) {
    // The raised threes go back down; the lead hint offers the queen.
    const rules::CardCode threeS = Card(3, kSpades, 5, true), threeH = Card(3, kHearts, 6, true);
    Turn({threeS, threeH, Card(3, kClubs, 7, true), Card(12, kSpades, 8)});
    Raise({threeS, threeH});
    const std::vector<Event> events = ExpireTurn();
    const std::optional<wire::PlayCards> play = SentPlay();
    ASSERT_TRUE(play);
    EXPECT_EQ(play->subCode, wire::sub::play);
    EXPECT_EQ(play->slots, std::vector<std::uint8_t>{8});
    EXPECT_EQ(session.table().seats[0].cardCount, 3);
    EXPECT_TRUE(session.listedReadings().empty());
    EXPECT_FALSE(session.table().turnOpen);
    EXPECT_TRUE(Contains(events, TurnButtonsHidden{}));
}

TEST_F(OwnPlay, ExpiredFollowsPassAndEnoughInARowHideTheTableUnlessTheUserActed) {
    // Two turns in a row played for the user hide the table; a click in between starts the count
    // again.
    OwnPlayDriver limited;
    limited.Start(2);
    const rules::CardCode ace = Card(15, kHearts, 1);
    limited.Turn({ace, Card(10, kSpades, 2)}, CombinationKind::single, {Played(9, kClubs)});
    limited.Raise({ace});
    std::vector<Event> events = limited.ExpireTurn();
    EXPECT_EQ(limited.SentPlay(), (wire::PlayCards{kOwn, wire::sub::pass}));
    EXPECT_EQ(limited.session.raised(), 0);
    EXPECT_FALSE(limited.session.table().turnOpen);
    EXPECT_TRUE(Contains(events, ClockHidden{}));
    EXPECT_FALSE(Contains(events, TableHidden{}));

    limited.OpenTurn(CombinationKind::single, {Played(9, kClubs)});
    limited.session.toggleCard(0); // the user acted
    EXPECT_FALSE(Contains(limited.ExpireTurn(), TableHidden{}));
    limited.OpenTurn(CombinationKind::single, {Played(9, kClubs)});
    EXPECT_TRUE(Contains(limited.ExpireTurn(), TableHidden{}));
}

} // namespace
} // namespace vantrel::game
