#include "lobby/lobby.h"

namespace vantrel::lobby {

std::string BuildLaunchLine(const LaunchSettings& s) {
    std::string line;
    for (const std::string& field :
         {s.account, s.password, s.serverHost, std::to_string(s.serverPort), s.roomTitle,
          std::to_string(s.connectMode), s.proxyHost, std::to_string(s.proxyPort), s.proxyUser,
          s.proxyPassword, std::string(s.hosted ? "1" : "0"), s.lobbyTitle, s.windowCaption}) {
        line += field;
        line += '$';
    }
    return line;
}

QString LogLine(double seconds, const platform::WindowMessage& message) {
    QString line = QStringLiteral("%1 0x%2").arg(seconds, 0, 'f', 3).arg(message.number, 0, 16);
    if (message.number == platform::kSysCommand)
        line += QStringLiteral(" 0x%1").arg(static_cast<qulonglong>(message.wParam), 0, 16);
    return line;
}

std::uint32_t ParseMessageNumber(const QString& text) {
    bool ok = false;
    const uint value = text.trimmed().toUInt(&ok, 0);
    return ok ? value : 0;
}

} // namespace vantrel::lobby
