// The lobby stand-in: what it launches the client with, the log of what it receives, and its
// window: a status line that tells the player why the table closed, above the log.
#pragma once

#include "platform/platform.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <string>

namespace vantrel::lobby {

// The thirteen fields the lobby hands the table client, in their order on the line.
struct LaunchSettings {
    std::string account = "player1";
    std::string password = "secret";
    std::string serverHost = "127.0.0.1";
    int serverPort = 7400;
    std::string roomTitle = "新手房";
    int connectMode = 0;
    std::string proxyHost;
    int proxyPort = 0;
    std::string proxyUser;
    std::string proxyPassword;
    bool hosted = false;
    std::string lobbyTitle = "Halvorn";
    std::string windowCaption = "Vantrel";
};

// Every field ended by "$", the last one too.
std::string BuildLaunchLine(const LaunchSettings& settings);

// The ports as the lobby's own command line gives them, before they go on the line.
struct PortTexts {
    std::string server = "7400";
    std::optional<std::string> proxy; // absent when not given
};
// Puts the ports into `settings` (its connection mode already set) and returns the sentence that
// refuses the launch when the line cannot carry one of them, empty when it can. The line holds
// ports as signed 16-bit numbers and port 0 reaches nothing, so a port is a number from 1 to
// 32767; only a proxy port that no connection uses may stay 0.
QString ApplyPorts(const PortTexts& ports, LaunchSettings& settings);

// Starts `program` with `line` in a pipe whose read end only the child inherits, named by its
// single argument "--launch-line-fd=N": the passwords in the line never stand on a command line,
// where every local user could read them. False, with nothing started, when the line is longer
// than a client reads or no pipe could be made.
bool StartWithLaunchLine(QProcess& process, const QString& program, const std::string& line);

// One log line per received message: seconds since the lobby started (three decimals), the
// message number in hexadecimal, and for a system command the command.
QString LogLine(double seconds, const platform::WindowMessage& message);

// A message number written as decimal or as 0x-hexadecimal; 0 when it is neither.
std::uint32_t ParseMessageNumber(const QString& text);

// What the lobby tells the player when the table client has ended with `status` (the client's
// exit status; -1 when it did not end by itself). Every status of the client has its sentence.
QString ClientEndSentence(int status);
// The log line of the client's end: time, status and the sentence.
QString ClientEndLine(double seconds, int status);

// The lobby's window, titled with the lobby's title.
class LobbyWindow : public QWidget {
public:
    explicit LobbyWindow(const QString& title);

    void AddLogLine(const QString& line);
    // The sentence on the status line; the window restored and brought to the front.
    void ShowClientEnd(int status);

    QLabel status{this};
    QPlainTextEdit log{this};

private:
    QVBoxLayout layout_{this};
};

} // namespace vantrel::lobby
