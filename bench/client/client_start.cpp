// The table client's start against a bare Qt Widgets window: the time from starting the program to
// its first drawn picture, and its peak memory until then. Both run on one Xvfb without a window
// manager, in turns, the median of each kind reported. The table is started as the lobby starts
// it, with a lobby window to report to, and connects to a loopback server that accepts and says
// nothing; the bare window gets the size the table's window had.
//
// The first drawn picture is the first damage the X server reports on a top-level window of the
// program: Qt paints the whole window in its first flush, so for the table that is the table fully
// drawn. The peak is the program's VmHWM, read with the program stopped at that moment.
//
//   bench_client_start [--runs N] [--smaps FILE]
//
// With --smaps, the table's memory map at its first picture in the last run is written to FILE,
// to see which mappings make up its peak.
#include "lobby_stand_in.h"
#include "real_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <string>
#include <vector>
#include <xcb/damage.h>
#include <xcb/xcb.h>

namespace {

constexpr char kLobbyTitle[] = "Halvorn bench";
constexpr QSize kScreen{1280, 1024};
constexpr int kDrawingTimeoutMs = 20000;

struct FirstPicture {
    double seconds = 0;
    double peakMiB = 0;
    QSize window;
};

double PeakMiB(qint64 pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            long kib = 0;
            status >> kib;
            return static_cast<double>(kib) / 1024.0;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}

// A client of the X server that sees every top-level window created and puts a damage watch on
// it before the window can be mapped, so no first drawing is missed.
class ScreenWatch {
public:
    explicit ScreenWatch(const QString& display)
        : connection_(xcb_connect(display.toLatin1().constData(), nullptr)) {
        if (xcb_connection_has_error(connection_)) return;
        const xcb_query_extension_reply_t* damage =
            xcb_get_extension_data(connection_, &xcb_damage_id);
        if (damage == nullptr || !damage->present) return;
        damageNotify_ = static_cast<std::uint8_t>(damage->first_event + XCB_DAMAGE_NOTIFY);
        // The extension answers requests only once its version is asked.
        std::unique_ptr<xcb_damage_query_version_reply_t, decltype(&std::free)> version(
            xcb_damage_query_version_reply(connection_, xcb_damage_query_version(connection_, 1, 1),
                                           nullptr),
            &std::free);
        if (!version) return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
        up_ = true;
    }
    ~ScreenWatch() { xcb_disconnect(connection_); }
    ScreenWatch(const ScreenWatch&) = delete;
    ScreenWatch& operator=(const ScreenWatch&) = delete;
    bool Up() const { return up_; }

    // The size of the first window drawn, or nothing when `running` says the program is gone or
    // nothing is drawn in time.
    std::optional<QSize> FirstDrawing(const std::function<bool()>& running) {
        QElapsedTimer waited;
        waited.start();
        pollfd descriptor{xcb_get_file_descriptor(connection_), POLLIN, 0};
        while (waited.elapsed() < kDrawingTimeoutMs) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                const std::optional<QSize> drawn = Take(*event);
                std::free(event);
                if (drawn) return drawn;
            }
            if (xcb_connection_has_error(connection_) || !running()) return std::nullopt;
            ::poll(&descriptor, 1, 5);
        }
        return std::nullopt;
    }

    // What a finished run left in the queue.
    void Drain() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_))
            std::free(event);
    }

