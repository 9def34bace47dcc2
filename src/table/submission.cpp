// The play submission: the raised cards read by the rules, the readings that beat the table,
// the chooser when several remain, and the play message with the played pictures moved onto
// the table.
#include "app/app.h"
#include "game/messages.h"
#include "net/net.h"
#include "protocol/table_state.h"
#include "protocol/wire/client_messages.h"
#include "table/dialog_place.h"
#include "table/own_play.h"
#include "table/play_display.h"
#include "table/select_form.h"
#include "table/table.h"

#include <QVariant>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace vantrel::table {

namespace {

using protocol::table;

rules::Selection currentSelection() {
    const protocol::SeatRecord& own = table.seats[0];
    return rules::selectionOf(own.cards, own.cardCount, raisedCards());
}

QLabel* ownPicture(std::int16_t slot) {
    if (slot < 0 || slot >= kCardPictureSlots) return nullptr;
    return cardImage[0][std::size_t(slot)];
}

// Closes the chooser, if it is loaded: the next use loads it afresh. A click on one of its own
// labels closes it, so it goes once that click has been handled.
void unload(QPointer<SelectForm>& form) {
    if (!form) return;
    form->hide();
    form->deleteLater();
    form = nullptr;
}

// A wild card on the table gets one of the six frames while frames are left.
void frameWildCard(const QLabel& card, int standsFor) {
    int used = 0;
    for (const WildFrameList& list : wildFrames) used += list.count;
    if (used >= static_cast<int>(imgLzkuang.size())) return;
    WildFrameList& own = wildFrames[0];
    own.frames[std::size_t(own.count++)] = static_cast<std::int16_t>(used);
    showWildFrame(imgLzkuang[std::size_t(used)], card.geometry(), standsFor);
}

// The notice with the rules' reason for refusing the raised cards.
void refuse(const rules::Selection& selection) {
    if (selection.count > kMaxPlayedCards) {
        showRuleNotice(QStringLiteral("一次最多出%1张").arg(kMaxPlayedCards));
        return;
    }
    showRuleNotice(QString::fromStdString(
        rules::refusalReason(selection.inUse(), table.seats[0].cardCount, tablePlay)));
}

void showOwnPlay(const rules::Selection& selection, const rules::Placement& placement) {
    const protocol::SeatRecord& own = table.seats[0];
    const int n = placement.cardCount;
    const QSize played = cardImage[1][0]->size();
    const double start = cardRowStart(own.playAnchorX, n);
    int wildPlaced = 0;
    for (int j = 0; j < n; ++j) {
        const int entry = selection.positions[std::size_t(placement.taken[std::size_t(j)])];
        const rules::HandCard& card = own.cards[std::size_t(entry)];
        // The wild records follow the placed wild cards in order; each carries its stood-for rank.
        const bool wild = rules::isWild(card.code) && wildPlaced < placement.wildCount;
        const int standsFor =
            wild ? rules::standsFor(placement.wildRecords[std::size_t(wildPlaced++)][0] >> 4,
                                    placement.kind)
                 : 0;
        currentPlay[0].slots[std::size_t(j)] = card.pictureSlot;
        formerPlay[0].slots[std::size_t(j)] = card.pictureSlot;
        QLabel* picture = ownPicture(card.pictureSlot);
        if (picture == nullptr) continue;
        picture->hide();
        picture->resize(played);
        picture->move(static_cast<int>(std::lround(start + j * 0.22 * played.width())), own.playAnchorY);
        picture->show();
        // A wild card shows its own face, not the rank it stands for.
        setCardPicture(0, card.pictureSlot, static_cast<std::int16_t>(cardPictureIndex(card.code)));
        picture->raise();
        if (wild) frameWildCard(*picture, standsFor);
    }
    currentPlay[0].count = static_cast<std::int16_t>(n);
}

void takeOutOfHand(const rules::Selection& selection) {
    protocol::SeatRecord& own = table.seats[0];
    rules::RaisedMask played = 0;
    for (int k = 0; k < selection.count; ++k) played |= rules::RaisedMask(1U << selection.positions[std::size_t(k)]);
    int kept = 0;
    for (int j = 0; j < own.cardCount; ++j)
        if ((played & (1U << j)) == 0) own.cards[std::size_t(kept++)] = own.cards[std::size_t(j)];
    own.cardCount = static_cast<std::int16_t>(kept);
}

// The cards left close up around the hand anchor; their tops stay.
void closeUpHand() {
    const protocol::SeatRecord& own = table.seats[0];
    const double step = app::layoutScaleX == 1.0 ? 0.22 : 0.26;
    const double start = cardRowStart(own.handAnchorX, own.cardCount);
    for (int j = 0; j < own.cardCount; ++j) {
        QLabel* picture = ownPicture(own.cards[std::size_t(j)].pictureSlot);
        if (picture == nullptr) continue;
        picture->hide();
        picture->move(static_cast<int>(std::lround(start + j * step * picture->width())), picture->y());
        picture->show();
    }
}

void sendReading(int r, const rules::Selection& selection) {
    const std::optional<rules::Placement> placement =
        rules::placeReading(readings.readings[std::size_t(r)], selection.inUse());
    if (!placement) {
        refuse(selection);
        return;
    }
    table.countdown = app::turnSeconds;
    table.selectionOpen = false;
    net::Disarm(net::kTurnSlot);
    Number->hide();
    Time_Img->hide();
    for (std::size_t i = 0; i < 3; ++i) {
        Operation[i]->hide();
        Operation[i]->setEnabled(false);
    }
    if (!table.turnOpen) return;
    net::QueueFrame(game::PlayMessage(protocol::ownSeatCode(), *placement));
    showOwnPlay(selection, *placement);
    takeOutOfHand(selection);
    closeUpHand();
    showHandButtons();
    hideRuleNotice();
}

void playIfAccepted(int r, const rules::Selection& selection) {
    if (r >= 0 && r < readings.readingCount && rules::accepts(readings.readings[std::size_t(r)], tablePlay))
        sendReading(r, selection);
    else
        refuse(selection);
}

void listReadings(const rules::AcceptedReadings& accepted, const rules::Selection& selection) {
    unload(frmSelect);
    frmSelect = std::make_unique<SelectForm>(app::mainForm.get(), readings.readingCount).release();
    int listed = 0;
    for (const std::int16_t r : accepted.inUse()) {
        listedReadings[std::size_t(listed)] = r;
        // Nine labels: a tenth reading that beats the table could not be shown.
        if (listed < SelectForm::kLabels) {
            ClickLabel* label = frmSelect->lbSelect[std::size_t(listed)];
            label->setText(QString::fromStdString(rules::readingText(readings.readings[std::size_t(r)])));
            if (listed < 4) {
                label->setEnabled(true);
                label->show();
            }
        }
        ++listed;
    }
    frmSelect->lbNext.setEnabled(listed >= 5);
    if (listed >= 2) {
        showOverTable(*frmSelect);
    } else if (listed == 1) {
        chooseListedReading(0);
    } else {
        unload(frmSelect);
        refuse(selection);
    }
}

}  // namespace

