/*
 * Runs the display, the window manager, the game server and the lobby as child processes and plays
 * a game against them from outside. State comes in as JSON lines read from the two audit files and
 * as text printed by X tools, and input goes out as xdotool clicks. Watch is the pump: it turns
 * new audit lines into views, collects faults and plays the player's turn, so the waiting
 * functions of the table call it on every poll, and a test that stops polling also stops playing.
 * Views and faults are only ever appended. A screen has to be up before a table is built on it,
 * and Last() needs at least one view.
 */
#include "real_window.h"

#include "support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <algorithm>
#include <csignal>
#include <unistd.h>

namespace vantrel::testing {

namespace {

// Windows of the test's own making that are no dialog of the client.
const QString kTableTitle = QStringLiteral("Vantrel");
// Compared exactly with the names the X server reports, to keep the lobby out of the dialog checks
// and to recognise it at the top of the stack.
const QString kLobbyTitle = QStringLiteral("Halvorn");
// The largest hand for which ViewFaults demands that every held card is shown; a hand of 15 or
// more is not compared.
constexpr int kHandCapacity = 14;
constexpr int kLobbyWaitMs = 20000;
// The account's password the test's lobby reads from its standard input.
constexpr const char* kLobbyPassword = "pw123456\n";

// QRect(10, 20, 300, 200) becomes "10,20 300x200".
QString Describe(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// One number of one seat's entry in an audit line.
int SeatValue(const QJsonObject& line, int position, const QString& key) {
    // A missing seat, key or array ends as 0 rather than an error, so a line without seats reads
    // as four players who hold and show nothing.
    return line.value(QStringLiteral("seats")).toArray().at(position).toObject().value(key).toInt();
}

// The edges count as inside: on an 800x600 screen a window 100 wide fits at x 700 but not at x
// 701. A null rectangle is never contained, so a dialog whose audit entry has no rectangle is
// reported as off screen.
bool OnScreen(const QRect& r, QSize screen) {
    return QRect(QPoint(0, 0), screen).contains(r);
}

} // namespace

// ---- processes ----------------------------------------------------------------------------------

GroupProcess::GroupProcess(const QString& program, const QStringList& arguments,
                           const QProcessEnvironment& environment, const QString& logFile) {
    process_.setProcessEnvironment(environment);
    // Runs in the child between fork and exec, so only async-signal-safe calls belong here. It
    // makes the child's pid the id of a new group, which is what lets the destructor reach all its
    // descendants with a negative pid.
    process_.setChildProcessModifier([] { ::setpgid(0, 0); });
    // Without a log file only standard error is dropped. Standard output stays a pipe, and
    // RealScreen depends on that to read the display number.
    if (logFile.isEmpty()) {
        process_.setStandardErrorFile(QProcess::nullDevice());
    } else {
        // Both streams go to the same file, and appending keeps one from writing over the other.
        process_.setStandardOutputFile(logFile, QIODevice::Append);
        process_.setStandardErrorFile(logFile, QIODevice::Append);
    }
    process_.start(program, arguments);
    // The result is not passed on. Callers notice a program that did not start through Running()
    // or through a later wait that times out.
    process_.waitForStarted(5000);
}

GroupProcess::~GroupProcess() {
    // Taken before the waiting below, because processId() is 0 once the process has finished and
    // the last kill still needs the group's number.
    const qint64 pid = process_.processId();
    // With a pid of 0 the calls below would become kill(0, ...), which signals the test's own
    // process group.
    if (pid <= 0) return;
    ::kill(-static_cast<pid_t>(pid), SIGTERM);
    // Three seconds to end in order, then the whole group is killed. The second wait collects the
    // exit, so QProcess is not destroyed with a running child.
    if (!process_.waitForFinished(3000)) ::kill(-static_cast<pid_t>(pid), SIGKILL);
    process_.waitForFinished(3000);
    // Whatever the group started and left behind goes too.
    ::kill(-static_cast<pid_t>(pid), SIGKILL);
}

// ---- the screen ---------------------------------------------------------------------------------

RealScreen::RealScreen(QSize size, const QString& folder, bool windowManager)
    : size_(size), folder_(folder), managed_(windowManager) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // "-displayfd 1" makes Xvfb pick a free display and report it on standard output, so several
    // screens can run side by side without agreeing on numbers.
    xvfb_ = std::make_unique<GroupProcess>(
        QStringLiteral("Xvfb"),
        QStringList{QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                    QStringLiteral("0"),
                    QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height()),
                    QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")},
        environment);
    // Xvfb writes the number of the display it found free once it accepts clients.
    QByteArray number;
    // The number may arrive in pieces, so it is gathered until the newline. The wait also ends
    // when Xvfb dies, which saves sitting out the 15 seconds.
    WaitFor(
        [&] {
            number += xvfb_->Process().readAllStandardOutput();
            return number.contains('\n') || !xvfb_->Running();
        },
        15000);
    // up_ stays false here, and Up() tells the caller.
    if (!number.contains('\n')) return;
    // "99\n" becomes ":99". This must be set before openbox starts, since Environment() hands
    // display_ on to it.
    display_ = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    if (!managed_) {
        up_ = true;
        return;
    }
    windowManager_ = std::make_unique<GroupProcess>(
        QStringLiteral("openbox"), QStringList{QStringLiteral("--sm-disable")}, Environment());
    // openbox running is not enough, because it needs time to take over the root window. xprop
    // prints "window id" only when the property is set; until then its message lacks those words.
    up_ = WaitFor(
        [&] {
            return Run(QStringLiteral("xprop"),
                       {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                .contains(QStringLiteral("window id"));
        },
        15000);
}

QProcessEnvironment RealScreen::Environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display_);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("VANTREL_SCREEN_SIZE"));
    // An authority file inherited from the caller's session belongs to another display.
    environment.remove(QStringLiteral("XAUTHORITY"));
    for (const char* name :
         {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
        // XDG_CONFIG_HOME, for example, becomes the folder xdg_config_home inside folder_, so
        // programs neither read nor change the settings of the user running the tests.
        const QString path = QDir(folder_).filePath(QString::fromLatin1(name).toLower());
        QDir().mkpath(path);
        // The XDG rules require the runtime folder to be open to its owner alone; the other three
        // get the same mode.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ExeOwner);
        environment.insert(QString::fromLatin1(name), path);
    }
    return environment;
}

// Blocks until the tool ends or 10 seconds have passed. The exit code is not reported: a tool that
// fails or is killed yields whatever it printed, perhaps nothing, so callers look for the text
// they expect.
QString RealScreen::Run(const QString& program, const QStringList& arguments) const {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display_);
    tool.setProcessEnvironment(environment);
    tool.start(program, arguments);
    if (!tool.waitForFinished(10000)) {
        tool.kill();
        tool.waitForFinished(1000);
    }
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// The point is in pixels of the root window. Rectangles from the audits are clicked as they are,
// so they have to use the same coordinates.
void RealScreen::Click(QPoint at) const {
    // No --sync: it waits for a motion, and there is none when the pointer is there already.
    // The X server takes the move before the click either way.
    Run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
         QStringLiteral("click"), QStringLiteral("1")});
}

