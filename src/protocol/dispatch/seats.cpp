// Filling the table between games: players seated, their ready marks, the wait for the next game
// with its seat shuffle and wealth label.
#include "app/app.h"
#include "game/messages.h"
#include "game/session.h"
#include "net/net.h"
#include "protocol/dispatch/handlers.h"
#include "protocol/table_state.h"
#include "protocol/wire/wire.h"
#include "table/play_display.h"
#include "table/table.h"

#include <QFont>
#include <QVariant>
#include <cmath>
#include <limits>

namespace vantrel::dispatch {

namespace {

using protocol::table;
using table::OK;

constexpr int kContinuePicture = 6; // entry of buttonPictureIds
// Index of the start button in both AnNiu and buttonPressed.
constexpr int kStartButton = 2;
// OnPlayerInfo rejects a frame once either counter stands at this limit, before it adds to them,
// so neither passes 32767.
constexpr std::int16_t kCounterLimit = std::numeric_limits<std::int16_t>::max();

void showInFront(QWidget* control) {
    control->show();
    control->raise();
}

int Round(double value) {
    // lround takes halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    return static_cast<int>(std::lround(value));
}

bool otherReadyMarksShown() {
    // isHidden reports a widget's own hidden state, so the marks still count while the main window
    // is out of view; isVisible would fail then. The own mark, OK[0], is not asked.
    return !OK[1]->isHidden() && !OK[2]->isHidden() && !OK[3]->isHidden();
}

// All three others are ready: the start button is spent and the table made ready for the deal.
void resetForNextGame() {
    SpendStartButton();
    table::resetTable();
    net::LeaveReset();
    // Tells OnPlayerInfo that the reset is done, so the fourth player's frame does not repeat it.
    table.roundResetDone = true;
}

QString coinsText(double coins) {
    // Format 'f' with no decimals writes 1234567 in full; the default format would turn it into
    // 1.23457e+06.
    return QString::number(coins, 'f', 0) + QStringLiteral("金币");
}

// The avatar number indexes avatarPictureIds unchecked, so it must be a valid entry.
void fillSeatPanel(int p, const protocol::PlayerRecord& player, int avatar) {
    const auto at = std::size_t(p);
    table::loadResourcePicture(
        static_cast<std::int16_t>(table::avatarPictureIds[std::size_t(avatar)]), u"GIF",
        table::Tou[at]);
    table::Nid[at]->setText(QStringLiteral("[") + QString::fromStdString(player.tag) +
                            QStringLiteral("] ") + QString::fromStdString(player.nickname));
    table::Cash[at]->setText(coinsText(player.coins));
    table::Level[at]->setText(QString::fromStdString(player.levelTitle));
    for (QLabel* label : {table::Nid[at], table::Cash[at], table::Level[at]})
        label->raise();
    // Filled before ShowBoardPlayer is called, because that procedure takes the name and avatar
    // from here.
    table.boardPlayers[at] = {player.nickname, std::to_string(avatar)};
    if (ShowBoardPlayer) ShowBoardPlayer(p, avatar);
}

void showWealth(std::int32_t value) {
    SetWealthLabel(value);
    table::Imgwealth->show();
    table::lbwealth->show();
    table::lbwealth->raise();
}

void hideWealth() {
    table::Imgwealth->hide();
    table::lbwealth->hide();
}

// Clock, shuffle display and its pane stand beside the wealth mark during the wait.
void placeWaitDisplay() {
    const double s = app::layoutScaleX;
    QLabel* clock = table::Time_Img;
    const QLabel* wealth = table::Imgwealth;
    // The order matters, since later controls are placed from the new positions of earlier ones.
    // At scale 1, with the wealth mark at (60, 300) and 40 wide, the clock goes to (50, 180), the
    // number to (98, 185) and the picture's top to 187.
    clock->move(wealth->x() + wealth->width() - Round(50 * s), wealth->y() - Round(120 * s));
    table::Number->move(clock->x() + Round(48 * s), clock->y() + Round(5 * s));
    QLabel* picture = table::ImgShuffle;
    picture->move(clock->x() + clock->width() + Round(6 * s), table::Number->y() + Round(2 * s));
    table::LblShuffle->move(picture->x(), picture->y() + Round(6 * s));
    table::WebBrowser2()->setGeometry(picture->x(), picture->y() + picture->height(),
                                      picture->width(), 2 * picture->height());
}

} // namespace

void SpendStartButton() {
    table::loadResourcePicture(static_cast<std::int16_t>(table::buttonPictureIds[kContinuePicture]),
                               u"GIF", table::AnNiu[kStartButton]);
    table::buttonPressed[kStartButton] = true;
}

// Only the pressed mark is undone; the continue picture loaded by SpendStartButton stays.
void ReleaseStartButton() {
    table::buttonPressed[kStartButton] = false;
    if (!table.gameInProgress) table::AnNiu[kStartButton]->show();
}

void ClearWaitPrompts() {
    table::AnNiu[kStartButton]->hide();
    // Both texts are removed from both lists, so it does not matter which list holds a prompt.
    for (int list = 0; list < 2; ++list) {
        app::RemoveSysmsg(list, QString::fromUtf16(kGameStartsSoon));
        app::RemoveSysmsg(list, QString::fromUtf16(kPressContinue));
    }
}

int ReadyPicture(double coins) {
    // The level is used as an index unchecked, so ReadyLevel must stay within readyPictureIds.
    return table::readyPictureIds[std::size_t(game::ReadyLevel(coins))];
}

void SetWealthLabel(std::int32_t value) {
    QLabel* label = table::lbwealth;
    label->setText(QString::number(value));
    const double s = app::layoutScaleX;
    const double b = table::wealthBase;
    // Up to two digits in large type; three and more smaller, a little to the left and lower.
    const bool twoDigits = label->text().toDouble() < 100;
    double left = 0;
    double top = 0;
    // At scale 1 with a base of 600, the value 48 stands at (56, 18) and 150 at (52, 22). Below
    // scale 1 fixed pixels are added that do not shrink: at 0.5, 48 stands at (36, 10).
    if (s >= 1) {
        left = twoDigits ? 56 * s : 56 * s - 4 * s;
        top = twoDigits ? (618 - b) * s : 3 * s + (619 - b) * s;
    } else {
        left = twoDigits ? 56 * s + 8 : 56 * s - 4 * s + 10;
        top = twoDigits ? (620 - b) * s : 5 * s + (616 - b) * s;
    }
    QFont font = label->font();
    font.setPointSize(twoDigits ? 18 : 13);
    label->setFont(font);
    label->move(Round(left), Round(top));
}

void OnPlayerInfo(const wire::Frame& frame) {
    const auto decoded = wire::Decode<wire::PlayerInfo>(frame);
    if (!decoded || table.infoCount == kCounterLimit || table.seatedCount == kCounterLimit)
        FaultExit();
    const wire::PlayerInfo& info = *decoded;

    // A player's frame ends a shuffle that is running, still on show or only pending, before the
    // seat is filled.
    if (table::TimerShuffle->isActive() || !table::LblShuffle->isHidden() || table.shufflePending) {
        table::StopShuffleDisplay();
        table.shufflePending = false;
        table.shuffleShown = false;
    }
    table::WebBrowser2()->hide();
    ++table.infoCount;
    // Taken once, while no own code is known, and before position() is asked below, since position
    // 0 means the own seat. The low four bits hold the code: 0x24 gives 4.
    if (protocol::ownSeatCode() == 0) protocol::SetOwnSeatCode(info.ownSeat & 0x0F);
    const std::uint8_t seatCode = info.seat & 0x0F;
    const int p = protocol::position(seatCode);
    const auto at = std::size_t(p);
    if (p == 0) ReleaseStartButton();

    // The increment comes first in the condition, so it happens for every accepted frame. The
    // window is brought forward only for the fourth player before the first deal since login.
    if (++table.seatedCount == 4 && table.dealtSinceLogin == 0) {
        app::mainForm->showNormal();
        app::MinimiseLobby();
        app::mainForm->activateWindow();
    }
    table.seats[at].account = info.account;
    if (p != 0) table.seats[at].seatCode = seatCode;
    protocol::PlayerRecord& player = table.players[at];
    game::CopyProfile(info, player);

    // Loaded even when the player is not ready, so that OnReadyMark only has to show the mark.
    table::loadResourcePicture(static_cast<std::int16_t>(ReadyPicture(player.coins)), u"GIF",
                               OK[at]);
    if (info.ready == 1) showInFront(OK[at]);
    // After a deal the reset is triggered here; before the first deal since login, OnReadyMark
    // does it.
    if (table.dealtSinceLogin > 0 && otherReadyMarksShown()) resetForNextGame();

    fillSeatPanel(p, player, game::AvatarNumber(player.avatarCode));

    // Skipped when the reset just above has already run, and then the start prompt is not added
    // either.
    if (table.seatedCount == 4 && !table.roundResetDone) {
        table::resetTable();
        net::LeaveReset();
        table.roundResetDone = true;
        app::ClearSysmsg(0);
        app::AddSysmsg(0, QString::fromUtf16(kGameStartsSoon));
    }
    if (table.infoCount == 3) {
        // Moved past 3 at once, so the next frame counts 5 and does not come through here again.
        table.infoCount = 4;
        table::buttonPressed[5] = false;
        table::buttonPressed[6] = false;
    }
    table.wealthDoubling = info.wealthDoubling;
    if (table.wealthDoubling == 0) {
        hideWealth();
        return;
    }
    table::lbfont[1]->setText(QStringLiteral("最少金币定倍数"));
    table::lbfont[2]->setText(QStringLiteral("个人金币数封顶"));
    table::lbfont[1]->show();
    table::lbfont[2]->show();
    // Stored before SmallestSeatWealth is called, so the label takes this player's value into
    // account.
    table.seatWealth[at] = table.wealthDoubling;
    showWealth(protocol::SmallestSeatWealth());
}

void OnReadyMark(const wire::Frame& frame) {
    const auto mark = wire::Decode<wire::ReadyMark>(frame);
    if (!mark) FaultExit();
    if (mark->ready == wire::sub::ready) {
        for (int p : protocol::FindPositionByAccount(mark->account))
            if (!table::Nid[std::size_t(p)]->text().isEmpty()) showInFront(OK[std::size_t(p)]);
    }
    if (table.dealtSinceLogin == 0 && otherReadyMarksShown()) resetForNextGame();
}

void OnTableWait(const wire::Frame& frame) {
    const auto status = wire::Decode<wire::TableStatus>(frame);
    if (!status) FaultExit();
    EndRejoinWait();
    // One wait for each arming: repeated status frames do not restart the shuffle. A watcher uses
    // up the arming too, but gets no display.
    if (table.nextGameArmed) {
        table.nextGameArmed = false;
        if (!table.watchMode) {
            if (status->detail == 1) table.shuffleOn = true;
            placeWaitDisplay();
            // Set even when no shuffle starts now, so that the next OnPlayerInfo clears the wait's
            // display.
            table.shufflePending = true;
            if (status->shuffleNow == 1) {
                table::StartShuffleDisplay(QString::fromStdString(table.shuffleAdvertAddress));
                table.shuffleShown = true;
            }
        }
    }
    // This tests the doubling held so far, as OnPlayerInfo left it; the frame's own value is taken
    // over only when that is not zero and no shuffle starts now.
    if (status->shuffleNow == 1 || table.wealthDoubling == 0) {
        hideWealth();
        return;
    }
    table.wealthDoubling = status->wealthDoubling;
    showWealth(table.wealthDoubling);
}

} // namespace vantrel::dispatch
