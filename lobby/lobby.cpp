#include "lobby/lobby.h"

#include "app/exit_status.h"

#include <utility>

namespace vantrel::lobby {

namespace {

// The lobby's own words for every way the table client ends.
constexpr std::pair<int, const char*> kClientEndSentences[] = {
    {app::kExitNormal, "您已离开游戏桌，欢迎再来！"},
    {app::kExitStartupError, "大厅给游戏的启动参数有误，未能进入游戏桌，请重新入座。"},
    {app::kExitAlreadyRunning, "游戏已经在运行，请先关闭另一个游戏窗口。"},
    {app::kExitNoCommandLine, "游戏须从大厅进入，未收到大厅的启动参数。"},
    {app::kExitLobbyGone, "游戏找不到大厅窗口，已自动关闭。"},
    {app::kExitQueueOverflow, "与游戏服务器的通信出错，游戏已关闭，请重新入座。"},
    {app::kExitDispatchFault, "游戏处理服务器消息时出错，已关闭，请重新入座。"},
    {app::kExitLoginRefused, "账号或密码错误，游戏服务器拒绝登录，请核对后重新入座。"},
    {app::kExitRejoinRefused, "断线重连被游戏服务器拒绝，请重新入座。"},
    {app::kExitRemovedFromTable,
     "您的座位已被游戏服务器撤销（例如金币不足或离开太久），请重新入座。"},
    {app::kExitServerUnreachable,
     "连接不上游戏服务器（服务器未开启、已满或网络不通），请稍后再试。"},
    {app::kExitStartFailed,
     "游戏服务器暂时无法为您安排座位（您可能已在另一张桌上），请稍后重新入座。"},
    {app::kExitRuntimeFolderUnusable,
     "游戏的运行文件夹无法使用（例如是符号链接或属于另一个用户），请按游戏的提示处理后重新入座。"},
};

} // namespace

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

QString ClientEndSentence(int status) {
    if (status < 0) return QStringLiteral("游戏程序意外终止，请重新入座。");
    for (const auto& [known, sentence] : kClientEndSentences)
        if (known == status) return QString::fromUtf8(sentence);
    return QStringLiteral("游戏程序已退出（代码 %1），请重新入座。").arg(status);
}

QString ClientEndLine(double seconds, int status) {
    return QStringLiteral("%1 client-exit %2 %3")
        .arg(seconds, 0, 'f', 3)
        .arg(status)
        .arg(ClientEndSentence(status));
}

LobbyWindow::LobbyWindow(const QString& title) {
    setWindowTitle(title);
    resize(480, 320);
    status.setObjectName(QStringLiteral("status"));
    status.setWordWrap(true);
    status.setStyleSheet(QStringLiteral("QLabel { font-weight: bold; padding: 4px; }"));
    log.setObjectName(QStringLiteral("log"));
    log.setReadOnly(true);
    layout_.addWidget(&status);
    layout_.addWidget(&log);
}

void LobbyWindow::AddLogLine(const QString& line) {
    log.appendPlainText(line);
}

void LobbyWindow::ShowClientEnd(int code) {
    status.setText(ClientEndSentence(code));
    showNormal();
    raise();
    activateWindow();
}

} // namespace vantrel::lobby
