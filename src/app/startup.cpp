#include "app/app.h"
#include "app/table_client.h"
#include "app/view_audit.h"
#include "protocol/replay/replay.h"
#include "protocol/wire/client_messages.h"
#include "ui/sound/sound.h"
#include "ui/table/table.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFont>
#include <QPixmap>
#include <QTimer>
#include <cstdlib>

namespace vantrel::app {

namespace {

// Names the folder and says what is wrong with it, so the player can mend it.
QString RuntimeFolderSentence(const platform::FolderCheck& check) {
    const char* fault = "无法在其中建立锁文件";
    switch (check.fault) {
    case platform::FolderFault::kCannotCreate:
        fault = "无法创建它";
        break;
    case platform::FolderFault::kNotAFolder:
        fault = "它不是文件夹";
        break;
    case platform::FolderFault::kSymbolicLink:
        fault = "它是符号链接，不是本用户自己的文件夹";
        break;
    case platform::FolderFault::kOtherOwner:
        fault = "它属于另一个用户";
        break;
    case platform::FolderFault::kNotPrivate:
        fault = "无法把它设为只有本用户可以访问";
        break;
    case platform::FolderFault::kNone:
        break;
    }
    return QStringLiteral("运行文件夹“%1”无法使用：%2。")
        .arg(QString::fromStdString(check.path.string()), QString::fromUtf8(fault));
}

[[noreturn]] void ErrorExit(std::string_view reason) {
    RestoreLobby();
    EndProcess(kExitStartupError, reason);
}

// What a table window does with the messages its own procedure passes on.
std::int64_t DefaultTableProcedure(const platform::WindowMessage& message) {
    if (message.number != platform::kSysCommand) return 0;
    if (message.wParam == platform::kScRestore) mainForm->showNormal();
    if (message.wParam == platform::kScMinimize) mainForm->showMinimized();
    return 0;
}

// The room, and for a spectator the table watched: the table must say it is only being watched.
QString LocationCaption(const LaunchParameters& line) {
    const QString room = QString::fromStdString(line.roomTitle);
    if (!line.watch) return room;
    return QStringLiteral("%1 · 旁观第%2桌").arg(room).arg(line.watchedTable);
}

} // namespace

sound::SoundChannel& Sound() {
    static std::unique_ptr<sound::SoundChannel> channel;
    if (!channel) {
        channel = std::make_unique<sound::SoundChannel>();
        // Qt's audio objects cannot outlive the application object.
        qAddPostRoutine([] { channel.reset(); });
    }
    return *channel;
}

void ReleaseTableWindow() {
    // The client's view and the presentation name the window's controls: they go first.
    tableClient.reset();
    tablePresentation.reset();
    tableWindow.reset();
    mainForm.reset();
}

void TableWindowHost::windowRestored() {
    MinimiseLobby();
    if (tableClient) tableClient->tableRestored();
}

void TableWindowHost::windowClosed() {
    if (tableWindow) tableWindow->SetProcedure(previousProcedure);
    if (Sound().soundDeviceOn) Sound().StopSound();
    EndProcess(kExitNormal, "the table window was closed");
}

void TableWindowHost::leaveTable() {
    tableClient->leaveTable();
}

bool TableWindowHost::playingGame() const {
    const game::TableState& state = tableClient->game().table();
    return state.gameInProgress && !state.watchMode;
}

QString WelcomeAddress() {
    if (const char* address = std::getenv("VANTREL_WEB_ADDRESS");
        address != nullptr && *address != '\0') {
        return QString::fromUtf8(address);
    }
    return QStringLiteral("http://") + QString::fromStdString(launch.serverHost);
}

namespace {

// Start-up up to the command line: one copy only, the table window made and laid out.
void PrepareTableWindow(const platform::MessageBoxShower& showMessage) {
    // 1. One copy only.
    switch (platform::AcquireInstanceLock(QStringLiteral("vantrel"))) {
    case platform::InstanceLock::kTaken:
        break;
    case platform::InstanceLock::kHeldByAnotherCopy:
        showMessage(QStringLiteral("Vantrel已经运行！"), QStringLiteral("警告"));
        RestoreLobby();
        EndProcess(kExitAlreadyRunning, "another copy of the table is running");
    case platform::InstanceLock::kFolderUnusable:
        showMessage(RuntimeFolderSentence(platform::CheckRuntimeDir()), QStringLiteral("警告"));
        RestoreLobby();
        EndProcess(kExitRuntimeFolderUnusable,
                   (QStringLiteral("the runtime folder cannot be used: ") +
                    RuntimeFolderSentence(platform::CheckRuntimeDir()))
                       .toStdString());
    }
    // 2. From here on a failure takes the error exit (ErrorExit).
    // 3. Start values.
    lobbyTitle.clear();
    // The table window is made anew by each load, like a form loaded fresh.
    if (!mainForm) qAddPostRoutine(ReleaseTableWindow);
    if (tableWindow) tableWindow->Unregister();
    tableClient.reset();
    tablePresentation.reset();
    // One typeface for every window: the CJK face carries Latin letters and digits as well, so
    // the table needs one font loaded instead of a Latin face beside it (another face is matched
    // where this one is not installed).
    QFont typeface = QApplication::font();
    typeface.setFamilies({QStringLiteral("WenQuanYi Micro Hei")});
    QApplication::setFont(typeface);
    // Holds no state: one for the process serves every window start-up makes.
    static TableWindowHost windowHost;
    mainForm = std::make_unique<ui::MainForm>(windowHost);
    tablePresentation = std::make_unique<table::TablePresentation>(*mainForm, Sound());
    tablePresentation->WebBrowser2()->hide();
    // 4, 5. Window size and layout scale from the screen.
    const QSize screen = platform::ScreenSizePixels();
    mainForm->ApplyTableGeometry(ui::ComputeTableGeometry(screen.width(), screen.height()));
    // 6. Per-run state of the table's presentation.
    tablePresentation->ResetTablePresentation();
    // 7, 8. Sound, pictures and layout.
    Sound().StartSound();
    tablePresentation->BuildTable();
}

// The window shown with the table client, and reachable by the lobby under its caption.
void ShowTable(TableClientSettings settings) {
    // 15.
    if (const QString audit = qEnvironmentVariable("VANTREL_VIEW_AUDIT"); !audit.isEmpty()) {
        viewAudit = std::make_unique<ViewAudit>(audit);
        settings.game.reportFrames = true;
    }
    mainForm->show();
    tablePresentation->layoutTableArea();
    // 13. The connection, once the table can show what comes of it. Other connect modes make no
    // connection; a replay is fed from its file.
    tableClient = std::make_unique<TableClient>(std::move(settings), *tablePresentation);
    if (tableClient->replaying())
        tableClient->startReplay();
    else if (launch.connectMode == 0 || launch.connectMode == 5)
        tableClient->connect();
    // 16. The window procedure, reachable by the lobby under the window's caption.
    if (!tableWindow) tableWindow = std::make_unique<platform::WindowEndpoint>();
    tableWindow->Register(mainForm->windowTitle());
    tableWindow->SetProcedure(DefaultTableProcedure);
    previousProcedure = tableWindow->SetProcedure(WindowProcedure);
}

} // namespace

void StartUp(const std::string& commandLine, platform::MessageBoxShower showMessage) {
    PrepareTableWindow(showMessage);
    // 9. The command line.
    if (TrimSpaces(commandLine).empty()) {
        showMessage(QStringLiteral("本游戏需从游戏大厅中启动！"), QStringLiteral("警告"));
        EndProcess(kExitNoCommandLine, "no launch line: the table is started from the lobby");
    }
    const auto parsed = ParseLaunchLine(commandLine);
    if (!parsed) ErrorExit("the launch line cannot be read");
    launch = *parsed;
    if (launch.hostedMode) lobbyTitle = QString::fromStdString(launch.lobbyTitle);
    mainForm->SetLocationCaption(LocationCaption(launch));
    // 10.
    mainForm->ClearSysmsg(0);
    mainForm->AddSysmsg(0, QStringLiteral("正在连接服务器..."));
    // 12. Only the login frame keeps the password.
    TableClientSettings settings;
    settings.showMessage = showMessage;
    settings.loginFrame =
        launch.watch
            ? wire::Encode(wire::Watch{launch.account, launch.password, launch.watchedTable})
            : wire::Encode(wire::Login{launch.account, launch.password});
    launch.password.assign(launch.password.size(), '\0');
    launch.password.clear();
    settings.game.ownAccount = launch.account;
    settings.game.hostedMode = launch.hostedMode;
    settings.game.watchMode = launch.watch;
    settings.game.watchedTable = launch.watchedTable;
    settings.game.welcomeAddress = WelcomeAddress().toStdString();
    settings.channel.serverHost = launch.serverHost;
    settings.channel.serverPort = static_cast<std::uint16_t>(launch.serverPort);
    if (launch.connectMode == 5) {
        settings.channel.proxy =
            transport::ProxySettings{launch.proxyHost, static_cast<std::uint16_t>(launch.proxyPort),
                                     launch.proxyUser.substr(0, launch.proxyUserLength),
                                     launch.proxyPassword.substr(0, launch.proxyPasswordLength)};
    }
    launch.proxyPassword.assign(launch.proxyPassword.size(), '\0');
    launch.proxyPassword.clear();
    // 14. Hosted mode.
    if (launch.hostedMode)
        mainForm->setWindowTitle(QString::fromStdString(launch.windowCaption));
    else
        lobbyTitle = QStringLiteral("Halvorn");
    ShowTable(std::move(settings));
}

void StartReplay(const std::string& path, platform::MessageBoxShower showMessage) {
    PrepareTableWindow(showMessage);
    replay::ReadResult read = replay::ReadFile(path);
    if (!read.problem.empty()) {
        showMessage(QStringLiteral("无法播放回放文件：") + QString::fromStdString(read.problem),
                    QStringLiteral("警告"));
        RestoreLobby();
        EndProcess(kExitReplayUnreadable, "the replay cannot be read: " + read.problem);
    }
    // A spectator's table without a connection or an account.
    launch = {};
    launch.roomTitle = read.replay.roomTitle;
    launch.watch = true;
    lobbyTitle = QStringLiteral("Halvorn");
    mainForm->SetLocationCaption(QString::fromStdString(launch.roomTitle) +
                                 QStringLiteral(" · 回放"));
    mainForm->ClearSysmsg(0);
    TableClientSettings settings;
    settings.showMessage = showMessage;
    settings.game.watchMode = true;
    settings.replay = std::move(read.replay.frames);
    ShowTable(std::move(settings));
}

} // namespace vantrel::app
