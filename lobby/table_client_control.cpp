/*
 * Runs at most one client process at a time and tracks its table through the window messages
 * handed to Receive. Both launches go through Start, which first ends any earlier client and then
 * connects the handler that logs and reports the new one's end. Stop cuts that handler off, so
 * onEnded hears only of ends the lobby did not cause. Messages to the table go by window title,
 * whether or not a client was launched here.
 */
#include "lobby/table_client_control.h"

#include <QProcessEnvironment>
#include <utility>

namespace vantrel::lobby {

namespace {

// How long an ended client may take to go before it is killed.
constexpr int kStopMilliseconds = 3000;

} // namespace

TableClientControl::TableClientControl(QString clientProgram, QString tableTitle,
                                       LaunchSettings assumed, LogSink log)
    : program_(std::move(clientProgram)), tableTitle_(std::move(tableTitle)),
      assumed_(std::move(assumed)), log_(std::move(log)) {
    clock_.start();
}

TableClientControl::~TableClientControl() {
    Stop();
}

double TableClientControl::Seconds() const {
    return static_cast<double>(clock_.elapsed()) / 1000.0;
}

// Leaves the new process unstarted, so the caller can still set its environment before starting
// it.
void TableClientControl::Start() {
    Stop();
    client_ = std::make_unique<QProcess>();
    client_->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(client_.get(), &QProcess::finished, client_.get(),
                     [this](int code, QProcess::ExitStatus status) {
                         // An exit with code 3 is reported as 3, a crash or a killing signal as
                         // -1. The process object stays in client_ afterwards, as it is the sender
                         // of this signal.
                         const int shown = status == QProcess::NormalExit ? code : -1;
                         phase_ = TablePhase::kNone;
                         replay_ = false;
                         Log(ClientEndLine(Seconds(), shown));
                         if (onEnded) onEnded(shown);
                     });
}

void TableClientControl::LaunchReplay(const QString& file) {
    Start();
    replay_ = true;
    client_->start(program_, {QStringLiteral("--replay"), file});
    Log(QStringLiteral("%1 replay %2").arg(Seconds(), 0, 'f', 3).arg(file));
}

bool TableClientControl::Launch(const LaunchSettings& settings, const QString& webAddress) {
    Start();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With an empty address the client inherits whatever value the lobby's own environment has.
    if (!webAddress.isEmpty())
        environment.insert(QStringLiteral("VANTREL_WEB_ADDRESS"), webAddress);
    client_->setProcessEnvironment(environment);
    assumed_ = settings;
    if (!StartWithLaunchLine(*client_, program_, BuildLaunchLine(settings))) {
        client_.reset();
        Log(QStringLiteral("the launch line cannot be handed to the client"));
        return false;
    }
    phase_ = TablePhase::kConnecting;
    return true;
}

void TableClientControl::Stop() {
    if (!client_) return;
    // The lobby ends the client itself here: that end is not the client's to explain.
    QObject::disconnect(client_.get(), &QProcess::finished, nullptr, nullptr);
    // Each wait blocks the caller for up to 3 seconds, so a client that ignores the request can
    // hold it for about 6.
    if (client_->state() != QProcess::NotRunning) {
        client_->terminate();
        if (!client_->waitForFinished(kStopMilliseconds)) {
            client_->kill();
            client_->waitForFinished(kStopMilliseconds);
        }
    }
    client_.reset();
    phase_ = TablePhase::kNone;
    replay_ = false;
}

std::optional<LaunchSettings> TableClientControl::Running() const {
    // An ended client still has its object here, so the state must be checked as well as the
    // pointer.
    if (!client_ || replay_ || client_->state() == QProcess::NotRunning) return {};
    return assumed_;
}

void TableClientControl::Receive(const platform::WindowMessage& message) {
    Log(LogLine(Seconds(), message));
    // Without a client at a table, as during a replay, messages are logged but leave the phase
    // alone.
    if (Running()) phase_ = NextTablePhase(phase_, message);
}

QString TableClientControl::TableTitle() const {
    if (!tableTitle_.isEmpty()) return tableTitle_;
    return assumed_.hosted ? QString::fromStdString(assumed_.windowCaption)
                           : QStringLiteral("Vantrel");
}

bool TableClientControl::PostToTable(std::uint32_t number) {
    const auto table = platform::FindWindowByTitle(TableTitle());
    const bool posted = table && platform::PostWindowMessage(*table, {number, 0, 0});
    // Number 1125 after 12345 ms logs "12.345 post 0x465 sent"; "no-table" also covers a post that
    // failed.
    Log(QStringLiteral("%1 post 0x%2 %3")
            .arg(Seconds(), 0, 'f', 3)
            .arg(number, 0, 16)
            .arg(posted ? QStringLiteral("sent") : QStringLiteral("no-table")));
    return posted;
}

bool TableClientControl::RestoreTable() {
    const auto table = platform::FindWindowByTitle(TableTitle());
    return table &&
           platform::PostWindowMessage(*table, {platform::kSysCommand, platform::kScRestore, 0});
}

void TableClientControl::Reconnect() {
    PostToTable(kConnectingNotice);
    RestoreTable();
    // Until the table's own notice comes, a second sit-down must not ask it again.
    phase_ = TablePhase::kConnecting;
}

} // namespace vantrel::lobby
