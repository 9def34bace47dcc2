// vantrel-lobby: the stand-in for the platform's lobby. It carries the lobby's window title,
// launches the table client with the thirteen-field line (through a pipe, never on a command line,
// for the passwords in it), logs every window message it receives
// (one line each: time and number), answers the restore and minimise commands, and when the
// client ends says why on its status line and in its log. The lobby's own messages to the table
// window (0x465, 0x303, 0x400, 0x16) are posted with --post or with a "post <number>" line on
// standard input. The passwords come from standard input (--passwords-stdin) or a prompt at a
// terminal, never from the lobby's own command line.
#include "lobby/lobby.h"

#include <CLI/CLI.hpp>
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <memory>
#include <termios.h>
#include <unistd.h>

namespace {

using vantrel::platform::WindowMessage;

struct Options {
    vantrel::lobby::LaunchSettings launch;
    vantrel::lobby::PortTexts ports;
    bool passwordsStdin = false;
    bool headless = false;
    bool noLaunch = false;
    bool exitWithClient = false;
    std::string client;
    std::string tableTitle;
    std::vector<std::string> posts; // number@milliseconds
};

struct Lobby {
    Options options;
    QElapsedTimer clock;
    vantrel::platform::WindowEndpoint endpoint;
    std::unique_ptr<vantrel::lobby::LobbyWindow> window; // absent when headless
    std::unique_ptr<QProcess> client;
    QByteArray stdinBuffer;

    void Log(const QString& line) {
        std::printf("%s\n", line.toUtf8().constData());
        std::fflush(stdout);
        if (window) window->AddLogLine(line);
    }

    std::int64_t Receive(const WindowMessage& message) {
        Log(vantrel::lobby::LogLine(clock.elapsed() / 1000.0, message));
        if (message.number == vantrel::platform::kSysCommand && window) {
            if (message.wParam == vantrel::platform::kScRestore) window->showNormal();
            if (message.wParam == vantrel::platform::kScMinimize) window->showMinimized();
        }
        return 0;
    }

    QString TableTitle() const {
        if (!options.tableTitle.empty()) return QString::fromStdString(options.tableTitle);
        return options.launch.hosted ? QString::fromStdString(options.launch.windowCaption)
                                     : QStringLiteral("Vantrel");
    }

    void PostToTable(std::uint32_t number) {
        const auto table = vantrel::platform::FindWindowByTitle(TableTitle());
        const bool posted = table && vantrel::platform::PostWindowMessage(*table, {number, 0, 0});
        Log(QStringLiteral("%1 post 0x%2 %3")
                .arg(clock.elapsed() / 1000.0, 0, 'f', 3)
                .arg(number, 0, 16)
                .arg(posted ? QStringLiteral("sent") : QStringLiteral("no-table")));
    }

    void Command(const QString& line) {
        const QStringList words = line.simplified().split(' ', Qt::SkipEmptyParts);
        if (words.size() == 2 && words[0] == QStringLiteral("post"))
            PostToTable(vantrel::lobby::ParseMessageNumber(words[1]));
        else if (words.size() == 1 && words[0] == QStringLiteral("quit"))
            QCoreApplication::exit(0);
        else if (!words.isEmpty())
            Log(QStringLiteral("unknown command: %1").arg(line));
    }

