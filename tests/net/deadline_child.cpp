// The table client started as the lobby starts it, against a port where nothing listens, with its
// tick run back to back instead of every 50 ms: net_deadline_child <port>. The connection
// deadline ends the process; a client still running after twice the deadline ends with 99.
#include "app/app.h"
#include "net/net.h"

#include <QApplication>
#include <string>

int main(int argc, char** argv) {
    using namespace vantrel;
    QApplication application(argc, argv);
    if (argc != 2) return 2;
    app::StartUp("player1$pw1234$127.0.0.1$" + std::string(argv[1]) +
                 "$新手房$0$127.0.0.1$0$$$0$Halvorn$Vantrel$");
    for (int tick = 0; tick < 2 * net::kConnectDeadlineTicks; ++tick) {
        net::Tick();
        net::TimerBong->stop();
        QCoreApplication::processEvents();
    }
    return 99;
}
