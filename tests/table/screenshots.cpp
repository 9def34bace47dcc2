// Writes screenshots of the table window in the middle of a game, at 1024 x 768 and 800 x 600:
//   table_screenshots <folder>
// The showcase is set the way the game sets it: start-up lays the table out, the catalogue gives
// the pictures, and the layout's own procedures place hands, plays and fans.
#include "app/app.h"
#include "game/table_state.h"
#include "rules/hand.h"
#include "screenshot_run.h"
#include "ui/table/table.h"

#include <QApplication>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace vantrel;

constexpr int kDiamond = 1;
constexpr int kClub = 2;
constexpr int kHeart = 4;
constexpr int kSpade = 8;

struct SamplePlayer {
    int avatar;
    const char* tag;
    const char* nickname;
    const char* coins;
    const char* level;
};

// Position 0 is the own seat.
const std::vector<SamplePlayer> kPlayers = {
    {3, "青龙", "风清扬", "128450金币", "牌坛高手"},
    {14, "白虎", "小桃红", "56200金币", "初露锋芒"},
    {7, "朱雀", "铁算盘", "302900金币", "一代宗师"},
    {12, "玄武", "云中月", "9800金币", "新手上路"},
};

void seatPlayers() {
    for (std::size_t p = 0; p < kPlayers.size(); ++p) {
        const SamplePlayer& player = kPlayers[p];
        table::loadResourcePicture(
            static_cast<std::int16_t>(table::avatarPictureIds[std::size_t(player.avatar)]), u"GIF",
            vantrel::app::tablePresentation->Tou[p]);
        vantrel::app::tablePresentation->Nid[p]->setText(QStringLiteral("[%1] %2").arg(
            QString::fromUtf8(player.tag), QString::fromUtf8(player.nickname)));
        vantrel::app::tablePresentation->Cash[p]->setText(QString::fromUtf8(player.coins));
        vantrel::app::tablePresentation->Level[p]->setText(QString::fromUtf8(player.level));
        for (QLabel* label :
             {vantrel::app::tablePresentation->Nid[p], vantrel::app::tablePresentation->Cash[p],
              vantrel::app::tablePresentation->Level[p]})
            label->raise();
    }
}

// Fourteen cards, two of them wild, sorted the way the deal sorts them, two raised.
void dealOwnHand() {
    game::SeatRecord own;
    const std::vector<rules::CardCode> cards = {
        rules::makeCard(3, kSpade),   rules::makeCard(5, kHeart, true),
        rules::makeCard(17, 0),       rules::makeCard(15, kClub),
        rules::makeCard(14, kSpade),  rules::makeCard(14, kDiamond),
        rules::makeCard(13, kHeart),  rules::makeCard(12, kHeart),
        rules::makeCard(11, kSpade),  rules::makeCard(10, kClub),
        rules::makeCard(9, kDiamond), rules::makeCard(8, kHeart),
        rules::makeCard(7, kClub),    rules::makeCard(6, kSpade)};
    own.cardCount = static_cast<std::int16_t>(cards.size());
    for (std::size_t j = 0; j < cards.size(); ++j)
        own.cards[j] = {cards[j], static_cast<std::int16_t>(j)};
    rules::arrangeHand(own.cards, own.cardCount);
    // The own row: one card width of 0.22 per card at full scale, 0.26 on a reduced screen.
    const double step = app::mainForm->layoutScaleX < 1.0 ? 0.26 : 0.22;
    const double start = vantrel::app::tablePresentation->cardRowStart(
        vantrel::app::tablePresentation->anchors[0].handX, own.cardCount);
    for (int j = 0; j < own.cardCount; ++j) {
        const rules::HandCard& card = own.cards[std::size_t(j)];
        QLabel* picture =
            vantrel::app::tablePresentation->cardImage[0][std::size_t(card.pictureSlot)];
        vantrel::app::tablePresentation->setCardPicture(
            0, card.pictureSlot, static_cast<std::int16_t>(table::cardPictureIndex(card.code)));
        const int left = static_cast<int>(
            std::lround(start + j * step * picture->width() * app::mainForm->layoutScaleX));
        const bool raised = j == 6 || j == 7;
        picture->move(left, raised
                                ? vantrel::app::tablePresentation->ownRowTop - picture->height() / 5
                                : vantrel::app::tablePresentation->ownRowTop);
        picture->show();
        picture->raise();
    }
    // As after a deal, the location strip and its buttons stay in front of the hand.
    for (QLabel* strip :
         {vantrel::app::tablePresentation->imgLocation, vantrel::app::tablePresentation->imgword1,
          vantrel::app::tablePresentation->imgword2, &app::mainForm->Location})
        strip->raise();
}

