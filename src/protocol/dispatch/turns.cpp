// A game as the server runs it: the deal, then one report per action of every seat with the
// cards played or the pass, and the turn that comes next.
#include "app/app.h"
#include "net/net.h"
#include "platform/platform.h"
#include "protocol/dispatch/handlers.h"
#include "protocol/table_state.h"
#include "protocol/wire/wire.h"
#include "table/play_display.h"
#include "table/table.h"

#include <QVariant>
#include <array>
#include <cmath>
#include <limits>

namespace vantrel::dispatch {

namespace {

using protocol::table;
using table::Operation;
namespace report = wire::layout::play_report;

constexpr std::int16_t kBubbleWait = 300; // ms, so a bubble is seen before the next frame
constexpr int kGreen = 65280;

struct Bubbles {
    int pass, bomb, rocket;
};
// Positions 1, 2 and 3.
constexpr std::array<Bubbles, 3> kBubbles = {{{232, 478, 480}, {235, 483, 482}, {238, 479, 481}}};

int Round(double value) {
    return static_cast<int>(std::lround(value));
}

void showInFront(QWidget* control) {
    control->show();
    control->raise();
}

bool startsTrick(int turnKind) {
    return turnKind == wire::sub::firstPlay || turnKind == wire::sub::newTrick ||
           turnKind == wire::sub::handEmptied;
}

// True when every receiving seat keeps room for `cards` more cards (opening: the hands are
// emptied first), so a deal step never writes past a hand.
bool dealFits(std::uint8_t receivers, int cards, bool opening) {
    for (int k = 0; k < protocol::kPositions; ++k) {
        const bool receives = opening || (receivers & (1 << k)) != 0;
        if (!receives) continue;
        const int held =
            opening
                ? 0
                : table.seats[std::size_t(protocol::position(static_cast<std::uint8_t>(1 << k)))]
                      .cardCount;
        if (held + cards > protocol::kHandCapacity) return false;
    }
    return true;
}

void showBubble(int position, int picture) {
    QLabel* bubble = table::Speak[std::size_t(position)];
    table::loadResourcePicture(static_cast<std::int16_t>(picture), u"GIF", bubble);
    showInFront(bubble);
    platform::WaitMilliseconds(kBubbleWait);
}

// Pass, hint, play from the left.
void followLayout() {
    const double s = app::layoutScaleX;
    Operation[2]->move(Round(400 * s), Round(470 * app::layoutScaleY));
    Operation[1]->move(Round(Operation[2]->x() + 1.3 * Operation[0]->width()), Operation[2]->y());
    Operation[0]->move(Round(Operation[1]->x() + 1.3 * Operation[0]->width()), Operation[2]->y());
}

// Hint, play from the left, where pass and hint stand in the follow layout.
void leadLayout() {
    Operation[1]->move(Round(400 * app::layoutScaleX), Round(470 * app::layoutScaleY));
    Operation[0]->move(Round(Operation[1]->x() + 1.3 * Operation[0]->width()), Operation[1]->y());
}

void openOwnTurnButtons(int turnKind) {
    if (turnKind == wire::sub::firstPlay || turnKind == wire::sub::newTrick) {
        leadLayout();
        // Play and hint must take clicks: a pass in an earlier turn left them disabled.
        for (int i = 0; i < 3; ++i) {
            Operation[std::size_t(i)]->setEnabled(true);
            showInFront(Operation[std::size_t(i)]);
        }
        table.ownLead = true;
        Operation[2]->setEnabled(false);
        Operation[2]->hide();
    } else {
        for (int i = 0; i < 3; ++i) {
            Operation[std::size_t(i)]->setEnabled(true);
            showInFront(Operation[std::size_t(i)]);
        }
    }
    if (ClearHintList) ClearHintList();
}

void placeClock(int position) {
    const double s = app::layoutScaleX;
    const double w = table::Time_Img->width();
    const std::array<QPoint, 4> places = {{
        {Round(800 * s), Round(550 * s)},
        {Round(0.2 * w), Round(210 * s)},
        {Round(600 * s), Round(100 * s)},
        {Round(1024 * s - 1.2 * w), Round(210 * s)},
    }};
    table::Time_Img->move(places[std::size_t(position)]);
    table::Number->move(table::Time_Img->x() + Round(48 * s), table::Time_Img->y() + Round(5 * s));
}

void placeStock() {
    QLabel* stock = table::imgAllCards;
    stock->hide();
    stock->setScaledContents(false);
    table::loadResourcePicture(static_cast<std::int16_t>(table::stockPictureIds[0]), u"GIF", stock);
    const double s = app::layoutScaleX;
    stock->resize(Round(stock->width() * s), Round(stock->height() * s));
    stock->setScaledContents(true);
    const QLabel& area = app::mainForm->Pic1;
    stock->move((area.width() - stock->width()) / 2 - Round(10 * s),
                (area.height() - stock->height()) / 2);
    showInFront(stock);
}

// The table made ready for a game: the previous game's table cleared, the start button spent,
// the stock on show.
void openGame(const wire::Deal& deal) {
    table.settlementHold = false;
    table.dealtSinceLogin = 1;
    table.shuffleOn = false;
    table::resetTable();
    net::TimerKeepAlive->stop();
    table.gameInProgress = true;
    startPictureMark = false;
    SpendStartButton();
    if (app::mainForm->windowState() != Qt::WindowNoState && !app::windowHidden) {
        app::mainForm->showNormal();
        app::MinimiseLobby();
        app::mainForm->activateWindow();
    }
    table.nextGameArmed = true;
    if (CloseExitQuestion) CloseExitQuestion();
    net::Disarm(net::kContinueSlot);
    net::Disarm(net::kTurnSlot);
    if (SetArrangeToggle) SetArrangeToggle();
    // The deal answers every ready mark, the own one too: none stands during a game.
    for (QLabel* mark : table::OK)
        mark->hide();
    placeStock();
    table.dealCaption = deal.caption;
    ClearWaitPrompts();
}

// What the settlement compares with at the end, taken once the cards are out.
void captureGameStart() {
    showInFront(table::imgBeishu);
    table::lblBeishu->setText(QStringLiteral("1"));
    showInFront(table::lblBeishu);
    table.wealthMultiplier =
        table.wealthDoubling != 0 ? table::lbwealth->text().toStdString() : "1";
    for (int p = 0; p < protocol::kPositions; ++p)
        table.initialCash[std::size_t(p)] = table::Cash[std::size_t(p)]->text().toStdString();
}

} // namespace

// Only the first deal step of a game opens it. A later step is a draw in the middle of a game
// and adds cards without touching the rest of the table: opening the game again there would
// clear every seat that draws nothing, the own turn and the multiplier. A later step that finds
// no game running is the table being rebuilt after a rejoin, so it opens the game first.
void OnDeal(const wire::Frame& frame) {
    const auto deal = wire::Decode<wire::Deal>(frame);
    const bool first = deal && deal->cardsPerSeat == wire::layout::deal::firstDeal;
    const bool opens = first || !table.gameInProgress;
    if (!deal || !dealFits(deal->receivers, deal->cardsPerSeat, opens)) FaultExit();

    rejoinKey = deal->rejoinKey;
    if (opens) {
        openGame(*deal);
        // The hands start empty, also when a rejoin deals them again.
        table.nextCardPicture = 0;
        for (protocol::SeatRecord& seat : table.seats)
            seat.cardCount = 0;
    }
    table::dealCards(frame, deal->cardsPerSeat);
    if (opens) captureGameStart();
}

void OnPlayReport(const wire::Frame& frame) {
    const auto decoded = wire::Decode<wire::PlayReport>(frame);
    if (!decoded || table.reportCount == std::numeric_limits<std::int16_t>::max()) FaultExit();
    const wire::PlayReport& r = *decoded;
    const bool deals = r.turnKind == wire::sub::firstPlay && r.receivers != 0 &&
                       (r.actor & protocol::ownSeatCode()) != 0;
    if (deals && !dealFits(r.receivers, r.dealtCount, false)) FaultExit();

    EndRejoinWait();
    const int actor = protocol::position(r.actor & 0x0F);
    const int next = protocol::position(r.next & 0x0F);
    for (int i = 4; i <= 6; ++i)
        table::Speak[std::size_t(i)]->hide();
    if (deals) {
        table.stockCount = r.stockCount;
        table::dealCards(frame, r.dealtCount);
    }
    for (int i = 0; i <= 3; ++i)
        table::Speak[std::size_t(i)]->hide();
    for (int i = 0; i <= 2; ++i)
        Operation[std::size_t(i)]->hide();
    ++table.reportCount;
    table.ownHandEmptied = false;
    followLayout();
    table.selectionOpen = false;
    if (startsTrick(r.turnKind)) {
        for (int p = 0; p < protocol::kPositions; ++p) {
            // The cards that empty the own hand stay in view for the settlement.
            if (p == 0 && actor == 0 && r.turnKind == wire::sub::handEmptied)
                table.ownHandEmptied = true;
            else
                table::hidePlay(p, table::currentPlay[std::size_t(p)]);
            table::hideWildFrames(p);
        }
    }
    if (actor != 0 && r.kind >= 10 && r.kind <= 12) {
        const Bubbles& bubbles = kBubbles[std::size_t(actor - 1)];
        showBubble(actor, r.kind == 12 ? bubbles.rocket : bubbles.bomb);
    }
    const table::PlaySlots& actorPlay = table::currentPlay[std::size_t(actor)];
    if (r.playedCount == 0 && actorPlay.count >= 1 && actorPlay.count <= 13) {
        table::hidePlay(actor, actorPlay);
        table::hideWildFrames(actor);
    }
    table.ownLead = false;
    if (r.next != 0 && (r.next & 0x0F) == protocol::ownSeatCode()) {
        table::closeOwnTrick();
        if (startsTrick(r.turnKind)) table::tablePlay.tablePlayKind = rules::CombinationKind::none;
        if (r.turnKind <= 9) openOwnTurnButtons(r.turnKind);
    }
    if (r.next != 0) {
        table.ownTurn = false;
        placeClock(next);
        if (next == 0) {
            table.ownTurn = true;
            table.selectionOpen = true;
            table.turnOpen = true;
        }
        net::Arm(net::kTurnSlot);
        table.countdown = app::windowHidden ? 1 : r.turnSeconds < 2 ? 12 : r.turnSeconds;
        table::showClock(table.countdown, kGreen);
    }
    // Every report carries the table's multiplier, so a pass shows it as well as a play.
    if (r.multiplier >= 1) table::showMultiplier(r.multiplier);
    if (r.playedCount != 0) table::showPlay(frame);
    if (actor != 0 && r.playedCount == 0 && table.reportCount != 1)
        showBubble(actor, kBubbles[std::size_t(actor - 1)].pass);
    if (startsTrick(r.turnKind)) table::tablePlay.tablePlayKind = rules::CombinationKind::none;
    if (r.turnKind == wire::sub::handEmptied) {
        net::Disarm(net::kTurnSlot);
        table::Number->hide();
        table::Time_Img->hide();
    }
}

} // namespace vantrel::dispatch
