// The dispatcher's handlers of the frames that fill the table and run a game: seats, ready
// marks, the wait before a game, chat lines (handed on), the deal and the play reports. Each
// handler decodes its frame first and changes nothing before the frame is known to be whole;
// a frame that is not goes to the fault path.
//
// What others may call:
//   - InstallTableHandlers: registers these handlers with the dispatcher, gives the tick its
//     clock and shuffle procedures and adds the played-cards display's reset to start-up's
//     (app/forward.h); run once before start-up, after table::Install.
//   - FaultExit: the fault path, for any handler.
//   - SetWealthLabel: lbwealth with a value, placed by the wealth-label rule.
//   - ReadyPicture: the ready mark's picture (the avatar rule is the game library's).
//   - SpendStartButton, ReleaseStartButton, ClearWaitPrompts and the wait's prompts: the start
//     button and the system lines around a game.
//   - the procedures other modules provide, below.
#pragma once

#include "protocol/wire/frame.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <string_view>

namespace vantrel::dispatch {

// The lobby restored and the process ended at once, with app::kExitDispatchFault.
[[noreturn]] void FaultExit();

// The key the client sends back with a rejoin; from every Deal.
inline std::int32_t rejoinKey = 0;
// While set (and before the first game has been counted) the start button shows its start
// picture; a deal clears it.
inline bool startPictureMark = true;

void InstallTableHandlers();

void OnPlayerInfo(const wire::Frame& frame);
void OnReadyMark(const wire::Frame& frame);
void OnTableWait(const wire::Frame& frame); // TableStatus with sub-code 0
void OnDeal(const wire::Frame& frame);
void OnPlayReport(const wire::Frame& frame);

// Ready-mark picture id by the player's money.
int ReadyPicture(double coins);

// AnNiu(2) gets its continue picture and its pressed mark: no ready until the next wait.
void SpendStartButton();
// AnNiu(2) takes a click again (its pressed mark cleared); it stands on the table unless a game
// is being played.
void ReleaseStartButton();

// The prompts of the wait between games in the system lines.
inline constexpr char16_t kGameStartsSoon[] = u"游戏将在15秒内开始";
inline constexpr char16_t kPressContinue[] = u"请点击【继续】按钮继续游戏！";
// A game's first deal: the wait's prompts leave the system lines and AnNiu(2) the table, so
// nothing asks for a start while the game is played.
void ClearWaitPrompts();

// The first frame that shows the table again after a rejoin takes the wait line away.
void EndRejoinWait();

// Shows `value` on lbwealth in the font size and place the wealth-label rule gives it; does not
// change whether it is shown.
void SetWealthLabel(std::int32_t value);

// ---- procedures other modules provide (nothing happens while one is empty) -------------------

// The chat display, given each ChatLine frame.
inline std::function<void(const wire::Frame&)> ShowChatLine;
// The settlement (Score) and scoreboard (Hero) windows take the name and avatar of a position
// from protocol::table.boardPlayers; `avatar` is the avatar number.
inline std::function<void(int position, int avatar)> ShowBoardPlayer;
// TableStatus frames with a sub-code other than 0.
inline std::function<void(const wire::Frame&)> OnTableStatus;
// Closes the exit question frmExit when it is open.
inline std::function<void()> CloseExitQuestion;
// The own play's hint list and its cursor emptied for a new turn.
inline std::function<void()> ClearHintList;
// The arrange button's toggle set, so that its next press gives the first arrangement.
inline std::function<void()> SetArrangeToggle;

} // namespace vantrel::dispatch
