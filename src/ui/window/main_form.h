// The table window MainForm and what belongs to the window itself: its size and layout scale
// from the screen, the system message lists, the exit dialogs and the frame it paints for itself
// on a large screen. What the window needs of the program around it comes through WindowHost.
#pragma once

#include "platform/platform.h"

#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <memory>

namespace vantrel::ui {

// What the table window asks of the program that made it.
class WindowHost {
public:
    virtual ~WindowHost() = default;
    // The window came back in sight: the lobby goes down, the game knows the table is shown.
    virtual void windowRestored() = 0;
    // The window system closed the window: the process ends.
    virtual void windowClosed() = 0;
    // The user leaves the table through an exit dialog.
    virtual void leaveTable() = 0;
    // The user plays a game now (not watching one): leaving costs points.
    virtual bool playingGame() const = 0;
    // The lobby back in front, as when the table gives up.
    virtual void restoreLobby() = 0;
    // The platform's web address, for the pages the table opens.
    virtual QString webAddress() const = 0;
    // The window's first picture is on screen: what start-up leaves until then can begin.
    virtual void windowDrawn() = 0;
};

// ---- the window's size --------------------------------------------------------------------------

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

// ---- the window -------------------------------------------------------------------------------

class ExitForm;
class OtherExitForm;

// The frame of the table window on a screen larger than the table: the Skin border, the icon,
// the caption, the drag area and the close and minimise buttons. Index 0 of ImgClose and ImgMin
// is the button shown; 1, 2, 3 hold its normal, hover and pressed pictures.
struct WindowChrome {
    QPointer<QWidget> Skin; // the border, drawn from the Skin picture
    QPointer<QLabel> ImgIcon;
    QPointer<QLabel> LbMove;
    QPointer<QLabel> lcaption;
    std::array<QPointer<QLabel>, 4> ImgClose;
    std::array<QPointer<QLabel>, 4> ImgMin;
};

class MainForm : public QWidget {
    Q_OBJECT

public:
    explicit MainForm(WindowHost& host);

    WindowHost& host() const { return host_; }

    // The table's layout is designed for 1024 x 768 and scaled by these on a smaller screen.
    double layoutScaleX = 1.0;
    double layoutScaleY = 1.0;

    // Takes the keyboard whenever the window becomes active: the table's chat input.
    QPointer<QWidget> keyboardInput;

    // The exit dialogs: loaded on first use, owned by the window, unloaded by their buttons and
    // the leave procedure.
    QPointer<ExitForm> frmExit;
    QPointer<OtherExitForm> frmOtherExit;

    // The frame painted on a large screen, and whether both of its buttons show their normal
    // pictures.
    WindowChrome chrome;
    bool buttonsNormal = true;

    QLabel Pic1{this};
    QLabel Pic2{this};
    QLabel imgDilan{this};
    QLabel imgDinglan{this};
    QLabel Location{this};

private:
    WindowHost& host_;
    QListWidget sysmsg0_{this};
    QListWidget sysmsg1_{this};

public:
    std::array<QListWidget*, 2> Sysmsg{&sysmsg0_, &sysmsg1_};

    // Sizes the window and its table picture, paints or removes the frame and sets the layout
    // scale.
    void ApplyTableGeometry(const TableGeometry& geometry);
    // The room's name in the Location caption, smaller when long or on a small screen.
    void SetLocationCaption(const QString& roomTitle);
    // Paints the frame and places its controls (true), or takes them away (false).
    void PaintWindowChrome(bool painted);

    void ClearSysmsg(int list);
    void AddSysmsg(int list, const QString& line);
    // Takes every line with this text out of the list, keeping the others.
    void RemoveSysmsg(int list, const QString& line);
    void MinimiseTableWindow();

    ExitForm& ExitDialog();
    OtherExitForm& OtherExitDialog();
    void CloseExitDialog();
    void CloseOtherExitDialog();
    // The exit table button, the close button of the frame and Escape: frmExit hidden when
    // shown, otherwise shown centred, with Label2 only during a game the user plays.
    void ToggleExitDialog();
    // frmOtherExit topmost, centred over the table window and shown.
    void ShowOtherExit();

Q_SIGNALS:
    // The exit question came up over the table.
    void exitQuestionShown();
    // The player took the window by its frame to move it.
    void moveStarted();

protected:
    // Restored or resized in sight: the window comes to the front and tells the host.
    void cameBack();
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool drawn_ = false;
};

inline const QString kTableTitle = QStringLiteral("Vantrel");

// ---- exit dialogs -----------------------------------------------------------------------------

// The small dialogs are drawn 200/255 opaque where a compositing window manager shows it.
inline constexpr double kDialogOpacity = 200.0 / 255.0;
// A frameless tool window of the table window, translucent where that can be shown.
void DressDialog(QWidget& dialog, QSize size);

// The exit question: OK leaves the table, Cancel closes it.
class ExitForm : public QWidget {
public:
    explicit ExitForm(MainForm& table);
    QLabel Label1{this}; // "您真的要退出吗？"
    QLabel Label2{this}; // "游戏正在进行，逃跑会扣分！", only during a game
    QLabel pbCloseMe{this};
    QLabel pbCancel{this};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The question takes the keyboard when it opens: Escape hides it again, as on the table.
    void keyPressEvent(QKeyEvent* event) override;

private:
    MainForm& table_;
};

// The notice of the table's end; its text is set by whoever shows it. OK leaves the table.
class OtherExitForm : public QWidget {
public:
    explicit OtherExitForm(MainForm& table);
    QLabel Label1{this};
    QLabel imgOK{this};
    QLabel imgCancel{this};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MainForm& table_;
};

// ---- the window's own frame -------------------------------------------------------------------

} // namespace vantrel::ui
