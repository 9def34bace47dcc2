// The own play: what the player does with the own cards during a game. A card is selected while
// its picture stands above ownRowTop; the play button, a right-click and the tick's automatic
// turn submit the selection, which the rules read and, when wild cards allow several readings
// that beat the table, the chooser frmSelect asks about. Also the hint cycling, the pass, the
// two hand arrangements, the previous-round view, the hover marks of the operation buttons and
// the keys of the table pictures.
//
// What others may call:
//   - InstallOwnPlay: once before start-up, after the table's Install; gives the tick its turn
//     procedures, the dispatcher its hint-list and arrange-toggle procedures and, once the table
//     area is laid out, watches the own cards, the operation buttons and the table pictures for
//     the mouse and the keys.
//   - ResetHints: the own turn's PlayReport empties the hint list and its cursor.
//   - showHandButtons: the deal, the own play and the settlement, once the own hand has changed.
//   - arrangementToggle: the deal sets it, so the first press of the arrange button sorts by rank.
//   - the hooks below, which the modules owning those windows assign.
//   - the procedures, for the tests and for callers that act as a click would.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>

#include "rules/rules.h"

namespace vantrel::table {

class SelectForm;
class RuleNotice;

// A PlayReport carries at most twelve played cards (bytes 20 to 67), so a longer own play
// could never be reported back; it is refused like a play that breaks the rules.
inline constexpr int kMaxPlayedCards = 12;

// ---- state ------------------------------------------------------------------------------------

// The hint button's candidates for the current own turn.
struct HintState {
    rules::HintList list{};
    std::int16_t cursor = 0;
    bool ready = false;
};
inline HintState hints{};

// Set: the next press of the arrange button sorts by rank; clear: by colour groups.
inline bool arrangementToggle = false;

// The classifier's table of the last submission and, per chooser label, the reading it shows.
inline rules::Readings readings{};
inline std::array<std::int16_t, rules::kReadingCapacity> listedReadings{};

// Alt, then the letter C, on the table picture opens the chat entry.
inline bool altMark = false;
inline bool letterMark = false;

// The chooser and the rule notice ("不符合规则！"); children of the table window.
inline QPointer<SelectForm> frmSelect;
inline QPointer<RuleNotice> ChuPai;

// ---- hooks of other windows -------------------------------------------------------------------
// The modules owning these windows assign them; until then the key or click does nothing more.

inline std::function<void()> ToggleExitDialog;  // Escape: frmExit shown over the table, or hidden
inline std::function<void()> OpenChatEntry;     // Alt then C: the chat entry Talk at its place
inline std::function<void()> HideQuickPhrases;  // huifu, at a click on the table picture
inline std::function<void()> HideBoardWindows;  // Score and Hero, at a click on the table picture;
                                                // InstallOwnPlay gives the settlement's windows

// ---- procedures -------------------------------------------------------------------------------

void InstallOwnPlay();
void ResetHints();
// Arrange, previous round and restore (Operation(3..5), keys F2, F3, F4) shown and enabled while
// a game is played and the own seat holds cards, hidden otherwise; after every change of the
// own hand's size.
void showHandButtons();

// The selection as the pictures show it, and moving pictures up and down.
rules::RaisedMask raisedCards();
void raiseCards(rules::RaisedMask entries, int lift);
void lowerRaisedCards();

// Submission and the chooser.
void submitPlay();
void chooseListedReading(int k);  // a click on lbSelect(k)
void turnChooserPage();           // a click on lbNext
void cancelChooser();             // a click on lbCancel
void closeChooser();
// "不符合规则！" followed by `reason` (the rules' words, or empty) on one line.
void showRuleNotice(const QString& reason);
void hideRuleNotice();

// Input.
void onCardMouseDown(int slot, Qt::MouseButton button);
void onOperationClick(int index);
void onOperationHover(int index);
void clearOperationHover();  // the mouse moved over the table picture
void onTableMouseDown(Qt::MouseButton button);        // Pic1
void onSecondTableMouseDown(Qt::MouseButton button);  // Pic2
void onTableKey(int key);                             // Pic1
void onSecondTableKey(int key);                       // Pic2

// The tick's automatic turn.
void playLeadHint();
void passOnExpiry();
void closeTurnPrompts();

// The two arrangements of the arrange button, on `count` entries of a position from `start`.
void arrangeByRank(int position, int count, int start);
void arrangeByColour(int position, int count, int start);

}  // namespace vantrel::table
