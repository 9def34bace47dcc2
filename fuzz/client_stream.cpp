// Server bytes through the client: the receive queue, the tick that cuts frames out of it, and the
// real dispatcher with the real table window on the offscreen platform, a lobby window beside it.
// The input is the byte stream of one connection, as the socket hands it over (at most 15 frames'
// worth, so the queue never reaches its overflow exit); the tick runs until it has taken it all.
//
// Each run meets the table as start-up leaves it: the table window is made once and put back by
// the resets of start-up and of the leave path (a new window for every run would cost more than
// the run). Paths the client takes by design for bad frames end the process. The harness is
// linked with the process end replaced (--wrap): here it ends the run instead, and the next run
// starts the table again as a fresh process would. The waits of the client are replaced the same
// way: the fuzzer never sleeps.
#include "app/app.h"
#include "app/forward.h"
#include "chat/chat.h"
#include "lobby_stand_in.h"
#include "net/net.h"
#include "offscreen_application.h"
#include "protocol/dispatch/handlers.h"
#include "protocol/table_state.h"
#include "results/results.h"
#include "table/own_play.h"
#include "table/table.h"

#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace app = vantrel::app;
namespace net = vantrel::net;

namespace {

struct ProcessEnded {
    int status;
};

constexpr char kLobbyTitle[] = "Halvorn fuzz";
constexpr std::size_t kMaxFrames = 15;
// Enough ticks for every queued frame even when the cut step takes one every other tick, and
// for the countdowns the frames start to run a little.
constexpr int kTicksPerFrame = 3;

struct Harness {
    QTemporaryDir runtime;
    QTemporaryDir program;
    std::unique_ptr<LobbyStandIn> lobby;
    bool ended = false; // the last run took a path that ends the process
};
Harness* harness = nullptr;

// Hosted mode under our lobby's title; connection mode 3 starts no connection.
void StartTable() {
    app::mainForm.reset();
    app::StartUp(std::string("fuzzer$secret$127.0.0.1$1$测试房间$3$$0$$$1$") + kLobbyTitle +
                 "$Vantrel$");
    net::TimerBong->stop();
}

// The per-run state of start-up and what the leave path empties, on the window already made.
void ResetTable() {
    app::LeaveProcedure();
    net::Initialise();
    vantrel::protocol::ResetTableState(app::launch.account);
    app::forward::Call(app::forward::ResetTablePresentation);
    app::forward::Call(app::forward::ResetTable);
    vantrel::protocol::SetOwnSeatCode(0);
}

} // namespace

extern "C" [[noreturn]] void
__wrap__ZN7vantrel3app10EndProcessEiSt17basic_string_viewIcSt11char_traitsIcEE(int status,
                                                                              std::string_view) {
    throw ProcessEnded{status};
}
extern "C" void __wrap__ZN7vantrel8platform12SleepSecondsEd(double) {}
extern "C" void __wrap__ZN7vantrel8platform11WaitSecondsEd(double) {}
extern "C" void __wrap__ZN7vantrel8platform16WaitMillisecondsEs(std::int16_t) {}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    vantrel::fuzzing::StartOffscreenApplication(argc, argv);
    harness = new Harness;
    // Runs before the process end of the offscreen application: the folders do not outlive it.
    std::atexit([] {
        harness->runtime.remove();
        harness->program.remove();
    });
    qputenv("VANTREL_RUNTIME_DIR", harness->runtime.path().toUtf8());
    qputenv("VANTREL_PROGRAM_DIR", harness->program.path().toUtf8());
    qputenv("VANTREL_SCREEN_SIZE", "1024x768");
    harness->lobby = std::make_unique<LobbyStandIn>(QString::fromUtf8(kLobbyTitle));
    vantrel::platform::SetMessageBoxObserver([](const QString&, const QString&) {});
    // The modules of the client, as its main function installs them; no sound device.
    net::Install();
    vantrel::table::Install();
    vantrel::table::InstallOwnPlay();
    vantrel::table::InstallTableButtons();
    vantrel::results::Install();
    vantrel::dispatch::InstallTableHandlers();
    vantrel::chat::Install();
    app::Install();
    // The first table fills the font and picture caches, which then live for the process.
    StartTable();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Any bytes, stray ones and cut frames included, but never enough to reach the overflow exit.
    const std::size_t length = std::min(size, kMaxFrames * net::kFrameSize);
    try {
        if (harness->ended)
            StartTable();
        else
            ResetTable();
        harness->ended = false;
        net::QueueReceived(QByteArrayView(reinterpret_cast<const char*>(data),
                                          static_cast<qsizetype>(length)));
        const std::size_t ticks = (length / net::kFrameSize + 1) * kTicksPerFrame;
        for (std::size_t tick = 0; tick < ticks; ++tick) {
            net::Tick();
            net::TimerBong->stop();
        }
        // What the handlers posted (deletions of closed dialogs among them); no timers run.
        QCoreApplication::sendPostedEvents();
    } catch (const ProcessEnded&) {
        // The client would have ended here: the next run starts it again.
        harness->ended = true;
    }
    return 0;
}
