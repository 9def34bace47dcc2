// A fault inside a handler restores the lobby and ends the process with the fault status, before
// anything of the frame is applied. The client runs as a process of its own against a lobby
// stand-in of this test.
#include "app/exit_status.h"
#include "lobby_stand_in.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

const QString kLobbyTitle = QStringLiteral("Halvorn fault test");

struct ChildRun {
    int exitCode = -1;
    QString output;
};

ChildRun runChild(const QString& variant) {
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VANTREL_SCREEN_SIZE"), QStringLiteral("1024x768"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    child.start(QStringLiteral(VANTREL_FAULT_CHILD), {kLobbyTitle, variant});
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit) return {};
    return {child.exitCode(), QString::fromUtf8(child.readAll())};
}

TEST(DispatchFaultTest, ADealWithABrokenRejoinKeyEndsTheClientAndRestoresTheLobby) {
    LobbyStandIn lobby(kLobbyTitle);
    ASSERT_TRUE(lobby.registered());

    const ChildRun whole = runChild(QStringLiteral("whole"));
    EXPECT_EQ(whole.exitCode, 0) << whole.output.toStdString();
    EXPECT_TRUE(whole.output.contains(QStringLiteral("dealt 5 cards")))
        << whole.output.toStdString();
    const int restoresBefore = lobby.restores();

    const ChildRun broken = runChild(QStringLiteral("broken"));
    EXPECT_EQ(broken.exitCode, vantrel::app::kExitDispatchFault) << broken.output.toStdString();
    EXPECT_FALSE(broken.output.contains(QStringLiteral("dealt"))) << broken.output.toStdString();
    EXPECT_EQ(lobby.restores(), restoresBefore + 1);
}

} // namespace
