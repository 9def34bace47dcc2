// vantrel-lobby: the lobby the table client is launched from. Its window shows the rooms of the
// platform's web server and launches the client for the chosen room ("入座"); with --sit-now it
// launches at once from its options, and with --headless it has no window and launches at once.
// It carries the lobby's window title, hands the client its thirteen-field line through a pipe
// (never on a command line, for the passwords in it), logs every window message it receives (one
// line each: time and number) to standard output and, with its window, to lobby.log in its data
// folder, answers the restore and minimise commands, and when the client ends says why. The lobby's
// own messages to the table window (0x465, 0x303, 0x400, 0x16) are posted with --post or with a
// "post <number>" line on standard input. The passwords come from standard input
// (--passwords-stdin), a prompt at a terminal, or the window's form, never from the lobby's own
// command line.
#include "lobby/lobby.h"
#include "lobby/lobby_window.h"
#include "lobby/table_client_control.h"

#include <CLI/CLI.hpp>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <memory>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace {

using vantrel::platform::WindowMessage;

struct Options {
    vantrel::lobby::LaunchSettings launch;
    vantrel::lobby::PortTexts ports;
    bool passwordsStdin = false;
    bool passwordsTaken = false; // read from standard input or asked at the terminal
    bool headless = false;
    bool noLaunch = false;
    bool sitNow = false;
    bool exitWithClient = false;
    std::string client;
    std::string tableTitle;
    std::string platform;           // HOST:PORT of the platform's web server
    std::vector<std::string> posts; // number@milliseconds
};

// The log: every line to standard output; with the window also to lobby.log in the lobby's data
// folder, where runs of the same message (the reconnection poll's) are folded.
struct LobbyLog {
    QFile file;
    vantrel::lobby::RepeatFold fold;

    void Write(const QString& line) {
        std::printf("%s\n", line.toUtf8().constData());
        std::fflush(stdout);
        if (!file.isOpen()) return;
        // A line's time apart, the same line again is a repeat.
        for (const QString& kept : fold.Add(line.section(' ', 1), line))
            file.write((kept + '\n').toUtf8());
        file.flush();
    }
    ~LobbyLog() {
        if (!file.isOpen()) return;
        for (const QString& kept : fold.Flush())
            file.write((kept + '\n').toUtf8());
    }
};

// Opens lobby.log in the per-user data folder for appending; says so on standard error when it
// cannot, and the lobby goes on without it.
void OpenLogFile(QFile& file) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    file.setFileName(QDir(folder).filePath(QStringLiteral("lobby.log")));
    if (!QDir().mkpath(folder) || !file.open(QIODevice::Append | QIODevice::Text))
        std::fprintf(stderr, "vantrel-lobby: cannot write the log file %s\n",
                     file.fileName().toUtf8().constData());
}

// The client beside the lobby's own program, as the build and the install lay them out.
std::string DefaultClient() {
    return QCoreApplication::applicationDirPath().toStdString() + "/vantrel";
}

// SIGTERM and SIGINT end the event loop, so the lobby ends its client before it goes.
int signalPipe[2] = {-1, -1};
void OnSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

// A password is no longer than the login frame or a proxy request can carry; a longer line is
// not a password.
constexpr std::size_t kPasswordLineLimit = 1024;

// One line of standard input without its line break, read a byte at a time so the lines after it
// stay for the command reader. Nothing at the end of input or for an overlong line.
std::optional<std::string> ReadInputLine() {
    std::string line;
    for (char c; ::read(STDIN_FILENO, &c, 1) == 1;) {
        if (c == '\n') return line;
        if (line.size() == kPasswordLineLimit) return {};
        line += c;
    }
    return line.empty() ? std::nullopt : std::optional(line);
}

// A password asked at the terminal without echoing it.
std::optional<std::string> Prompt(const std::string& question) {
    termios saved{};
    const bool terminal = ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::fprintf(stderr, "%s", question.c_str());
    std::fflush(stderr);
    auto answer = ReadInputLine();
    if (terminal) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::fprintf(stderr, "\n");
    return answer;
}

// The account password, and the proxy password when the proxy wants a user: one line each from
// standard input, or asked at the terminal. False when standard input ends before them.
bool TakePasswords(Options& options) {
    // Without either nobody can answer: the demo's password stays.
    if (!options.passwordsStdin && !::isatty(STDIN_FILENO)) return true;
    const auto take = [&](const std::string& question) {
        return options.passwordsStdin ? ReadInputLine() : Prompt(question);
    };
    auto& l = options.launch;
    const bool proxyLogin =
        l.connectMode == vantrel::lobby::kProxyConnection && !l.proxyUser.empty();
    const auto password = take("password for " + l.account + ": ");
    const auto proxyPassword = proxyLogin ? take("proxy password for " + l.proxyUser + ": ")
                                          : std::optional<std::string>("");
    if (!password || !proxyPassword) return false;
    l.password = *password;
    l.proxyPassword = *proxyPassword;
    options.passwordsTaken = true;
    return true;
}

