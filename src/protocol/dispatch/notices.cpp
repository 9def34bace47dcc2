// The login and rejoin answers, a player leaving between games, server notices and money changes
// outside the settlement.
#include "app/forward.h"
#include "net/net.h"
#include "platform/platform.h"
#include "protocol/dispatch/end_common.h"
#include "protocol/dispatch/end_handlers.h"
#include "protocol/dispatch/handlers.h"
#include "protocol/wire/server_messages.h"
#include "results/results.h"
#include "table/dialog_place.h"
#include "table/table.h"

#include <QFont>
#include <algorithm>
#include <cstdlib>
#include <optional>

namespace vantrel::dispatch {

namespace {

using protocol::table;

constexpr int kKeepAliveMs = 5000;
// One constant serves both OnRejoinReply, which adds the line, and EndRejoinWait, which asks for
// the removal of the same text.
const QString kRejoinWaitLine = QStringLiteral("正在重连服务器，请等待...！");

// FaultExit does not return, so the dereference below has a value whenever it is reached. Handlers
// call this before they change anything.
template <class T> T Read(const wire::Frame& frame) {
    std::optional<T> message = wire::Decode<T>(frame);
    if (!message) FaultExit();
    return *std::move(message);
}

// Does nothing while the timer does not exist. The deal stops this timer, and a login answer or a
// departure starts it again.
void StartKeepAlive() {
    if (net::TimerKeepAlive) net::TimerKeepAlive->start(kKeepAliveMs);
}

// A balance cannot fall below zero: 50 coins with a change of -80 become 0, and the label shows
// the clamped value. The position is used as an index unchecked, so callers must keep it within 0
// to 3.
void ChangeCoins(int position, double amount) {
    protocol::PlayerRecord& player = table.players[std::size_t(position)];
    player.coins = std::max(player.coins + amount, 0.0);
    if (QLabel* cash = table::Cash[std::size_t(position)]; cash != nullptr) {
        cash->setText(results::FormatAmount(player.coins) + QStringLiteral("金币"));
    }
}

// The frame carries the direction apart from the amount: a non-zero flag with 200 gives -200, a
// zero flag gives 200.
double SignedAmount(std::uint8_t subtract, double amount) {
    return subtract != 0 ? -amount : amount;
}

void StartNextGameWait(bool shortWait) {
    // Cleared before ReleaseStartButton, which shows the button only when no game is in progress.
    table.gameInProgress = false;
    ReleaseStartButton();
    table.continueRequested = false;
    table.roundResetDone = false;
    // A watcher gets the flags reset but no countdown and no clock.
    if (table.watchMode) return;
    net::Arm(net::kContinueSlot);
    // A hidden window comes first and waits 1 second even when a short wait is asked for;
    // otherwise the wait is 10 or 12 seconds.
    table.countdown = app::windowHidden ? 1 : shortWait ? 10 : 12;
    // The slot is armed and the countdown set by now, so missing labels cost only the display.
    if (table::Number == nullptr || table::Time_Img == nullptr) return;
    table::Number->setText(QString::number(table.countdown));
    results::SetForeColour(table::Number, results::kBlack);
    for (QLabel* clock : {table::Time_Img, table::Number}) {
        clock->show();
        clock->raise();
    }
}

} // namespace

QString WelcomeAddress() {
    if (const char* address = std::getenv("VANTREL_WEB_ADDRESS");
        address != nullptr && *address != '\0') {
        return QString::fromUtf8(address);
    }
    return QStringLiteral("http://") + QString::fromStdString(app::launch.serverHost);
}

void OnLoginReply(const wire::Frame& frame) {
    const auto reply = Read<wire::LoginReply>(frame);
    StartKeepAlive();
    // These flags are set whatever the answer says; what depends on an accepted login waits until
    // the result has been checked below.
    table.settlementHold = false;
    table.dealtSinceLogin = 0;
    table.nextGameArmed = true;
    app::windowHidden = false;
    net::readyNoticeSent = false;
    if (reply.result != wire::sub::loginAccepted) {
        app::PostToLobby(app::kConnectingNotice);
        end::ClearLine(0);
        end::AddLine(
            0, reply.result == wire::sub::startFailed
                   ? QStringLiteral("启动游戏失败，请检查您的防火墙，并重新在大厅就座后进入游戏！")
                   : QStringLiteral("验证错误，请重新在大厅就座后进入游戏！"));
        app::RestoreLobby();
        // Only startFailed has its own exit code; any other result that is not loginAccepted ends
        // as a refused login.
        if (reply.result == wire::sub::startFailed)
            app::EndProcess(app::kExitStartFailed,
                            "the server accepted the login but could not seat the account");
        app::EndProcess(app::kExitLoginRefused, "the server refused the account and password");
    }
    net::countdownsActive = true;
    app::PostToLobby(app::kReadyNotice);
    net::autoTurnLimit = reply.autoTurnLimit;
    end::ClearLine(0);
    end::ClearLine(1);
    end::AddLine(0, QStringLiteral("连接服务器成功！"));
    end::AddLine(1, QStringLiteral("欢迎进入") + WelcomeAddress());
    net::rejoinAllowed = true;
    // With automatic turns or hosted mode a turn lasts 1 second, whatever length the server sent.
    app::turnSeconds = (app::autoTurns || app::launch.hostedMode) ? 1 : reply.turnSeconds;
    table.advertAddress = reply.advertAddress;
    // Without an address the handler is finished: the page, the pane and shuffleAdvertAddress stay
    // as they were.
    if (table.advertAddress.empty()) return;
    if (LoadAdvertPage) LoadAdvertPage(QString::fromStdString(table.advertAddress));
    if (QWidget* pane = table::WebBrowser1; pane != nullptr) {
        // Just outside the visible screen: the page loads without being seen.
        const QSize screen = platform::ScreenSizePixels();
        pane->move(screen.width(), screen.height());
        pane->show();
        pane->raise();
    }
    // OnTableWait and the forwarded shuffle procedure hand this address to the shuffle display.
    table.shuffleAdvertAddress = table.advertAddress + ".gamead";
}

void OnPlayerLeft(const wire::Frame& frame) {
    const auto left = Read<wire::PlayerLeft>(frame);
    end::HideShuffle();
    // The empty check keeps a frame without an account from matching an own seat whose account is
    // still blank.
    if (!left.account.empty() && left.account == table.seats[0].account)
        app::EndProcess(app::kExitRemovedFromTable, "the server took the own seat away");
    for (int p : protocol::FindPositionByAccount(left.account, 1, 3)) {
        table.roundResetDone = false;
        table.seatedCount -= 1;
        end::EmptySeatPanel(p, true);
        end::ClearLine(0);
        end::AddLine(0, end::Nickname(p) + QStringLiteral("退出了游戏 ") + end::ClockText());
        end::ClearLine(1);
        protocol::ClearPlayer(p);
        if (table.wealthDoubling != 0) {
            // Zeroed before the label is worked out again, so the leaver's old value no longer
            // counts in it.
            table.seatWealth[std::size_t(p)] = 0;
            if (table::lbwealth != nullptr) SetWealthLabel(protocol::SmallestSeatWealth());
        }
    }
    // OnTableWait clears this flag when it begins a wait, so a departure during that wait starts
    // no second countdown. It is set again below, which lets the next departure start one.
    if (table.nextGameArmed) {
        table.nextGameArmed = false;
        StartNextGameWait(left.shortWait == 1);
    }
    // A running timer is left alone, because starting it again would put off its next tick.
    if (net::TimerKeepAlive && !net::TimerKeepAlive->isActive()) StartKeepAlive();
    table.nextGameArmed = true;
    if (table.watchMode) {
        platform::ShowMessageBox(QStringLiteral("有用户退出，旁观结束！"), app::kTableTitle);
        app::EndProcess(app::kExitNormal, "a player left the table being watched");
    }
}

void OnServerNotice(const wire::Frame& frame) {
    const auto notice = Read<wire::ServerNotice>(frame);
    table.gameInProgress = false;
    if (!app::windowHidden) {
        table::showCentredOverTable(results::Hero());
    }
    platform::SleepSeconds(2);
    // The text goes in before the window is shown, so it does not open with an older one.
    if (SetOtherExitText) SetOtherExitText(QString::fromStdString(notice.text));
    if (ShowOtherExit) ShowOtherExit();
}

void OnRejoinReply(const wire::Frame& frame) {
    const auto reply = Read<wire::RejoinReply>(frame);
    if (reply.result != wire::sub::accepted) {
        platform::ShowMessageBox(QStringLiteral("重连服务器失败，退出后请重新入座！"),
                                 app::kTableTitle);
        app::RestoreLobby();
        app::EndProcess(app::kExitRejoinRefused, "the server refused the rejoin");
    }
    net::countdownsActive = true;
    table.rejoinDone = true;
    // Stays set until OnTableWait or OnPlayReport calls EndRejoinWait.
    table.rejoinRebuilding = true;
    end::ClearLine(0);
    end::ClearLine(1);
    end::AddLine(0, kRejoinWaitLine);
}

void EndRejoinWait() {
    // Both callers run this for each of their frames; the flag lets only the first one after a
    // rejoin touch the system lines.
    if (!table.rejoinRebuilding) return;
    table.rejoinRebuilding = false;
    app::RemoveSysmsg(0, kRejoinWaitLine);
}

void OnOwnCoinsChange(const wire::Frame& frame) {
    const auto change = Read<wire::OwnCoinsChange>(frame);
    ChangeCoins(0, SignedAmount(change.subtract, change.amount));
}

void OnOtherCoinsChange(const wire::Frame& frame) {
    const auto change = Read<wire::OtherCoinsChange>(frame);
    if (change.account.empty()) return; // an empty account is an empty seat
    // Starts at 1 because the own balance changes through OnOwnCoinsChange. The first matching
    // seat takes the change, and an account found nowhere changes nothing.
    for (int p = 1; p <= 3; ++p) {
        if (table.players[std::size_t(p)].account != change.account) continue;
        ChangeCoins(p, SignedAmount(change.subtract, change.amount));
        return;
    }
}

} // namespace vantrel::dispatch