    void Launch() {
        client = std::make_unique<QProcess>();
        client->setProcessChannelMode(QProcess::ForwardedChannels);
        QObject::connect(client.get(), &QProcess::finished, client.get(),
                         [this](int code, QProcess::ExitStatus status) {
                             const int shown = status == QProcess::NormalExit ? code : -1;
                             Log(vantrel::lobby::ClientEndLine(clock.elapsed() / 1000.0, shown));
                             if (window) window->ShowClientEnd(shown);
                             if (options.exitWithClient) QCoreApplication::exit(shown == 0 ? 0 : 1);
                         });
        if (!vantrel::lobby::StartWithLaunchLine(*client, QString::fromStdString(options.client),
                                                 vantrel::lobby::BuildLaunchLine(options.launch))) {
            Log(QStringLiteral("the launch line cannot be handed to the client"));
            if (options.exitWithClient) QCoreApplication::exit(1);
        }
    }
};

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
    const bool proxyLogin = l.connectMode == 5 && !l.proxyUser.empty();
    const auto password = take("password for " + l.account + ": ");
    const auto proxyPassword = proxyLogin ? take("proxy password for " + l.proxyUser + ": ")
                                          : std::optional<std::string>("");
    if (!password || !proxyPassword) return false;
    l.password = *password;
    l.proxyPassword = *proxyPassword;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    CLI::App cli{"Lobby stand-in for the Vantrel table client"};
    auto& l = options.launch;
    cli.add_flag("--headless", options.headless, "no window; log to standard output only");
    cli.add_flag("--no-launch", options.noLaunch, "carry the title without launching the client");
    cli.add_flag("--exit-with-client", options.exitWithClient,
                 "end when the client ends (non-zero when it failed)");
    cli.add_option("--client", options.client, "path of the vantrel program");
    cli.add_option("--title", l.lobbyTitle, "the lobby's window title")->capture_default_str();
    cli.add_option("--table-title", options.tableTitle, "title of the table window to post to");
    cli.add_option("--account", l.account)->capture_default_str();
    cli.add_flag("--passwords-stdin", options.passwordsStdin,
                 "read the password, then the proxy password when --proxy-user is given, one line "
                 "each, from standard input (at a terminal without it: asked)");
    cli.add_option("--server-host", l.serverHost)->capture_default_str();
    cli.add_option("--server-port", options.ports.server, "1 to 32767")->capture_default_str();
    cli.add_option("--room", l.roomTitle)->capture_default_str();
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
    const QString portRefusal = vantrel::lobby::ApplyPorts(options.ports, l);
    if (!portRefusal.isEmpty() && options.headless) {
        std::fprintf(stderr, "vantrel-lobby: %s\n", portRefusal.toUtf8().constData());
        return 1;
    }
    if (portRefusal.isEmpty() && !options.noLaunch && !TakePasswords(options)) {
        std::fprintf(stderr, "vantrel-lobby: standard input ended before the passwords\n");
        return 1;
    }

    std::unique_ptr<QCoreApplication> application;
    if (options.headless)
        application = std::make_unique<QCoreApplication>(argc, argv);
    else
        application = std::make_unique<QApplication>(argc, argv);
    if (options.client.empty()) options.client = DefaultClient();
    if (::pipe(signalPipe) != 0) return 1;
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated,
                     [] { QCoreApplication::exit(1); });
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);

    Lobby lobby;
    lobby.options = options;
    lobby.clock.start();
    const QString title = QString::fromStdString(l.lobbyTitle);
    if (!lobby.endpoint.Register(title)) {
        std::fprintf(stderr, "vantrel-lobby: cannot register the window title %s\n",
                     l.lobbyTitle.c_str());
        return 1;
    }
    lobby.endpoint.SetProcedure([&lobby](const WindowMessage& m) { return lobby.Receive(m); });
    if (!options.headless) {
        lobby.window = std::make_unique<vantrel::lobby::LobbyWindow>(title);
        lobby.window->show();
    }

    for (const std::string& post : options.posts) {
        const QStringList parts = QString::fromStdString(post).split('@');
        const std::uint32_t number = vantrel::lobby::ParseMessageNumber(parts[0]);
        const int delay = parts.size() > 1 ? parts[1].toInt() : 0;
        QTimer::singleShot(delay, [&lobby, number] { lobby.PostToTable(number); });
    }

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&lobby, &input] {
        char buffer[512];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false); // standard input closed: keep running on messages alone
            return;
        }
        lobby.stdinBuffer.append(buffer, n);
        for (qsizetype end; (end = lobby.stdinBuffer.indexOf('\n')) >= 0;) {
            lobby.Command(QString::fromUtf8(lobby.stdinBuffer.left(end)));
            lobby.stdinBuffer.remove(0, end + 1);
        }
    });

    if (!portRefusal.isEmpty()) {
        // The window stays to say why no table opens.
        lobby.Log(portRefusal);
        lobby.window->status.setText(portRefusal);
    } else if (!options.noLaunch) {
        lobby.Launch();
    }
    const int status = QCoreApplication::exec();
    if (lobby.client) {
        // The lobby ends the client itself here: that end is not the client's to explain.
        QObject::disconnect(lobby.client.get(), &QProcess::finished, nullptr, nullptr);
        lobby.client->kill();
        lobby.client->waitForFinished(2000);
    }
    return portRefusal.isEmpty() ? status : 1;
}
