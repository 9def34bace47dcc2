#include "table_window.h"

#include "app/app.h"
#include "app/table_client.h"

#include <QCoreApplication>
#include <string>

namespace {

constexpr char kLobbyTitle[] = "Halvorn table test";

// Hosted mode with our lobby's title; connection mode 3 starts no connection.
std::string launchLine() {
    return std::string("tester$secret$127.0.0.1$1$测试房间$3$$0$$$1$") + kLobbyTitle + "$Vantrel$";
}

} // namespace

TableWindow::TableWindow(QSize screen) {
    lobby_ = std::make_unique<LobbyStandIn>(QString::fromUtf8(kLobbyTitle));
    if (!lobby_->registered()) return;
    qputenv("VANTREL_SCREEN_SIZE",
            QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height()).toLatin1());
    // A fresh window for every table, so nothing of an earlier scale stays behind.
    vantrel::app::ReleaseTableWindow();
    vantrel::app::StartUp(launchLine());
    QCoreApplication::processEvents();
    started_ = vantrel::app::mainForm != nullptr;
}

TableWindow::~TableWindow() {
    vantrel::app::ReleaseTableWindow();
    vantrel::app::lobbyTitle.clear();
    lobby_.reset();
    qunsetenv("VANTREL_SCREEN_SIZE");
}
