// Places every control of the table window that the game uses, for the 1024 x 768 design
// surface: a left or a width is multiplied by layoutScaleX, a top or a height by layoutScaleY.
#include "ui/table/table.h"
#include "ui/widgets/widget_helpers.h"
#include "ui/window/main_form.h"

#include <QFont>
#include <QPixmap>
#include <QVariant>
#include <algorithm>
#include <cmath>

namespace vantrel::table {

using ui::setPointSize;
using ui::showInFront;

namespace {

template <std::size_t N> void hideAll(const LabelArray<N>& controls) {
    for (QLabel* control : controls)
        control->hide();
}

void loadPicture(std::uint16_t id, QLabel* target) {
    loadResourcePicture(static_cast<std::int16_t>(id), u"GIF", target);
}

void emptyPicture(QLabel* control) {
    control->setPixmap(QPixmap());
    control->setProperty("pictureId", QVariant());
}

// Fan sizes of 1 to 20 cards (height, width) on the design surface.
constexpr std::array<FanSize, kFanSizes> kDesignFanSizes = {{
    {103, 78},  {108, 95},  {112, 114}, {117, 131}, {118, 146}, {122, 160}, {125, 171},
    {129, 181}, {131, 188}, {133, 193}, {135, 196}, {136, 202}, {139, 206}, {141, 206},
    {144, 210}, {146, 211}, {148, 211}, {150, 210}, {152, 207}, {152, 207},
}};

struct Anchors {
    int playX, playY, handX, handY;
};
constexpr std::array<Anchors, 4> kDesignAnchors = {{
    {500, 440, 500, 565}, // own seat, at the bottom
    {250, 310, 120, 310}, // left
    {500, 190, 440, 96},  // top
    {760, 310, 810, 310}, // right
}};

struct PanelPlace {
    int left, nidTop, cashTop, levelTop;
};
constexpr std::array<PanelPlace, 4> kPanelPlaces = {{
    {181, 700, 724, 744},
    {165, 15, 40, 64},
    {509, 15, 40, 64},
    {852, 15, 40, 64},
}};
// The labels end before the system lines of the own panel and the next avatar of the top row.
constexpr int kPanelLabelWidth = 130;
constexpr int kPanelLabelHeight = 22;

constexpr std::array<QPoint, 4> kReadyMarkPlaces = {{{460, 630}, {60, 280}, {460, 88}, {900, 280}}};
constexpr std::array<QPoint, 3> kOtherAvatarPlaces = {{{7, 15}, {350, 15}, {693, 15}}};

constexpr int kButtonStep = 70;           // between the table buttons of one row
constexpr int kButtonRowStep = 32;        // between the two rows
constexpr double kOperationSpacing = 1.3; // operation button widths from one left to the next
constexpr int kOperationRightMargin = 10;
constexpr int kBubbleRightMargin = 8;
constexpr int kBubbleGap = 4;
constexpr int kTopAlarmLeft = 590; // the right end of the top fan
constexpr int kTopAlarmTop = 86;   // below the top row of seat panels
constexpr int kSmallestClockType = 6;

} // namespace

int TablePresentation::sx(double design) {
    return static_cast<int>(std::lround(design * form_.layoutScaleX));
}

int TablePresentation::sy(double design) {
    return static_cast<int>(std::lround(design * form_.layoutScaleY));
}

bool TablePresentation::reducedScreen() {
    return form_.layoutScaleX < 1.0;
}

void TablePresentation::place(QWidget* control, double left, double top) {
    control->move(sx(left), sy(top));
}

void TablePresentation::place(QWidget* control, double left, double top, double width,
                              double height) {
    control->setGeometry(sx(left), sy(top), sx(width), sy(height));
}

void TablePresentation::layOutAvatars() {
    place(Tou[0], 10, 668, 85, 90);
    showInFront(Tou[0]);
    createElements(Tou, 1);
    for (std::size_t i = 1; i < Tou.size(); ++i) {
        place(Tou[i], kOtherAvatarPlaces[i - 1].x(), kOtherAvatarPlaces[i - 1].y(), 70, 62);
        showInFront(Tou[i]);
    }
}

void TablePresentation::layOutTableButtons() {
    createElements(AnNiu, 1);
    for (std::size_t i = 0; i < AnNiu.size(); ++i) {
        QLabel* button = AnNiu[i];
        showInFront(button);
        buttonPressed[i] = false;
        buttonHover[i] = false;
        button->resize(sx(i == 0 ? 50 : 60), sy(30));
        // The continue picture, between start and settings, is given to AnNiu(2) by the dispatcher.
        loadPicture(pictureIds().button[i < 3 ? 2 * i : 2 * i + 2], button);
    }
    place(AnNiu[0], 573, 730);
    place(AnNiu[1], 648, 699);
    for (std::size_t i = 2; i < AnNiu.size(); ++i) {
        const QLabel* before = AnNiu[i == 5 ? 1 : i - 1];
        if (i == 5)
            AnNiu[i]->move(before->x(), before->y() + sy(kButtonRowStep));
        else
            AnNiu[i]->move(before->x() + sx(kButtonStep), before->y());
    }
}

void TablePresentation::layOutPanelLabels() {
    createElements(Nid, 1);
    createElements(Cash, 1);
    createElements(Level, 1);
    for (std::size_t p = 0; p < kPanelPlaces.size(); ++p) {
        const PanelPlace& at = kPanelPlaces[p];
        place(Nid[p], at.left, at.nidTop, kPanelLabelWidth, kPanelLabelHeight);
        place(Cash[p], at.left, at.cashTop, kPanelLabelWidth, kPanelLabelHeight);
        place(Level[p], at.left, at.levelTop, kPanelLabelWidth, kPanelLabelHeight);
        for (QLabel* label : {Nid[p], Cash[p], Level[p]})
            label->show();
        if (reducedScreen()) {
            if (p > 0) setPointSize(Cash[p], 8);
            setPointSize(Level[p], 8);
        }
    }
}

void TablePresentation::layOutLocationStrip() {
    QLabel& location = form_.Location;
    place(&location, 760, 668, 250, 20);
    place(imgword1, 640, 659, 57, 13);
    place(imgword2, 640, 675, 57, 13);
    place(imgLocation, 632, 654, 394, 39);
    // At its design place the strip ends two pixels past the table area on a screen 1024 or 800
    // wide; the whole strip moves left until its right end shows.
    const QLabel& area = form_.Pic1;
    const int overhang =
        std::max(0, imgLocation->geometry().right() - (area.x() + area.width() - 1));
    const std::array<QWidget*, 4> strip = {imgLocation, imgword1, imgword2, &location};
    for (QWidget* control : strip) {
        control->move(control->x() - overhang, control->y());
        showInFront(control);
    }
}

void TablePresentation::layOutReadyMarks() {
    createElements(OK, 1);
    for (std::size_t p = 0; p < OK.size(); ++p) {
        OK[p]->hide();
        place(OK[p], kReadyMarkPlaces[p].x(), kReadyMarkPlaces[p].y());
    }
}

void TablePresentation::layOutClock() {
    place(Time_Img, 920, 668 + 90 + 20, 81, 38);
    // The seconds reach to the clock's right edge, and their type is made small enough for three
    // digits (the wait between games can count from 100 up) to show whole.
    const int left = sx(48);
    Number->setGeometry(Time_Img->x() + left, Time_Img->y() + sy(5), Time_Img->width() - left,
                        sy(24));
    if (reducedScreen()) setPointSize(Number, 12);
    while (Number->font().pointSize() > kSmallestClockType &&
           Number->fontMetrics().horizontalAdvance(QStringLiteral("888")) >
               Number->contentsRect().width())
        setPointSize(Number, Number->font().pointSize() - 1);
}

void TablePresentation::layOutOperationButtons() {
    loadPicture(operationPictureIds[0], Operation[0]);
    createElements(Operation, 1);
    place(Operation[2], 400, 470);
    for (std::size_t i = 0; i < Operation.size(); ++i) {
        operationHover[i] = false;
        Operation[i]->resize(i < 3 ? sx(60) : sx(62), i < 3 ? sy(40) : sy(25));
    }
    const int spacing = static_cast<int>(std::lround(kOperationSpacing * Operation[0]->width()));
    // Stacked above the right end of the location strip, inside the table area's right edge.
    const QLabel& area = form_.Pic1;
    for (std::size_t i = 1; i < Operation.size(); ++i) {
        QLabel* button = Operation[i];
        if (i <= 2) {
            loadPicture(operationPictureIds[3 * i], button);
            if (i == 1)
                button->move(Operation[2]->x() + spacing, Operation[2]->y());
            else
                Operation[0]->move(Operation[1]->x() + spacing, Operation[2]->y());
        } else {
            loadPicture(operationPictureIds[2 * i + 3], button);
            button->move(area.x() + area.width() - button->width() - kOperationRightMargin,
                         imgLocation->y() - int(i - 2) * button->height());
        }
    }
    for (QLabel* button : Operation) {
        button->setEnabled(false);
        button->hide();
    }
}

void TablePresentation::createCardPictures() {
    for (std::size_t p = 0; p < cardImage.size(); ++p) {
        createElements(cardImage[p], 1);
        for (QLabel* card : cardImage[p]) {
            card->resize(p == 0 ? sx(90) : sx(80), p == 0 ? sy(120) : sy(108));
            card->hide();
        }
    }
}

void TablePresentation::layOutFans() {
    createElements(shanImage, 1);
    shanImage[0]->setGeometry(10, sy(280), sx(150), sy(150)); // left unscaled, as designed
    place(shanImage[2], 840, 280, 150, 150);
    place(shanImage[1], 430, 90, 150, 150);
    hideAll(shanImage);
}

void TablePresentation::layOutBubbles() {
    createElements(Speak, 1);
    // Bubbles are stretched to their pictures' size on the current scale; the top seat's are
    // a little smaller.
    for (std::size_t i = 0; i < Speak.size(); ++i)
        Speak[i]->resize(i == 2 ? sx(129) : sx(131), i == 2 ? sy(100) : sy(102));
    place(Speak[0], 94, 513);
    place(Speak[1], 8, 280);
    const QLabel* top = Tou[2];
    Speak[2]->move(top->x() + static_cast<int>(0.8 * top->width()),
                   top->y() + static_cast<int>(0.8 * top->height()));
    // The right seat's bubble at its design left would stick out of the table area by a third of
    // its width; it is pulled in to end inside the right edge. Its alarm keeps the design place.
    const QLabel& area = form_.Pic1;
    const int areaRight = area.x() + area.width();
    Speak[3]->move(std::min(sx(936), areaRight - Speak[3]->width() - sx(kBubbleRightMargin)),
                   sy(280));
    // The one-card alarms at their design places would cover the seat's bubble (a bomb shows there
    // with the alarm after a play that leaves one card) and the seat's played cards: a side seat's
    // alarm stands above its bubble, the top seat's right of its fan and above its plays.
    Speak[4]->move(Speak[1]->x(), Speak[1]->y() - Speak[4]->height() - sy(kBubbleGap));
    Speak[5]->move(sx(kTopAlarmLeft), sy(kTopAlarmTop));
    Speak[6]->move(Speak[3]->x(), Speak[3]->y() - Speak[6]->height() - sy(kBubbleGap));
    hideAll(Speak);
}

void TablePresentation::layOutMessagesAndChat() {
    const std::array<QListWidget*, 2>& lines = form_.Sysmsg;
    if (reducedScreen()) {
        const int height = static_cast<int>(std::lround((26 * form_.layoutScaleY + 4) / 2));
        lines[0]->setGeometry(sx(312), static_cast<int>(std::lround(696 * form_.layoutScaleY - 2)),
                              sx(281), height);
    } else {
        lines[0]->setGeometry(312, 696, 281, 13);
    }
    lines[1]->setGeometry(lines[0]->x(), lines[0]->y() + lines[0]->height(), lines[0]->width(),
                          lines[0]->height());
    for (QListWidget* line : lines)
        line->show();
    place(Lbchat, 594, 695, 25, 33);
    Lbchat->show();
    setPointSize(Chat, 10);
    place(Chat, 312, 732, 250, 33);
    Chat->show();
}

void TablePresentation::layOutBird() {
    place(Bird, 936, 680, 82, 80);
    showInFront(Bird);
    WebBrowser1->setGeometry(Bird->x() + 2, Bird->y() + 2, sx(82), sy(80));
}

void TablePresentation::layOutRuleNotes() {
    createElements(lbfont, 1);
    constexpr std::array<int, 3> tops = {280, 312, 344};
    for (std::size_t i = 0; i < lbfont.size(); ++i) {
        lbfont[i]->hide();
        lbfont[i]->move(reducedScreen() ? sx(424) - 10 : 424, sy(tops[i]));
    }
}

void TablePresentation::layOutWealth() {
    wealthBase = 100.0F;
    place(Imgwealth, 8, 617 - wealthBase);
    showInFront(Imgwealth);
    Imgwealth->hide();
    lbwealth->move(reducedScreen() ? sx(56) + 8 : 56, sy(617 - wealthBase));
    setPointSize(lbwealth, 18);
    showInFront(lbwealth);
    lbwealth->hide();
}

void TablePresentation::layoutSeatPanels() {
    createElements(imgLzkuang, 1);
    hideAll(imgLzkuang);
    for (std::size_t k = 0; k < fanSizes.size(); ++k)
        fanSizes[k] = {static_cast<std::int16_t>(sy(kDesignFanSizes[k].height)),
                       static_cast<std::int16_t>(sx(kDesignFanSizes[k].width))};
    layOutAvatars();
    layOutTableButtons();
    layOutPanelLabels();
    layOutLocationStrip();
    layOutReadyMarks();
    imgAllCards->hide();
}

void TablePresentation::layoutTableArea() {
    layOutClock();
    layOutOperationButtons();
    createCardPictures();
    layOutFans();
    layOutBubbles();
    layOutMessagesAndChat();
    layOutBird();
    layOutRuleNotes();
    layOutWealth();
}

void TablePresentation::resetTable() {
    for (std::size_t p = 0; p < kDesignAnchors.size(); ++p) {
        anchors[p] = {static_cast<std::int16_t>(sx(kDesignAnchors[p].playX)),
                      static_cast<std::int16_t>(sy(kDesignAnchors[p].playY)),
                      static_cast<std::int16_t>(sx(kDesignAnchors[p].handX)),
                      static_cast<std::int16_t>(sy(kDesignAnchors[p].handY))};
    }
    ownRowTop = static_cast<std::int16_t>(sy(565));
    for (QLabel* card : cardImage[0]) {
        card->hide();
        card->setEnabled(true);
        card->resize(sx(90), sy(120));
    }
    for (std::size_t p = 1; p < cardImage.size(); ++p)
        hideAll(cardImage[p]);
    for (QLabel* bubble : Speak)
        emptyPicture(bubble);
    hideAll(shanImage);
    hideAll(Operation);
    Time_Img->hide();
    Number->hide();
    hideAll(imgLzkuang);
    currentPlay.fill({});
    formerPlay.fill({});
    wildFrames.fill({});
    tableMultiplier = 1;
    setPointSize(lblBeishu, 18);
    lblBeishu->hide();
    imgBeishu->hide();
    imgAllCards->hide();
    std::fill(playBase.begin() + 1, playBase.end(), std::int16_t{0});
    lastBubblePos = 0;
    hideAll(lbfont);
    lbwealth->setText(QStringLiteral("1"));
    lbwealth->hide();
    Imgwealth->hide();
}

double TablePresentation::cardRowStart(std::int16_t anchorX, int count) const {
    return anchorX - (0.11 * count + 0.39) * 90 * form_.layoutScaleX;
}

int cardPictureIndex(rules::CardCode card) {
    if (card == 0) return kCardBackPicture;
    return 16 * rules::bitIndex(static_cast<std::int16_t>(rules::suitBit(card))) +
           rules::rankOf(card);
}

void TablePresentation::arrangeOtherHand(int position, const game::SeatRecord& seat) {
    if (position < 0 || position > 3) return;
    const SeatAnchors& anchor = anchors[std::size_t(position)];
    const int count = std::clamp<int>(seat.cardCount, 0, game::kHandCapacity);
    const double start = cardRowStart(anchor.playX, count) + 40 * form_.layoutScaleX;
    for (int j = 0; j < count; ++j) {
        const rules::HandCard& card = seat.cards[std::size_t(j)];
        if (card.pictureSlot < 0 || card.pictureSlot >= kCardPictureSlots) continue;
        QLabel* picture = cardImage[std::size_t(position)][std::size_t(card.pictureSlot)];
        setCardPicture(static_cast<std::int16_t>(position), card.pictureSlot,
                       static_cast<std::int16_t>(cardPictureIndex(card.code)));
        picture->move(static_cast<int>(std::lround(start + j * 0.22 * picture->width())),
                      anchor.playY);
        showInFront(picture);
    }
}

void TablePresentation::showFan(int position, int cards) {
    if (position < 1 || position > 3) return;
    QLabel* fan = shanImage[std::size_t(position - 1)];
    if (cards < 1) {
        fan->hide();
        return;
    }
    const int shown = std::min(cards, kFanPictures);
    fan->setScaledContents(false);
    loadPicture(fanPictureIds[std::size_t(position)][std::size_t(shown - 1)], fan);
    if (reducedScreen()) {
        const FanSize& size = fanSizes[std::size_t(shown - 1)];
        fan->setScaledContents(true);
        fan->resize(size.width, size.height);
    }
    showInFront(fan);
    // A seat's play lies partly on its fan (the top seat's always does) and stays readable.
    raiseShownPlay(position);
}

} // namespace vantrel::table
