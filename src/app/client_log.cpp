#include "app/client_log.h"

#include <QDateTime>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcClient, "vantrel.client")

namespace vantrel::app {

namespace {

// A log kept for every start grows slowly; past this it is moved aside once, so at most twice this
// stays on disk.
constexpr std::uintmax_t kLogLimit = std::uintmax_t(1) << 20;

// Qt's message handler takes no context: the descriptor it writes to is the one piece of state
// the log keeps, set once at start-up.
int& LogDescriptor() {
    static int descriptor = -1;
    return descriptor;
}

const char* LevelName(QtMsgType type) {
    switch (type) {
    case QtDebugMsg:
        return "debug";
    case QtInfoMsg:
        return "info";
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "critical";
    case QtFatalMsg:
        return "fatal";
    }
    return "?";
}

void WriteAll(int descriptor, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(descriptor, text.data() + written, text.size() - written);
        if (n <= 0) return;
        written += std::size_t(n);
    }
}

// Written at once: the process may end with _Exit right after.
void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const std::string line = QDateTime::currentDateTime()
                                 .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"))
                                 .toStdString() +
                             ' ' + LevelName(type) + ' ' +
                             (context.category ? context.category : "default") + ": " +
                             message.toStdString() + '\n';
    WriteAll(STDERR_FILENO, line);
    if (LogDescriptor() >= 0) WriteAll(LogDescriptor(), line);
}

} // namespace

std::filesystem::path DefaultClientLog() {
    std::filesystem::path folder;
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && *state == '/')
        folder = state;
    else if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/')
        folder = std::filesystem::path(home) / ".local" / "state";
    else
        return {};
    return folder / "vantrel" / "vantrel.log";
}

bool OpenClientLog(const std::filesystem::path& file) {
    qInstallMessageHandler(Handle);
    if (file.empty()) return false;
    std::error_code error;
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), error);
    }
    // Only a regular file of ours is continued or moved aside; a link in its place is not followed.
    const std::filesystem::file_status status = std::filesystem::symlink_status(file, error);
    if (std::filesystem::is_regular_file(status) &&
        std::filesystem::file_size(file, error) >= kLogLimit && !error) {
        std::filesystem::path aside = file;
        aside += ".1";
        std::filesystem::rename(file, aside, error);
    }
    const int descriptor =
        ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) return false;
    LogDescriptor() = descriptor;
    return true;
}

} // namespace vantrel::app
