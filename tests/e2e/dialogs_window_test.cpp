// The table's dialogs as a person sees them: the real client on a real X server (Xvfb), with and
// without a window manager (openbox), at both screen sizes the table is made for, started again
// and again. Each dialog is opened by a click through the X server on its table button, then
// the X server is asked where it lies and how the windows are stacked: every dialog must lie
// wholly on the screen and above the table window.
#include "support.h"

#include <QPoint>
#include <QProcessEnvironment>
#include <QRect>
#include <QRegularExpression>
#include <QSize>
#include <QStandardPaths>
#include <algorithm>
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace vantrel::testing {
namespace {

constexpr int kToolMilliseconds = 10000;
constexpr int kWindowMilliseconds = 15000;

// Runs an X client tool against `display`; its standard output, empty when it failed.
QString RunTool(const QString& display, const QString& program, const QStringList& arguments) {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    tool.setProcessEnvironment(environment);
    tool.start(program, arguments);
    if (!tool.waitForFinished(kToolMilliseconds) || tool.exitCode() != 0) return {};
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// An Xvfb server of its own (display number chosen by the server), with openbox on it or not.
class XServer {
public:
    XServer(QSize screen, bool windowManager) {
        server_.start(QStringLiteral("Xvfb"),
                      {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                       QStringLiteral("0"),
                       QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
                       QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QByteArray number;
        WaitFor(
            [&] {
                number += server_.readAllStandardOutput();
                return number.contains('\n') || server_.state() == QProcess::NotRunning;
            },
            kWindowMilliseconds);
        if (!number.contains('\n')) return;
        display_ = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        if (!windowManager) {
            ready_ = true;
            return;
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display_);
        manager_.setProcessEnvironment(environment);
        manager_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        // The manager is up once it has announced itself on the root window.
        ready_ = WaitFor(
            [&] {
                return Tool(QStringLiteral("xprop"),
                            {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                    .contains(QStringLiteral("window id"));
            },
            kWindowMilliseconds);
    }
    ~XServer() {
        for (QProcess* process : {&manager_, &server_}) {
            if (process->state() == QProcess::NotRunning) continue;
            process->terminate();
            if (!process->waitForFinished(3000)) process->kill();
            process->waitForFinished(3000);
        }
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool Ready() const { return ready_; }
    const QString& Display() const { return display_; }
    QString Tool(const QString& program, const QStringList& arguments) const {
        return RunTool(display_, program, arguments);
    }

private:
    QProcess server_;
    QProcess manager_;
    QString display_;
    bool ready_ = false;
};

struct WindowPlace {
    QRect rect; // on the root window
    bool viewable = false;
};

// Where the X server shows a window.
WindowPlace PlaceOf(const XServer& x, const QString& id) {
    const QString info = x.Tool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    const auto number = [&info](const char* label) {
        const QRegularExpression pattern(QString::fromLatin1(label) +
                                         QStringLiteral(":\\s+(-?\\d+)"));
        return pattern.match(info).captured(1).toInt();
    };
    return {QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
                  number("Height")),
            info.contains(QStringLiteral("IsViewable"))};
}

// The viewable windows of the client named `title`, as the X server names them.
std::optional<QString> WindowNamed(const XServer& x, qint64 pid, const QString& title) {
    const QStringList ids = x.Tool(QStringLiteral("xdotool"),
                                   {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                    QStringLiteral("--pid"), QString::number(pid)})
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& id : ids)
        if (x.Tool(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), id}).trimmed() ==
            title)
            return id;
    return std::nullopt;
}

// The top-level windows from the bottom of the stack to the top: the window manager's list when
// one runs, otherwise the root window's children (which xwininfo lists from the top down).
std::vector<unsigned long> StackFromBottom(const XServer& x, bool windowManager) {
    std::vector<unsigned long> stack;
    const QRegularExpression hex(QStringLiteral("0x[0-9a-fA-F]+"));
    const QString listing =
        windowManager
            ? x.Tool(QStringLiteral("xprop"),
                     {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")})
            : x.Tool(QStringLiteral("xwininfo"),
                     {QStringLiteral("-root"), QStringLiteral("-children")})
                  .section(QStringLiteral("children:"), 1);
    for (auto match = hex.globalMatch(listing); match.hasNext();)
        stack.push_back(match.next().captured().toULong(nullptr, 0));
    if (!windowManager) std::reverse(stack.begin(), stack.end());
    return stack;
}

qsizetype StackIndex(const std::vector<unsigned long>& stack, const QString& id) {
    const auto found = std::find(stack.begin(), stack.end(), id.toULong(nullptr, 0));
    return found == stack.end() ? -1 : found - stack.begin();
}

struct Dialog {
    const char* title; // its window's name
    int button;        // the table button that opens it
};

// Exit question, settings, last result, history board and the rule book (no web site answers).
const std::array<Dialog, 5> kDialogs = {
    {{"frmExit", 8}, {"音效设置", 3}, {"战绩板", 5}, {"Hero", 6}, {"游戏规则", 7}}};

// The middle of table button `index` in the table window: two rows of four from the chat button.
QPoint ButtonMiddle(int index, double scale) {
    const int column = (index - 1) % 4;
    const int row = (index - 1) / 4;
    const auto scaled = [scale](double design) { return int(std::lround(design * scale)); };
    return {scaled(648) + column * scaled(70) + scaled(30),
            scaled(699) + row * scaled(32) + scaled(15)};
}

struct ScreenRow {
    const char* name;
    QSize screen;
    bool windowManager;
    int starts;
};

class DialogsOnScreen : public ::testing::TestWithParam<ScreenRow> {};

TEST_P(DialogsOnScreen, EveryDialogOpensWhollyOnTheScreenAboveTheTable) {
    const ScreenRow& row = GetParam();
    for (const char* tool : {"Xvfb", "openbox", "xdotool", "xwininfo", "xprop"})
        ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) << tool;
    XServer x(row.screen, row.windowManager);
    ASSERT_TRUE(x.Ready());
    const QRect screen(QPoint(0, 0), row.screen);
    const double scale = row.screen.width() < 1024 ? 800.0 / 1024.0 : 1.0;
    LobbyProcess lobby;

    for (int start = 0; start < row.starts; ++start) {
        SCOPED_TRACE("start " + std::to_string(start + 1));
        Peer peer;
        LineFields fields;
        fields.port = peer.Port();
        QProcess client;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), x.Display());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("VANTREL_MESSAGEBOX"), QStringLiteral("log"));
        // The client sees the real screen, and no web site answers the rules button.
        environment.remove(QStringLiteral("VANTREL_SCREEN_SIZE"));
        environment.insert(QStringLiteral("VANTREL_WEB_ADDRESS"),
                           QStringLiteral("http://127.0.0.1:%1/").arg(UnusedPort()));
        client.setProcessEnvironment(environment);
        client.start(ClientProgram(), {QString::fromStdString(LaunchLine(fields))});
        ASSERT_TRUE(client.waitForStarted());
        const qint64 pid = client.processId();

        std::optional<QString> table;
        ASSERT_TRUE(WaitFor(
            [&] { return (table = WindowNamed(x, pid, QStringLiteral("Vantrel"))).has_value(); },
            kWindowMilliseconds));
        // At once, while the window manager may still be placing the table.
        for (const Dialog& dialog : kDialogs) {
            SCOPED_TRACE(dialog.title);
            const QPoint at = ButtonMiddle(dialog.button, scale);
            x.Tool(QStringLiteral("xdotool"),
                   {QStringLiteral("mousemove"), QStringLiteral("--window"), *table,
                    QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                    QStringLiteral("1")});
            const QString title = QString::fromUtf8(dialog.title);
            std::optional<QString> window;
            ASSERT_TRUE(WaitFor([&] { return (window = WindowNamed(x, pid, title)).has_value(); },
                                kWindowMilliseconds));
            // The window manager may still move a window just mapped: the place is read once the
            // dialog is viewable and the stack lists it.
            WindowPlace place;
            std::vector<unsigned long> stack;
            ASSERT_TRUE(WaitFor(
                [&] {
                    place = PlaceOf(x, *window);
                    stack = StackFromBottom(x, row.windowManager);
                    return place.viewable && StackIndex(stack, *window) >= 0;
                },
                kWindowMilliseconds));
            EXPECT_TRUE(screen.contains(place.rect))
                << place.rect.x() << "," << place.rect.y() << " " << place.rect.width() << "x"
                << place.rect.height();
            EXPECT_GT(StackIndex(stack, *window), StackIndex(stack, *table)) << "above the table";
        }
        client.kill();
        client.waitForFinished(5000);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, DialogsOnScreen,
                         ::testing::Values(ScreenRow{"Full_Openbox", {1024, 768}, true, 10},
                                           ScreenRow{"Reduced_Openbox", {800, 600}, true, 4},
                                           ScreenRow{"Full_NoWindowManager", {1024, 768}, false, 3},
                                           ScreenRow{
                                               "Reduced_NoWindowManager", {800, 600}, false, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vantrel::testing
