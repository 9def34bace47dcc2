// The table presentation: the table window's controls, their layout for the 1024 x 768 design
// surface (scaled by ui::layoutScaleX/Y on a reduced screen), the table reset, and the state
// the reset clears. The picture catalogue has its own header, image_catalogue.h.
//
// What others may call:
//   - ResetTablePresentation, BuildTable: start-up, once each, in that order.
//   - layoutTableArea: start-up, once the window is shown.
//   - resetTable: before each deal and on every leave path.
//   - arrangeOtherHand: the layout half of the hand arrangement for positions 1 to 3.
//   - showFan, cardRowStart, cardPictureIndex: shared pieces of the hand and play displays.
//   - the controls (table_controls.h) and the state below.
#pragma once

#include "game/table_state.h"
#include "rules/card.h"
#include "ui/table/table_controls.h"
#include "ui/widgets/image_catalogue.h"

#include <array>
#include <cstdint>

namespace vantrel::table {

// ---- layout tables ----------------------------------------------------------------------------

// Size of the card-back fan of 1 to 20 cards on the current scale; entry k - 1 for k cards.
struct FanSize {
    std::int16_t height = 0;
    std::int16_t width = 0;
};
inline constexpr int kFanSizes = 20;
inline std::array<FanSize, kFanSizes> fanSizes{};

// Top of the own card row; a card raised above it is selected.
inline std::int16_t ownRowTop = 0;

// The wealth mark and label stand at top (617 - wealthBase) x layoutScaleY.
inline float wealthBase = 100.0F;

// ---- marks of the table buttons (the view keeps them) ----------------------------------------

inline std::array<bool, 9> buttonPressed{};  // AnNiu(0..8)
inline std::array<bool, 9> buttonHover{};    // AnNiu(0..8)
inline std::array<bool, 6> operationHover{}; // Operation(0..5)

// ---- the web panes ----------------------------------------------------------------------------

// Set when a pane's page failed; that pane stays hidden for the rest of the run.
inline bool birdPaneFailed = false;   // WebBrowser1
inline bool advertPaneFailed = false; // WebBrowser2

// ---- played cards on the table ----------------------------------------------------------------

// The picture slots of one position's play, in play order.
inline constexpr int kPlaySlots = 28;
struct PlaySlots {
    std::array<std::int16_t, kPlaySlots> slots{};
    std::int16_t count = 0;
};
// The wild-card frames imgLzkuang a position uses; numbers keep rising through a game.
inline constexpr int kWildFrameEntries = 7;
struct WildFrameList {
    std::array<std::int16_t, kWildFrameEntries> frames{};
    std::int16_t count = 0;
};

inline std::array<PlaySlots, 4> currentPlay{};
inline std::array<PlaySlots, 4> formerPlay{}; // the play before, for the previous-round view
inline std::array<WildFrameList, 4> wildFrames{};
inline std::array<std::int16_t, 4> playBase{}; // first free slot of each other position
inline std::int16_t lastBubblePos = 0;         // position whose bubble was shown last
inline std::int32_t tableMultiplier = 1;       // the value lblBeishu shows

// Where each position's plays and hand are laid out on the current scale; set by the table reset.
struct SeatAnchors {
    std::int16_t playX = 0;
    std::int16_t playY = 0;
    std::int16_t handX = 0;
    std::int16_t handY = 0;
};
inline std::array<SeatAnchors, 4> anchors{};

// ---- procedures -------------------------------------------------------------------------------

// Start-up: the per-run state of the table's presentation back to its first values.
void ResetTablePresentation();
// Start-up: the picture catalogue, the window's looks, the controls and the seat panels' layout.
void BuildTable();

void layoutSeatPanels();
void layoutTableArea();
void resetTable();

// The game's information page on the platform's web site.
QString gameInfoAddress();
// The rules button: the information page in the desktop's web browser once the site answers;
// the rule book that comes with the program, in a window over the table, when it does not answer
// or no browser takes the page. A click while the rule book is shown puts it away.
void openGameInfo();
// The rule book window once shown; null before.
QWidget* ruleBook();

// Once per table window, after its controls are made: the advertisement pane's page
// notifications.
void watchBirdPane();

// Lays out another position's cards (1, 2 or 3) face up where that seat's plays lie.
void arrangeOtherHand(int position, const game::SeatRecord& seat);

// Left of the first card of a row of `count` cards centred on anchorX: the row's half width is
// that of a full-size own row, (0.11 x count + 0.39) card widths of 90 design pixels.
double cardRowStart(std::int16_t anchorX, int count);

// Shows the card-back fan of position 1, 2 or 3 for `cards` cards: at full scale the fan keeps
// its picture's size, on a reduced screen it is stretched to fanSizes. No cards hides it.
void showFan(int position, int cards);

// The catalogue's picture index of a card: 16 x suit index + rank.
int cardPictureIndex(rules::CardCode card);

} // namespace vantrel::table
