// The own play of the session: the raised cards, the hints, the submission read by the rules,
// the chooser of readings, the pass and the arrangements.
#include "game/arrangements.h"
#include "game/messages.h"
#include "game/session.h"
#include "protocol/wire/client_messages.h"

#include <vector>

namespace vantrel::game {

namespace {

// A PlayReport carries at most twelve played cards, so a longer own play could never be reported
// back; it is refused like a play that breaks the rules.
constexpr int kMaxPlayedCards = 12;
// The chooser shows nine readings, four to a page.
constexpr int kChooserLabels = 9;

} // namespace

void Session::effect(const char* file) {
    emit(SoundPlayed{file});
}

void Session::setRaised(rules::RaisedMask raised, bool byLeadHint) {
    raised_ = raised;
    emit(SelectionChanged{raised_, byLeadHint});
}

// Any deliberate action restarts the count of turns played for the user, but only while the
// countdowns run.
void Session::userActed() {
    if (countdownsActive_) autoTurnCount_ = 0;
}

void Session::toggleCard(int entry) {
    if (table_.watchMode) return; // the cards watched are not the spectator's to raise
    emit(RuleNoticeHidden{});
    userActed();
    if (entry < 0 || entry >= table_.seats[0].cardCount) return;
    const auto bit = rules::RaisedMask(1U << entry);
    // Read before setRaised flips the bit, since the sound depends on the state the card had.
    // Entry 3 has bit 8: with raised_ at 8 the card goes down, with 0 it comes up.
    const bool raising = (raised_ & bit) == 0;
    setRaised(raised_ ^ bit, false);
    effect(raising ? "pk/sys020.wav" : "pk/sys030.wav");
}

void Session::lowerRaisedCards() {
    if (raised_ != 0) setRaised(0, false);
}

void Session::showHandButtons() {
    emit(HandButtonsShown{table_.gameInProgress && table_.seats[0].cardCount > 0 &&
                          !table_.watchMode});
}

// The length limit belongs to this file and not to the rules, so it is tested first and has its
// own text; every other refusal takes its reason from the rules.
void Session::refuse(const rules::Selection& selection) {
    if (selection.count > kMaxPlayedCards) {
        emit(RuleNoticeShown{"一次最多出" + std::to_string(kMaxPlayedCards) + "张"});
        return;
    }
    emit(RuleNoticeShown{
        rules::refusalReason(selection.inUse(), table_.seats[0].cardCount, tablePlay_)});
}

// Puts the countdown back to a full turn and drops the time of the next step, so no further second
// is counted for a turn that is over.
void Session::stopOwnClock() {
    table_.countdown = turnSeconds_;
    turnStepAt_.reset();
    emit(ClockHidden{});
}

// Reads the raised cards and sorts by the number of readings: none is refused, one is checked
// against the table and played, several go through the filter to the chooser. With nothing raised
// it does nothing, so the turn stays open.
void Session::submitPlay() {
    const SeatRecord& own = table_.seats[0];
    const rules::Selection selection = rules::selectionOf(own.cards, own.cardCount, raised_);
    if (selection.count == 0) return;
    if (selection.count > kMaxPlayedCards) return refuse(selection);
    // Kept in the member because the chooser stores only indexes into it, which are looked up
    // after this call has returned.
    readings_ =
        rules::classifySelection(tablePlay_.tablePlayKind, selection.inUse(), own.cardCount);
    if (readings_.readingCount == 0) return refuse(selection);
    if (readings_.readingCount == 1) return playIfAccepted(0, selection);
    listReadings(rules::acceptedReadings(readings_, tablePlay_), selection);
}

void Session::playIfAccepted(int reading, const rules::Selection& selection) {
    if (reading >= 0 && reading < readings_.readingCount &&
        rules::accepts(readings_.readings[std::size_t(reading)], tablePlay_))
        sendReading(reading, selection);
    else
        refuse(selection);
}

// The chooser lists the readings that beat the table; one alone is played at once.
void Session::listReadings(const rules::AcceptedReadings& accepted,
                           const rules::Selection& selection) {
    // Empties the lists of an earlier submission first; their indexes would point into readings_
    // that have since been replaced.
    closeChooser();
    for (const std::int16_t r : accepted.inUse()) {
        listed_.push_back(r);
        // Nine labels: a tenth reading that beats the table could not be shown.
        if (listedTexts_.size() < std::size_t(kChooserLabels))
            listedTexts_.push_back(rules::readingText(readings_.readings[std::size_t(r)]));
    }
    if (listed_.size() >= 2) {
        chooserOnSecondPage_ = false;
        emit(ChooserOpened{listedTexts_, readings_.readingCount});
    } else if (listed_.size() == 1) {
        chooseListedReading(0);
    } else {
        refuse(selection);
    }
}

void Session::chooseListedReading(int k) {
    // Taken out before closeChooser clears the member. The texts are still there at that point, so
    // closeChooser sees an open chooser and reports its end. An index out of range then just
    // closes it.
    const std::vector<std::int16_t> listed = std::move(listed_);
    closeChooser();
    if (k < 0 || k >= int(listed.size())) return;
    const SeatRecord& own = table_.seats[0];
    playIfAccepted(listed[std::size_t(k)], rules::selectionOf(own.cards, own.cardCount, raised_));
}

void Session::turnChooserPage() {
    if (listedTexts_.empty()) return;
    chooserOnSecondPage_ = !chooserOnSecondPage_;
    emit(ChooserPageTurned{chooserOnSecondPage_});
}

void Session::closeChooser() {
    const bool open = !listed_.empty() || !listedTexts_.empty();
    listed_.clear();
    listedTexts_.clear();
    if (open) emit(ChooserClosed{});
}

// Carries out a reading already accepted: places it, ends the turn on screen, queues the message,
// then takes the cards out of the hand. The order matters, as the shown cards are looked up by
// their old hand entries.
void Session::sendReading(int reading, const rules::Selection& selection) {
    const std::optional<rules::Placement> placement =
        rules::placeReading(readings_.readings[std::size_t(reading)], selection.inUse());
    // Leaves before the clock and buttons are touched, so the turn goes on after a refusal.
    if (!placement) return refuse(selection);
    stopOwnClock();
    table_.selectionOpen = false;
    emit(TurnButtonsHidden{});
    // Without an open turn the clock and buttons are gone, but nothing is sent and the hand keeps
    // its cards.
    if (!table_.turnOpen) return;
    queue(PlayMessage(ownSeatCode(table_), *placement));

    SeatRecord& own = table_.seats[0];
    OwnPlayShown shown;
    int wildPlaced = 0;
    for (int j = 0; j < placement->cardCount; ++j) {
        // Two lookups: taken gives an index into the selection, and positions turns that into a
        // hand entry. With positions 2, 5, 9 and taken[j] at 1, the card is hand entry 5.
        const int entry = selection.positions[std::size_t(placement->taken[std::size_t(j)])];
        const rules::HandCard& card = own.cards[std::size_t(entry)];
        // The wild records follow the placed wild cards in order; each carries its stood-for rank.
        const bool wild = rules::isWild(card.code) && wildPlaced < placement->wildCount;
        // The rank sits in the high four bits of the first byte: 0x73 passes 7. The record index
        // advances only for a wild card.
        const int standsFor =
            wild ? rules::standsFor(placement->wildRecords[std::size_t(wildPlaced++)][0] >> 4,
                                    placement->kind)
                 : 0;
        shown.cards.push_back({card.pictureSlot, card.code, wild, standsFor});
    }
    playedShown_[0] = placement->cardCount;
    // The played entries leave the hand; the others close up in their order.
    int kept = 0;
    // Closing up in place works because kept never passes j. Five cards with entries 1 and 3
    // raised (mask 10) keep entries 0, 2, 4 as 0, 1, 2.
    for (int j = 0; j < own.cardCount; ++j)
        if ((raised_ & (1U << j)) == 0) own.cards[std::size_t(kept++)] = own.cards[std::size_t(j)];
    own.cardCount = static_cast<std::int16_t>(kept);
    // The bits named entries of the old hand and would now mark other cards.
    raised_ = 0;
    emit(std::move(shown));
    // Needs the new card count: playing the last card hides the buttons.
    showHandButtons();
    emit(RuleNoticeHidden{});
}

// On a lead it raises the one suggestion of the rules. On a follow, each click raises the next
// candidate of the list, and with no candidate the click becomes a pass.
void Session::hint() {
    effect("pk/sys110.wav");
    lowerRaisedCards();
    const SeatRecord& own = table_.seats[0];
    if (tablePlay_.tablePlayKind == rules::CombinationKind::none)
        return setRaised(rules::leadHint(own.cards, own.cardCount).mask(), true);
    // Built once and reused while hintsReady_ stays set, so that repeated clicks walk the same
    // list.
    if (!hintsReady_) {
        hints_ = rules::buildHintList(own.cards, own.cardCount, tablePlay_);
        hintsReady_ = true;
    }
    if (hints_.hintCount == 0) return pass();
    if (hintCursor_ < 0 || hintCursor_ >= hints_.hintCount) hintCursor_ = 0;
    const rules::HintCandidate& candidate = hints_.candidates[std::size_t(hintCursor_)];
    setRaised(rules::raiseCandidate(candidate, own.cards, own.cardCount).mask(), false);
    // Wraps round: with three hints the cursor goes 0, 1, 2, 0.
    hintCursor_ = static_cast<std::int16_t>((hintCursor_ + 1) % hints_.hintCount);
}

// The message goes out only while the turn is open; the clock, the raised cards and the buttons
// are cleared either way.
void Session::pass() {
    effect("pk/sys080.wav");
    if (table_.turnOpen) {
        wire::PlayCards message;
        message.seat = ownSeatCode(table_);
        message.subCode = wire::sub::pass;
        queue(wire::Encode(message));
    }
    stopOwnClock();
    table_.selectionOpen = false;
    lowerRaisedCards();
    emit(TurnButtonsHidden{});
}

void Session::operationClicked(OperationButton button) {
    if (!countdownsActive_ || table_.watchMode) return;
    if (button == OperationButton::pass) stopOwnClock();
    emit(RuleNoticeHidden{});
    const bool turnButton = button == OperationButton::play || button == OperationButton::hint ||
                            button == OperationButton::pass;
    // Arrange, former and restore also work outside the own turn. A turn button refused here does
    // not count as a user action.
    if (turnButton && !table_.turnOpen) return;
    userActed();
    switch (button) {
    case OperationButton::play:
        return submitPlay();
    case OperationButton::hint:
        return hint();
    case OperationButton::pass:
        return pass();
    case OperationButton::arrange:
        return arrange();
    case OperationButton::former:
        if (table_.gameInProgress) emit(FormerPlaysAsked{});
        return;
    case OperationButton::restore:
        return lowerRaisedCards();
    }
}

void Session::rightClicked() {
    emit(RuleNoticeHidden{});
    userActed();
    // Submits like the play button, but also needs selectionOpen, which a sent play or a pass
    // clears.
    if (table_.selectionOpen && table_.turnOpen && countdownsActive_) submitPlay();
}

void Session::arrange() {
    if (!table_.gameInProgress) return;
    raised_ = 0; // the hand is laid out again, every card in the row
    SeatRecord& own = table_.seats[0];
    std::vector<rules::CardCode> codes;
    for (int j = 0; j < own.cardCount; ++j)
        codes.push_back(own.cards[std::size_t(j)].code);
    // Flipped before it is read, so the two orders alternate: from false, the first click arranges
    // by colour and the next by rank.
    arrangeToggle_ = !arrangeToggle_;
    if (!arrangeToggle_)
        ArrangeByRank(codes);
    else
        ArrangeByColour(codes);
    // Only the codes are written back; the other fields of each entry stay at their place in the
    // row.
    for (std::size_t k = 0; k < codes.size(); ++k)
        own.cards[k].code = codes[k];
    emit(OwnHandArranged{});
}

// The turn ran out on a lead: the lead's suggestion is played, the first reading if several.
void Session::playLeadHint() {
    const SeatRecord& own = table_.seats[0];
    // Replaces whatever the user had raised, so only the suggestion is submitted.
    setRaised(rules::leadHint(own.cards, own.cardCount).mask(), true);
    submitPlay();
    // With two or more accepted readings submitPlay stops at the open chooser; taking entry 0
    // finishes the turn without a click.
    if (!listed_.empty()) chooseListedReading(0);
}

} // namespace vantrel::game
