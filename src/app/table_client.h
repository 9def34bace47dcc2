// The table client put together: the game session, the frame channel to the server and the table
// view, wired to each other here and nowhere else. A frame from the channel goes into the session
// with the time; what the session hands out goes to the view (events, in order) and to the channel
// (frames); a timer calls the session again at its next deadline. Clicks reach the session through
// the view, and the lobby's window messages through the window procedure.
//
// The client's own procedures around the connection live here too: the login and its notices to
// the lobby, the deadline of the first connection, the series of rejoin attempts after a lost
// connection, the leave paths and the hide key.
#pragma once

#include "game/session.h"
#include "platform/platform.h"
#include "protocol/replay/replay.h"
#include "protocol/wire/frame.h"
#include "transport/channel.h"
#include "transport/replay_source.h"
#include "ui/table/replay_strip.h"
#include "ui/table_view.h"

#include <QElapsedTimer>
#include <QTimer>
#include <chrono>
#include <memory>

namespace vantrel::app {

struct TableClientSettings {
    game::SessionConfig game;
    transport::ChannelSettings channel;
    wire::Frame loginFrame{}; // the only copy of the password
    // A first connection that brings no frame from the server in this time is given up.
    std::chrono::milliseconds connectDeadline{20000};
    // A lost connection is tried again this often, at most kRejoinAttemptLimit times.
    std::chrono::milliseconds rejoinInterval{3000};
    // The client's message boxes go here.
    platform::MessageBoxShower showMessage = platform::ShowMessageBox;
    // The frames of a replay file: no connection, the session is fed from them at their times.
    std::optional<std::vector<replay::TimedFrame>> replay;
};

inline constexpr int kRejoinAttemptLimit = 21;

class TableClient final : public transport::ChannelListener, public ui::TableHost {
public:
    // After start-up has made and laid out the table window.
    TableClient(TableClientSettings settings, table::TablePresentation& table);
    ~TableClient() override;
    TableClient(const TableClient&) = delete;
    TableClient& operator=(const TableClient&) = delete;

    // The first connection.
    void connect();
    // A replay's first frames, and the rest at their times.
    void startReplay() { feedReplay(); }
    bool replaying() const { return replay_.has_value(); }
    const transport::ReplaySource* replaySource() const { return replay_ ? &*replay_ : nullptr; }
    table::ReplayStrip* replayStrip() const { return strip_.get(); }
    // A new connection the lobby asks for: the start button takes clicks again.
    void reconnect();
    // The table window came back in sight (ui::MainForm tells its host).
    void tableRestored() { session_.tableRestored(); }

    const game::Session& game() const { return session_; }
    // What the lobby is told when it asks: a game is being played and not being left.
    bool inGame() const { return !leaving_ && session_.table().gameInProgress; }
    bool readyNoticeSent() const { return readyNoticeSent_; }
    bool connected() const { return channel_.connected(); }
    bool rejoining() const { return rejoinRunning_; }
    // Frames handed to the channel and not yet written: what a click made, seen without a socket.
    std::size_t framesToSend() const { return channel_.framesToSend(); }

    // The clean-up after leaving: no game, no connection, empty seats, boards, dialogs and queues.
    void leaveProcedure();
    // The leave frame when connected, then the leave procedure: all of the lobby's leave request.
    void leaveConnection();
    // Every way of the user out of the table: the leave, the table reset and the hand-back to the
    // lobby. Ends the process when the lobby window is gone.
    void leaveTable();

    // ui::TableHost
    game::Session& session() override { return session_; }
    // The session's time: a replay's stands still while paused and runs faster at its speed.
    game::Millis now() const override {
        return replay_ ? replay_->sessionTime(clock_.elapsed()) : clock_.elapsed();
    }
    void sessionCalled() override { pump(); }
    void bringTableUp() override;
    void hideTable() override;

    // transport::ChannelListener
    void frameReceived(const wire::Frame& frame) override;
    void channelConnected() override;
    void channelLost() override;
    void proxyFailed(transport::ProxyStage stage, std::string reason) override;
    void connecting() override;
    void receiveOverflow() override;

private:
    // Hands on everything the session produced, then waits for its next deadline.
    void pump();
    // What the program itself does with an event; false for what only the view shows.
    bool handle(const game::Event& event);
    void sendLeave();
    void startRejoin();
    void rejoinStep();
    void stopRejoin();
    // The hand-back after a lost connection.
    void leaveLostTable();
    void connectionDead();
    // The frames of the replay that are due handed to the session, each followed by what came
    // of it, then the wait for the next.
    void feedReplay();
    void handOver(const std::vector<wire::Frame>& frames);
    template <class Control> void controlReplay(Control&& control);

    TableClientSettings settings_;
    table::TablePresentation& table_;
    QElapsedTimer clock_;
    game::Session session_;
    transport::FrameChannel channel_;
    std::unique_ptr<ui::TableView> view_;
    QTimer deadline_;        // the session's next deadline
    QTimer connectDeadline_; // the first connection must bring a frame in time

    wire::Frame firstFrame_{}; // what a new connection sends first: the login, or a rejoin
    bool readyNoticeSent_ = false;
    bool watching_ = false; // logged in: a lost connection may start a rejoin series
    QTimer rejoinTimer_;
    bool rejoinRunning_ = false;
    int rejoinAttempts_ = 0;
    bool pumping_ = false;
    bool leaving_ = false; // the user's leave is under way

    std::optional<transport::ReplaySource> replay_;
    QTimer replayTimer_; // the replay's next frame is due
    std::unique_ptr<table::ReplayStrip> strip_;
};

// The one table client of the process, made by start-up.
inline std::unique_ptr<TableClient> tableClient;

} // namespace vantrel::app
