// Frames through the frame channel's send queue and its tick, frames through the game session,
// an idle tick, and the CPU the real client uses over 10 s while it sits connected and logged in
// to a loopback server.
#include "game/session.h"
#include "protocol/wire/server_messages.h"
#include "transport/channel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace {

using namespace vantrel;

// Runs the event loop for `ms` without spinning, so this process does not compete for the CPU.
void Pump(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A loopback peer that reads and drops whatever the client sends.
struct Sink {
    QTcpServer server;
    std::unique_ptr<QTcpSocket> client;
    Sink() {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            client.reset(server.nextPendingConnection());
            client->setParent(nullptr);
            QObject::connect(client.get(), &QTcpSocket::readyRead, [this] { client->readAll(); });
        });
    }
};

// A channel owner that only notes the connection.
struct Owner : transport::ChannelListener {
    bool up = false;
    void frameReceived(const wire::Frame&) override {}
    void channelConnected() override { up = true; }
    void channelLost() override { up = false; }
    void proxyFailed(transport::ProxyStage, std::string) override {}
    void connecting() override {}
    void receiveOverflow() override {}
};

// A channel whose tick the benchmark runs itself.
transport::ChannelSettings Manual(const Sink& sink) {
    transport::ChannelSettings settings;
    settings.serverHost = "127.0.0.1";
    settings.serverPort = sink.server.serverPort();
    settings.tick = std::chrono::milliseconds(0);
    return settings;
}

void Connect(transport::FrameChannel& channel, Owner& owner, Sink& sink) {
    channel.open();
    while (!owner.up || !sink.client) {
        channel.tick();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// One frame queued and sent on a connected socket per iteration.
void BM_QueueAndSendStep(benchmark::State& state) {
    Sink sink;
    Owner owner;
    transport::FrameChannel channel(Manual(sink), owner);
    Connect(channel, owner, sink);
    wire::Frame frame{};
    frame[3] = 24;
    std::int64_t n = 0;
    for (auto _ : state) {
        channel.send(frame);
        channel.tick();
        if (++n % 64 == 0) {
            state.PauseTiming();
            QCoreApplication::processEvents(); // let the peer drain
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(wire::kFrameSize));
}
BENCHMARK(BM_QueueAndSendStep);

// One server frame taken by the game session, and what it hands out, per iteration.
void BM_SessionReceive(benchmark::State& state) {
    game::Session session({"me", false, false, "http://127.0.0.1"});
    wire::ChatLine line;
    line.text = "你好，大家好！";
    const wire::Frame frame = wire::Encode(line);
    game::Millis now = 0;
    for (auto _ : state) {
        session.receive(frame, ++now);
        benchmark::DoNotOptimize(session.takeEvents());
        benchmark::DoNotOptimize(session.takeFrames());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SessionReceive);

void BM_IdleTick(benchmark::State& state) {
    Sink sink;
    Owner owner;
    transport::FrameChannel channel(Manual(sink), owner);
    Connect(channel, owner, sink);
    for (auto _ : state)
        channel.tick();
}
BENCHMARK(BM_IdleTick);

double CpuSeconds(qint64 pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command name, which is in parentheses and may hold spaces.
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The real client, launched by the headless lobby, connected to a loopback server that answers
// nothing: 10 s of its CPU time against 10 s of wall time.
void BM_IdleClientCpu(benchmark::State& state) {
    QTemporaryDir runtime;
    qputenv("VANTREL_RUNTIME_DIR", runtime.path().toUtf8());
    qputenv("VANTREL_SCREEN_SIZE", "1024x768");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    Sink server;
    // The launch line carries the port as a 16-bit signed number.
    server.server.close();
    for (quint16 port = 23000; port < 32767 && !server.server.isListening(); ++port)
        server.server.listen(QHostAddress::LocalHost, port);
    QProcess lobby;
    lobby.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    lobby.start(QStringLiteral(VANTREL_LOBBY_PROGRAM),
                {QStringLiteral("--headless"), QStringLiteral("--client"),
                 QStringLiteral(VANTREL_CLIENT_PROGRAM), QStringLiteral("--server-port"),
                 QString::number(server.server.serverPort())});
    lobby.waitForStarted();
    while (!server.client)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    Pump(1000);
    qint64 clientPid = 0;
    {
        std::ifstream children("/proc/" + std::to_string(lobby.processId()) + "/task/" +
                               std::to_string(lobby.processId()) + "/children");
        children >> clientPid;
    }
    for (auto _ : state) {
        const double before = CpuSeconds(clientPid);
        QElapsedTimer wall;
        wall.start();
        Pump(10000);
        const double seconds = wall.elapsed() / 1000.0;
        state.SetIterationTime(seconds);
        state.counters["cpu_percent"] = 100.0 * (CpuSeconds(clientPid) - before) / seconds;
    }
    lobby.kill();
    lobby.waitForFinished();
}
BENCHMARK(BM_IdleClientCpu)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
