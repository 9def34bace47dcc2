#include "app/table_client.h"

#include "app/app.h"
#include "app/client_log.h"
#include "app/view_audit.h"
#include "platform/platform.h"
#include "protocol/wire/client_messages.h"
#include "ui/chat/chat.h"
#include "ui/results/results.h"
#include "ui/sound/settings_dialog.h"
#include "ui/table/table.h"
#include "ui/widgets/image_catalogue.h"

#include <variant>

namespace vantrel::app {

namespace {

constexpr std::size_t kStartFace = 4; // entry of the button picture ids

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

TableClient::TableClient(TableClientSettings settings, table::TablePresentation& table)
    : settings_(std::move(settings)), table_(table), session_(settings_.game),
      channel_(settings_.channel, *this), view_(std::make_unique<ui::TableView>(*this, table_)) {
    clock_.start();
    deadline_.setSingleShot(true);
    QObject::connect(&deadline_, &QTimer::timeout, [this] {
        session_.advance(now());
        pump();
    });
    connectDeadline_.setSingleShot(true);
    QObject::connect(&connectDeadline_, &QTimer::timeout, [this] {
        settings_.showMessage(QStringLiteral("连接服务器超时，请稍后重新入座！"), ui::kTableTitle);
        RestoreLobby();
        EndProcess(kExitServerUnreachable, "no answer from the game server within 20 seconds");
    });
    rejoinTimer_.setInterval(settings_.rejoinInterval);
    QObject::connect(&rejoinTimer_, &QTimer::timeout, [this] { rejoinStep(); });
    if (!settings_.replay) return;
    replay_.emplace(std::move(*settings_.replay), clock_.elapsed());
    settings_.replay.reset();
    replayTimer_.setSingleShot(true);
    QObject::connect(&replayTimer_, &QTimer::timeout, [this] { feedReplay(); });
    using transport::ReplaySource;
    const auto control = [this](void (ReplaySource::*change)(transport::ReplayMillis)) {
        return [this, change] {
            controlReplay([change](ReplaySource& source, transport::ReplayMillis wall) {
                (source.*change)(wall);
                return std::vector<wire::Frame>{};
            });
        };
    };
    table::ReplayActions actions;
    actions.togglePause = control(&ReplaySource::togglePause);
    actions.cycleSpeed = control(&ReplaySource::cycleSpeed);
    actions.faster = control(&ReplaySource::faster);
    actions.slower = control(&ReplaySource::slower);
    actions.step = [this] {
        controlReplay([](ReplaySource& source, transport::ReplayMillis wall) {
            return source.stepTrick(wall);
        });
    };
    strip_ = std::make_unique<table::ReplayStrip>(table_.form(), std::move(actions));
    strip_->place(table_.form().layoutScaleX, table_.form().layoutScaleY);
}

TableClient::~TableClient() = default;

void TableClient::connect() {
    firstFrame_ = settings_.loginFrame;
    channel_.open();
    if (!settings_.channel.proxy) connectDeadline_.start(settings_.connectDeadline);
}

void TableClient::reconnect() {
    connect();
    session_.enableStart();
    pump();
}

void TableClient::pump() {
    // An event handled here may call the session again; the outer pump hands that on too.
    if (pumping_) return;
    pumping_ = true;
    for (;;) {
        const std::vector<game::Event> events = session_.takeEvents();
        const std::vector<wire::Frame> frames = session_.takeFrames();
        if (events.empty() && frames.empty()) break;
        for (const game::Event& event : events)
            if (!handle(event)) view_->apply(event);
        // A replay has no server to answer.
        if (!replay_)
            for (const wire::Frame& frame : frames)
                channel_.send(frame);
    }
    pumping_ = false;
    const game::Millis wall = clock_.elapsed();
    std::optional<game::Millis> at = session_.nextDeadline();
    if (at && replay_) at = replay_->momentOf(*at, wall);
    if (at)
        deadline_.start(static_cast<int>(std::max<game::Millis>(0, *at - wall)));
    else
        deadline_.stop();
}

// ---- a replay -------------------------------------------------------------------------------

void TableClient::handOver(const std::vector<wire::Frame>& frames) {
    for (const wire::Frame& frame : frames) {
        session_.receive(frame, now());
        // The view reads the table as each frame left it.
        pump();
    }
}

void TableClient::feedReplay() {
    handOver(replay_->due(clock_.elapsed()));
    const game::Millis wall = clock_.elapsed();
    if (const std::optional<game::Millis> next = replay_->nextDue(wall))
        replayTimer_.start(static_cast<int>(std::max<game::Millis>(0, *next - wall)));
    else
        replayTimer_.stop();
    strip_->showState(replay_->paused(), replay_->speed(), replay_->handedOver(), replay_->total());
    // The session's own clocks follow the replay's pause and speed.
    pump();
}

template <class Control> void TableClient::controlReplay(Control&& control) {
    handOver(std::forward<Control>(control)(*replay_, clock_.elapsed()));
    feedReplay();
}

bool TableClient::handle(const game::Event& event) {
    if (const auto* ended = std::get_if<game::Ended>(&event)) {
        if (ended->hideTable && mainForm) mainForm->hide();
        if (ended->restoreLobby) RestoreLobby();
        EndProcess(ended->status, ended->reason);
    }
    if (const auto* notice = std::get_if<game::LobbyNotified>(&event)) {
        // The session tells the lobby only of the login's answer: from here the lobby's leave
        // request is answered as for a logged-in table.
        readyNoticeSent_ = false;
        PostToLobby(notice->message);
        return true;
    }
    if (const auto* message = std::get_if<game::MessageShown>(&event)) {
        settings_.showMessage(Text(message->text), ui::kTableTitle);
        return true;
    }
    if (std::holds_alternative<game::QueuesEmptied>(event)) {
        channel_.emptyQueues();
        return true;
    }
    if (std::holds_alternative<game::ConnectionClosed>(event)) {
        channel_.close();
        return true;
    }
    if (std::holds_alternative<game::LeaveAsked>(event)) {
        leaveProcedure();
        return true;
    }
    if (const auto* handled = std::get_if<game::FrameHandled>(&event)) {
        if (viewAudit) viewAudit->Record(*handled);
        return true;
    }
    if (std::holds_alternative<game::ConnectionDead>(event)) {
        connectionDead();
        return true;
    }
    // A table made ready for the next game starts the rejoin attempts' count again.
    if (std::holds_alternative<game::TableCleared>(event)) rejoinAttempts_ = 0;
    return false;
}

// ---- the connection -------------------------------------------------------------------------

void TableClient::frameReceived(const wire::Frame& frame) {
    // The server has answered: the connection was made in time.
    connectDeadline_.stop();
    session_.receive(frame, now());
    pump();
}

void TableClient::connecting() {
    PostToLobby(kConnectingNotice);
}

void TableClient::channelConnected() {
    readyNoticeSent_ = true;
    PostToLobby(kReadyNotice);
    if (settings_.channel.proxy) {
        mainForm->ClearSysmsg(0);
        mainForm->AddSysmsg(0, QStringLiteral("连接代理服务器成功！"));
    }
    channel_.sendNow(firstFrame_);
    watching_ = true;
}

void TableClient::channelLost() {
    if (!watching_) return;
    if (!LobbyExists()) EndProcess(kExitLobbyGone, "the lobby window is gone");
    const bool rejoin = session_.connectionLost();
    // A spectator's table may go back to the lobby at once.
    pump();
    if (!rejoin) return;
    qCInfo(lcClient) << "the connection to the game server was lost; rejoining";
    startRejoin();
}

void TableClient::proxyFailed(transport::ProxyStage stage, std::string reason) {
    qCWarning(lcClient) << "the proxy handshake failed:" << Text(reason);
    // During a rejoin series a failed attempt is followed by the next one, and the give-up notice
    // tells the user at the end: a box per attempt would stack every few seconds.
    if (rejoinRunning_) return;
    const QString message = stage == transport::ProxyStage::MethodChoice
                                ? QStringLiteral("请求代理失败！")
                            : stage == transport::ProxyStage::Authentication
                                ? QStringLiteral("代理服务器用户验证失败！")
                                : QStringLiteral("通过代理连接主站失败！");
    settings_.showMessage(message, ui::kTableTitle);
}

void TableClient::receiveOverflow() {
    RestoreLobby();
    EndProcess(kExitQueueOverflow, "the server's frames overflowed the receive queue");
}

// ---- rejoining after a lost connection --------------------------------------------------------

void TableClient::startRejoin() {
    if (rejoinRunning_) return;
    rejoinRunning_ = true;
    rejoinAttempts_ = 0;
    // The first attempt comes one interval after the loss.
    rejoinTimer_.start();
}

void TableClient::rejoinStep() {
    if (channel_.connected()) return stopRejoin();
    if (rejoinAttempts_ >= kRejoinAttemptLimit) {
        leaveLostTable();
        // A later loss, after the lobby has connected the table again, starts a fresh series.
        stopRejoin();
        mainForm->OtherExitDialog().Label1.setText(
            QStringLiteral("网络已断开,请退出大厅重新登陆游戏"));
        mainForm->ShowOtherExit();
        return;
    }
    ++rejoinAttempts_;
    mainForm->ClearSysmsg(0);
    mainForm->ClearSysmsg(1);
    mainForm->AddSysmsg(0, QStringLiteral("正在重新连接服务器..."));
    // The connection rejoins the game the lost one was playing, also when it comes up only after
    // the series has seen it up and ended.
    firstFrame_ = session_.rejoinFrame(settings_.loginFrame);
    channel_.reconnect();
}

void TableClient::stopRejoin() {
    rejoinTimer_.stop();
    rejoinRunning_ = false;
}

void TableClient::connectionDead() {
    if (!LobbyExists()) EndProcess(kExitLobbyGone, "the lobby window is gone");
    mainForm->ClearSysmsg(0);
    mainForm->AddSysmsg(0, QStringLiteral("已经与服务器断开连接，请重新入座！"));
    leaveLostTable();
}

void TableClient::leaveLostTable() {
    mainForm->MinimiseTableWindow();
    RestoreLobby();
    session_.forgetRound();
    leaveProcedure();
    table_.resetTable();
}

// ---- leaving and hiding -------------------------------------------------------------------------

void TableClient::leaveProcedure() {
    session_.leave();
    // Off until the lobby asks for a new connection.
    table_.AnNiu[2]->setEnabled(false);
    // A leave during an outage ends the reconnection attempts too.
    stopRejoin();
    watching_ = false;
    connectDeadline_.stop();
    mainForm->ClearSysmsg(0);
    mainForm->ClearSysmsg(1);
    channel_.close();
    readyNoticeSent_ = false;
    for (std::size_t p = 0; p < game::kPositions; ++p) {
        for (QLabel* caption : {table_.Tou[p], table_.Nid[p], table_.Cash[p], table_.Level[p]})
            caption->clear();
    }
    results::ClearBoards(table_.form());
    for (QLabel* bubble : table_.Speak)
        bubble->hide();
    for (QLabel* mark : table_.OK)
        mark->hide();
    chat::ClearChatHistory(table_.form());
    channel_.emptyQueues();
    mainForm->CloseOtherExitDialog();
    mainForm->CloseExitDialog();
    table::loadResourcePicture(std::int16_t(table_.pictureIds().button[kStartFace]), u"GIF",
                               table_.AnNiu[2]);
    table_.Imgwealth->hide();
    table_.lbwealth->hide();
    chat::ClearPhraseButtonHover(table_);
    pump();
}

void TableClient::sendLeave() {
    const wire::Frame frame =
        wire::Encode(wire::ReadyOrLeave{game::ownSeatCode(session_.table()), wire::sub::leave});
    watching_ = false;
    channel_.sendNow(frame);
    // The frame must be on its way before the connection closes; after a rejoin the server takes
    // a little longer.
    platform::WaitSeconds(session_.table().rejoinDone ? 0.8 : 0.4);
    table_.StopShuffleDisplay();
}

void TableClient::leaveConnection() {
    if (channel_.connected()) sendLeave();
    leaveProcedure();
}

void TableClient::leaveTable() {
    // A replay has no table to leave: the user is done with it.
    if (replay_) EndProcess(kExitNormal, "the replay was left");
    leaving_ = true;
    session_.forgetRound();
    leaveConnection();
    leaving_ = false;
    table_.resetTable();
    if (!LobbyExists()) EndProcess(kExitLobbyGone, "the lobby window is gone");
    mainForm->MinimiseTableWindow();
    RestoreLobby();
}

void TableClient::bringTableUp() {
    mainForm->showNormal();
    MinimiseLobby();
    mainForm->activateWindow();
}

void TableClient::hideTable() {
    session_.hideTable();
    results::HideBoards(table_.form());
    chat::HideTalk(table_.form());
    chat::HideHuifu(table_.form());
    table_.sound().HideSoundSettings();
    if (mainForm->frmExit) mainForm->frmExit->hide();
    table_.hideRuleNotice();
    mainForm->MinimiseTableWindow();
    MinimiseLobby();
    pump();
}

} // namespace vantrel::app
