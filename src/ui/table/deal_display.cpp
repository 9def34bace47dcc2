// The deal made visible: the own cards face up in one row, the others' card-back fans, the stock
// of undealt cards, and the seat-shuffle animation shown while the server changes the seats.
#include "rules/hand.h"
#include "ui/sound/sound.h"
#include "ui/table/table.h"
#include "ui/widgets/widget_helpers.h"
#include "ui/window/main_form.h"

#include <QVariant>
#include <algorithm>
#include <cmath>

namespace vantrel::table {

using ui::showInFront;

namespace {

constexpr int kMaxStockPicture = 6; // larger stocks keep the picture they have

} // namespace

void TablePresentation::bringLocationStripToFront() {
    for (QWidget* control :
         {static_cast<QWidget*>(imgLocation), static_cast<QWidget*>(imgword1),
          static_cast<QWidget*>(imgword2), static_cast<QWidget*>(&form_.Location)})
        control->raise();
}

// The stock shrinks with the draws; its count comes with the PlayReport that deals them.
void TablePresentation::showStock(int stock) {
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
    imgAllCards->resize(static_cast<int>(std::lround(own.width() * form_.layoutScaleX)),
                        static_cast<int>(std::lround(own.height() * form_.layoutScaleY)));
    const QLabel& area = form_.Pic1;
    imgAllCards->move((area.width() - imgAllCards->width()) / 2,
                      (area.height() - imgAllCards->height()) / 2 -
                          static_cast<int>(std::lround(10 * form_.layoutScaleY)));
    showInFront(imgAllCards);
}

void TablePresentation::stepShuffleCaption() {
    LblShuffle->setText(shuffleCaptions[std::size_t(shuffleStep)]);
    if (++shuffleStep > 3) shuffleStep = 0;
}

void TablePresentation::showDeal(const game::TableState& state,
                                 const std::array<bool, 4>& receivers, bool fromReport,
                                 bool firstStep) {
    if (sound_.effectsOn) {
        sound_.PlaySound(sound::CommonSoundPath(u"voices/sys010.wav"));
        sound_.SetSoundVolume(sound::kFullVolume);
    }
    if (receivers[0]) {
        layOutOwnHand(state.seats[0]);
        if (!firstStep) bringLocationStripToFront();
    }
    for (int p = 1; p < game::kPositions; ++p)
        if (receivers[std::size_t(p)]) showFan(p, state.seats[std::size_t(p)].cardCount);
    // A Deal carries no stock count: the picture laid out with the game's first deal stays.
    if (fromReport) showStock(state.stockCount);
}

void TablePresentation::layOutOwnHand(const game::SeatRecord& own) {
    const int count = std::clamp<int>(own.cardCount, 0, game::kHandCapacity);
    // On a reduced screen the cards stand a little further apart so their ranks stay readable.
    const double step = form_.layoutScaleX == 1.0 ? 0.22 : 0.26;
    for (int j = 0; j < count; ++j) {
        const rules::HandCard& card = own.cards[std::size_t(j)];
        if (card.pictureSlot < 0 || card.pictureSlot >= kCardPictureSlots) continue;
        QLabel* picture = cardImage[0][std::size_t(card.pictureSlot)];
        picture->setScaledContents(true);
        setCardPicture(0, card.pictureSlot, static_cast<std::int16_t>(cardPictureIndex(card.code)));
        const double width = cardImage[0][0]->width();
        picture->move(static_cast<int>(std::lround(cardRowStart(anchors[0].handX, count) +
                                                   j * step * width * form_.layoutScaleX)),
                      ownRowTop);
        showInFront(picture);
    }
}

void TablePresentation::StartShuffleDisplay(const QString& address) {
    if (!TimerShuffle->property("animates").toBool()) {
        QObject::connect(TimerShuffle, &QTimer::timeout, [this] { stepShuffleCaption(); });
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

void TablePresentation::StopShuffleDisplay() {
    TimerShuffle->stop();
    LblShuffle->hide();
    ImgShuffle->hide();
    WebBrowser2()->hide();
}

} // namespace vantrel::table