// A play in front of each other seat, laid out like an uncovered hand, with one wild card framed.
void layPlays() {
    struct Play {
        int position;
        std::vector<rules::CardCode> cards;
        int wild; // the entry that is a wild card
        int fan;  // cards left in the hand
    };
    const std::vector<Play> plays = {
        {1,
         {rules::makeCard(9, kSpade), rules::makeCard(9, kHeart), rules::makeCard(5, kClub, true)},
         2,
         9},
        {2,
         {rules::makeCard(4, kDiamond), rules::makeCard(5, kSpade),
          rules::makeCard(5, kDiamond, true), rules::makeCard(7, kHeart),
          rules::makeCard(8, kClub)},
         2,
         12},
        {3, {rules::makeCard(12, kClub), rules::makeCard(12, kDiamond)}, 0, 5},
    };
    // The fans first: a play lies in front of its seat's hand.
    for (const Play& play : plays)
        vantrel::app::tablePresentation->showFan(play.position, play.fan);
    int frame = 0;
    for (const Play& play : plays) {
        game::SeatRecord seat;
        seat.cardCount = static_cast<std::int16_t>(play.cards.size());
        for (std::size_t i = 0; i < play.cards.size(); ++i)
            seat.cards[i] = {play.cards[i], static_cast<std::int16_t>(i)};
        vantrel::app::tablePresentation->arrangeOtherHand(play.position, seat);
        const QLabel* wild = vantrel::app::tablePresentation
                                 ->cardImage[std::size_t(play.position)][std::size_t(play.wild)];
        QLabel* border = vantrel::app::tablePresentation->imgLzkuang[std::size_t(frame++)];
        border->setGeometry(wild->geometry());
        border->show();
        border->raise();
    }
}

void showTurnDisplays() {
    for (QLabel* button : vantrel::app::tablePresentation->Operation) {
        button->setEnabled(true);
        button->show();
        button->raise();
    }
    // The own turn: the clock stands at the own seat's place.
    const double s = app::mainForm->layoutScaleX;
    vantrel::app::tablePresentation->Time_Img->move(static_cast<int>(800 * s),
                                                    static_cast<int>(550 * s));
    vantrel::app::tablePresentation->Number->move(
        vantrel::app::tablePresentation->Time_Img->x() + static_cast<int>(48 * s),
        vantrel::app::tablePresentation->Time_Img->y() + static_cast<int>(5 * s));
    vantrel::app::tablePresentation->Number->setText(QStringLiteral("8"));
    vantrel::app::tablePresentation->Number->setStyleSheet(
        QStringLiteral("QLabel { color: #00c000; background: transparent; }"));
    for (QLabel* clock :
         {vantrel::app::tablePresentation->Time_Img, vantrel::app::tablePresentation->Number}) {
        clock->show();
        clock->raise();
    }
    // The right seat passed.
    table::loadResourcePicture(238, u"GIF", vantrel::app::tablePresentation->Speak[3]);
    vantrel::app::tablePresentation->Speak[3]->show();
    vantrel::app::tablePresentation->Speak[3]->raise();
    vantrel::app::tablePresentation->lblBeishu->setText(QStringLiteral("4"));
    for (QLabel* multiplier :
         {vantrel::app::tablePresentation->imgBeishu, vantrel::app::tablePresentation->lblBeishu}) {
        multiplier->show();
        multiplier->raise();
    }
    app::mainForm->ClearSysmsg(0);
    app::mainForm->AddSysmsg(0, QStringLiteral("铁算盘 出了 顺子，倍数 4"));
    app::mainForm->AddSysmsg(1, QStringLiteral("云中月 不出"));
    vantrel::app::tablePresentation->Chat->setText(QStringLiteral("大家好，快点出牌吧！"));
}

} // namespace

int main(int argc, char** argv) {
    return vantrel::testing::RunScreenshots(argc, argv, "table", [] {
        vantrel::app::tablePresentation->resetTable();
        seatPlayers();
        dealOwnHand();
        layPlays();
        showTurnDisplays();
    });
}