std::vector<XWindow> RealScreen::Stacking() const {
    std::vector<XWindow> windows;
    // Without a window manager the windows are the root's children, listed from the top down.
    const QString list =
        managed_ ? Run(QStringLiteral("xprop"),
                       {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")})
                 : Run(QStringLiteral("xwininfo"),
                       {QStringLiteral("-root"), QStringLiteral("-children")})
                       .section(QStringLiteral("children:"), 1);
    // Picks the ids out of either tool's output: "window id # 0x1400003, 0x1600007" gives two. The
    // text before "children:" was cut off above because it names the root window's own id.
    static const QRegularExpression ids(QStringLiteral("0x[0-9a-fA-F]+"));
    QStringList stack;
    for (auto match = ids.globalMatch(list); match.hasNext();)
        stack.append(match.next().captured());
    // xwininfo lists the top window first, while callers rely on the last entry being the top one,
    // as in the window manager's list.
    if (!managed_) std::reverse(stack.begin(), stack.end());
    for (const QString& id : stack) {
        XWindow window{id, {}, {}};
        window.name =
            Run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), window.id}).trimmed();
        // The frame the window manager gave the window, as xwininfo sees it on the root.
        const QString info = Run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window.id});
        // Reads one number of xwininfo's report, with its sign, since a window may start left of
        // or above the screen. A missing line gives 0. The match is case-sensitive, so "Width"
        // does not find "Border width".
        const auto field = [&](const QString& name) {
            const QRegularExpression line(name + QStringLiteral(":\\s+(-?\\d+)"));
            return line.match(info).captured(1).toInt();
        };
        // Drops minimised and unmapped windows, and also those that closed after the list was
        // taken, for which xwininfo reports no state.
        if (!info.contains(QStringLiteral("IsViewable"))) continue;
        window.frame = QRect(field(QStringLiteral("Absolute upper-left X")),
                             field(QStringLiteral("Absolute upper-left Y")),
                             field(QStringLiteral("Width")), field(QStringLiteral("Height")));
        windows.push_back(window);
    }
    return windows;
}

