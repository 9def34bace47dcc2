// The real window system for the end-to-end tests: Xvfb at a chosen size with openbox as its
// window manager, the reference server, and the lobby with its window launching the table client
// on Qt's xcb platform. Input goes through the X server (xdotool); what the table shows is read
// from the client's view audit (VANTREL_VIEW_AUDIT), one JSON line per server frame, and the
// stacking of the windows from the X server. Every process runs in its own process group, which
// is ended with the object that started it, also when a test fails half-way.
#pragma once

#include "game_server.h"

#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vantrel::testing {

// A child in a process group of its own; the whole group (the lobby and the client it launched,
// say) is ended with it.
class GroupProcess {
public:
    GroupProcess(const QString& program, const QStringList& arguments,
                 const QProcessEnvironment& environment, const QString& logFile = {});
    ~GroupProcess();
    GroupProcess(const GroupProcess&) = delete;
    GroupProcess& operator=(const GroupProcess&) = delete;
    bool Running() const { return process_.state() == QProcess::Running; }
    QProcess& Process() { return process_; }

private:
    QProcess process_;
};

// A window the X server manages, as the window manager stacks it.
struct XWindow {
    QString id;
    QString name;
    QRect frame;
};

// Xvfb with -displayfd at `size` and depth 24, and openbox on it (unless `windowManager` is
// false), up once the window manager announces itself on the root window.
class RealScreen {
public:
    RealScreen(QSize size, const QString& folder, bool windowManager = true);
    bool Up() const { return up_; }
    QSize Size() const { return size_; }
    // The test's environment for a program on this screen: its display, Qt on xcb, no fixed
    // screen size, and the XDG folders inside `folder`.
    QProcessEnvironment Environment() const;
    // Runs an X tool on this display and returns its standard output.
    QString Run(const QString& program, const QStringList& arguments) const;
    void Click(QPoint at) const;
    void Click(const QRect& rect) const { Click(rect.center()); }
    // Viewable top-level windows from the bottom of the stack to the top: the window manager's
    // list when one runs, otherwise the root window's children.
    std::vector<XWindow> Stacking() const;
    // The whole screen as a PNG.
    bool Shot(const QString& file) const;

private:
    QSize size_;
    QString folder_;
    QString display_;
    bool managed_ = false;
    bool up_ = false;
    std::unique_ptr<GroupProcess> xvfb_;
    std::unique_ptr<GroupProcess> windowManager_;
};

// What a player sets up for one table.
struct TableSetup {
    int seed = 7;
    int botDelayMs = 100;
    int turnSeconds = 5;
    QString account = QStringLiteral("windowplayer");
    QStringList serverOptions;
    QStringList lobbyOptions; // e.g. a proxy
    QString proxyPassword;    // with a proxy user among lobbyOptions
    // The lobby launches the table at once; otherwise it waits for the player's 入座.
    bool sitNow = true;
};

// A rectangle of an audit line: [x, y, width, height].
QRect RectOf(const QJsonValue& value);

// The platform as a person meets it: the server with two rooms, 新手房 (stake 10) and 高手房
// (stake 100), and its web pages, and the lobby window listing them with 新手房 chosen, waiting for
// 入座.
TableSetup PlatformSetup();

// One audit line, read back.
struct View {
    QJsonObject line;
    QString Command() const;
    bool Game() const;
    bool OwnTurn() const;
    int Held(int position) const;
    int Shown(int position) const;
    int WildShown(int position) const;
    QJsonObject Operation(int index) const;
    QRect ButtonRect(int index) const; // a table button AnNiu(index)
    QRect TableFrame() const;
    QStringList Lines() const;
    // Visible windows of the client other than the table: title and frame.
    std::vector<XWindow> Dialogs() const;
};

// What a person would see wrong in one view on a screen of `screen` pixels.
QStringList ViewFaults(const View& view, QSize screen);
// What the X server shows wrong: a window of the client other than the table that lies partly off
// screen or under the table window. The lobby is no dialog of the client.
QStringList StackingFaults(const std::vector<XWindow>& stacking, QSize screen);

// The server, the lobby window and the table client on a real screen, with the client's audit.
class RealTable {
public:
    RealTable(RealScreen& screen, const TableSetup& setup);
    bool Started() const { return server_.port != 0 && lobby_ != nullptr; }
    GameServer& Server() { return server_; }

    // Reads the audit up to now and checks each new line (ViewFaults), and the X server's stacking
    // whenever a dialog is open. Own turns are played through the mouse: a lead with the hint and
    // the play button, any other turn with the pass button.
    void Watch();
    // Watches until `done` holds for a new view or `ms` have passed.
    bool WatchUntil(const std::function<bool(const View&)>& done, int ms);
    // Watches until a new window of the client shows at the X server after `open` ran.
    std::optional<XWindow> OpenWindow(const std::function<void()>& open, int ms = 15000);
    // Watches until the X server shows a window of that name.
    std::optional<XWindow> WaitForWindow(const QString& name, int ms);

    // The last line of the lobby window's audit: what it says, its rooms and where its controls
    // are; empty before the window has shown anything.
    QJsonObject Lobby() const;

    const std::vector<View>& Views() const { return views_; }
    const View& Last() const { return views_.back(); }
    QStringList Faults() const { return faults_; }
    QString Report(); // the faults, the server's log and the end of the audit, for a failure

private:
    void Check(const View& view);
    void PlayOwnTurn(const View& view);

    RealScreen& screen_;
    QTemporaryDir folder_;
    GameServer server_;
    std::unique_ptr<GroupProcess> lobby_;
    QString auditPath_;
    QString lobbyAuditPath_;
    qint64 auditRead_ = 0;
    QByteArray pending_;
    std::vector<View> views_;
    QStringList faults_;
    long long actedOn_ = -1; // the frame whose own turn was played
};

// Everything one test needs, started in order and ended in reverse: a folder, the screen, the
// table on it.
struct RealGame {
    RealGame(QSize size, const TableSetup& setup)
        : screen(size, folder.path()), table(screen, setup) {}
    bool Up() const { return screen.Up() && table.Started(); }
    QTemporaryDir folder;
    RealScreen screen;
    RealTable table;
};

bool GameEnds(const View& view);

// With VANTREL_E2E_SHOTS=<folder> a test keeps pictures of what it saw there.
void Keep(const RealScreen& screen, const QString& name);
// The name of the window at the top of the window manager's stack.
QString TopWindow(const RealScreen& screen);
// Whether the X server shows the table window.
bool TableShown(const RealScreen& screen);
// The lobby shown, in front and taking the keyboard, ready for a person's next click.
bool LobbyInFront(RealGame& run);
// Leaves the table through its exit question, answered with its left-hand button (确定), until
// the lobby is back: a game starting closes the question, and may do so before the click reaches
// it, and a person then asks again.
bool LeaveThroughTheExitQuestion(RealGame& run);

// A button in one of the lobby's lists: its name ("watch3", "replay17") and where it is.
struct ButtonAt {
    QString name;
    QRect rect;
};
// The lobby's visible buttons of one kind ("watch" or "replay"), from its last audit line.
std::vector<ButtonAt> LobbyButtons(const QJsonObject& lobby, const QString& kind);
// Makes the account the test's lobby logs in with (its password) in the server's database: a
// watch never creates one, even on an open server.
bool CreateAccount(GameServer& server, const QString& account);

} // namespace vantrel::testing
