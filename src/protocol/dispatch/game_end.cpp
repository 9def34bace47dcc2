// The end of a game and of the table: the game results, departures and players short of money.
#include "app/forward.h"
#include "net/net.h"
#include "platform/platform.h"
#include "protocol/dispatch/dispatch.h"
#include "protocol/dispatch/end_common.h"
#include "protocol/dispatch/end_handlers.h"
#include "protocol/dispatch/handlers.h"
#include "protocol/wire/server_messages.h"
#include "results/results.h"
#include "table/dialog_place.h"
#include "table/table.h"
#include "table/play_display.h"

#include <optional>

namespace vantrel::dispatch {

namespace {

using protocol::table;

constexpr int kNoticeFontSize = 14;
// One bit per seat: 1 + 2 + 4 + 8, the codes below.
constexpr std::uint8_t kAllSeats = 15;
constexpr std::array<std::uint8_t, 4> kSeatCodes = {1, 2, 4, 8};

// Calling an empty std::function throws, so a procedure no module has installed is skipped here.
template <class Procedure, class... Args>
void Provided(const Procedure& procedure, Args&&... args) {
    if (procedure) procedure(std::forward<Args>(args)...);
}

void CloseSocket() {
    if (net::Winsock1) net::Winsock1->Close();
}

// The low four bits of `remaining` are the seats still taken: 13 leaves gone = 15 - 13 = 2, the
// seat with code 2. With all four set nobody has left and nothing changes. When the own seat is
// the one gone, the process is ended instead of the table being broken up.
void OnDepartures(std::uint8_t remaining) {
    if ((remaining & 0x0F) == kAllSeats) return;
    const auto gone = std::uint8_t(kAllSeats - (remaining & 0x0F));
    net::Disarm(net::kContinueSlot);
    table.gameInProgress = false;
    if (protocol::position(gone) == 0) {
        CloseSocket();
        if (app::mainForm) app::mainForm->hide();
        app::EndProcess(app::kExitRemovedFromTable, "the server says the own seat left the table");
    }
    table.roundResetDone = false;
    QString names = QStringLiteral("玩家");
    for (std::uint8_t code : kSeatCodes) {
        if ((gone & code) == 0) continue;
        names += end::Nickname(protocol::position(code)) + QStringLiteral("、");
        table.seatedCount -= 1;
    }
    // Removes the separator after the last name. gone is not 0 here, so at least one name was
    // added and the chop cannot reach the leading word.
    names.chop(1);
    end::AddLine(0, names + QStringLiteral("退出了游戏！ ") + end::ClockText());
    // Has to come before BreakUpTable, which clears the players the names are read from and shows
    // the notice as its last step.
    Provided(SetOtherExitText, names + QStringLiteral("退出了游戏！游戏结束！"));
    BreakUpTable();
    if (table.watchMode) {
        platform::ShowMessageBox(QStringLiteral("有用户退出，旁观结束！"), app::kTableTitle);
        app::EndProcess(app::kExitNormal, "a player left the table being watched");
    }
}

void ClearBoardPosition(int position) {
    const auto p = std::size_t(position);
    if (results::HeroLoaded()) {
        results::Hero().Tou[p]->clear();
        results::Hero().ID[p]->clear();
    }
    if (results::ScoreLoaded()) {
        results::Score().Tou[p]->clear();
        results::Score().ID[p]->clear();
    }
}

// Each short seat gets a line in list 0, which is cleared first. For other players that line and
// the two flags are all; position 0, the own seat, takes the whole table down and ends in the
// leave procedure.
void OnCoinsShort(const wire::TableStatus& status) {
    end::HideShuffle();
    for (std::uint8_t code : kSeatCodes) {
        if ((status.seats & code) == 0) continue;
        const int p = protocol::position(code);
        end::ClearLine(0);
        end::AddLine(0, QStringLiteral("玩家") + end::Nickname(p) +
                            QStringLiteral("金币不够，退出游戏！"));
        table.roundResetDone = false;
        table.gameInProgress = false;
        if (p != 0) continue;

        results::ScoreForm& score = results::Score();
        table::showCentredOverTable(score);
        // `detail` is a seat mask as well: with own seat code 4, a detail of 6 gives 6 & 4 = 4 and
        // the advice to change rooms.
        const QString notice = (status.detail & protocol::ownSeatCode()) != 0
                                   ? QStringLiteral("您的金币不够，请更换房间或充值后继续游戏！")
                                   : QStringLiteral("您的金币不够，请领取低保或充值后继续游戏！");
        Provided(SetOtherExitText, notice);
        if (!end::TableMinimised()) Provided(ShowOtherExit);
        for (int other = 1; other <= 3; ++other) {
            if (table.seats[std::size_t(other)].account.empty()) continue;
            table.roundResetDone = false;
            end::EmptySeatPanel(other, true);
            end::ClearLine(0);
            protocol::ClearPlayer(other);
            ClearBoardPosition(other);
        }
        // BreakUpTable closes the socket but leaves this timer alone, so it is stopped here first.
        if (net::TimerKeepAlive) net::TimerKeepAlive->stop();
        net::Disarm(net::kContinueSlot);
        net::Disarm(net::kWatchSlot);
        table.gameInProgress = false;
        table.roundResetDone = false;
        BreakUpTable();
        app::forward::Call(app::forward::LeaveProcedure);
        // The leave procedure closes the notice; the player still has to learn why the table
        // ended and leave through it.
        Provided(SetOtherExitText, notice);
        Provided(ShowOtherExit);
    }
}

} // namespace

namespace end {

// Widgets that are null are skipped, but `position` indexes the arrays unchecked and must be a
// valid seat position.
void EmptySeatPanel(int position, bool captions) {
    const auto p = std::size_t(position);
    if (table::OK[p] != nullptr) table::OK[p]->hide();
    if (table::Tou[p] != nullptr) table::Tou[p]->clear();
    if (!captions) return;
    for (QLabel* caption : {table::Nid[p], table::Cash[p], table::Level[p]}) {
        if (caption != nullptr) caption->clear();
    }
}

void HideShuffle() {
    if (table::LblShuffle != nullptr) table::StopShuffleDisplay();
    table.shufflePending = false;
    table.shuffleShown = false;
}

} // namespace end

// Decoding serves as a check here; settle gets the raw frame. The speech bubbles and the score
// lists are emptied before it runs, and the seat count is zeroed after it.
void OnGameResult(const wire::Frame& frame) {
    if (!wire::Decode<wire::GameResult>(frame)) FaultExit();
    table.settlementHold = true;
    app::forward::Call(app::forward::HideCountdown);
    net::Disarm(net::kTurnSlot);
    for (QLabel* bubble : table::Speak) {
        if (bubble == nullptr) continue;
        bubble->clear();
        bubble->hide();
    }
    for (QListWidget* list : results::Score().State)
        list->clear();
    results::settle(frame);
    table.seatedCount = 0;
}

// The code after the check relies on FaultExit not returning. The font size is set first because
// both branches can show the notice. Any sub-code other than departures and nothingToDo goes to
// OnCoinsShort, so the wait must not be passed in.
void OnTableChange(const wire::Frame& frame) {
    const std::optional<wire::TableStatus> status = wire::Decode<wire::TableStatus>(frame);
    if (!status) FaultExit();
    Provided(SetOtherExitFontSize, kNoticeFontSize);
    if (status->subCode == wire::sub::departures)
        OnDepartures(status->seats);
    else if (status->subCode != wire::sub::nothingToDo)
        OnCoinsShort(*status);
}

// Callers set the notice text beforehand, since the notice is shown at the end, two seconds after
// the boards and even when the table is minimised. Position 0 is left alone, and the other panels
// keep their name, money and level captions. The queues are reset after the socket is closed.
void BreakUpTable() {
    net::Disarm(net::kContinueSlot);
    net::Disarm(net::kWatchSlot);
    table.gameInProgress = false;
    table.roundResetDone = false;
    for (int p = 1; p <= 3; ++p) {
        end::EmptySeatPanel(p, false);
        end::ClearLine(0);
        protocol::ClearPlayer(p);
    }
    CloseSocket();
    if (!end::TableMinimised()) {
        table::showCentredOverTable(results::Hero());
        table::showCentredOverTable(results::Score());
    }
    platform::SleepSeconds(2);
    results::gameCount = 0;
    net::ResetQueues();
    table.seatedCount = 0;
    Provided(ShowOtherExit);
}

void InstallEndHandlers() {
    using wire::ServerCommand;
    SetHandler(ServerCommand::GameResult, OnGameResult);
    SetHandler(ServerCommand::LoginReply, OnLoginReply);
    SetHandler(ServerCommand::PlayerLeft, OnPlayerLeft);
    SetHandler(ServerCommand::ServerNotice, OnServerNotice);
    SetHandler(ServerCommand::RejoinReply, OnRejoinReply);
    SetHandler(ServerCommand::OwnCoinsChange, OnOwnCoinsChange);
    SetHandler(ServerCommand::OtherCoinsChange, OnOtherCoinsChange);
    // TableStatus is not registered through SetHandler here; its other sub-codes arrive through
    // this procedure.
    OnTableStatus = OnTableChange;
    // The nickname is read when the procedure runs, so table.players must already hold the player.
    ShowBoardPlayer = [](int position, int avatar) {
        const auto p = std::size_t(position);
        const QString name = QString::fromStdString(table.players[p].nickname);
        const std::string number = std::to_string(avatar);
        results::Score().ID[p]->setText(name);
        results::ShowAvatar(results::Score().Tou[p], number);
        results::Hero().ID[p]->setText(name);
        results::ShowAvatar(results::Hero().Tou[p], number);
    };
}

} // namespace vantrel::dispatch
