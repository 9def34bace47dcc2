// The cards on the table as the game deals and reports them: the own hand and the others'
// card-back fans during the deal, the stock, the plays of the other seats with their wild-card
// frames, the multiplier, the one-card alarm, the previous-round view and the seat-shuffle
// animation. The own play is laid on the table by the view, which writes currentPlay of
// position 0 itself. The cards themselves are the game's: these procedures only show them.
#pragma once

#include "game/table_state.h"
#include "protocol/wire/server_messages.h"
#include "rules/hand.h"
#include "ui/table/table.h"

#include <QTimer>
#include <QWidget>
#include <cstdint>

namespace vantrel::table {

// False while the previous-round view shows the former plays.
inline bool formerShown = true;

// Index of the next caption of the seat-shuffle animation.
inline std::int16_t shuffleStep = 0;

// Start-up: the previous-round view and the shuffle captions back to their first state.
void ResetPlayDisplay();

// The one-shot 3000-ms timer of the previous-round view; its event is restoreCurrentPlays.
QTimer* Timerformer();
// The advertisement pane of the seat shuffle; the page it should show is its "address"
// property.
platform::WebPane* WebBrowser2(); // the seat-shuffle page, made on first use

// ---- the deal ----------------------------------------------------------------------------------

// A deal step: the own row laid out again when the own seat received cards, the fans of the
// others that did, and with a deal that came in a report the stock that is left.
void showDeal(const game::TableState& state, const std::array<bool, 4>& receivers, bool fromReport,
              bool firstStep);

// The own hand's pictures, every card at its place in the row, lowered.
void layOutOwnHand(const game::SeatRecord& own);

// ---- plays -------------------------------------------------------------------------------------

// A wild-card frame over the played card at `card`, with the rank the card stands for written
// where the next card leaves it in view (nothing for 0, a rocket's cards).
void showWildFrame(QLabel* frame, const QRect& card, int standsFor);
// Hides the pictures of a position's play and the wild-card frames the position uses.
void hidePlay(int position, const PlaySlots& play);
void hideWildFrames(int position);
// The own turn comes: the own play of the last round becomes the former one, off the table.
void closeOwnTrick();

// Cards played: sounds, and for another position its play on the table with the cards its hand
// has left; `player` is the one who played.
void showPlay(int position, int kind, const std::vector<wire::CardWord>& cards, int cardsLeft,
              const game::PlayerRecord& player);
// lblBeishu shows the table's multiplier, its font shrinking with the digits.
void showMultiplier(std::int32_t multiplier);

// A position's play and its wild-card frames brought in front of the position's fan again.
void raiseShownPlay(int position);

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