// What the command line gives of the form: only the options it names.
vantrel::lobby::FormFill
FormFromOptions(const CLI::App& cli, const Options& options,
                const std::optional<std::pair<QString, QString>>& platform) {
    const auto& l = options.launch;
    const auto given = [&](const char* name) { return cli.count(name) > 0; };
    const auto text = [&](const char* name, const std::string& value) {
        return given(name) ? std::optional(QString::fromStdString(value)) : std::nullopt;
    };
    vantrel::lobby::FormFill fill;
    fill.account = text("--account", l.account);
    fill.proxyHost = text("--proxy-host", l.proxyHost);
    fill.proxyUser = text("--proxy-user", l.proxyUser);
    fill.room = text("--room", l.roomTitle);
    if (options.ports.proxy) fill.proxyPort = QString::fromStdString(*options.ports.proxy);
    if (given("--connect-mode")) fill.connectMode = l.connectMode;
    if (given("--hosted")) fill.hosted = l.hosted;
    if (options.passwordsTaken) {
        fill.password = QString::fromStdString(l.password);
        fill.proxyPassword = QString::fromStdString(l.proxyPassword);
    }
    if (platform) {
        fill.platformHost = platform->first;
        fill.platformPort = platform->second;
    }
    return fill;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    CLI::App cli{"The lobby the Vantrel table client is launched from"};
    auto& l = options.launch;
    cli.add_flag("--headless", options.headless,
                 "no window; launch at once and log to standard output only");
    cli.add_flag("--no-launch", options.noLaunch, "carry the title without launching the client");
    cli.add_flag("--sit-now", options.sitNow,
                 "with the window: launch the client at once from the options, as --headless does");
    cli.add_flag("--exit-with-client", options.exitWithClient,
                 "end when the client ends (non-zero when it failed)");
    cli.add_option("--client", options.client, "path of the vantrel program");
    cli.add_option("--title", l.lobbyTitle, "the lobby's window title")->capture_default_str();
    cli.add_option("--table-title", options.tableTitle, "title of the table window to post to");
    cli.add_option("--platform", options.platform,
                   "HOST:PORT of the platform's web server (the room list; the client's pages)");
    cli.add_option("--account", l.account)->capture_default_str();
    cli.add_flag("--passwords-stdin", options.passwordsStdin,
                 "read the password, then the proxy password when --proxy-user is given, one line "
                 "each, from standard input (at a terminal without it: asked)");
    cli.add_option("--server-host", l.serverHost, "the game server for a launch at once")
        ->capture_default_str();
    cli.add_option("--server-port", options.ports.server, "1 to 32767")->capture_default_str();
    cli.add_option("--room", l.roomTitle, "the room's name (with the window: the room chosen)")
        ->capture_default_str();
    cli.add_option("--connect-mode", l.connectMode, "0 direct, 5 SOCKS 5 proxy")
        ->capture_default_str();
    cli.add_option("--proxy-host", l.proxyHost);
    std::string proxyPort;
    const CLI::Option* proxyPortGiven = cli.add_option("--proxy-port", proxyPort, "1 to 32767");
    cli.add_option("--proxy-user", l.proxyUser);
    cli.add_flag("--hosted", l.hosted, "hosted mode: the client uses --title and --caption");
    cli.add_option("--caption", l.windowCaption, "table window caption in hosted mode")
        ->capture_default_str();
    cli.add_option("--post", options.posts,
                   "post a message to the table window: NUMBER@MILLISECONDS");
    CLI11_PARSE(cli, argc, argv);
    if (proxyPortGiven->count() > 0) options.ports.proxy = proxyPort;

    QString webAddress;
    const auto platform = vantrel::lobby::SplitHostPort(QString::fromStdString(options.platform));
    if (!options.platform.empty()) {
        const vantrel::lobby::WebAddress web =
            platform
                ? vantrel::lobby::PlatformWebAddress(platform->first, platform->second)
                : vantrel::lobby::WebAddress{{}, QStringLiteral("--platform 须为 主机:端口。")};
        if (!web.refusal.isEmpty()) {
            std::fprintf(stderr, "vantrel-lobby: %s\n", web.refusal.toUtf8().constData());
            return 1;
        }
        webAddress = web.address;
    }
    const bool launchAtStart = !options.noLaunch && (options.headless || options.sitNow);
    const QString portRefusal =
        launchAtStart ? vantrel::lobby::ApplyPorts(options.ports, l) : QString();
    if (!portRefusal.isEmpty() && options.headless) {
        std::fprintf(stderr, "vantrel-lobby: %s\n", portRefusal.toUtf8().constData());
        return 1;
    }
    // The window's form takes passwords from standard input too; only a launch at once asks.
    const bool takePasswords =
        portRefusal.isEmpty() && (launchAtStart || (options.passwordsStdin && !options.noLaunch));
    if (takePasswords && !TakePasswords(options)) {
        std::fprintf(stderr, "vantrel-lobby: standard input ended before the passwords\n");
        return 1;
    }

    // The options are the lobby's own: Qt would take --platform for its platform plugin. Qt reads
    // its settings from the environment (QT_QPA_PLATFORM, ...).
    int qtArgc = 1;
    std::unique_ptr<QCoreApplication> application;
    if (options.headless)
        application = std::make_unique<QCoreApplication>(qtArgc, argv);
    else
        application = std::make_unique<QApplication>(qtArgc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vantrel"));
    QCoreApplication::setApplicationName(QStringLiteral("vantrel-lobby"));
    if (options.client.empty()) options.client = DefaultClient();
    if (::pipe(signalPipe) != 0) return 1;
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated,
                     [] { QCoreApplication::exit(1); });
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);

    LobbyLog log;
    // The headless lobby's log is its standard output, kept by whoever started it.
    if (!options.headless) OpenLogFile(log.file);
    const auto writeLog = [&log](const QString& line) { log.Write(line); };
    const auto endWithClient = [&options](int status) {
        if (options.exitWithClient) QCoreApplication::exit(status == 0 ? 0 : 1);
    };
    const QString clientProgram = QString::fromStdString(options.client);
    const QString tableTitle = QString::fromStdString(options.tableTitle);

    // The front: the window, or the headless loop with the client's control alone.
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<vantrel::lobby::LobbyWindow> window;
    std::unique_ptr<vantrel::lobby::TableClientControl> headlessTable;
    if (options.headless) {
        headlessTable = std::make_unique<vantrel::lobby::TableClientControl>(
            clientProgram, tableTitle, l, writeLog);
        headlessTable->onEnded = endWithClient;
    } else {
        settings = std::make_unique<QSettings>();
        vantrel::lobby::LobbyWindowSetup setup{clientProgram, tableTitle, l, writeLog};
        setup.auditPath = qEnvironmentVariable("VANTREL_LOBBY_AUDIT");
        window = std::make_unique<vantrel::lobby::LobbyWindow>(std::move(setup), *settings);
        window->Fill(FormFromOptions(cli, options, platform));
        window->afterClientEnd = endWithClient;
    }
    vantrel::lobby::TableClientControl& table = window ? window->Table() : *headlessTable;

    vantrel::platform::WindowEndpoint endpoint;
    const QString title = QString::fromStdString(l.lobbyTitle);
    if (!endpoint.Register(title)) {
        std::fprintf(stderr, "vantrel-lobby: cannot register the window title %s\n",
                     l.lobbyTitle.c_str());
        return 1;
    }
    endpoint.SetProcedure([&](const WindowMessage& message) -> std::int64_t {
        if (window)
            window->Receive(message);
        else
            table.Receive(message);
        return 0;
    });
    if (window) window->show();

    for (const std::string& post : options.posts) {
        const QStringList parts = QString::fromStdString(post).split('@');
        const std::uint32_t number = vantrel::lobby::ParseMessageNumber(parts[0]);
        const int delay = parts.size() > 1 ? parts[1].toInt() : 0;
        QTimer::singleShot(delay, [&table, number] { table.PostToTable(number); });
    }

    QByteArray stdinBuffer;
    const auto command = [&](const QString& line) {
        const QStringList words = line.simplified().split(' ', Qt::SkipEmptyParts);
        if (words.size() == 2 && words[0] == QStringLiteral("post"))
            table.PostToTable(vantrel::lobby::ParseMessageNumber(words[1]));
        else if (words.size() == 1 && words[0] == QStringLiteral("quit"))
            QCoreApplication::exit(0);
        else if (!words.isEmpty())
            log.Write(QStringLiteral("unknown command: %1").arg(line));
    };
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[512];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false); // standard input closed: keep running on messages alone
            return;
        }
        stdinBuffer.append(buffer, n);
        for (qsizetype end; (end = stdinBuffer.indexOf('\n')) >= 0;) {
            command(QString::fromUtf8(stdinBuffer.left(end)));
            stdinBuffer.remove(0, end + 1);
        }
    });

    if (!portRefusal.isEmpty()) {
        // The window stays to say why no table opens.
        log.Write(portRefusal);
        window->status.setText(portRefusal);
    } else if (launchAtStart && window) {
        window->SitNow(l, webAddress);
    } else if (launchAtStart && !table.Launch(l, webAddress)) {
        // The loop must run for its end to be asked.
        QTimer::singleShot(0, [&endWithClient] { endWithClient(1); });
    }
    const int status = QCoreApplication::exec();
    return portRefusal.isEmpty() ? status : 1;
}
