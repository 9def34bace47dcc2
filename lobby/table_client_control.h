// The table client the lobby launched: its process, where its table stands by the table's
// messages, and the lobby's messages to the table window. One per lobby, owned by the lobby's
// front (the window, or the headless loop); the log and what follows the client's end are the
// front's.
#pragma once

#include "lobby/lobby.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace vantrel::lobby {

class TableClientControl {
public:
    using LogSink = std::function<void(const QString& line)>;
    // `tableTitle`, when not empty, names the table window to post to whatever was launched;
    // otherwise the table carries the caption of `assumed` (or of the launched line) in hosted
    // mode and "Vantrel" otherwise.
    TableClientControl(QString clientProgram, QString tableTitle, LaunchSettings assumed,
                       LogSink log);
    // A client still running is ended; that end is the lobby's and not reported.
    ~TableClientControl();
    TableClientControl(const TableClientControl&) = delete;
    TableClientControl& operator=(const TableClientControl&) = delete;

    // Seconds since the lobby started, for its log.
    double Seconds() const;

    // Launches the client with the line of `settings`; a non-empty `webAddress` becomes the
    // client's VANTREL_WEB_ADDRESS. False, logged, when the line cannot be handed over.
    bool Launch(const LaunchSettings& settings, const QString& webAddress);
    // Launches the client to show the finished game in the replay file `file` ("--replay FILE").
    // It connects nowhere; sitting down or watching ends it.
    void LaunchReplay(const QString& file);
    // Ends the running client: asked with SIGTERM, killed when it does not end in time.
    void Stop();
    // The settings of the client while it runs at a table (not while it shows a replay).
    std::optional<LaunchSettings> Running() const;
    TablePhase Phase() const { return phase_; }

    // Logs a message from the table and follows where the table stands.
    void Receive(const platform::WindowMessage& message);
    // Posts `number` to the table window, logged as "post 0xN sent" or "no-table".
    bool PostToTable(std::uint32_t number);
    // Restores the table window, as the table's own restore command does.
    bool RestoreTable();
    // Asks the waiting table to connect and log in again, and brings it up.
    void Reconnect();

    // Called with the client's exit status (-1 when it did not end by itself), after the log line.
    std::function<void(int status)> onEnded;

private:
    QString TableTitle() const;
    // A new client process whose end is logged and reported through onEnded.
    void Start();
    void Log(const QString& line) const { log_(line); }

    QString program_;
    QString tableTitle_;
    LaunchSettings assumed_;
    LogSink log_;
    QElapsedTimer clock_;
    std::unique_ptr<QProcess> client_;
    TablePhase phase_ = TablePhase::kNone;
    bool replay_ = false; // the running client shows a replay
};

} // namespace vantrel::lobby