private:
    std::optional<QSize> Take(const xcb_generic_event_t& event) {
        const std::uint8_t type = event.response_type & 0x7F;
        if (type == XCB_CREATE_NOTIFY) {
            const auto& created = reinterpret_cast<const xcb_create_notify_event_t&>(event);
            if (created.parent == root_) {
                xcb_damage_create(connection_, xcb_generate_id(connection_), created.window,
                                  XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                xcb_flush(connection_);
            }
        } else if (type == damageNotify_) {
            const auto& damage = reinterpret_cast<const xcb_damage_notify_event_t&>(event);
            return QSize(damage.geometry.width, damage.geometry.height);
        }
        return std::nullopt;
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
    std::uint8_t damageNotify_ = 0;
    bool up_ = false;
};

std::optional<FirstPicture> Measure(ScreenWatch& watch, const QProcessEnvironment& environment,
                                    const QString& program, const QStringList& arguments,
                                    const std::string& mapFile = {}) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    watch.Drain();
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) return std::nullopt;
    const std::optional<QSize> drawn = watch.FirstDrawing([&] {
        QCoreApplication::processEvents();
        return process.state() == QProcess::Running;
    });
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    // Held where it is while its peak is read: what it does after its first picture is not
    // counted.
    ::kill(static_cast<pid_t>(process.processId()), SIGSTOP);
    const double peak = PeakMiB(process.processId());
    if (!mapFile.empty()) {
        std::ifstream map("/proc/" + std::to_string(process.processId()) + "/smaps");
        std::ofstream(mapFile) << map.rdbuf();
    }
    process.kill();
    process.waitForFinished();
    if (!drawn) return std::nullopt;
    return FirstPicture{seconds, peak, *drawn};
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    int runs = 7;
    std::string mapFile;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
        if (std::string(argv[i]) == "--smaps") mapFile = argv[i + 1];
    }

    const QTemporaryDir folder;
    const vantrel::testing::RealScreen screen(kScreen, folder.path(), false);
    if (!screen.Up()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    ScreenWatch watch(screen.Environment().value(QStringLiteral("DISPLAY")));
    if (!watch.Up()) {
        std::fprintf(stderr, "the X server has no damage extension\n");
        return 1;
    }
    // The table reports to its lobby by window title, in the private runtime folder both share.
    const QTemporaryDir runtime;
    qputenv("VANTREL_RUNTIME_DIR", runtime.path().toUtf8());
    const LobbyStandIn lobby{QString::fromLatin1(kLobbyTitle)};
    QProcessEnvironment environment = screen.Environment();
    environment.insert(QStringLiteral("VANTREL_RUNTIME_DIR"), runtime.path());
    // Accepted by the kernel and never read: the table waits for the server's first frame.
    QTcpServer server;
    for (quint16 port = 23100; port < 32767 && !server.isListening(); ++port)
        server.listen(QHostAddress::LocalHost, port);
    const QString line = QStringLiteral("bench$secret$127.0.0.1$%1$测试房间$0$$0$$$1$%2$Vantrel$")
                             .arg(server.serverPort())
                             .arg(QString::fromLatin1(kLobbyTitle));
    const QString clientLog =
        QStringLiteral("--log=") + QDir(folder.path()).filePath(QStringLiteral("client.log"));

    std::vector<double> tableSeconds, tablePeak, bareSeconds, barePeak;
    QSize window;
    for (int run = 0; run < runs; ++run) {
        const auto table = Measure(watch, environment, QStringLiteral(VANTREL_CLIENT_PROGRAM),
                                   {clientLog, line}, run + 1 == runs ? mapFile : std::string());
        if (!table) {
            std::fprintf(stderr, "the table drew nothing (run %d)\n", run + 1);
            return 1;
        }
        window = table->window;
        const auto bare =
            Measure(watch, environment, QStringLiteral(VANTREL_BARE_PROGRAM),
                    {QString::number(window.width()), QString::number(window.height())});
        if (!bare) {
            std::fprintf(stderr, "the bare window drew nothing (run %d)\n", run + 1);
            return 1;
        }
        tableSeconds.push_back(table->seconds);
        tablePeak.push_back(table->peakMiB);
        bareSeconds.push_back(bare->seconds);
        barePeak.push_back(bare->peakMiB);
    }
    const double tableTime = Median(tableSeconds), bareTime = Median(bareSeconds);
    const double tableMemory = Median(tablePeak), bareMemory = Median(barePeak);
    std::printf("%d runs each on a %dx%d Xvfb without a window manager; windows %dx%d\n", runs,
                kScreen.width(), kScreen.height(), window.width(), window.height());
    std::printf("first drawn picture: table %.3f s, bare window %.3f s: %.2fx (goal at most 2x)\n",
                tableTime, bareTime, tableTime / bareTime);
    std::printf("peak memory until then: table %.1f MiB, bare window %.1f MiB: %.2fx (goal at "
                "most 1.5x)\n",
                tableMemory, bareMemory, tableMemory / bareMemory);
    return 0;
}
