// The lobby stand-in: what it launches the client with, and the log of what it receives.
#pragma once

#include "platform/platform.h"

#include <QString>
#include <QStringList>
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

} // namespace vantrel::lobby