bool RealScreen::Shot(const QString& file) const {
    QProcess import;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display_);
    import.setProcessEnvironment(environment);
    import.start(QStringLiteral("import"),
                 {QStringLiteral("-window"), QStringLiteral("root"), file});
    // import must end in time, report success and leave the file behind. It chooses the picture
    // format from the file's extension.
    return import.waitForFinished(20000) && import.exitCode() == 0 && QFile::exists(file);
}

// ---- the platform ---------------------------------------------------------------------------

TableSetup PlatformSetup() {
    // Three distinct ports for the two rooms and the web pages.
    QList<quint16> ports;
    // A port that comes up twice is drawn again: 5000, 5000, 5001, 5002 gives 5000, 5001 and 5002.
    while (ports.size() < 3)
        if (const quint16 port = UnusedPort(); !ports.contains(port)) ports << port;
    // turnSeconds is written into the room options here, so changing it on the returned setup has
    // no effect on the rooms: RealTable passes --turn-seconds only when there is no --room. seed
    // and botDelayMs can still be changed afterwards.
    TableSetup setup;
    setup.sitNow = false;
    setup.serverOptions = {QStringLiteral("--room"),
                           QStringLiteral("新手房:%1:10:%2").arg(ports[0]).arg(setup.turnSeconds),
                           QStringLiteral("--room"),
                           QStringLiteral("高手房:%1:100:%2").arg(ports[1]).arg(setup.turnSeconds),
                           QStringLiteral("--web-port"),
                           QString::number(ports[2])};
    // The lobby must be given the same port as --web-port above, since it gets its platform from
    // there.
    setup.lobbyOptions = {QStringLiteral("--platform"),
                          QStringLiteral("127.0.0.1:%1").arg(ports[2]), QStringLiteral("--room"),
                          QStringLiteral("新手房")};
    return setup;
}

// ---- the audit ----------------------------------------------------------------------------------

QRect RectOf(const QJsonValue& value) {
    // Anything but an array of numbers gives zeros, and a missing rectangle thus becomes a null
    // one.
    const QJsonArray r = value.toArray();
    return {r.at(0).toInt(), r.at(1).toInt(), r.at(2).toInt(), r.at(3).toInt()};
}

// These readers return an empty text, false or 0 for a key the line lacks, so a view made from a
// line that did not parse is harmless to ask.
QString View::Command() const {
    return line.value(QStringLiteral("command")).toString();
}
bool View::Game() const {
    return line.value(QStringLiteral("game")).toBool();
}
bool View::OwnTurn() const {
    return line.value(QStringLiteral("ownTurn")).toBool();
}
int View::Held(int position) const {
    return SeatValue(line, position, QStringLiteral("held"));
}
int View::Shown(int position) const {
    return SeatValue(line, position, QStringLiteral("shown"));
}
int View::WildShown(int position) const {
    return SeatValue(line, position, QStringLiteral("wild"));
}
// Index 0 is play, 1 the hint and 2 the pass; ViewFaults and PlayOwnTurn both rely on this order.
QJsonObject View::Operation(int index) const {
    return line.value(QStringLiteral("operations")).toArray().at(index).toObject();
}
QRect View::ButtonRect(int index) const {
    return RectOf(line.value(QStringLiteral("buttons"))
                      .toArray()
                      .at(index)
                      .toObject()
                      .value(QStringLiteral("rect")));
}
QRect View::TableFrame() const {
    return RectOf(line.value(QStringLiteral("table")));
}
QStringList View::Lines() const {
    QStringList lines;
    for (const QJsonValue& text : line.value(QStringLiteral("lines")).toArray())
        lines << text.toString();
    return lines;
}
std::vector<XWindow> View::Dialogs() const {
    std::vector<XWindow> dialogs;
    for (const QJsonValue& value : line.value(QStringLiteral("windows")).toArray()) {
        const QJsonObject window = value.toObject();
        const QString title = window.value(QStringLiteral("title")).toString();
        // A minimised window has no place on the screen to check.
        if (title == kTableTitle || window.value(QStringLiteral("minimised")).toBool()) continue;
        // Here id holds the audit's own name for the window, not an X id, and name holds its
        // title. These entries therefore cannot be matched with those of Stacking() by id.
        dialogs.push_back({window.value(QStringLiteral("name")).toString(), title,
                           RectOf(window.value(QStringLiteral("rect")))});
    }
    return dialogs;
}

