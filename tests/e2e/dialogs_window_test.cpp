// The table's dialogs as a person sees them: the real client on a real X server (Xvfb), with and
// without a window manager (openbox), at both screen sizes the table is made for, started again
// and again. Each dialog is opened by a click through the X server on its table button, then
// the X server is asked where it lies and how the windows are stacked: every dialog must lie
// wholly on the screen and above the table window.
#include "real_window.h"
#include "support.h"

#include <QPoint>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace vantrel::testing {
namespace {

constexpr int kWindowMilliseconds = 15000;

// The viewable window of that name, with its place in the stack (0 at the bottom).
struct Stacked {
    XWindow window;
    std::size_t index = 0;
};
std::optional<Stacked> FindWindow(const std::vector<XWindow>& stack, const QString& name) {
    for (std::size_t i = 0; i < stack.size(); ++i)
        if (stack[i].name == name) return Stacked{stack[i], i};
    return std::nullopt;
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

void PrintTo(const ScreenRow& row, std::ostream* out) {
    *out << row.name;
}

class DialogsOnScreen : public ::testing::TestWithParam<ScreenRow> {};

TEST_P(DialogsOnScreen, EveryDialogOpensWhollyOnTheScreenAboveTheTable) {
    const ScreenRow& row = GetParam();
    for (const char* tool : {"Xvfb", "openbox", "xdotool", "xwininfo", "xprop"})
        ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) << tool;
    QTemporaryDir folder;
    RealScreen x(row.screen, folder.path(), row.windowManager);
    ASSERT_TRUE(x.Up());
    const QRect screen(QPoint(0, 0), row.screen);
    const double scale = row.screen.width() < 1024 ? 800.0 / 1024.0 : 1.0;
    LobbyProcess lobby;

    for (int start = 0; start < row.starts; ++start) {
        SCOPED_TRACE("start " + std::to_string(start + 1));
        Peer peer;
        LineFields fields;
        fields.port = peer.Port();
        QProcess client;
        QProcessEnvironment environment = x.Environment();
        environment.insert(QStringLiteral("VANTREL_MESSAGEBOX"), QStringLiteral("log"));
        // No web site answers the rules button.
        environment.insert(QStringLiteral("VANTREL_WEB_ADDRESS"),
                           QStringLiteral("http://127.0.0.1:%1/").arg(UnusedPort()));
        client.setProcessEnvironment(environment);
        client.start(ClientProgram(), {QString::fromStdString(LaunchLine(fields))});
        ASSERT_TRUE(client.waitForStarted());

        std::optional<Stacked> table;
        ASSERT_TRUE(WaitFor(
            [&] {
                return (table = FindWindow(x.Stacking(), QStringLiteral("Vantrel"))).has_value();
            },
            kWindowMilliseconds));
        // At once, while the window manager may still be placing the table.
        for (const Dialog& dialog : kDialogs) {
            SCOPED_TRACE(dialog.title);
            x.Click(table->window.frame.topLeft() + ButtonMiddle(dialog.button, scale));
            // The window manager may still move a window just mapped: the place is read once the
            // dialog is viewable and the stack lists it.
            const QString title = QString::fromUtf8(dialog.title);
            std::optional<Stacked> shown;
            std::vector<XWindow> stack;
            ASSERT_TRUE(WaitFor(
                [&] {
                    stack = x.Stacking();
                    shown = FindWindow(stack, title);
                    return shown.has_value();
                },
                kWindowMilliseconds));
            const QRect place = shown->window.frame;
            EXPECT_TRUE(screen.contains(place))
                << place.x() << "," << place.y() << " " << place.width() << "x" << place.height();
            const std::optional<Stacked> under = FindWindow(stack, QStringLiteral("Vantrel"));
            ASSERT_TRUE(under.has_value());
            EXPECT_GT(shown->index, under->index) << "above the table";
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
