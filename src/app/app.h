// Start-up and the lobby link: the launch parameters and their parser, the table window and its
// sizing, the lobby operations, the window procedure that answers the lobby, and the ways the
// process ends. Module state lives for the whole run; start-up sets it.
#pragma once

#include "app/exit_status.h"
#include "platform/platform.h"
#include "protocol/wire/frame.h"

#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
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
};

inline constexpr int kLaunchFields = 13;

// The trimmed line of thirteen "$"-ended fields; nothing when it cannot be read.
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
inline double layoutScaleX = 1.0;
inline double layoutScaleY = 1.0;

inline constexpr std::uint32_t kConnectingNotice = 0x16;
inline constexpr std::uint32_t kReadyNotice = 0x303;
inline constexpr std::uint32_t kLeaveReply = 0x400;
inline constexpr std::uint32_t kInGameReply = 0x465;
inline constexpr std::uint32_t kNotLoggedInReply = 0x466;

void RestoreLobby();                     // ends the process when the lobby window is gone
void MinimiseLobby();                    // the same
void PostToLobby(std::uint32_t message); // ignores a missing lobby
bool LobbyExists();

// ---- ending the process -----------------------------------------------------------------------

// With one of the statuses of app/exit_status.h, after the log has said why.
[[noreturn]] void EndProcess(int status, std::string_view reason);

// ---- the table window -------------------------------------------------------------------------

inline constexpr int kTwipsPerPixel = 15;

// The table window's size from the screen size in pixels: in twips, with the table picture's
// place inside it and whether the border is painted.
struct TableGeometry {
    int widthTwips = 0;
    int heightTwips = 0;
    int pic1LeftTwips = 0;
    int pic1TopTwips = 0;
    int pic1WidthTwips = 0;
    int pic1HeightTwips = 0;
    bool paintedBorder = false;
    double scaleX = 1.0;
    double scaleY = 1.0;
};
TableGeometry ComputeTableGeometry(int screenWidthPixels, int screenHeightPixels);

class MainForm : public QWidget {
public:
    MainForm();

    QLabel Pic1{this};
    QLabel Pic2{this};
    QLabel imgDilan{this};
    QLabel imgDinglan{this};
    QLabel Location{this};

private:
    QListWidget sysmsg0_{this};
    QListWidget sysmsg1_{this};

public:
    std::array<QListWidget*, 2> Sysmsg{&sysmsg0_, &sysmsg1_};

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};

inline std::unique_ptr<MainForm> mainForm;
inline const QString kTableTitle = QStringLiteral("Vantrel");

void ClearSysmsg(int list);
void AddSysmsg(int list, const QString& line);
// Takes every line with this text out of the list, keeping the others.
void RemoveSysmsg(int list, const QString& line);
void MinimiseTableWindow();

// Form events.
void OnFormResize();
void OnFormActivate();
[[noreturn]] void OnFormUnload();

// ---- start-up and the window procedure ------------------------------------------------------

// The table window's load event: returns with the window shown and the connection started, or
// ends the process (second copy, no command line, a line that cannot be read).
void StartUp(const std::string& commandLine);

// The table window's endpoint in the window registry and the procedure start-up replaced.
inline std::unique_ptr<platform::WindowEndpoint> tableWindow;
inline platform::WindowProcedure previousProcedure;
std::int64_t WindowProcedure(const platform::WindowMessage& message);

// ---- exit dialogs and window chrome -----------------------------------------------------------

// The user leaves the table through the table client (app/table_client.h).
void LeaveTable();

// The small dialogs are drawn 200/255 opaque where a compositing window manager shows it.
inline constexpr double kDialogOpacity = 200.0 / 255.0;
// A frameless tool window of the table window, translucent where that can be shown.
void DressDialog(QWidget& dialog, QSize size);

// The exit question: OK leaves the table, Cancel closes it.
class ExitForm : public QWidget {
public:
    ExitForm();
    QLabel Label1{this}; // "您真的要退出吗？"
    QLabel Label2{this}; // "游戏正在进行，逃跑会扣分！", only during a game
    QLabel pbCloseMe{this};
    QLabel pbCancel{this};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The question takes the keyboard when it opens: Escape hides it again, as on the table.
    void keyPressEvent(QKeyEvent* event) override;
};

// The notice of the table's end; its text is set by whoever shows it. OK leaves the table.
class OtherExitForm : public QWidget {
public:
    OtherExitForm();
    QLabel Label1{this};
    QLabel imgOK{this};
    QLabel imgCancel{this};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Loaded on first use, owned by the table window, unloaded by their buttons and the leave
// procedure.
inline QPointer<ExitForm> frmExit;
inline QPointer<OtherExitForm> frmOtherExit;
ExitForm& ExitDialog();
OtherExitForm& OtherExitDialog();
void CloseExitDialog();
void CloseOtherExitDialog();
// The exit table button, the close button of the frame and Escape: frmExit hidden when shown,
// otherwise shown centred, with Label2 only during a game the user plays.
void ToggleExitDialog();
// frmOtherExit topmost, centred over the table window and shown.
void ShowOtherExit();

// The frame of the table window on a screen larger than the table: the Skin border, the icon,
// the caption, the drag area and the close and minimise buttons. Index 0 of ImgClose and ImgMin
// is the button shown; 1, 2, 3 hold its normal, hover and pressed pictures.
struct WindowChrome {
    QPointer<QLabel> Skin; // the border, painted once for the window's size
    QPointer<QLabel> ImgIcon;
    QPointer<QLabel> LbMove;
    QPointer<QLabel> lcaption;
    std::array<QPointer<QLabel>, 4> ImgClose;
    std::array<QPointer<QLabel>, 4> ImgMin;
};
inline WindowChrome chrome;
inline bool buttonsNormal = true;
// Paints the frame and places its controls (true), or takes them away (false).
void PaintWindowChrome(bool painted);

} // namespace vantrel::app
