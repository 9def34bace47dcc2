// A game at the session: the deal steps, what each play report opens, shows and hides, the turn
// clock, the bubbles, the play to beat and the multiplier, and frames that cannot be read.
#include "game/exit_status.h"
#include "session_fixture.h"

#include <gtest/gtest.h>
#include <vector>

namespace vantrel::game {
namespace {

using rules::CombinationKind;

// Logged in at a table of four.
struct TableDriver : SessionDriver {
    // Dropping the frames of login and seating lets a test that looks at outgoing frames see only
    // those it caused itself.
    void Start() {
        LogIn();
        SeatFour();
        session.takeFrames();
    }
    // The first deal step of a game: five cards each.
    std::vector<Event> FirstDeal(std::vector<rules::CardCode> cards = {
                                     Card(9, kDiamonds), Card(3, kClubs), Card(14, kSpades),
                                     Card(7, kHearts, 0, true), Card(3, kSpades)}) {
        wire::Deal deal;
        // No receivers are named here, yet the first step reaches all four hands. The listed cards
        // are the own ones; the others only get a count.
        deal.cardsPerSeat = wire::layout::deal::firstDeal;
        deal.cards.assign(cards.begin(), cards.end());
        deal.caption = "第一局";
        deal.rejoinKey = 1234;
        return Send(deal);
    }
    // The report of `actor`'s action with the next turn at `next`; a bubble is seen through.
    std::vector<Event> Report(std::uint8_t actor, std::uint8_t next, std::uint8_t turnKind,
                              CombinationKind kind = CombinationKind::none,
                              std::vector<wire::CardWord> cards = {}, std::int32_t multiplier = 1,
                              std::uint8_t turnSeconds = 20) {
        wire::PlayReport report;
        report.actor = actor;
        report.next = next;
        report.turnKind = turnKind;
        report.kind = static_cast<std::uint8_t>(kind);
        // The count is read before the next line moves the cards away; swapped, it could no longer
        // be relied on.
        report.playedCount = static_cast<std::uint8_t>(cards.size());
        report.played = std::move(cards);
        // Every report made here says the actor has four cards left, whatever was played. Tests
        // that look at the actor's hand afterwards must expect 4.
        report.cardsLeft = 4;
        report.multiplier = multiplier;
        report.turnSeconds = turnSeconds;
        std::vector<Event> events = Send(report);
        // A bubble makes the session hold back what follows it, so time is moved on one bubble
        // length at a time until nothing is held. Events released on the way join the same list.
        // The limit of ten steps keeps a session that never lets go from hanging the test.
        for (int step = 0; step < 10 && session.holdsFrames(); ++step)
            for (Event& event : Advance(kBubbleMs))
                events.push_back(event);
        return events;
    }
};

// Each test starts with a seated table but no cards. Tests that need several independent tables
// build further TableDriver objects and must call Start on those themselves.
class TablePlay : public ::testing::Test, public TableDriver {
protected:
    void SetUp() override { Start(); }
};

TEST_F(TablePlay, TheFirstDealStepOpensTheGameAndArrangesTheOwnRow) {
    const std::vector<Event> events = FirstDeal();
    EXPECT_TRUE(Contains(events, GameOpened{true}));
    EXPECT_TRUE(Contains(events, StartButtonSpent{}));
    // The four flags are the positions that got cards. The next one is set for cards drawn through
    // a play report, the last one for the first step of a game.
    EXPECT_TRUE(Contains(events, HandsDealt{{true, true, true, true}, false, true}));
    EXPECT_TRUE(Contains(events, MultiplierShown{1, true}));
    const TableState& table = session.table();
    EXPECT_TRUE(table.gameInProgress);
    EXPECT_EQ(table.dealtSinceLogin, 1);
    EXPECT_EQ(session.rejoinKey(), 1234);
    EXPECT_EQ(table.dealCaption, "第一局");
    EXPECT_EQ(table.initialCash[1], "1000金币");
    // A game keeps no keep-alive: the server's frames say it is alive.
    now += 3 * kKeepAliveMs;
    session.advance(now);
    EXPECT_TRUE(session.takeFrames().empty());

    // Threes first, then the wild card, then the natural cards from high to low; the pictures
    // keep their slots, one per place in the row.
    const std::vector<rules::CardCode> order = {Card(3, kSpades), Card(3, kClubs),
                                                Card(7, kHearts, 0, true), Card(14, kSpades),
                                                Card(9, kDiamonds)};
    ASSERT_EQ(table.seats[0].cardCount, 5);
    for (int j = 0; j < 5; ++j) {
        SCOPED_TRACE(j);
        // The mask clears bits 20 to 23 of the stored code before the comparison, so the test pins
        // the order of the cards and leaves those bits open.
        EXPECT_EQ(table.seats[0].cards[std::size_t(j)].code & ~0x00F00000, order[std::size_t(j)]);
        EXPECT_EQ(table.seats[0].cards[std::size_t(j)].pictureSlot, j);
    }
    // The other hands have no faces to sort, but their cards take the same five picture slots, 0
    // to 4.
    for (int p = 1; p < 4; ++p) {
        EXPECT_EQ(table.seats[std::size_t(p)].cardCount, 5);
        EXPECT_EQ(table.seats[std::size_t(p)].cards[4].pictureSlot, 4);
    }

    // A later step adds cards; the own profile arriving again mid-game opens no wait.
    wire::Deal later;
    // A single card for the own seat only, so the own hand stands at six before the next game
    // begins.
    later.cardsPerSeat = 1;
    later.receivers = kOwn;
    later.cards = {Card(9, kHearts)};
    EXPECT_FALSE(Contains(Send(later), GameOpened{true}));
    // The own profile would announce a wait between games; during a game no system line may
    // appear.
    EXPECT_TRUE(All<SystemLineAdded>(Send(Player(kOwn, "me"))).empty());
    // The next game's first step empties the hands before it deals.
    EXPECT_TRUE(Contains(FirstDeal(), GameOpened{true}));
    // Five, not 6 + 5 = 11: the old cards are gone before the new ones are counted.
    EXPECT_EQ(session.table().seats[0].cardCount, 5);
}

TEST_F(TablePlay, LaterDealStepsFollowTheSeatMask) {
    FirstDeal();
    wire::Deal own;
    // Two cards for one seat: the own hand goes from 5 to 7, and the others stay at 5.
    own.cardsPerSeat = 2;
    own.receivers = kOwn;
    own.cards = {Card(10, kDiamonds), Card(5, kHearts)};
    EXPECT_TRUE(Contains(Send(own), HandsDealt{{true, false, false, false}, false, false}));
    const TableState& table = session.table();
    EXPECT_EQ(table.seats[0].cardCount, 7);
    EXPECT_EQ(table.seats[1].cardCount, 5);
    // The first step used picture slots 0 to 4 and this one takes 5 and 6, so the next free slot
    // is 7.
    EXPECT_EQ(table.nextCardPicture, 7);

    wire::Deal others;
    others.cardsPerSeat = 1;
    // The seats are single bits, so a step for several of them is their sum by bitwise or. No
    // faces are listed, because the own seat is not among them.
    others.receivers = kSeatAt[1] | kSeatAt[3];
    EXPECT_TRUE(Contains(Send(others), HandsDealt{{false, true, false, true}, false, false}));
    EXPECT_EQ(table.seats[1].cardCount, 6);
    EXPECT_EQ(table.seats[2].cardCount, 5);
    // The sixth card of this hand gets slot 7, not 5. Slots are handed out per deal step across
    // the table, so a hand that missed a step has a gap in its slots.
    EXPECT_EQ(table.seats[3].cards[5].pictureSlot, 7);
    EXPECT_EQ(table.seats[0].cardCount, 7);
}

TEST_F(TablePlay, DrawsComeWithTheOwnSeatsOpeningReportAndShrinkTheStock) {
    FirstDeal();
    wire::PlayReport draw;
    draw.actor = kOwn;
    draw.next = kSeatAt[1];
    draw.turnKind = wire::sub::firstPlay;
    // The receivers are independent of the actor and the next seat: position 2 draws here although
    // it neither acted nor is on turn.
    draw.receivers = kOwn | kSeatAt[2];
    // One card for each receiver, but only one face in the list below: it is the own card, and
    // position 2 merely grows by one.
    draw.dealtCount = 1;
    draw.dealt = {Card(12, kHearts)};
    draw.stockCount = 4;
    draw.multiplier = 1;
    // The fifth flag is what tells a draw from a deal step; both otherwise report the receiving
    // positions alike.
    EXPECT_TRUE(Contains(Send(draw), HandsDealt{{true, false, true, false}, true, false}));
    const TableState& table = session.table();
    EXPECT_EQ(table.seats[0].cardCount, 6);
    EXPECT_EQ(table.seats[2].cardCount, 6);
    EXPECT_EQ(table.seats[1].cardCount, 5);
    EXPECT_EQ(table.stockCount, 4);
}

TEST_F(TablePlay, TheOwnTurnOpensAsALeadOrAFollowAndCloses) {
    FirstDeal();
    // With no play given there is nothing to beat, so the turn opens as a lead, which the event's
    // flag says.
    std::vector<Event> events = OpenTurn();
    EXPECT_TRUE(Contains(events, OwnTurnOpened{true}));
    EXPECT_TRUE(Contains(events, ClockPlaced{0}));
    EXPECT_TRUE(Contains(events, ClockShown{20, ClockColour::green}));
    const TableState& table = session.table();
    // The table is held by reference, so the checks further down see the state after each later
    // report without fetching it again.
    EXPECT_TRUE(table.ownLead && table.ownTurn && table.turnOpen && table.selectionOpen);
    EXPECT_EQ(session.tablePlay().tablePlayKind, CombinationKind::none);
    EXPECT_EQ(session.turnCountdown(), 20);

    // The own play hands the turn on and takes the lead away.
    events = Report(kOwn, kSeatAt[3], 2, CombinationKind::single, {Played(4, kClubs)});
    EXPECT_TRUE(Contains(events, ClockPlaced{3}));
    EXPECT_FALSE(table.ownLead || table.ownTurn);

    // A follow opens with pass as well.
    EXPECT_TRUE(
        Contains(OpenTurn(CombinationKind::single, {Played(9, kClubs)}), OwnTurnOpened{false}));
    EXPECT_EQ(session.tablePlay().tablePlayKind, CombinationKind::single);
    EXPECT_FALSE(table.ownLead);

    // The own cards that empty the own hand stay for the settlement; the clock goes.
    events = Report(kOwn, kSeatAt[1], wire::sub::handEmptied, CombinationKind::pair,
                    {Played(9, kDiamonds), Played(9, kClubs)});
    EXPECT_TRUE(Contains(events, TrickCleared{true}));
    EXPECT_EQ(events.back(), Event(ClockHidden{}));
    EXPECT_TRUE(table.ownHandEmptied);
    EXPECT_FALSE(session.turnCountdown());
}

TEST_F(TablePlay, TheTurnClockStandsAtTheNextSeatWithItsSeconds) {
    FirstDeal();
    // The actor stays at position 3, so the last round also covers a turn that returns to the seat
    // that has just acted. Only position 0 counts as the own turn.
    for (int p = 0; p < 4; ++p) {
        SCOPED_TRACE(p);
        EXPECT_TRUE(Contains(Report(kSeatAt[3], kSeatAt[std::size_t(p)], 2), ClockPlaced{p}));
        EXPECT_EQ(session.table().ownTurn, p == 0);
    }
    // No next seat: no clock, no turn.
    TableDriver none;
    none.Start();
    none.FirstDeal();
    // A next seat of 0 has no seat bit set, so no position can be found for the clock.
    EXPECT_TRUE(All<ClockPlaced>(none.Report(kSeatAt[3], 0, 2)).empty());
    EXPECT_FALSE(none.session.table().ownTurn);
    EXPECT_FALSE(none.session.turnCountdown());

    struct Row {
        const char* name;
        std::uint8_t seconds;
        bool hidden;
        std::int16_t shown;
    };
    // 0 and 1 are both replaced by 12, while 30 is taken as it stands. A hidden table overrides
    // either case and shows 1.
    const Row rows[] = {{"1 means 12", 1, false, 12},
                        {"0 means 12", 0, false, 12},
                        {"30", 30, false, 30},
                        {"hidden window", 30, true, 1},
                        {"hidden window, 1", 1, true, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TableDriver table;
        table.Start();
        table.FirstDeal();
        // The table is hidden before the report, because the seconds on show are those chosen
        // while the report is handled.
        if (row.hidden) table.session.hideTable();
        EXPECT_TRUE(
            Contains(table.Report(kSeatAt[3], kOwn, 2, CombinationKind::none, {}, 1, row.seconds),
                     ClockShown{row.shown, ClockColour::green}));
        // The countdown must start from the number on show, not from the raw seconds of the
        // report.
        EXPECT_EQ(table.session.turnCountdown(), row.shown);
    }
}

TEST_F(TablePlay, BubblesShowPassesAfterTheFirstReportAndTheOthersBombsAndRockets) {
    // The kind is the plain number of a CombinationKind, cast when the report is made. An empty
    // bubble means that none may appear.
    struct Row {
        const char* name;
        int actor; // a position
        int kind;
        int cards;
        std::optional<Bubble> bubble;
    };
    // A bomb and a hard bomb share one bubble, a single has none, and the own seat gets none even
    // for a bomb.
    const Row rows[] = {
        {"a pass", 2, 0, 0, Bubble::pass},      {"a single", 2, 1, 1, std::nullopt},
        {"a bomb", 2, 10, 4, Bubble::bomb},     {"a hard bomb", 1, 11, 4, Bubble::bomb},
        {"a rocket", 3, 12, 2, Bubble::rocket}, {"the own bomb", 0, 11, 4, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TableDriver table;
        table.Start();
        table.FirstDeal();
        // The game's first report is a pass without a bubble.
        EXPECT_TRUE(
            All<BubbleShown>(table.Report(kSeatAt[1], kSeatAt[2], wire::sub::firstPlay)).empty());
        // The cards are copies of one eight, also for the rocket, so the bubble can only come from
        // the reported kind. This has to be the second report of the game, since the first shows
        // no bubble for a pass.
        const std::vector<Event> events = table.Report(
            kSeatAt[std::size_t(row.actor)], kSeatAt[1], 2, static_cast<CombinationKind>(row.kind),
            std::vector<wire::CardWord>(std::size_t(row.cards), Played(8, kClubs)));
        const std::vector<BubbleShown> bubbles = All<BubbleShown>(events);
        if (row.bubble) {
            // Exactly one bubble, at the position of the actor and not at that of the next seat.
            EXPECT_EQ(bubbles, (std::vector<BubbleShown>{{row.actor, *row.bubble}}));
        } else {
            EXPECT_TRUE(bubbles.empty());
        }
        // Seen through: the report goes on to its turn clock.
        EXPECT_TRUE(Contains(events, ClockPlaced{1}));
        // The next report takes the bubbles away.
        EXPECT_TRUE(Contains(table.Report(kSeatAt[1], kSeatAt[2], 2), ActionPromptsHidden{}));
    }
}

TEST_F(TablePlay, AnotherSeatsPlayIsTheOneToBeatAndTheOwnOnlyMovesTheMultiplier) {
    FirstDeal();
    // A straight of 5, 6 and 7 whose middle card is a wild nine. The fourth argument is the rank
    // it stands for.
    const std::vector<wire::CardWord> cards = {Played(5, kHearts), Played(9, kSpades, true, 6),
                                               Played(7, kSpades)};
    std::vector<Event> events = Report(kSeatAt[1], kOwn, 2, CombinationKind::straight, cards, 2);
    // The event carries the cards as they were reported, wild nine included; the 4 at the end is
    // the number of cards left.
    EXPECT_TRUE(Contains(events, PlayShown{1, int(CombinationKind::straight), cards, 4}));
    EXPECT_TRUE(Contains(events, MultiplierShown{2, false}));
    const rules::TablePlay& play = session.tablePlay();
    EXPECT_EQ(play.tablePlayKind, CombinationKind::straight);
    EXPECT_EQ(play.tablePlayCount, 3);
    // A card to beat is stored as rank times 256 plus suit. The wild card is entered with the rank
    // it replaces and suit 0, 6 × 256 = 1536, so nothing of the nine remains.
    EXPECT_EQ(play.tablePlayCards[0], 5 * 256 + kHearts);
    EXPECT_EQ(play.tablePlayCards[1], 6 * 256); // the wild nine stands for a six
    EXPECT_EQ(play.tablePlayCards[2], 7 * 256 + kSpades);
    // The hand had five cards and three were played, which would leave 2. The count follows the
    // report's own number instead, which is 4.
    EXPECT_EQ(session.table().seats[1].cardCount, 4);
    // The same multiplier again changes nothing on show.
    EXPECT_TRUE(
        All<MultiplierShown>(Report(kSeatAt[2], kOwn, 2, CombinationKind::none, {}, 2)).empty());

    // A second table, because the first already has a straight to beat and would hide whether the
    // own pair was wrongly recorded.
    TableDriver own;
    own.Start();
    own.FirstDeal();
    events = own.Report(kOwn, kSeatAt[1], 2, CombinationKind::pair,
                        {Played(9, kClubs), Played(9, kHearts)}, 4);
    EXPECT_TRUE(Contains(events, MultiplierShown{4, false}));
    // The multiplier moved to 4, but the own pair leaves the play to beat empty.
    EXPECT_EQ(own.session.tablePlay().tablePlayKind, CombinationKind::none);
}

TEST_F(TablePlay, AFrameThatCannotBeReadEndsTheSessionWithTheFaultBeforeAnythingOfItIsApplied) {
    const wire::Frame broken = [] {
        wire::Deal deal;
        deal.cardsPerSeat = wire::layout::deal::firstDeal;
        // Five cards match the count of a first step, so the key is the only part of this frame
        // that is changed.
        deal.cards = std::vector<wire::CardWord>(5, Card(4, kClubs));
        deal.rejoinKey = 0x12345678;
        wire::Frame frame = wire::Encode(deal);
        // One byte is overwritten in place, which leaves the length as it was; the frame fails on
        // its content.
        frame[271] = 0x80; // the top byte of the rejoin key
        return frame;
    }();
    wire::Deal tooMany;
    // One card more than a hand can hold, so the step fails even on empty hands and needs no deal
    // before it.
    tooMany.cardsPerSeat = kHandCapacity + 1;
    tooMany.receivers = 0x0F;
    wire::PlayReport drawsPastTheHand;
    drawsPastTheHand.actor = kOwn;
    drawsPastTheHand.turnKind = wire::sub::firstPlay;
    drawsPastTheHand.receivers = kOwn;
    // Exactly a full hand, which an empty one could take. It goes too far only on top of cards
    // already held.
    drawsPastTheHand.dealtCount = kHandCapacity;
    struct Row {
        const char* name;
        wire::Frame frame;
    };
    const Row rows[] = {
        {"a deal with a broken rejoin key", broken},
        {"a deal past the hands", wire::Encode(tooMany)},
        {"a draw past the hand", wire::Encode(drawsPastTheHand)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TableDriver table;
        table.Start();
        // Only the draw needs a hand to overflow, so the first deal is made for the play report
        // alone. The two broken deals meet a table without cards.
        if (row.frame[wire::offset::command] ==
            static_cast<std::uint8_t>(wire::ServerCommand::PlayReport))
            table.FirstDeal();
        // Remembered per row, since the draw starts from five cards and the deals do not.
        const int held = table.session.table().seats[0].cardCount;
        table.session.receive(row.frame, table.now);
        const std::vector<Event> events = table.session.takeEvents();
        // ASSERT, because the next line reads the first event. A single event also means that no
        // opened game or dealt hand was reported before the fault.
        ASSERT_EQ(events.size(), 1u);
        const auto* ended = std::get_if<Ended>(&events[0]);
        ASSERT_NE(ended, nullptr);
        EXPECT_EQ(ended->status, kExitDispatchFault);
        EXPECT_TRUE(ended->restoreLobby);
        EXPECT_TRUE(table.session.ended());
        // The hand is as large as before the frame: a frame that fails must not leave half of its
        // cards behind.
        EXPECT_EQ(table.session.table().seats[0].cardCount, held);
        // An ended session has no timer left to wait for, so the caller is not woken again.
        EXPECT_FALSE(table.session.nextDeadline());
    }
}

} // namespace
} // namespace vantrel::game
