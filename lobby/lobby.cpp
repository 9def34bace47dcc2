#include "lobby/lobby.h"

#include "app/exit_status.h"
#include "app/launch_source.h"

#include <charconv>
#include <fcntl.h>
#include <unistd.h>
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

constexpr int kTopPort = 32767; // the line's port fields are signed 16-bit numbers

// The port in `text`, or nothing when the line cannot carry it.
std::optional<int> LinePort(const std::string& text) {
    int port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return {};
    if (port < 1 || port > kTopPort) return {};
    return port;
}

QString PortRefusal(const char* which, const std::string& text) {
    return QStringLiteral("%1端口“%2”无法交给游戏：须为 1 到 %3 之间的数字。游戏未启动。")
        .arg(QString::fromUtf8(which), QString::fromStdString(text))
        .arg(kTopPort);
}

} // namespace

QString ApplyPorts(const PortTexts& ports, LaunchSettings& settings) {
    const auto server = LinePort(ports.server);
    if (!server) return PortRefusal("游戏服务器", ports.server);
    settings.serverPort = *server;
    constexpr int kProxyMode = 5;
    const std::string proxyText = ports.proxy.value_or("0");
    if (proxyText == "0" && settings.connectMode != kProxyMode) {
        settings.proxyPort = 0;
        return {};
    }
    const auto proxy = LinePort(proxyText);
    if (!proxy) return PortRefusal("代理服务器", proxyText);
    settings.proxyPort = *proxy;
    return {};
}

bool StartWithLaunchLine(QProcess& process, const QString& program, const std::string& line) {
    if (line.size() > app::kLaunchLineLimit) return false;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    // An empty pipe holds the whole line, so it is written before the child exists.
    const bool written =
        ::write(ends[1], line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(ends[1]);
    if (!written) {
        ::close(ends[0]);
        return false;
    }
    const int readEnd = ends[0];
    // The child's own copy of the read end is the one descriptor that survives its exec.
    process.setChildProcessModifier([readEnd] { ::fcntl(readEnd, F_SETFD, 0); });
    process.start(program,
                  {QString::fromUtf8(app::kLaunchLineFdArgument.data(),
                                     static_cast<qsizetype>(app::kLaunchLineFdArgument.size())) +
                   QString::number(readEnd)});
    ::close(readEnd);
    process.setChildProcessModifier({});
    return true;
}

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
