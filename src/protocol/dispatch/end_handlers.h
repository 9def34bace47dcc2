// The dispatcher's handlers of what ends or interrupts play: the four game results, departures
// and players short of money, the login and rejoin answers, server notices and money changes
// outside the settlement. Like the table's handlers, each decodes its frame first and sends a
// frame that does not read to the fault path.
//
// What others may call:
//   - InstallEndHandlers: registers these handlers with the dispatcher and takes the dispatcher's
//     TableStatus (other than the wait) and board-player procedures; results::Install runs it.
//   - BreakUpTable: the end of the table after departures or missing money.
//   - WelcomeAddress: the web address of the welcome line.
//   - the procedures other modules provide, below.
#pragma once

#include "protocol/wire/frame.h"

#include <QString>
#include <functional>

namespace vantrel::dispatch {

void InstallEndHandlers();

void OnGameResult(const wire::Frame& frame);
void OnLoginReply(const wire::Frame& frame);
void OnPlayerLeft(const wire::Frame& frame);
void OnServerNotice(const wire::Frame& frame);
void OnRejoinReply(const wire::Frame& frame);
void OnOwnCoinsChange(const wire::Frame& frame);
void OnOtherCoinsChange(const wire::Frame& frame);
// TableStatus with sub-codes other than 0: departures, nothing, players short of money.
void OnTableChange(const wire::Frame& frame);
void BreakUpTable();

// VANTREL_WEB_ADDRESS, else "http://" + the game server's host of the launch line.
QString WelcomeAddress();

// ---- procedures other modules provide (nothing happens while one is empty) -------------------

// The notice window frmOtherExit of the leave paths: its text, the text's font size, and the
// window made topmost, centred over the table window and shown.
inline std::function<void(const QString& text)> SetOtherExitText;
inline std::function<void(int pointSize)> SetOtherExitFontSize;
inline std::function<void()> ShowOtherExit;
// The page pane WebBrowser1 loads the address (the handler then places it outside the screen).
inline std::function<void(const QString& address)> LoadAdvertPage;

} // namespace vantrel::dispatch
