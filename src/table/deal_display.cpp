// The deal made visible: the own cards face up in one row, the others' card-back fans, the stock
// of undealt cards, and the seat-shuffle animation shown while the server changes the seats.
#include "app/app.h"
#include "protocol/table_state.h"
#include "protocol/wire/wire.h"
#include "rules/hand.h"
#include "sound/sound.h"
#include "table/own_play.h"
#include "table/play_display.h"
#include "table/table.h"

#include <QVariant>
#include <algorithm>
#include <cmath>

namespace vantrel::table {

namespace {

using protocol::table;

constexpr int kFirstDealCards = 16; // the own cards of the first deal step
constexpr int kLaterDealCards = 84; // the own cards of a later step
constexpr int kLaterDealSeats = 80; // the seats a later step deals to
constexpr int kDealStepCount = 11;  // 5: the first deal step of a game
constexpr int kMaxStockPicture = 6; // larger stocks keep the picture they have

void showInFront(QWidget* control) {
    control->show();
    control->raise();
}

rules::CardCode cardAt(const wire::Frame& frame, std::size_t first) {
    // Callers hand over frames their decoder accepted, so every card fits.
    return wire::ReadU32(frame, first).value_or(0);
}

// Left of card j of a row of `count` own cards; the start keeps the full-size formula on every
// screen, the step between cards is `step` card widths.
int ownCardLeft(int count, int j, double step) {
    const double width = cardImage[0][0]->width();
    return static_cast<int>(std::lround(cardRowStart(table.seats[0].handAnchorX, count) +
                                        j * step * width * app::layoutScaleX));
}

void showOwnCard(const rules::HandCard& card, int count, int j) {
    if (card.pictureSlot < 0 || card.pictureSlot >= kCardPictureSlots) return;
    QLabel* picture = cardImage[0][std::size_t(card.pictureSlot)];
    picture->setScaledContents(true);
    setCardPicture(0, card.pictureSlot, static_cast<std::int16_t>(cardPictureIndex(card.code)));
    picture->move(ownCardLeft(count, j, 0.22), ownRowTop);
    showInFront(picture);
}

void bringLocationStripToFront() {
    for (QWidget* control :
         {static_cast<QWidget*>(imgLocation), static_cast<QWidget*>(imgword1),
          static_cast<QWidget*>(imgword2), static_cast<QWidget*>(&app::mainForm->Location)})
        control->raise();
}

// The stock shrinks with the draws; its count comes with the PlayReport that deals them.
void showStock() {
    const int stock = table.stockCount;
    if (stock <= 0) {
        imgAllCards->hide();
        return;
    }
    if (stock > kMaxStockPicture) return;
    imgAllCards->setScaledContents(false);
    loadResourcePicture(static_cast<std::int16_t>(stockPictureIds[std::size_t((stock + 2) / 4)]),
                        u"GIF", imgAllCards);
    const QSize own = imgAllCards->size();
    imgAllCards->setScaledContents(true);
    imgAllCards->resize(static_cast<int>(std::lround(own.width() * app::layoutScaleX)),
                        static_cast<int>(std::lround(own.height() * app::layoutScaleY)));
    const QLabel& area = app::mainForm->Pic1;
    imgAllCards->move((area.width() - imgAllCards->width()) / 2,
                      (area.height() - imgAllCards->height()) / 2 -
                          static_cast<int>(std::lround(10 * app::layoutScaleY)));
    showInFront(imgAllCards);
}

void dealFirstStep(const wire::Frame& frame, int cards) {
    rules::HandCards& own = table.seats[0].cards;
    const int count = table.seats[0].cardCount;
    for (int j = 0; j < cards; ++j) {
        const auto entry = std::size_t(count + j);
        own[entry] = {cardAt(frame, std::size_t(kFirstDealCards + 4 * j)), table.nextCardPicture};
        for (int p = 1; p < protocol::kPositions; ++p)
            table.seats[std::size_t(p)].cards[entry].pictureSlot = table.nextCardPicture;
        ++table.nextCardPicture;
        showOwnCard(own[entry], cards, j);
    }
    for (protocol::SeatRecord& seat : table.seats)
        seat.cardCount = static_cast<std::int16_t>(seat.cardCount + cards);
    arrangeOwnHand();
    for (int p = 1; p < protocol::kPositions; ++p)
        showFan(p, table.seats[std::size_t(p)].cardCount);
}

void dealLaterStep(const wire::Frame& frame, int cards) {
    const std::uint8_t receivers = frame[kLaterDealSeats];
    for (int k = 0; k < protocol::kPositions; ++k) {
        if ((receivers & (1 << k)) == 0) continue;
        const int p = protocol::position(static_cast<std::uint8_t>(1 << k));
        protocol::SeatRecord& seat = table.seats[std::size_t(p)];
        for (int j = 0; j < cards; ++j) {
            rules::HandCard& entry = seat.cards[std::size_t(seat.cardCount)];
            entry.pictureSlot = static_cast<std::int16_t>(table.nextCardPicture + j);
            if (p == 0) {
                entry.code = cardAt(frame, std::size_t(kLaterDealCards + 4 * j));
                showOwnCard(entry, cards, j);
            }
            ++seat.cardCount;
        }
        if (p == 0) {
            arrangeOwnHand();
            bringLocationStripToFront();
        } else {
            showFan(p, seat.cardCount);
        }
    }
    table.nextCardPicture = static_cast<std::int16_t>(table.nextCardPicture + cards);
}

void stepShuffleCaption() {
    LblShuffle->setText(shuffleCaptions[std::size_t(shuffleStep)]);
    if (++shuffleStep > 3) shuffleStep = 0;
}

} // namespace

void dealCards(const wire::Frame& frame, int cards) {
    if (sound::effectsOn) {
        sound::PlaySound(sound::CommonSoundPath(u"voices/sys010.wav"));
        sound::SetSoundVolume(sound::kFullVolume);
    }
    if (frame[kDealStepCount] == wire::layout::deal::firstDeal &&
        frame[wire::offset::command] == static_cast<std::uint8_t>(wire::ServerCommand::Deal))
        dealFirstStep(frame, cards);
    else
        dealLaterStep(frame, cards);
    // The Deal itself carries no stock count: the picture its handler placed stays.
    if (frame[wire::offset::command] != static_cast<std::uint8_t>(wire::ServerCommand::Deal))
        showStock();
    showHandButtons();
}

void layOutOwnHand() {
    const protocol::SeatRecord& own = table.seats[0];
    const int count = std::clamp<int>(own.cardCount, 0, protocol::kHandCapacity);
    // On a reduced screen the cards stand a little further apart so their ranks stay readable.
    const double step = app::layoutScaleX == 1.0 ? 0.22 : 0.26;
    for (int j = 0; j < count; ++j) {
        const rules::HandCard& card = own.cards[std::size_t(j)];
        if (card.pictureSlot < 0 || card.pictureSlot >= kCardPictureSlots) continue;
        QLabel* picture = cardImage[0][std::size_t(card.pictureSlot)];
        setCardPicture(0, card.pictureSlot, static_cast<std::int16_t>(cardPictureIndex(card.code)));
        picture->move(ownCardLeft(count, j, step), ownRowTop);
        showInFront(picture);
    }
}

void arrangeOwnHand() {
    protocol::SeatRecord& own = table.seats[0];
    rules::arrangeHand(own.cards, std::clamp<int>(own.cardCount, 0, protocol::kHandCapacity));
    layOutOwnHand();
}

void StartShuffleDisplay(const QString& address) {
    if (!TimerShuffle->property("animates").toBool()) {
        QObject::connect(TimerShuffle, &QTimer::timeout, [] { stepShuffleCaption(); });
        TimerShuffle->setProperty("animates", true);
    }
    showInFront(ImgShuffle);
    showInFront(LblShuffle);
    LblShuffle->setText(shuffleCaptions[0]);
    shuffleStep = 0;
    TimerShuffle->start(300);
    platform::WebPane* pane = WebBrowser2();
    pane->Navigate(address);
    if (!advertPaneFailed) showInFront(pane);
}

void StopShuffleDisplay() {
    TimerShuffle->stop();
    LblShuffle->hide();
    ImgShuffle->hide();
    WebBrowser2()->hide();
}

} // namespace vantrel::table