QStringList ViewFaults(const View& view, QSize screen) {
    QStringList faults;
    // Starts each message with the frame and command, so a fault can be found again in the audit.
    const QString at = QStringLiteral("frame %1 (%2): ")
                           .arg(view.line.value(QStringLiteral("frame")).toInt())
                           .arg(view.Command());
    // A seat holding 14 and showing 13 is a fault; one holding 20 and showing 14 is not, as it is
    // over kHandCapacity.
    if (view.Game()) {
        for (int p = 0; p < 4; ++p)
            if (view.Held(p) <= kHandCapacity && view.Shown(p) != view.Held(p))
                faults << at + QStringLiteral("position %1 holds %2 cards and shows %3")
                                   .arg(p)
                                   .arg(view.Held(p))
                                   .arg(view.Shown(p));
    }
    if (view.OwnTurn()) {
        const std::array<QString, 3> names = {QStringLiteral("出牌"), QStringLiteral("提示"),
                                              QStringLiteral("不出")};
        for (int i = 0; i < 3; ++i) {
            const QJsonObject button = view.Operation(i);
            // A hidden button is no fault. A visible one must pass both tests below, because it
            // can be enabled and still be drawn with the disabled picture.
            if (!button.value(QStringLiteral("visible")).toBool()) continue;
            if (!button.value(QStringLiteral("enabled")).toBool() ||
                button.value(QStringLiteral("look")).toString() == QStringLiteral("disabled"))
                faults << at + QStringLiteral("own turn, %1 shown %2 with the %3 picture")
                                   .arg(names[std::size_t(i)],
                                        button.value(QStringLiteral("enabled")).toBool()
                                            ? QStringLiteral("enabled")
                                            : QStringLiteral("disabled"),
                                        button.value(QStringLiteral("look")).toString());
        }
    }
    for (const XWindow& dialog : view.Dialogs())
        if (!OnScreen(dialog.frame, screen))
            faults << at + QStringLiteral("%1 at %2, off the %3x%4 screen")
                               .arg(dialog.name, Describe(dialog.frame))
                               .arg(screen.width())
                               .arg(screen.height());
    return faults;
}

QStringList StackingFaults(const std::vector<XWindow>& stacking, QSize screen) {
    QStringList faults;
    // Stays -1 when no table window is shown; no index is below that, so nothing is then reported
    // as lying under it.
    int table = -1;
    for (std::size_t i = 0; i < stacking.size(); ++i)
        if (stacking[i].name == kTableTitle) table = int(i);
    for (std::size_t i = 0; i < stacking.size(); ++i) {
        const XWindow& window = stacking[i];
        if (window.name == kTableTitle || window.name == kLobbyTitle) continue;
        if (!OnScreen(window.frame, screen))
            faults << QStringLiteral("X: %1 at %2, off the %3x%4 screen")
                          .arg(window.name, Describe(window.frame))
                          .arg(screen.width())
                          .arg(screen.height());
        // The stack runs from bottom to top: in lobby, dialog, table the table has index 2 and the
        // dialog 1, so the dialog is covered.
        if (int(i) < table)
            faults << QStringLiteral("X: %1 lies under the table window").arg(window.name);
    }
    return faults;
}

// ---- the table ----------------------------------------------------------------------------------

