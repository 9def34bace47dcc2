// The table client. The lobby launches it with its thirteen-field line or a spectator's line, as
// its single argument or through a descriptor the argument names; see app/app.h and
// app/launch_source.h; or as "--replay FILE" to show a finished game from its replay file. An
// argument "--log=FILE" before them puts the client's log there instead of the state folder.
#include "app/app.h"
#include "app/client_log.h"
#include "app/launch_source.h"

#include <QApplication>
#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    std::vector<std::string_view> arguments(argv + 1, argv + argc);
    std::filesystem::path log = vantrel::app::DefaultClientLog();
    if (!arguments.empty() && arguments.front().starts_with(vantrel::app::kLogArgument)) {
        log = arguments.front().substr(vantrel::app::kLogArgument.size());
        arguments.erase(arguments.begin());
    }
    vantrel::app::OpenClientLog(log);
    qCInfo(lcClient) << "the table starts, process" << QCoreApplication::applicationPid();
    if (arguments.size() == 2 && arguments.front() == vantrel::app::kReplayArgument) {
        vantrel::app::StartReplay(std::string(arguments.back()));
        return QApplication::exec();
    }
    std::string line;
    if (arguments.size() == 1 &&
        arguments.front().starts_with(vantrel::app::kLaunchLineFdArgument)) {
        // The lobby handed the line through a pipe, out of sight of other users.
        vantrel::app::HandedLaunchLine handed =
            vantrel::app::ReadHandedLaunchLine(arguments.front());
        if (!handed.problem.empty())
            vantrel::app::EndProcess(vantrel::app::kExitStartupError,
                                     "the handed launch line: " + handed.problem);
        line = std::move(handed.line);
    } else {
        // The lobby passes one line; a line split by a shell is joined again with single spaces.
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            if (i > 0) line += ' ';
            line += arguments[i];
        }
    }
    vantrel::app::StartUp(line);
    // The login frame alone keeps the password.
    std::fill(line.begin(), line.end(), '\0');
    return QApplication::exec();
}
