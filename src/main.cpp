// The table client. The lobby launches it with its thirteen-field line, as its single argument or
// through a descriptor the argument names; see app/app.h and app/launch_source.h.
#include "app/app.h"
#include "app/launch_source.h"
#include "chat/chat.h"
#include "net/net.h"
#include "protocol/dispatch/handlers.h"
#include "results/results.h"
#include "sound/sound.h"
#include "table/own_play.h"
#include "table/table.h"

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // Each module hands start-up, the tick and the dispatcher its procedures before the load.
    vantrel::net::Install();
    vantrel::table::Install();
    vantrel::table::InstallOwnPlay();
    vantrel::table::InstallTableButtons();
    vantrel::results::Install();
    vantrel::dispatch::InstallTableHandlers();
    vantrel::chat::Install();
    vantrel::app::Install();
    vantrel::sound::Install();
    std::string line;
    if (argc == 2 && std::string_view(argv[1]).starts_with(vantrel::app::kLaunchLineFdArgument)) {
        // The lobby handed the line through a pipe, out of sight of other users.
        vantrel::app::HandedLaunchLine handed = vantrel::app::ReadHandedLaunchLine(argv[1]);
        if (!handed.problem.empty()) {
            std::fprintf(stderr, "vantrel: %s\n", handed.problem.c_str());
            return vantrel::app::kExitStartupError;
        }
        line = std::move(handed.line);
    } else {
        // The lobby passes one line; a line split by a shell is joined again with single spaces.
        for (int i = 1; i < argc; ++i) {
            if (i > 1) line += ' ';
            line += argv[i];
        }
    }
    vantrel::app::StartUp(line);
    // The login frame alone keeps the password.
    std::fill(line.begin(), line.end(), '\0');
    return QApplication::exec();
}
