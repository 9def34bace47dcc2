// Start-up and the lobby link: the launch parameters and their parser, the lobby operations, the
// window procedure that answers the lobby, the table window's host and the ways the process ends.
// Module state lives for the whole run; start-up sets it.
#pragma once

#include "app/exit_status.h"
#include "game/lobby_messages.h"
#include "platform/platform.h"
#include "protocol/wire/frame.h"
#include "ui/table/table.h"
#include "ui/window/main_form.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::app {

// ---- launch parameters ------------------------------------------------------------------------

struct LaunchParameters {
    std::string account;
    std::string password;
    std::string serverHost;
    std::int16_t serverPort = 0;
    std::string roomTitle;
    std::int16_t connectMode = 0; // 0 direct, 5 through a proxy, other: no connection
    std::string proxyHost;
    std::int16_t proxyPort = 0;
    std::string proxyUser;
    std::uint8_t proxyUserLength = 0;
    std::string proxyPassword;
    std::uint8_t proxyPasswordLength = 0;
    bool hostedMode = false;
    std::string lobbyTitle;
    std::string windowCaption;
    // A spectator's line: the table watched, by its number in the room (1..kMaxWatchedTable).
    bool watch = false;
    std::uint32_t watchedTable = 0;
};

inline constexpr int kLaunchFields = 13;
inline constexpr int kSpectatorFields = 5;
inline constexpr std::uint32_t kMaxWatchedTable = 0x7fffffff;

// The trimmed line of thirteen "$"-ended fields, or a spectator's line (one that does not end
// with "$"): account, password, server host, server port and room title, each "$"-ended, then the
// table's number. Nothing when it cannot be read.
std::optional<LaunchParameters> ParseLaunchLine(std::string_view line);
// Trims surrounding spaces only, as the lobby's line is trimmed.
std::string_view TrimSpaces(std::string_view text);

// The line a lobby handed through the descriptor that `argument` ("--launch-line-fd=N", see
// app/launch_source.h) names, read to its end, one final line break dropped; the descriptor is
// closed. `problem` says why there is no line: not a descriptor number, a descriptor that is not
// open or is neither a pipe nor a file, nothing in it, more than a line can hold, or a writer that
// never finishes.
struct HandedLaunchLine {
    std::string line;
    std::string problem; // empty when the line was read
};
HandedLaunchLine ReadHandedLaunchLine(std::string_view argument);

inline LaunchParameters launch;

// The platform's web address: VANTREL_WEB_ADDRESS, else "http://" + the game server's host of the
// launch line.
QString WelcomeAddress();

// ---- lobby link and table state of this module ------------------------------------------------

inline QString lobbyTitle; // empty until the command line is read: lobby operations do nothing

using game::kConnectingNotice;
using game::kInGameReply;
using game::kLeaveReply;
using game::kNotLoggedInReply;
using game::kReadyNotice;

void RestoreLobby();                     // ends the process when the lobby window is gone
void MinimiseLobby();                    // the same
void PostToLobby(std::uint32_t message); // ignores a missing lobby
bool LobbyExists();

// ---- ending the process -----------------------------------------------------------------------

// With one of the statuses of app/exit_status.h, after the log has said why.
[[noreturn]] void EndProcess(int status, std::string_view reason);

// ---- start-up and the window procedure ------------------------------------------------------

// The table window's load event: returns with the window shown and the connection started, or
// ends the process (second copy, no command line, a line that cannot be read).
// Its message boxes, and the table client's, go to `showMessage`.
void StartUp(const std::string& commandLine,
             platform::MessageBoxShower showMessage = platform::ShowMessageBox);
// "--replay FILE": the table as a spectator's, fed from the replay file without a connection, or
// the process ended with kExitReplayUnreadable and a message box that says why.
void StartReplay(const std::string& path,
                 platform::MessageBoxShower showMessage = platform::ShowMessageBox);

// The table window, made anew by each start-up.
inline std::unique_ptr<ui::MainForm> mainForm;

// The table window's controls and what they show, made by start-up with each table window and
// released before it.
inline std::unique_ptr<table::TablePresentation> tablePresentation;

// The process's sound channel, made on first use (so a device a test installs before start-up is
// kept) and released with the Qt application.
sound::SoundChannel& Sound();

// The table client, the presentation and the table window released, in that order.
void ReleaseTableWindow();

// The table window's endpoint in the window registry and the procedure start-up replaced.
inline std::unique_ptr<platform::WindowEndpoint> tableWindow;
inline platform::WindowProcedure previousProcedure;
std::int64_t WindowProcedure(const platform::WindowMessage& message);

// ---- the table window's host ---------------------------------------------------------------

// What the table window asks of the program: the lobby link, the table client and the process.
// Holds no state of its own; start-up hands it to the window.
class TableWindowHost final : public ui::WindowHost {
public:
    void windowRestored() override;
    void windowClosed() override;
    void leaveTable() override;
    bool playingGame() const override;
    void restoreLobby() override { RestoreLobby(); }
    QString webAddress() const override { return WelcomeAddress(); }
    void windowDrawn() override { Sound().StartTune(); }
};

} // namespace vantrel::app
