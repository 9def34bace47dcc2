// A client started in this process as the program starts it, connected to a scripted game server
// and logged in, with the headless lobby running. Frames reach it through the real socket; the
// test waits on what the table shows.
#pragma once

#include "app/app.h"
#include "app/table_client.h"
#include "protocol/wire/client_messages.h"
#include "protocol/wire/server_messages.h"
#include "support.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vantrel::testing {

class ClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        LineFields fields;
        fields.port = peer.Port();
        app::StartUp(LaunchLine(fields));
        ASSERT_TRUE(peer.WaitForClient());
        // The poll that finds the connection up sends the login frame.
        ASSERT_TRUE(peer.WaitForBytes(272));
        // The lobby is up and has heard the connection's notice.
        ASSERT_TRUE(lobby.WaitForLine(QStringLiteral(" 0x303")));
        sentBase = peer.Received().size();
    }

    static const game::Session& Session() { return app::tableClient->game(); }
    static const game::TableState& Table() { return Session().table(); }

    template <class Message> void Serve(const Message& message) {
        peer.Write(wire::Encode(message));
    }

    // The login answered: the table greets the player.
    void LogIn() {
        wire::LoginReply reply;
        reply.result = wire::sub::loginAccepted;
        reply.turnSeconds = 15;
        Serve(reply);
        ASSERT_TRUE(WaitFor([] { return SystemLine(0) == QStringLiteral("连接服务器成功！"); }));
    }

    static QString SystemLine(int list) {
        const QListWidget& lines = *app::mainForm->Sysmsg[std::size_t(list)];
        return lines.count() == 0 ? QString() : lines.item(lines.count() - 1)->text();
    }

    // The frames the peer received after the login frame.
    std::vector<wire::Frame> Sent() {
        const QByteArray bytes = peer.Received().mid(sentBase);
        std::vector<wire::Frame> frames;
        for (qsizetype at = 0; at + 272 <= bytes.size(); at += 272)
            frames.push_back(FrameOf(bytes, at));
        return frames;
    }

    static void Mouse(QWidget* target, QEvent::Type type, Qt::MouseButton button = Qt::LeftButton) {
        const QPointF at(3, 3);
        QMouseEvent event(type, at, target->mapToGlobal(at), button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : button,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
    }
    static void Click(QWidget* target) {
        Mouse(target, QEvent::MouseButtonPress);
        Mouse(target, QEvent::MouseButtonRelease);
    }
    static void Move(QWidget* target) { Mouse(target, QEvent::MouseMove, Qt::NoButton); }
    static void Key(QWidget* target, int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
    }
    static int PictureId(const QWidget* control) { return control->property("pictureId").toInt(); }

    LobbyProcess lobby;
    Peer peer;
    qsizetype sentBase = 0;
};

// Seat codes of the connected table: the own seat 4, then 8, 1 and 2 for positions 1 to 3.
inline constexpr std::uint8_t kOwnSeat = 4;
inline constexpr std::array<std::uint8_t, 4> kSeatAt = {4, 8, 1, 2};
inline constexpr std::array<const char*, 4> kNames = {"player1", "left", "top", "right"};

// Logged in with four players seated: the table waits for the next game.
class ConnectedTable : public ClientTest {
protected:
    void SetUp() override {
        ClientTest::SetUp();
        if (HasFatalFailure()) return;
        LogIn();
        if (HasFatalFailure()) return;
        for (std::size_t p = 0; p < 4; ++p) {
            wire::PlayerInfo info;
            info.ownSeat = kOwnSeat;
            info.seat = kSeatAt[p];
            info.account = kNames[p];
            info.nickname = kNames[p];
            info.avatarCode = "m2";
            info.coins = 1000;
            Serve(info);
        }
        ASSERT_TRUE(WaitFor([] { return Table().seatedCount == 4; }));
        sentBase = peer.Received().size();
    }

    // The first deal of a game: the table plays.
    void Deal() {
        wire::Deal deal;
        deal.cardsPerSeat = wire::layout::deal::firstDeal;
        deal.cards = {0x0103, 0x0204, 0x0405, 0x0806, 0x0107};
        Serve(deal);
        ASSERT_TRUE(WaitFor([] { return Table().gameInProgress; }));
    }

    // The ReadyOrLeave frames the peer received, by their sub-code (0 leave, 1 ready).
    std::vector<std::uint8_t> ReadyOrLeave() {
        std::vector<std::uint8_t> subCodes;
        for (const wire::Frame& frame : Sent()) {
            if (frame[3] != 16) continue;
            EXPECT_EQ(frame[6], kOwnSeat);
            subCodes.push_back(frame[15]);
        }
        return subCodes;
    }
};

} // namespace vantrel::testing
