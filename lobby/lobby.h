// The lobby stand-in: what it launches the client with, the log of what it receives, and its
// window: a status line that tells the player why the table closed, above the log.
#pragma once

#include "platform/platform.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QString>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdint>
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