RealTable::RealTable(RealScreen& screen, const TableSetup& setup)
    : screen_(screen), server_(folder_.path(), setup.seed, setup.botDelayMs,
                               setup.serverOptions.contains(QStringLiteral("--room"))
                                   ? setup.serverOptions
                                   : QStringList{QStringLiteral("--turn-seconds"),
                                                 QString::number(setup.turnSeconds)} +
                                         setup.serverOptions),
      auditPath_(QDir(folder_.path()).filePath(QStringLiteral("view-audit.jsonl"))),
      lobbyAuditPath_(QDir(folder_.path()).filePath(QStringLiteral("lobby-audit.jsonl"))) {
    // lobby_ stays null without a server, and Started() is false.
    if (server_.port == 0) return;
    QDir(folder_.path()).mkpath(QStringLiteral("runtime"));
    QDir(folder_.path()).mkpath(QStringLiteral("program"));
    // Display and XDG folders come from the screen; the runtime and program folders and the audits
    // lie in the table's own temporary folder, so two tables do not mix their files.
    QProcessEnvironment environment = screen.Environment();
    environment.insert(QStringLiteral("VANTREL_RUNTIME_DIR"),
                       QDir(folder_.path()).filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("VANTREL_PROGRAM_DIR"),
                       QDir(folder_.path()).filePath(QStringLiteral("program")));
    environment.insert(QStringLiteral("VANTREL_VIEW_AUDIT"), auditPath_);
    environment.insert(QStringLiteral("VANTREL_LOBBY_AUDIT"), lobbyAuditPath_);
    // Without --sit-now the lobby gets no server port, and the test has to click its way to a
    // table.
    const QStringList sitting =
        setup.sitNow ? QStringList{QStringLiteral("--sit-now"), QStringLiteral("--server-port"),
                                   QString::number(server_.port)}
                     : QStringList{};
    // Declared after folder_ and server_, so it is destroyed first: the lobby's group ends before
    // the server it talks to and before the folder holding its log.
    lobby_ = std::make_unique<GroupProcess>(
        LobbyProgram(),
        sitting +
            QStringList{QStringLiteral("--client"), ClientProgram(), QStringLiteral("--account"),
                        setup.account, QStringLiteral("--passwords-stdin")} +
            setup.lobbyOptions,
        environment, QDir(folder_.path()).filePath(QStringLiteral("lobby.log")));
    QProcess& lobby = lobby_->Process();
    // Standard input is still a pipe, as only the output streams go to the log. The order matters:
    // the account's password first, then the proxy's, one per line.
    lobby.write(kLobbyPassword);
    if (!setup.proxyPassword.isEmpty()) lobby.write((setup.proxyPassword + '\n').toUtf8());
    // QProcess only buffers a write; without this nothing would be sent until an event loop or
    // another wait runs.
    lobby.waitForBytesWritten(1000);
}

// Reads the whole file on each call and keeps no position, so it can be called at any time without
// disturbing Watch.
QJsonObject RealTable::Lobby() const {
    QFile audit(lobbyAuditPath_);
    if (!audit.open(QIODevice::ReadOnly)) return {};
    const QList<QByteArray> lines = audit.readAll().split('\n');
    // The last whole line: the window may be writing the next one.
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        const QJsonDocument document = QJsonDocument::fromJson(*line);
        if (document.isObject()) return document.object();
    }
    return {};
}

void RealTable::Watch() {
    QFile audit(auditPath_);
    // The client creates the file, so until it does there is simply nothing to see.
    if (!audit.open(QIODevice::ReadOnly)) return;
    // Continues where the last call stopped. A read can end in the middle of a line, and that part
    // waits in pending_ for the rest.
    audit.seek(auditRead_);
    pending_ += audit.readAll();
    auditRead_ = audit.pos();
    const std::size_t before = views_.size();
    // With {"a":1}, a newline and {"b in pending_, one view is added and {"b stays for the next
    // call.
    for (qsizetype end; (end = pending_.indexOf('\n')) >= 0;) {
        views_.push_back({QJsonDocument::fromJson(pending_.left(end)).object()});
        pending_.remove(0, end + 1);
    }
    // Saves the X queries, which start several processes, and ensures that Last() below has a view
    // to return.
    if (views_.size() == before) return;
    // Every new view is checked, but only the last is compared with the X server and played: the
    // screen shows the present, and the turns of earlier views in the batch may be over.
    for (std::size_t i = before; i < views_.size(); ++i)
        Check(views_[i]);
    if (!Last().Dialogs().empty()) faults_ << StackingFaults(screen_.Stacking(), screen_.Size());
    PlayOwnTurn(Last());
}

