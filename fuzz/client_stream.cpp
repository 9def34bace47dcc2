// Server bytes through the client: cut into frames with the stream check the frame channel
// applies, each frame taken by the real table client (its game session and its table view, the
// real table window on the offscreen platform, a lobby window beside it), then the session's
// clocks run on until its waits are over. The input is the byte stream of one connection (at most
// 15 frames' worth); a frame out of step ends the connection there, as the channel would.
//
// Each run meets a fresh session on the table window start-up made once (a new window for every
// run would cost more than the run). Paths the client takes by design for bad frames end the
// process. The harness is linked with the process end replaced (--wrap): here it ends the run
// instead, and the next run starts the table again as a fresh process would. The waits of the
// client are replaced the same way: the fuzzer never sleeps.
#include "app/app.h"
#include "app/table_client.h"
#include "lobby_stand_in.h"
#include "offscreen_application.h"
#include "platform/platform.h"
#include "transport/stream_check.h"
#include "ui/table/table.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace app = vantrel::app;
namespace wire = vantrel::wire;

namespace {

struct ProcessEnded {
    int status;
};

constexpr char kLobbyTitle[] = "Halvorn fuzz";
constexpr std::size_t kMaxFrames = 15;
// The keep-alive comes due every few seconds for ever: the clocks run this many steps at most,
// enough for every wait and countdown the frames start.
constexpr int kClockSteps = 64;

struct Harness {
    QTemporaryDir runtime;
    QTemporaryDir program;
    std::unique_ptr<LobbyStandIn> lobby;
    bool ended = false; // the last run took a path that ends the process
};
Harness* harness = nullptr;

// The client's message boxes are read by nobody here.
void IgnoreMessage(const QString&, const QString&) {}

// Hosted mode under our lobby's title; connection mode 3 starts no connection.
void StartTable() {
    app::ReleaseTableWindow();
    app::StartUp(std::string("fuzzer$secret$127.0.0.1$1$测试房间$3$$0$$$1$") + kLobbyTitle +
                     "$Vantrel$",
                 IgnoreMessage);
}

// A fresh table client on the window already made, as a new connection of the lobby finds it.
void ResetTable() {
    app::tableClient->leaveProcedure();
    app::tablePresentation->resetTable();
    app::TableClientSettings settings;
    settings.game.ownAccount = app::launch.account;
    settings.game.hostedMode = app::launch.hostedMode;
    settings.showMessage = IgnoreMessage;
    app::tableClient =
        std::make_unique<app::TableClient>(std::move(settings), *app::tablePresentation);
}

void Run(const std::uint8_t* data, std::size_t length) {
    app::TableClient& client = *app::tableClient;
    for (std::size_t at = 0; at + wire::kFrameSize <= length; at += wire::kFrameSize) {
        wire::Frame frame;
        std::memcpy(frame.data(), data + at, wire::kFrameSize);
        if (!vantrel::transport::InStep(frame)) return;
        client.frameReceived(frame);
    }
    vantrel::game::Session& session = client.session();
    for (int step = 0; step < kClockSteps; ++step) {
        const auto next = session.nextDeadline();
        if (!next) break;
        session.advance(*next);
        client.sessionCalled();
    }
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
    // Each table clears the records in the per-user data folder too: never the real user's.
    qputenv("XDG_DATA_HOME", harness->program.path().toUtf8());
    qputenv("VANTREL_SCREEN_SIZE", "1024x768");
    harness->lobby = std::make_unique<LobbyStandIn>(QString::fromUtf8(kLobbyTitle));
    // The first table fills the font and picture caches, which then live for the process.
    StartTable();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Any bytes, stray ones and cut frames included.
    const std::size_t length = std::min(size, kMaxFrames * wire::kFrameSize);
    try {
        if (harness->ended)
            StartTable();
        else
            ResetTable();
        harness->ended = false;
        Run(data, length);
        // What the view posted, and the dialogs it closed, which go only once an event loop
        // would have taken their deletion; no timers run.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } catch (const ProcessEnded&) {
        // The client would have ended here: the next run starts it again.
        harness->ended = true;
    }
    return 0;
}
