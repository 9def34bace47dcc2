// Procedures of the table, chat, sound, rules-input and reconnection modules that start-up and the
// tick call at fixed points of their order. The owning module assigns its procedure here when it
// is built; until then the call does nothing, so the order of start-up and of the tick is already
// the final one and each module only fills in its own piece.
#pragma once

#include <functional>
#include <utility>

namespace vantrel::app::forward {

// Start-up (the table window's load event).
inline std::function<void()> ResetTablePresentation; // per-run state of the table layout
inline std::function<void()> StartSound;             // sound on, paths, start-up music
inline std::function<void()> BuildTable;             // picture catalogue, layout, shuffle captions
inline std::function<void(bool)> PaintWindowChrome;  // the Skin border; false: none
inline std::function<void()> LayOutSeats;
inline std::function<void()> FocusChatInput; // Form activate
inline std::function<void()> StopSound;      // Form unload, when the device is on

// The leave pieces and the table reset, shared by every leave path.
inline std::function<void()> LeaveProcedure;
inline std::function<void()> ResetTable;
inline std::function<void()> HideTable;            // the hide key
inline std::function<void()> EnableStartButton;    // AnNiu(2) with its start picture; no clock

// The tick's calls into the table, rules and chat presentation.
inline std::function<void(int value, bool red)> ShowCountdown; // the Number label
inline std::function<void()> PlayWarningSound;
inline std::function<void()> HideCountdown;        // Number and Time_Img
inline std::function<void()> HideOperationButtons; // Operation(0) to Operation(2)
inline std::function<void()> LowerRaisedCards;
inline std::function<void()> PlayLeadHint;         // leadHint, then the play submission
inline std::function<void()> PassOrFollowHint;     // the pass click, then the hinted play
inline std::function<void()> CloseTurnPrompts;     // the chooser and the ChuPai notice
inline std::function<void()> ShowContinueDisabled; // AnNiu(2): continue picture, disabled
inline std::function<void()> StartShuffleDisplay;
inline std::function<void(bool highlighted)> ShowChatButton; // AnNiu(1)
inline std::function<void()> StartRejoin;                    // the reconnect countdown

// The dialogs of the chat, sound and results modules that the table buttons, the hide key and the
// leave procedure open, hide or clear.
inline std::function<void()> SendChatInput;       // the send button: the Chat text as a chat line
inline std::function<void()> ToggleTalk;          // the chat history dialog Talk
inline std::function<void()> HideTalk;
inline std::function<void()> HideHuifu;           // the private-talk dialog
inline std::function<void()> ClearChatHistory;    // the Talk history list
inline std::function<void()> ClearQuickPhraseHover;
inline std::function<void()> ToggleSoundSettings; // the sound settings dialog VosSet, centred
inline std::function<void()> HideSoundSettings;
inline std::function<void()> ClearResultBoards;   // Hero, Score, their totals and the records file
inline std::function<void()> HideResultBoards;    // Information, Hero and Score

// The proxy handshake: its start, and its step after every read in proxy mode.
inline std::function<void()> ConnectViaProxy;
inline std::function<void()> ProxyStep;

// Runs a forwarded procedure when its module has provided it.
template <typename... Params, typename... Args>
void Call(const std::function<void(Params...)>& procedure, Args&&... args) {
    if (procedure) procedure(std::forward<Args>(args)...);
}

} // namespace vantrel::app::forward
