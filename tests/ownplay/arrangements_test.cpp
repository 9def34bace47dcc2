// The two arrangements of the arrange button on a fixed hand.
#include "own_play_fixture.h"
#include "protocol/table_state.h"
#include "table/own_play.h"
#include "table/play_display.h"
#include "table/table.h"

namespace vantrel::testing {
namespace {

// Index of the arrange button, as onOperationClick expects it.
constexpr int kArrange = 3;

// Two decks: two spades and two clubs of rank 9 make a black group; one big joker makes no
// joker group.
std::vector<rules::CardCode> FixedHand() {
    // The third argument is the card's slot. It differs for every card, so the two nines of
    // spades, slots 3 and 7, can be told apart in the expected orders.
    return {Card(9, kClubs, 1),    Card(13, kHearts, 2), Card(9, kSpades, 3),   Card(3, kSpades, 4, true),
            Card(10, kDiamonds, 5, true), Card(17, 1, 6), Card(9, kSpades, 7), Card(5, kHearts, 8),
            Card(15, kDiamonds, 9), Card(9, kClubs, 10), Card(6, kDiamonds, 11)};
}

// Follows each hand entry through its pictureSlot to its label and wants the labels strictly left
// to right on the unraised row. Starting at -1 lets the first one stand at x 0.
void ExpectLaidOutInOrder() {
    const protocol::SeatRecord& own = protocol::table.seats[0];
    int left = -1;
    for (int j = 0; j < own.cardCount; ++j) {
        const rules::HandCard& card = own.cards[std::size_t(j)];
        const QLabel* picture = table::cardImage[0][std::size_t(card.pictureSlot)];
        EXPECT_FALSE(picture->isHidden());
        EXPECT_EQ(picture->y(), table::ownRowTop);
        EXPECT_GT(picture->x(), left);
        left = picture->x();
        EXPECT_EQ(picture->property("pictureId").toInt(),
                  table::cardPictureIds[std::size_t(table::cardPictureIndex(card.code))]);
    }
}

TEST_F(OwnPlayTest, ArrangeSortsByRankThenGroupsByColourAndKeepsTheServersWildMarks) {
    Hand(FixedHand());
    table::arrangeOwnHand();  // as after the deal: the three marked
    // Arranging adds the mark to the card's code, so comparing with the plain card would fail.
    const rules::CardCode three = Card(3, kSpades, 4, true) | rules::kThreeMark;
    table::arrangementToggle = true;  // as the deal leaves it
    // Raised cards have to come down again: ExpectLaidOutInOrder accepts nothing above the row.
    Raise({2, 5});

    // With the toggle set the hand is sorted by rank, from 17 down to 3. The four nines stay
    // together, spades before clubs.
    table::onOperationClick(kArrange);
    EXPECT_EQ(HandCodes(), (std::vector<rules::CardCode>{
                               Card(17, 1, 6), Card(15, kDiamonds, 9), Card(13, kHearts, 2), Card(10, kDiamonds, 5, true),
                               Card(9, kSpades, 7), Card(9, kSpades, 3), Card(9, kClubs, 1), Card(9, kClubs, 10),
                               Card(6, kDiamonds, 11), Card(5, kHearts, 8), three}));
    ExpectLaidOutInOrder();

    // The first click has cleared the toggle, so this one builds groups: the four black nines, the
    // three, the wild 10, then the rest by falling rank.
    table::onOperationClick(kArrange);
    EXPECT_EQ(HandCodes(), (std::vector<rules::CardCode>{
                               Card(9, kSpades, 7), Card(9, kSpades, 3), Card(9, kClubs, 1), Card(9, kClubs, 10), three,
                               Card(10, kDiamonds, 5, true), Card(17, 1, 6), Card(15, kDiamonds, 9),
                               Card(13, kHearts, 2), Card(6, kDiamonds, 11), Card(5, kHearts, 8)}));
    ExpectLaidOutInOrder();

    // The 10 the server marked wild stays wild.
    EXPECT_TRUE(rules::isWild(protocol::table.seats[0].cards[5].code));
}

TEST_F(OwnPlayTest, FourJokersMakeTheFirstGroupAndArrangeWaitsForAGame) {
    // The 5 stands first so that a click without effect can be told from one that moves the jokers
    // ahead.
    Hand({Card(5, kHearts, 1), Card(17, 1, 2), Card(16, 1, 3), Card(17, 1, 4), Card(16, 1, 5)});
    protocol::table.gameInProgress = false;
    table::arrangementToggle = false;
    table::onOperationClick(kArrange);
    EXPECT_EQ(HandCodes()[0], Card(5, kHearts, 1));

    protocol::table.gameInProgress = true;
    table::onOperationClick(kArrange);  // toggle clear: the colour groups
    // The jokers keep their order, 17, 16, 17, 16, and are not sorted by rank within the group.
    EXPECT_EQ(HandCodes(), (std::vector<rules::CardCode>{Card(17, 1, 2), Card(16, 1, 3), Card(17, 1, 4), Card(16, 1, 5),
                                                         Card(5, kHearts, 1)}));
    EXPECT_TRUE(table::arrangementToggle);
}

}  // namespace
}  // namespace vantrel::testing