void RealTable::Check(const View& view) {
    faults_ << ViewFaults(view, screen_.Size());
}

void RealTable::PlayOwnTurn(const View& view) {
    const long long frame = view.line.value(QStringLiteral("frame")).toInteger();
    const QJsonObject play = view.Operation(0);
    const QJsonObject hint = view.Operation(1);
    const QJsonObject pass = view.Operation(2);
    // Several audit lines can carry the same frame number; the comparison with actedOn_ keeps one
    // turn from being clicked twice.
    if (!view.OwnTurn() || frame == actedOn_ || !hint.value(QStringLiteral("visible")).toBool())
        return;
    // Set before the clicks, so a frame is tried once whether or not they take effect.
    actedOn_ = frame;
    // The pointer stays where the pass was clicked, as a person's hand rests on the mouse.
    if (pass.value(QStringLiteral("visible")).toBool()) {
        // A visible pass button means there is a play to beat, and the test passes every time.
        screen_.Click(RectOf(pass.value(QStringLiteral("rect"))));
        return;
    }
    // The hint must come first, as it chooses the cards that the play button then lays down.
    screen_.Click(RectOf(hint.value(QStringLiteral("rect"))));
    screen_.Click(RectOf(play.value(QStringLiteral("rect"))));
}

bool RealTable::WatchUntil(const std::function<bool(const View&)>& done, int ms) {
    // Views already read do not count: with 12 present, the first one judged is index 12. done
    // sees each later view once and in order, so it may count them. It stops at the match, and a
    // following call starts behind everything read by then.
    std::size_t seen = views_.size();
    return WaitFor(
        [&] {
            Watch();
            for (; seen < views_.size(); ++seen)
                if (done(views_[seen])) return true;
            return false;
        },
        ms);
}

std::optional<XWindow> RealTable::OpenWindow(const std::function<void()>& open, int ms) {
    // Ids are compared rather than names, since a new window can have the same title as an old
    // one. The list must be complete before open runs.
    QStringList before;
    for (const XWindow& window : screen_.Stacking())
        before << window.id;
    open();
    std::optional<XWindow> opened;
    WaitFor(
        [&] {
            // The game goes on while the window is awaited, so own turns still have to be played.
            Watch();
            // Later entries lie higher, so with several new windows the topmost is returned. The
            // lobby is left out because it can come back by itself.
            for (const XWindow& window : screen_.Stacking())
                if (!before.contains(window.id) && window.name != kLobbyTitle) opened = window;
            return opened.has_value();
        },
        ms);
    if (opened) faults_ << StackingFaults(screen_.Stacking(), screen_.Size());
    return opened;
}

// Unlike OpenWindow, this is also satisfied by a window that was open before the call. The name
// must match exactly, and the topmost of several is returned.
std::optional<XWindow> RealTable::WaitForWindow(const QString& name, int ms) {
    std::optional<XWindow> shown;
    WaitFor(
        [&] {
            Watch();
            for (const XWindow& window : screen_.Stacking())
                if (window.name == name) shown = window;
            return shown.has_value();
        },
        ms);
    if (shown) faults_ << StackingFaults(screen_.Stacking(), screen_.Size());
    return shown;
}

// ---- the lobby and the table as a person moves between them ------------------------------------

QString TopWindow(const RealScreen& screen) {
    // Empty when no window is viewable, which equals no title.
    const std::vector<XWindow> stack = screen.Stacking();
    return stack.empty() ? QString() : stack.back().name;
}

// A minimised table counts as not shown, since Stacking() leaves it out.
bool TableShown(const RealScreen& screen) {
    for (const XWindow& window : screen.Stacking())
        if (window.name == kTableTitle) return true;
    return false;
}

void Keep(const RealScreen& screen, const QString& name) {
    // Without the variable no picture is taken. A picture that fails does not fail the test.
    const QString folder = qEnvironmentVariable("VANTREL_E2E_SHOTS");
    if (!folder.isEmpty()) screen.Shot(QDir(folder).filePath(name));
}

