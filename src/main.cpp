// The table client. The lobby launches it with its thirteen-field line; see app/app.h.
#include <QApplication>
#include <string>

#include "app/app.h"
#include "chat/chat.h"
#include "net/net.h"
#include "protocol/dispatch/handlers.h"
#include "results/results.h"
#include "sound/sound.h"
#include "table/own_play.h"
#include "table/table.h"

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
    // The lobby passes one line; a line split by a shell is joined again with single spaces.
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    vantrel::app::StartUp(line);
    return QApplication::exec();
}
