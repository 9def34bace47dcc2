// The whole client started in this process as the program starts it (every module installed),
// connected to a scripted peer and logged in, with the headless lobby "Halvorn" running and
// four players seated. The hooks of the chat and sound windows are recorded by name.
#pragma once

#include "app/app.h"
#include "app/forward.h"
#include "client_fixture.h"
#include "net/net.h"
#include "protocol/dispatch/end_handlers.h"
#include "protocol/dispatch/handlers.h"
#include "protocol/table_state.h"
#include "protocol/wire/wire.h"
#include "results/results.h"
#include "table/own_play.h"
#include "table/select_form.h"
#include "table/table.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::testing {

// The seat code given to the client during set-up and expected back in byte 6 of the ready and
// leave frames.
inline constexpr std::uint8_t kOwnSeat = 4;

// Tests derive from this to get a client in a known state. Set-up replaces the hooks with
// recorders before the client starts, and tear-down empties them again before the base class takes
// the client apart.
class ConnectedTable : public ClientTest {
protected:
    void SetUp() override {
        table::Install();
        table::InstallOwnPlay();
        table::InstallTableButtons();
        results::Install();
        dispatch::InstallTableHandlers();
        app::Install();
        namespace forward = app::forward;
        // The list holds the addresses of the hooks, so assigning through them replaces the real
        // ones. Each recorder takes its own copy of the name, because the list is a temporary that
        // is gone after the loop.
        for (auto& [hook, name] : std::vector<std::pair<std::function<void()>*, std::string>>{
                 {&forward::ClearChatHistory, "ClearChatHistory"},
                 {&forward::ClearQuickPhraseHover, "ClearQuickPhraseHover"},
                 {&forward::HideTalk, "HideTalk"},
                 {&forward::HideHuifu, "HideHuifu"},
                 {&forward::HideSoundSettings, "HideSoundSettings"},
                 {&forward::ToggleTalk, "ToggleTalk"},
                 {&forward::ToggleSoundSettings, "ToggleSoundSettings"},
                 {&forward::SendChatInput, "SendChatInput"}}) {
            *hook = [this, name = name] { calls.push_back(name); };
            // Kept so that tear-down empties exactly the hooks replaced here.
            recorded_.push_back(hook);
        }
        // The recorders are already in place, so a hook called while the client starts finds one.
        ClientTest::SetUp();
        // A failed ASSERT returns from the function it is in and no further, so the failure has to
        // be checked for here before the lobby is used.
        if (HasFatalFailure()) return;
        // The poll's notices are logged before a test looks at the lobby's lines.
        ASSERT_TRUE(lobby.WaitForLine(QStringLiteral(" 0x303")));
        protocol::SetOwnSeatCode(kOwnSeat);
        const std::array<const char*, 4> names = {"own", "left", "top", "right"};
        // Account, nickname and the three labels of a position share one word. A text found later
        // therefore tells which position it came from, for example "left" for position 1.
        for (std::size_t p = 0; p < 4; ++p) {
            protocol::table.seats[p].account = names[p];
            protocol::table.players[p].nickname = names[p];
            for (QLabel* label : {table::Nid[p], table::Cash[p], table::Level[p]})
                label->setText(QString::fromLatin1(names[p]));
        }
        // Drops what start-up recorded, so a test sees just the calls it caused.
        calls.clear();
    }

    void TearDown() override {
        // The recorders point at this fixture, so they must be gone before it is destroyed.
        for (auto* hook : recorded_)
            *hook = nullptr;
        ClientTest::TearDown();
    }

    bool Connected() const { return net::Winsock1->State() == 7; }

    // The frames the peer received after the login frame.
    std::vector<wire::Frame> Sent() {
        // sentBase marks where the bytes after the login frame begin.
        const QByteArray bytes = peer.Received().mid(sentBase);
        std::vector<wire::Frame> frames;
        // Takes whole frames of 272 bytes. With 600 bytes received, frames are read at 0 and 272,
        // and the remaining 56 bytes are left out.
        for (qsizetype at = 0; at + 272 <= bytes.size(); at += 272)
            frames.push_back(FrameOf(bytes, at));
        return frames;
    }
    // The ReadyOrLeave frames among them, by their sub-code (0 leave, 1 ready).
    std::vector<std::uint8_t> ReadyOrLeave() {
        std::vector<std::uint8_t> subCodes;
        for (const wire::Frame& frame : Sent()) {
            // Byte 3 holds the command and 16 selects these frames; byte 15 holds the sub-code.
            if (frame[3] != 16) continue;
            // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a
            // value.
            EXPECT_EQ(frame[6], kOwnSeat);
            subCodes.push_back(frame[15]);
        }
        return subCodes;
    }

    // Delivers the event straight to the widget and returns once it is handled, so the result can
    // be checked on the next line. The held buttons passed along are none for a release, as Qt
    // reports the state after the event.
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
    // A move with no button held, which is hovering and not dragging.
    static void Move(QWidget* target) { Mouse(target, QEvent::MouseMove, Qt::NoButton); }
    static void Key(QWidget* target, int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
    }
    // A control without the property yields 0, because an invalid QVariant converts to 0.
    static int PictureId(const QWidget* control) { return control->property("pictureId").toInt(); }

    // Names of the hooks called, in the order of the calls.
    std::vector<std::string> calls;

private:
    std::vector<std::function<void()>*> recorded_;
};

} // namespace vantrel::testing