bool LobbyInFront(RealGame& run) {
    // The lobby's audit alone could say it is active while another window still lies above it, so
    // the X server has to agree before a click is sent.
    const bool ready = WaitFor(
        [&] {
            run.table.Watch();
            const QJsonObject lobby = run.table.Lobby();
            return lobby.value(QStringLiteral("visible")).toBool() &&
                   lobby.value(QStringLiteral("active")).toBool() &&
                   TopWindow(run.screen) == kLobbyTitle;
        },
        kLobbyWaitMs);
    // The window manager may still be drawing its frame.
    Pump(500);
    return ready;
}

bool LeaveThroughTheExitQuestion(RealGame& run) {
    RealTable& table = run.table;
    // A round in which no question opens, or the lobby does not return within 5 seconds, is
    // followed by another, up to four in all.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const std::optional<XWindow> question =
            table.OpenWindow([&] { run.screen.Click(table.Last().ButtonRect(8)); });
        if (!question) continue;
        Pump(300);
        const QRect& f = question->frame;
        // The buttons are not in the audit, so the point is derived from the frame. A question at
        // 400,300 of 240x160 has its bottom at 459 and is clicked at 472,429; the button on the
        // right would be at seven tenths of the width.
        run.screen.Click(QPoint(f.x() + f.width() * 3 / 10, f.bottom() - 30));
        if (WaitFor(
                [&] {
                    table.Watch();
                    return table.Lobby().value(QStringLiteral("visible")).toBool();
                },
                5000))
            return true;
    }
    return false;
}

// Keeps the audit's order, so the first entry is the first visible button listed. An unknown kind
// gives an empty list.
std::vector<ButtonAt> LobbyButtons(const QJsonObject& lobby, const QString& kind) {
    std::vector<ButtonAt> buttons;
    for (const QJsonValue& value : lobby.value(kind).toArray()) {
        const QJsonObject button = value.toObject();
        if (button.value(QStringLiteral("visible")).toBool())
            buttons.push_back({button.value(QStringLiteral("name")).toString(),
                               RectOf(button.value(QStringLiteral("rect")))});
    }
    return buttons;
}

// Runs the server program once more on the same database, with the same password that RealTable
// writes to the lobby, so the later login matches.
bool CreateAccount(GameServer& server, const QString& account) {
    QProcess create;
    create.start(QStringLiteral(VANTREL_SERVER_PROGRAM),
                 {QStringLiteral("--db"), server.Database(), QStringLiteral("--hash-ops"),
                  QStringLiteral("1"), QStringLiteral("--hash-memory-kib"), QStringLiteral("8"),
                  QStringLiteral("--create-account"), account});
    create.write(kLobbyPassword);
    // Ends the input, so the program does not wait for more.
    create.closeWriteChannel();
    return create.waitForFinished(30000) && create.exitCode() == 0;
}

bool GameEnds(const View& view) {
    return view.Command() == QStringLiteral("GameResult");
}

QString RealTable::Report() {
    QStringList commands;
    for (const View& view : views_)
        commands << view.Command();
    QStringList tail;
    // Starts at the third view from the end: with 10 views at index 7. The test on the size is
    // needed because an unsigned 2 - 3 would wrap round.
    for (std::size_t i = views_.size() > 3 ? views_.size() - 3 : 0; i < views_.size(); ++i)
        tail << QString::fromUtf8(QJsonDocument(views_[i].line).toJson(QJsonDocument::Compact));
    QFile lobbyLog(QDir(folder_.path()).filePath(QStringLiteral("lobby.log")));
    lobbyLog.open(QIODevice::ReadOnly);
    // All six texts go in through one arg() call, which replaces the markers in a single pass; in
    // chained calls a "%2" inside a log would be taken for a marker. The count covers all faults,
    // the list only the first 40.
    return QStringLiteral("faults (%1):\n%2\nserver log (end):\n%3\nlobby log (end):\n%4\n"
                          "frames: %5\naudit (end):\n%6")
        .arg(QString::number(faults_.size()), faults_.mid(0, 40).join('\n'),
             server_.Log().right(3000), QString::fromUtf8(lobbyLog.readAll().right(2000)),
             commands.join(' '), tail.join('\n'));
}

} // namespace vantrel::testing
