// The cards on the table as the server deals and reports them: the own hand and the others'
// card-back fans during the deal, the stock, the plays of the other seats with their wild-card
// frames, the multiplier, the one-card alarm, the previous-round view and the seat-shuffle
// animation. The own play is moved onto the table by the play submission, which writes
// currentPlay of position 0 itself.
//
// What others may call:
//   - tablePlay: the play the next own play must beat (read by the rules; kind none = a lead).
//   - ResetPlayDisplay (start-up), dealCards, layOutOwnHand, arrangeOwnHand, hidePlay,
//     showWildFrame, hideWildFrames, closeOwnTrick, showPlay, showFormerPlays, restoreCurrentPlays,
//     StartShuffleDisplay, StopShuffleDisplay, showClock.
//   - formerShown, Timerformer(), WebBrowser2().
#pragma once

#include "protocol/wire/frame.h"
#include "rules/hand.h"
#include "table/table.h"

#include <QTimer>
#include <QWidget>
#include <cstdint>

namespace vantrel::table {

// The play to beat, written from every PlayReport; tablePlayKind none when the own play leads.
inline rules::TablePlay tablePlay{};

// False while the previous-round view shows the former plays.
inline bool formerShown = true;

// Index of the next caption of the seat-shuffle animation.
inline std::int16_t shuffleStep = 0;

// Start-up: the play to beat, the previous-round view and the shuffle captions back to their
// first state.
void ResetPlayDisplay();

// The one-shot 3000-ms timer of the previous-round view; its event is restoreCurrentPlays.
QTimer* Timerformer();
// The advertisement pane of the seat shuffle; the page it should show is its "address"
// property.
platform::WebPane* WebBrowser2();  // the seat-shuffle page, made on first use

// ---- the deal ----------------------------------------------------------------------------------

// One deal step of `cards` cards per receiving seat, from a Deal (byte 11 = 5: the first step,
// own cards at 16) or a PlayReport (seat mask at 80, own cards at 84). The caller has checked
// that every hand keeps room for them.
void dealCards(const wire::Frame& frame, int cards);

// The layout half of the own hand's arrangement: every card at its place in the row, lowered.
void layOutOwnHand();
// The arrangement after a deal: threes marked, largest sort key first, then the layout.
void arrangeOwnHand();

// ---- plays -------------------------------------------------------------------------------------

// A wild-card frame over the played card at `card`, with the rank the card stands for written
// where the next card leaves it in view (nothing for 0, a rocket's cards).
void showWildFrame(QLabel* frame, const QRect& card, int standsFor);
// Hides the pictures of a position's play and the wild-card frames the position uses.
void hidePlay(int position, const PlaySlots& play);
void hideWildFrames(int position);
// The own turn comes: the own play of the last round becomes the former one, off the table.
void closeOwnTrick();

// A PlayReport with cards: sounds, and for another seat its play on the table.
void showPlay(const wire::Frame& frame);
// lblBeishu shows the table's multiplier, its font shrinking with the digits.
void showMultiplier(std::int32_t multiplier);

// The previous-round view: the former plays in place of the current ones for 3 seconds.
void showFormerPlays();
// The Timerformer event: the current plays back on show.
void restoreCurrentPlays();

// ---- clock and seat shuffle -------------------------------------------------------------------

// Number shows `seconds` in a colour given as a blue-green-red value (255 red, 65280 green,
// 0 black); Number and Time_Img in front.
void showClock(int seconds, int colour);

// ImgShuffle and LblShuffle in front with the first caption, TimerShuffle running, and the
// advertisement pane in front with `address`.
void StartShuffleDisplay(const QString& address);
// The display taken down: timer stopped, picture, caption and pane hidden.
void StopShuffleDisplay();

} // namespace vantrel::table