void submitPlay() {
    if (!app::mainForm || net::Winsock1 == nullptr || net::Winsock1->State() != 7) return;
    const rules::Selection selection = currentSelection();
    if (selection.count == 0) return;
    if (selection.count > kMaxPlayedCards) {
        refuse(selection);
        return;
    }
    readings = rules::classifySelection(tablePlay.tablePlayKind, selection.inUse(), table.seats[0].cardCount);
    if (readings.readingCount == 0) {
        refuse(selection);
        return;
    }
    if (readings.readingCount == 1) {
        playIfAccepted(0, selection);
        return;
    }
    listReadings(rules::acceptedReadings(readings, tablePlay), selection);
}

void chooseListedReading(int k) {
    closeChooser();
    if (app::mainForm) {
        app::mainForm->raise();
        app::mainForm->activateWindow();
    }
    if (k < 0 || k >= static_cast<int>(listedReadings.size())) return;
    playIfAccepted(listedReadings[std::size_t(k)], currentSelection());
}

void turnChooserPage() {
    if (!frmSelect) return;
    SelectForm& form = *frmSelect;
    const bool toSecond = form.lbNext.text() == QStringLiteral("下一页");
    form.lbNext.setText(toSecond ? QStringLiteral("上一页") : QStringLiteral("下一页"));
    for (int k = 0; k < SelectForm::kLabels; ++k) {
        ClickLabel* label = form.lbSelect[std::size_t(k)];
        const bool firstPage = k < 4;
        // The second page shows only the labels that were given a reading.
        const bool show = toSecond ? !firstPage && !label->text().isEmpty() : firstPage && !label->text().isEmpty();
        label->setEnabled(show);
        label->setVisible(show);
    }
}

void cancelChooser() {
    if (app::mainForm && !app::mainForm->isEnabled()) app::mainForm->setEnabled(true);
    closeChooser();
}

void closeChooser() { unload(frmSelect); }

void showRuleNotice(const QString& reason) {
    if (!app::mainForm) return;
    if (!ChuPai) ChuPai = std::make_unique<RuleNotice>(app::mainForm.get()).release();
    ChuPai->setReason(reason);
    showCentredOverTable(*ChuPai);
}

void hideRuleNotice() {
    if (ChuPai) ChuPai->hide();
}

}  // namespace vantrel::table
