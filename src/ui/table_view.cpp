/*
 * Turns the events of the game session into changes of the table's controls, and mouse and
 * keyboard input on those controls into calls of the session. TableView::apply hands an event to
 * the Apply visitor, whose overloads read the session's table state as it stands after the step
 * and call the drawing helpers. The other way, eventFilter sorts input by control and event type
 * and reaches the session through act, which then tells the host that a call was made. Hover
 * flags, current plays and wild-card frames live in the TablePresentation that both directions
 * share.
 */
#include "ui/table_view.h"

#include "game/amounts.h"
#include "platform/platform.h"
#include "ui/chat/chat.h"
#include "ui/results/results.h"
#include "ui/sound/settings_dialog.h"
#include "ui/sound/sound.h"
#include "ui/table/select_form.h"
#include "ui/table/table.h"
#include "ui/widgets/image_catalogue.h"
#include "ui/widgets/widget_helpers.h"
#include "ui/window/dialog_place.h"
#include "ui/window/main_form.h"

#include <QFont>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QTime>
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <variant>

namespace vantrel::ui {

namespace {

using game::Session;

// The start button has its own constant because its picture depends on the session; TableButton
// below leaves its index 2 out.
constexpr int kStartButton = 2;
constexpr int kLeadHintLift = 20; // the lead's hint raises its cards a little less than a click
// The numbers carry red in the lowest byte and green in the next: 255 is full red, and 65280 is
// 255 * 256, full green.
constexpr int kGreen = 65280;
constexpr int kRed = 255;
constexpr int kBlack = 0;

// Entries of the button picture ids for the start button's two faces, each normal then hover.
constexpr std::size_t kStartFace = 4;
// With two faces the start button takes entries 4 to 7, one pair more than the other buttons. That
// is why tableButtonFace adds 2 for the buttons after it: button 3 begins at entry 8, not 6.
constexpr std::size_t kContinueFace = 6;

// The order is that of the Operation labels and of kOperations. Loops run from kPlay to kPass and
// from kArrange to kRestore, and operationPicture works out picture entries from the same numbers,
// so a new value in the middle would upset all of these.
enum OperationIndex : int { kPlay, kHint, kPass, kArrange, kFormer, kRestore };
// The keys of the buttons that serve the own hand, beside F1 (hide the table) on the same row.
struct HandButtonKey {
    int key;
    Session::OperationButton button;
    int index;
};
// In each row, index picks the label whose hidden state is tested and button is what the session
// is told, so both must mean the same button.
constexpr std::array<HandButtonKey, 3> kHandButtonKeys = {{
    {Qt::Key_F2, Session::OperationButton::arrange, kArrange},
    {Qt::Key_F3, Session::OperationButton::former, kFormer},
    {Qt::Key_F4, Session::OperationButton::restore, kRestore},
}};
// Indexed by the position of the clicked label in Operation, so the order must match
// OperationIndex.
constexpr std::array<Session::OperationButton, 6> kOperations = {
    Session::OperationButton::play,   Session::OperationButton::hint,
    Session::OperationButton::pass,   Session::OperationButton::arrange,
    Session::OperationButton::former, Session::OperationButton::restore};

enum TableButton : int {
    kSend = 0,
    kChat = 1,
    kSettings = 3,
    kHide = 4,
    kResult = 5,
    kHistory = 6,
    kRules = 7,
    kExit = 8,
};

// The bubble pictures of positions 1, 2 and 3.
struct Bubbles {
    int pass, bomb, rocket;
};
// Row 0 belongs to position 1, so showBubble subtracts one: a pass at position 2 reads row 1 and
// gets picture 235. Position 0 has no row.
constexpr std::array<Bubbles, 3> kBubbles = {{{232, 478, 480}, {235, 483, 482}, {238, 479, 481}}};

const char* const kWaitPrompts[] = {game::kGameStartsSoon, game::kPressContinue,
                                    game::kWatchedGameOver};

// Halves go away from zero, so 17.5 becomes 18 and -17.5 becomes -18.
int Round(double value) {
    return static_cast<int>(std::lround(value));
}

// The session's strings are read as UTF-8, which is what fromStdString expects.
QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// The loader takes a signed 16-bit id, so the unsigned ids of the tables pass unchanged up to
// 32767.
void loadPicture(std::uint16_t id, QLabel* target) {
    table::loadResourcePicture(static_cast<std::int16_t>(id), u"GIF", target);
}

void playEffect(table::TablePresentation& table, const std::string& file) {
    // With effects off the volume is left alone as well, so a voice that is still playing is not
    // touched.
    if (!table.sound().effectsOn) return;
    table.sound().PlaySound(sound::CommonSoundPath(QString::fromStdString(file)));
    table.sound().SetSoundVolume(sound::kFullVolume);
}

bool tableMinimised(const table::TablePresentation& table) {
    return table.form().isMinimized();
}

// "h:m:s" of the current time, each a plain number.
QString clockText() {
    // The parts are not padded with zeros: 09:05:07 reads 9:5:7.
    const QTime now = QTime::currentTime();
    return QStringLiteral("%1:%2:%3").arg(now.hour()).arg(now.minute()).arg(now.second());
}

// ---- seats and the wait between games ---------------------------------------------------------

void fillSeatPanel(table::TablePresentation& table, const game::SeatFilled& e,
                   const game::TableState& state) {
    // The position, the ready level and the avatar number serve as subscripts without a check, so
    // the event must carry values inside the three tables.
    const auto at = std::size_t(e.position);
    const game::PlayerRecord& player = state.players[at];
    // A player seated takes the seat-shuffle page away.
    table.WebBrowser2()->hide();
    // This only prepares the ready picture; the ReadyMarkShown event brings the mark to the front.
    loadPicture(table::readyPictureIds[std::size_t(e.readyLevel)], table.OK[at]);
    loadPicture(table::avatarPictureIds[std::size_t(e.avatar)], table.Tou[at]);
    table.Nid[at]->setText(QStringLiteral("[") + Text(player.tag) + QStringLiteral("] ") +
                           Text(player.nickname));
    table.Cash[at]->setText(Text(e.cash));
    table.Level[at]->setText(Text(player.levelTitle));
    for (QLabel* label : {table.Nid[at], table.Cash[at], table.Level[at]})
        label->raise();
    // The two result windows get the name and avatar as well, so that they are filled in before a
    // settlement or a board is shown.
    const QString name = Text(player.nickname);
    const std::string avatar = std::to_string(e.avatar);
    results::Score(table.form()).ID[at]->setText(name);
    results::ShowAvatar(results::Score(table.form()).Tou[at], avatar);
    results::Hero(table.form()).ID[at]->setText(name);
    results::ShowAvatar(results::Hero(table.form()).Tou[at], avatar);
}

void emptySeatPanel(table::TablePresentation& table, int position, bool captions) {
    const auto p = std::size_t(position);
    table.OK[p]->hide();
    table.Tou[p]->clear();
    // Without captions the name, money and level stay readable, while the ready mark and the
    // avatar go in either case.
    if (!captions) return;
    for (QLabel* caption : {table.Nid[p], table.Cash[p], table.Level[p]})
        caption->clear();
}

void clearBoardPosition(table::TablePresentation& table, int position) {
    const auto p = std::size_t(position);
    // Each window is touched only if it is loaded already; a window that was never used has
    // nothing to clear.
    if (results::HeroLoaded(table.form())) {
        results::Hero(table.form()).Tou[p]->clear();
        results::Hero(table.form()).ID[p]->clear();
    }
    if (results::ScoreLoaded(table.form())) {
        results::Score(table.form()).Tou[p]->clear();
        results::Score(table.form()).ID[p]->clear();
    }
}

void setStartFace(table::TablePresentation& table, std::size_t face) {
    loadPicture(table.pictureIds().button[face], table.AnNiu[kStartButton]);
}

// lbwealth shows the value in the font size and place the wealth label's rule gives it.
void setWealthLabel(table::TablePresentation& table, std::int32_t value) {
    QLabel* label = table.lbwealth;
    label->setText(QString::number(value));
    // s is the layout scale and b the base that is taken off the design heights before scaling. At
    // scale 1 a value of 50 stands at x 56 and y 618 - b, while 120 stands at x 52 and y 622 - b,
    // four pixels to the left and lower.
    const double s = table.form().layoutScaleX;
    const double b = table.wealthBase;
    // Up to two digits in large type; three and more smaller, a little to the left and lower.
    const bool twoDigits = value < 100;
    double left = 0;
    double top = 0;
    if (s >= 1) {
        left = twoDigits ? 56 * s : 56 * s - 4 * s;
        top = twoDigits ? (618 - b) * s : 3 * s + (619 - b) * s;
    } else {
        // Below full scale fixed pixels are added to the left edge. At 0.8 a value of 50 gets 44.8
        // + 8 = 52.8, so x 53, and 120 gets 44.8 - 3.2 + 10 = 51.6, so x 52.
        left = twoDigits ? 56 * s + 8 : 56 * s - 4 * s + 10;
        top = twoDigits ? (620 - b) * s : 5 * s + (616 - b) * s;
    }
    setPointSize(label, twoDigits ? 18 : 13);
    label->move(Round(left), Round(top));
}

void showWealth(table::TablePresentation& table, const game::WealthShown& e) {
    // When the event carries no notes, the two rule lines are left as they are; they are not
    // hidden here.
    if (e.notes) {
        table.lbfont[1]->setText(QStringLiteral("最少金币定倍数"));
        table.lbfont[2]->setText(QStringLiteral("个人金币数封顶"));
        table.lbfont[1]->show();
        table.lbfont[2]->show();
    }
    setWealthLabel(table, e.value);
    table.Imgwealth->show();
    showInFront(table.lbwealth);
}

// The clock, the shuffle display and its pane stand beside the wealth mark during the wait.
void placeWaitDisplay(table::TablePresentation& table) {
    // Every place is derived from the one before: the clock from the wealth mark, the number from
    // the clock, the shuffle picture from both, and caption and pane from the picture. The wealth
    // mark must therefore be in place first. At scale 1, with a mark 48 wide at (10, 500), the
    // clock goes to (8, 380) and the number to (56, 385).
    const double s = table.form().layoutScaleX;
    QLabel* clock = table.Time_Img;
    const QLabel* wealth = table.Imgwealth;
    clock->move(wealth->x() + wealth->width() - Round(50 * s), wealth->y() - Round(120 * s));
    table.Number->move(clock->x() + Round(48 * s), clock->y() + Round(5 * s));
    QLabel* picture = table.ImgShuffle;
    picture->move(clock->x() + clock->width() + Round(6 * s), table.Number->y() + Round(2 * s));
    table.LblShuffle->move(picture->x(), picture->y() + Round(6 * s));
    table.WebBrowser2()->setGeometry(picture->x(), picture->y() + picture->height(),
                                     picture->width(), 2 * picture->height());
}

int colourValue(game::ClockColour colour) {
    switch (colour) {
    case game::ClockColour::green:
        return kGreen;
    case game::ClockColour::red:
        return kRed;
    // Black leaves the switch for the common return below, which also answers for a value outside
    // the enumeration.
    case game::ClockColour::black:
        break;
    }
    return kBlack;
}

void hideClock(table::TablePresentation& table) {
    table.Number->hide();
    table.Time_Img->hide();
}

// ---- a game -------------------------------------------------------------------------------------

void placeStock(table::TablePresentation& table) {
    QLabel* stock = table.imgAllCards;
    stock->hide();
    // Stretching is off while the picture loads, so that the label can take the picture's own size
    // and the scaling starts from there. Otherwise each game would scale the result of the last
    // one: 100 pixels at 0.8 would become 80, then 64.
    stock->setScaledContents(false);
    loadPicture(table::stockPictureIds[0], stock);
    const double s = table.form().layoutScaleX;
    stock->resize(Round(stock->width() * s), Round(stock->height() * s));
    stock->setScaledContents(true);
    const QLabel& area = table.form().Pic1;
    // Centred over Pic1 and then moved a little to the left: at scale 1, in an area 1000 wide, a
    // stock of 100 goes to 450 - 10 = 440.
    stock->move((area.width() - stock->width()) / 2 - Round(10 * s),
                (area.height() - stock->height()) / 2);
    showInFront(stock);
}

// A game's first deal: the ready marks and the wait's prompts go, the stock is laid out.
void openGame(table::TablePresentation& table) {
    table.form().CloseExitDialog();
    for (QLabel* mark : table.OK)
        mark->hide();
    placeStock(table);
    table.AnNiu[kStartButton]->hide();
    // Which prompt was shown, and in which of the two lists, is not tracked, so the three texts
    // are removed from both.
    for (int list = 0; list < 2; ++list)
        for (const char* prompt : kWaitPrompts)
            table.form().RemoveSysmsg(list, QString::fromUtf8(prompt));
}

// Pass, hint, play from the left.
void followLayout(table::TablePresentation& table) {
    // The buttons stand 1.3 widths of the play button apart. At scale 1 with a width of 60, pass
    // is at 400, hint at 478 and play at 556. The moves must run in this order, since each reads
    // the place of the button before it.
    const double s = table.form().layoutScaleX;
    table.Operation[2]->move(Round(400 * s), Round(470 * table.form().layoutScaleY));
    table.Operation[1]->move(Round(table.Operation[2]->x() + 1.3 * table.Operation[0]->width()),
                             table.Operation[2]->y());
    table.Operation[0]->move(Round(table.Operation[1]->x() + 1.3 * table.Operation[0]->width()),
                             table.Operation[2]->y());
}

// Hint, play from the left, where pass and hint stand in the follow layout.
void leadLayout(table::TablePresentation& table) {
    // The pass button is not moved here because openOwnTurnButtons hides it for a lead. With the
    // same width of 60, hint takes 400 and play 478.
    table.Operation[1]->move(Round(400 * table.form().layoutScaleX),
                             Round(470 * table.form().layoutScaleY));
    table.Operation[0]->move(Round(table.Operation[1]->x() + 1.3 * table.Operation[0]->width()),
                             table.Operation[1]->y());
}

void openOwnTurnButtons(table::TablePresentation& table, bool lead) {
    // For a follow nothing is moved: the buttons are expected where followLayout put them when the
    // ActionPromptsHidden event was applied.
    if (lead) leadLayout(table);
    // Play and hint must take clicks: a pass in an earlier turn left them disabled.
    for (int i = kPlay; i <= kPass; ++i) {
        table.Operation[std::size_t(i)]->setEnabled(true);
        showInFront(table.Operation[std::size_t(i)]);
    }
    if (!lead) return;
    // The loop has just shown pass along with the others, so for a lead it is taken back. Changing
    // the enabled state also makes eventFilter set the matching picture.
    table.Operation[kPass]->setEnabled(false);
    table.Operation[kPass]->hide();
}

void placeClock(table::TablePresentation& table, int position) {
    // Position 1 keeps 0.2 clock widths from the left edge, and position 3 as much from the right
    // edge of a table 1024 wide. At scale 1 with a clock of 80, these are x 16 and x 928, where
    // the clock ends at 1008. Heights are scaled by the horizontal scale too.
    const double s = table.form().layoutScaleX;
    const double w = table.Time_Img->width();
    const std::array<QPoint, 4> places = {{
        {Round(800 * s), Round(550 * s)},
        {Round(0.2 * w), Round(210 * s)},
        {Round(600 * s), Round(100 * s)},
        {Round(1024 * s - 1.2 * w), Round(210 * s)},
    }};
    // The number is placed from the clock's new position, so the clock must move first. The
    // position must be 0 to 3.
    table.Time_Img->move(places[std::size_t(position)]);
    table.Number->move(table.Time_Img->x() + Round(48 * s), table.Time_Img->y() + Round(5 * s));
}

void showBubble(table::TablePresentation& table, int position, game::Bubble bubble) {
    // The position must be 1 to 3; the subtraction would turn 0 into a huge subscript.
    const Bubbles& pictures = kBubbles[std::size_t(position - 1)];
    // Whatever is neither a pass nor a rocket gets the bomb picture.
    const int picture = bubble == game::Bubble::pass     ? pictures.pass
                        : bubble == game::Bubble::rocket ? pictures.rocket
                                                         : pictures.bomb;
    QLabel* label = table.Speak[std::size_t(position)];
    table::loadResourcePicture(static_cast<std::int16_t>(picture), u"GIF", label);
    showInFront(label);
}

void clearTrick(table::TablePresentation& table, bool ownCardsStay) {
    for (int p = 0; p < game::kPositions; ++p) {
        // The flag spares just the played cards of position 0; wild-card frames go at every
        // position, the own one included.
        if (p != 0 || !ownCardsStay) table.hidePlay(p, table.currentPlay[std::size_t(p)]);
        table.hideWildFrames(p);
    }
}

void showSelection(table::TablePresentation& table, const game::SelectionChanged& e,
                   const game::SeatRecord& own) {
    for (int j = 0; j < own.cardCount; ++j) {
        const std::int16_t slot = own.cards[std::size_t(j)].pictureSlot;
        // A card whose slot lies outside the row has no picture to move and is skipped. The other
        // loops over hands in this code do the same.
        if (slot < 0 || slot >= table::kCardPictureSlots) continue;
        QLabel* picture = table.cardImage[0][std::size_t(slot)];
        // A click lifts by a fifth of the card height in whole pixels, so a card 108 high rises by
        // 21, against 20 for the lead's hint.
        const int lift = e.byLeadHint ? kLeadHintLift : picture->height() / 5;
        // raised has one bit per entry of the hand, not per picture slot: a value of 5 lifts
        // entries 0 and 2.
        const bool raised = (e.raised & (1U << j)) != 0;
        // The height is set from ownRowTop and not from the present place, so applying the same
        // selection twice does not lift a card twice.
        picture->move(picture->x(), raised ? table.ownRowTop - lift : table.ownRowTop);
    }
}

void showHandButtons(table::TablePresentation& table, bool shown) {
    // Arrange, previous round and restore serve the own cards.
    for (int i = kArrange; i <= kRestore; ++i) {
        QLabel* button = table.Operation[std::size_t(i)];
        // The buttons are disabled as well as hidden, so eventFilter also resets their hover flag
        // and picture.
        button->setEnabled(shown);
        button->setVisible(shown);
        if (shown) button->raise();
    }
}

// ---- the end of a game ------------------------------------------------------------------------

// Another position's hand face up where its plays lay; position 0's, watched, takes the place of
// its face-down row.
void revealHand(table::TablePresentation& table, int position, const game::SeatRecord& seat) {
    const auto p = std::size_t(position);
    table.hidePlay(position, table.currentPlay[p]);
    // All the pictures of the row are hidden, not just those of the cards left, so no face-down
    // card remains beside the revealed hand.
    if (position == 0)
        for (QLabel* picture : table.cardImage[0])
            picture->hide();
    for (int j = 0; j < seat.cardCount; ++j) {
        const std::int16_t slot = seat.cards[std::size_t(j)].pictureSlot;
        if (slot < 0 || slot >= table::kCardPictureSlots) continue;
        QLabel* picture = table.cardImage[p][std::size_t(slot)];
        // The pictures are stretched to 80 by 108 design pixels before arrangeOtherHand is called
        // for the row, so that it finds them at their final size.
        picture->setScaledContents(true);
        picture->resize(Round(80 * table.form().layoutScaleX),
                        Round(108 * table.form().layoutScaleY));
        showInFront(picture);
    }
    table.arrangeOtherHand(position, seat);
}

// The own cards left move down to the row of the plays; none stay when the own hand emptied.
void layOutOwnHandForSettlement(table::TablePresentation& table, const game::TableState& state) {
    if (state.ownHandEmptied) {
        for (QLabel* picture : table.cardImage[0])
            picture->hide();
        return;
    }
    const game::SeatRecord& own = state.seats[0];
    // The first picture of position 1 serves as the measure of a played card, as it does in
    // showOwnPlay, so that row must have been created.
    const QSize size = table.cardImage[1][0]->size();
    const double start = table.cardRowStart(table.anchors[0].playX, own.cardCount);
    for (int j = 0; j < own.cardCount; ++j) {
        const std::int16_t slot = own.cards[std::size_t(j)].pictureSlot;
        if (slot < 0 || slot >= table::kCardPictureSlots) continue;
        QLabel* picture = table.cardImage[0][std::size_t(slot)];
        picture->resize(size);
        // Cards overlap, each showing 0.22 of its width. From a start of 300 with cards 80 wide
        // they go to 300, 318 and 335. Each place is worked out from the start, so rounding errors
        // do not add up.
        picture->move(Round(start + j * 0.22 * size.width()), picture->y());
        picture->show();
    }
}

void showSettlement(table::TablePresentation& table, const game::GameSettled& e,
                    const game::TableState& state) {
    const game::Settlement& s = e.settlement;
    results::ScoreForm& score = results::Score(table.form());
    results::HeroForm& hero = results::Hero(table.form());
    for (QLabel* fan : table.shanImage)
        fan->hide();
    for (QLabel* total : hero.sunScore)
        total->show();
    // A spectator has no own hand to lay out; position 0 is then treated like the others, through
    // revealHand, if the settlement reveals it.
    if (!state.watchMode) layOutOwnHandForSettlement(table, state);
    // Each group of report lines goes to the State list of the same number, so there must be no
    // more groups than lists.
    for (std::size_t list = 0; list < s.lines.size(); ++list)
        for (const std::string& line : s.lines[list])
            score.State[list]->addItem(Text(line));
    for (int p = 0; p < game::kPositions; ++p) {
        const auto at = std::size_t(p);
        if (s.revealed[at]) revealHand(table, p, state.seats[at]);
        results::SetForeColour(score.State[at], s.gain[at] ? results::kRed : results::kBlack);
        // A line is added for each settled game and none is replaced, which is what lets
        // showLastResult look up a game by its number.
        hero.Grade[at]->addItem(Text(s.grade[at]));
        hero.sunScore[at]->setText(Text(game::FormatAmount(s.totals[at])));
        results::SetForeColour(score.ID[at], s.won[at] ? results::kRed : results::kYellow);
        // An empty level means no change, and the old title stays. The avatar below follows the
        // same rule.
        if (!s.level[at].empty()) {
            table.Level[at]->setText(Text(s.level[at]));
            table.Level[at]->raise();
        }
        table.Cash[at]->setText(Text(s.cash[at]));
        const game::BoardPlayer& player = state.boardPlayers[at];
        score.ID[at]->setText(Text(player.name));
        if (!player.avatar.empty()) results::ShowAvatar(score.Tou[at], player.avatar);
    }
    for (QLabel* frame : table.imgLzkuang)
        frame->hide();
    // The count is padded on the left to 12 characters: game 7 becomes eleven spaces and a 7.
    hero.Num->addItem(QStringLiteral("%1").arg(s.gameCount, 12));
    // The window is shown after its lists, names and colours have been filled in, so it does not
    // appear half empty.
    if (e.showWindow) table::showCentredOverTable(score, &table.form());
    if (!state.watchMode) table.lblBeishu->hide();
    playEffect(table, s.ownWin ? "pk/sys121.wav" : "pk/sys150.wav");
    // The records are the player's own games; a spectator keeps none.
    if (!state.watchMode &&
        !results::writeGameRecord(table.form(), std::int16_t(s.gameCount), state.boardPlayers))
        table.form().AddSysmsg(0, QStringLiteral("战绩记录无法保存！"));
    // Publishing comes last, after the result lists are filled and a player's own record has been
    // written.
    results::PublishSettlement(table, s.gameCount);
}

void showBoards(table::TablePresentation& table, const game::BoardsShown& e) {
    // Both boards are held back when the event asks for it and the table is minimised. Otherwise
    // either or both may open, the settlement after the scoreboard.
    if (e.unlessMinimised && tableMinimised(table)) return;
    if (e.scoreboard) table::showCentredOverTable(results::Hero(table.form()), &table.form());
    if (e.settlement) table::showCentredOverTable(results::Score(table.form()), &table.form());
}

// ---- the chooser --------------------------------------------------------------------------------

void closeChooser(table::TablePresentation& table) {
    QPointer<table::SelectForm>& form = table.frmSelect;
    if (!form) return;
    // A click on one of its own labels closes it, so it goes once that click has been handled.
    form->hide();
    form->deleteLater();
    // The pointer is cleared at once, although the form lives until the event loop deletes it. A
    // second close then finds nothing to do, and a new chooser can be made in the meantime.
    form = nullptr;
}

void turnChooserPage(table::TablePresentation& table, bool secondPage) {
    if (!table.frmSelect) return;
    table::SelectForm& form = *table.frmSelect;
    // The label names the page a click leads to, not the one being shown.
    form.lbNext.setText(secondPage ? QStringLiteral("上一页") : QStringLiteral("下一页"));
    // Labels 0 to 3 make up the first page and the rest the second. For the second page label 2
    // gives true != true and is hidden, while label 5 gives false != true and is shown if it has a
    // text.
    for (int k = 0; k < table::SelectForm::kLabels; ++k) {
        table::ClickLabel* label = form.lbSelect[std::size_t(k)];
        // Each page shows only the labels that were given a reading.
        const bool show = (k < 4) != secondPage && !label->text().isEmpty();
        label->setEnabled(show);
        label->setVisible(show);
    }
}

// ---- the own play -------------------------------------------------------------------------------

// A wild card on the table gets one of the six frames while frames are left.
void frameWildCard(table::TablePresentation& table, const QLabel& card, int standsFor) {
    // Frames are handed out by count over all positions: if two positions hold two frames and one,
    // the next card gets frame 3. With all six in use the card stays without a frame.
    int used = 0;
    for (const table::WildFrameList& list : table.wildFrames)
        used += list.count;
    if (used >= static_cast<int>(table.imgLzkuang.size())) return;
    table::WildFrameList& own = table.wildFrames[0];
    own.frames[std::size_t(own.count++)] = static_cast<std::int16_t>(used);
    // The frame copies the card's geometry, so the card must have its final size and place by now.
    table::showWildFrame(table.imgLzkuang[std::size_t(used)], card.geometry(), standsFor);
}

void showOwnPlay(table::TablePresentation& table, const game::OwnPlayShown& e,
                 const game::SeatRecord& own) {
    const int n = int(e.cards.size());
    const QSize played = table.cardImage[1][0]->size();
    // The row is centred by the full number of cards played, while the loop stops at kPlaySlots.
    const double start = table.cardRowStart(table.anchors[0].playX, n);
    for (int j = 0; j < n && j < table::kPlaySlots; ++j) {
        const game::OwnPlayedCard& card = e.cards[std::size_t(j)];
        // The slot is recorded before it is checked, so entry j of the play stays matched to card
        // j even if that card has no picture. The former play gets the same slots.
        table.currentPlay[0].slots[std::size_t(j)] = card.pictureSlot;
        table.formerPlay[0].slots[std::size_t(j)] = card.pictureSlot;
        if (card.pictureSlot < 0 || card.pictureSlot >= table::kCardPictureSlots) continue;
        QLabel* picture = table.cardImage[0][std::size_t(card.pictureSlot)];
        // Hidden while it is resized and moved, so the card is not seen jumping from the hand to
        // the table in steps.
        picture->hide();
        picture->resize(played);
        picture->move(Round(start + j * 0.22 * played.width()), table.anchors[0].playY);
        picture->show();
        // A wild card shows its own face, not the rank it stands for.
        table.setCardPicture(0, card.pictureSlot,
                             static_cast<std::int16_t>(table::cardPictureIndex(card.code)));
        // Raising the cards from left to right makes each lie over the one before it, which the
        // overlap of the row needs.
        picture->raise();
        // The frame comes after the raise and after the card has been moved, since it is laid over
        // the card's present geometry.
        if (card.wild) frameWildCard(table, *picture, card.standsFor);
    }
    // The count is limited to the slots actually filled, so later hiding does not read beyond
    // them.
    table.currentPlay[0].count = static_cast<std::int16_t>(std::min(n, table::kPlaySlots));
    // The cards left close up around the hand anchor; their tops stay.
    const double step = table.form().layoutScaleX == 1.0 ? 0.22 : 0.26;
    // By now the session has taken the played cards out of the hand, so the row is measured by the
    // cards left.
    const double handStart = table.cardRowStart(table.anchors[0].handX, own.cardCount);
    for (int j = 0; j < own.cardCount; ++j) {
        const std::int16_t slot = own.cards[std::size_t(j)].pictureSlot;
        if (slot < 0 || slot >= table::kCardPictureSlots) continue;
        QLabel* picture = table.cardImage[0][std::size_t(slot)];
        picture->hide();
        picture->move(Round(handStart + j * step * picture->width()), picture->y());
        picture->show();
    }
}

void showVoice(table::TablePresentation& table, const std::string& file) {
    // A voice cuts off the sound that is playing, unlike playEffect, which stops nothing itself.
    // Folder and file are joined without a separator, so one of them has to bring it.
    table.sound().StopSound();
    table.sound().PlaySound(table.sound().voiceDir + Text(file));
    table.sound().SetSoundVolume(sound::kFullVolume);
}

void setChatInput(table::TablePresentation& table, const game::ChatInputSet& e) {
    QLineEdit& box = *table.Chat;
    box.setText(Text(e.text));
    // Without the focus request the text changes but the keyboard stays where it is.
    if (!e.focus) return;
    box.setCursorPosition(int(box.text().size()));
    box.setFocus();
}

// ---- events -------------------------------------------------------------------------------------

// Everything an event does to the table's controls; `state` is the session's table state after
// the step that made the event.
struct Apply {
    const Session& session;
    TableHost& host;
    table::TablePresentation& table;
    // A reference, not a copy, so the overloads read the live table state. It is initialised from
    // session and must therefore be declared after it.
    const game::TableState& state = session.table();

    void operator()(const game::SeatFilled& e) const { fillSeatPanel(table, e, state); }
    void operator()(const game::ReadyMarkShown& e) const {
        showInFront(table.OK[std::size_t(e.position)]);
    }
    void operator()(const game::StartButtonReleased&) const {
        table.buttonPressed[kStartButton] = false;
        // Releasing the button brings it back only between games and never for a spectator, but
        // its pressed mark is dropped in any case.
        if (!state.gameInProgress && !state.watchMode) table.AnNiu[kStartButton]->show();
    }
    void operator()(const game::StartButtonSpent&) const {
        // A spent start button shows the continue face and counts as pressed until
        // StartButtonReleased clears the mark.
        setStartFace(table, kContinueFace);
        table.buttonPressed[kStartButton] = true;
    }
    void operator()(const game::StartButtonEnabled&) const {
        table.AnNiu[kStartButton]->setEnabled(!state.watchMode);
        table.AnNiu[kStartButton]->setVisible(!state.watchMode);
        setStartFace(table, kStartFace);
        hideClock(table);
    }
    void operator()(const game::TableButtonReleased& e) const {
        table.buttonPressed[std::size_t(e.index)] = false;
    }
    void operator()(const game::TableCleared&) const {
        chat::HideTalk(table.form());
        table.resetTable();
    }
    void operator()(const game::TableBroughtUp&) const { host.bringTableUp(); }
    void operator()(const game::SystemLinesCleared& e) const { table.form().ClearSysmsg(e.list); }
    void operator()(const game::SystemLineAdded& e) const {
        // The time is appended straight after the text, so a timed line must end with whatever is
        // to stand between them.
        table.form().AddSysmsg(e.list, Text(e.text) + (e.timed ? clockText() : QString()));
    }
    void operator()(const game::SystemLineRemoved& e) const {
        table.form().RemoveSysmsg(e.list, Text(e.text));
    }
    void operator()(const game::WealthShown& e) const { showWealth(table, e); }
    void operator()(const game::WealthHidden&) const {
        table.Imgwealth->hide();
        table.lbwealth->hide();
    }
    void operator()(const game::WaitDisplayPlaced&) const { placeWaitDisplay(table); }
    void operator()(const game::ShuffleStarted& e) const {
        table.StartShuffleDisplay(Text(e.address));
    }
    void operator()(const game::ShuffleStopped&) const { table.StopShuffleDisplay(); }
    void operator()(const game::ClockShown& e) const {
        table.showClock(e.seconds, colourValue(e.colour));
    }
    void operator()(const game::ClockHidden&) const { hideClock(table); }
    void operator()(const game::CoinsChanged& e) const {
        table.Cash[std::size_t(e.position)]->setText(Text(e.cash));
    }
    void operator()(const game::SeatEmptied& e) const {
        emptySeatPanel(table, e.position, e.captions);
    }
    void operator()(const game::ChatShown& e) const {
        const QString text = Text(e.text);
        // The history keeps the whole line, while the ticker gets just its first characters.
        chat::AddHistoryLine(table.form(), text);
        chat::AddTickerLine(table.form(), text.left(chat::kTickerCharacters));
    }
    void operator()(const game::ChatHistoryAdded& e) const {
        chat::AddHistoryLine(table.form(), Text(e.text));
    }
    void operator()(const game::ChatInputSet& e) const { setChatInput(table, e); }
    void operator()(const game::ChatButtonLit& e) const { chat::ShowChatButton(table, e.lit); }
    void operator()(const game::VoicePlayed& e) const { showVoice(table, e.file); }
    void operator()(const game::QuickPhrasesHidden&) const { chat::HideHuifu(table.form()); }
    void operator()(const game::AdvertLoaded& e) const {
        table.WebBrowser1->Navigate(Text(e.address));
        // Just outside the visible screen: the page loads without being seen.
        const QSize screen = platform::ScreenSizePixels();
        // The pane waits out here until its page is shown; then showBirdPane moves it over the
        // Bird picture. If the navigation fails, the handler from watchBirdPane hides it.
        table.WebBrowser1->move(screen.width(), screen.height());
        showInFront(table.WebBrowser1);
    }
    void operator()(const game::GameOpened& e) const {
        // The window is brought up only on request and when it is not in its normal state, and
        // this happens before the stock is laid out on it.
        if (e.bringUp && table.form().windowState() != Qt::WindowNoState) host.bringTableUp();
        openGame(table);
    }
    void operator()(const game::HandsDealt& e) const {
        table.showDeal(state, e.receivers, e.fromReport, e.firstStep);
    }
    void operator()(const game::AlarmsHidden&) const {
        // Labels 4 to 6 are the one-card alarms; the speech bubbles 0 to 3 go with
        // ActionPromptsHidden instead.
        for (std::size_t i = 4; i <= 6; ++i)
            table.Speak[i]->hide();
    }
    void operator()(const game::ActionPromptsHidden&) const {
        for (std::size_t i = 0; i <= 3; ++i)
            table.Speak[i]->hide();
        for (std::size_t i = kPlay; i <= kPass; ++i)
            table.Operation[i]->hide();
        // Puts the buttons back in the order for following, because an earlier lead may have moved
        // hint and play to the left.
        followLayout(table);
    }
    void operator()(const game::TrickCleared& e) const { clearTrick(table, e.ownCardsStay); }
    void operator()(const game::BubbleShown& e) const { showBubble(table, e.position, e.bubble); }
    void operator()(const game::PlayWithdrawn& e) const {
        table.hidePlay(e.position, table.currentPlay[std::size_t(e.position)]);
        table.hideWildFrames(e.position);
    }
    void operator()(const game::OwnTrickClosed&) const { table.closeOwnTrick(); }
    void operator()(const game::OwnTurnOpened& e) const { openOwnTurnButtons(table, e.lead); }
    void operator()(const game::ClockPlaced& e) const { placeClock(table, e.position); }
    void operator()(const game::PlayShown& e) const {
        table.showPlay(e.position, e.kind, e.cards, e.cardsLeft,
                       state.players[std::size_t(e.position)]);
    }
    void operator()(const game::MultiplierShown& e) const {
        // The first value makes the plate and its label appear directly; later values go through
        // showMultiplier.
        if (!e.first) return table.showMultiplier(e.value);
        showInFront(table.imgBeishu);
        table.lblBeishu->setText(QString::number(e.value));
        showInFront(table.lblBeishu);
    }
    void operator()(const game::WarningSounded&) const {
        // The last seconds tick whatever the effects setting: only the voices switch them off.
        if (!table.sound().soundDeviceOn) return;
        table.sound().PlaySound(table.sound().warningTick);
        table.sound().SetSoundVolume(sound::kFullVolume);
    }
    void operator()(const game::TurnButtonsHidden&) const {
        for (std::size_t i = kPlay; i <= kPass; ++i) {
            table.Operation[i]->hide();
            // Besides being hidden the buttons are disabled, which ActionPromptsHidden does not
            // do. openOwnTurnButtons enables them again.
            table.Operation[i]->setEnabled(false);
        }
    }
    void operator()(const game::TableHidden&) const { host.hideTable(); }
    void operator()(const game::SelectionChanged& e) const {
        showSelection(table, e, state.seats[0]);
    }
    void operator()(const game::SoundPlayed& e) const { playEffect(table, e.file); }
    void operator()(const game::RuleNoticeShown& e) const { table.showRuleNotice(Text(e.reason)); }
    void operator()(const game::RuleNoticeHidden&) const { table.hideRuleNotice(); }
    void operator()(const game::ChooserOpened&) const {} // the view makes the chooser itself
    void operator()(const game::ChooserPageTurned& e) const {
        turnChooserPage(table, e.secondPage);
    }
    void operator()(const game::ChooserClosed&) const { closeChooser(table); }
    void operator()(const game::OwnPlayShown& e) const { showOwnPlay(table, e, state.seats[0]); }
    void operator()(const game::OwnHandArranged&) const { table.layOutOwnHand(state.seats[0]); }
    void operator()(const game::FormerPlaysAsked&) const {
        // The request counts only while the previous round is being shown; otherwise nothing is
        // drawn.
        if (table.formerShown) table.showFormerPlays();
    }
    void operator()(const game::HandButtonsShown& e) const { showHandButtons(table, e.shown); }
    void operator()(const game::ResultArrived&) const {
        // All seven bubbles and the old report lines go before GameSettled adds the new ones,
        // since showSettlement appends to the lists without clearing them.
        for (QLabel* bubble : table.Speak) {
            bubble->clear();
            bubble->hide();
        }
        for (QListWidget* list : results::Score(table.form()).State)
            list->clear();
    }
    void operator()(const game::GameSettled& e) const { showSettlement(table, e, state); }
    void operator()(const game::ExitNoticeText& e) const {
        table.form().OtherExitDialog().Label1.setText(Text(e.text));
    }
    void operator()(const game::ExitNoticeFontSize& e) const {
        setPointSize(&table.form().OtherExitDialog().Label1, e.pointSize);
    }
    void operator()(const game::ExitNoticeShown& e) const {
        // The notice is held back only if the event asks for that and the table is minimised.
        if (!e.unlessMinimised || !tableMinimised(table)) table.form().ShowOtherExit();
    }
    void operator()(const game::BoardsShown& e) const { showBoards(table, e); }
    void operator()(const game::BoardPositionCleared& e) const {
        clearBoardPosition(table, e.position);
    }
    // What the program does with these the owner of the session does.
    void operator()(const game::QueuesEmptied&) const {}
    // std::visit needs an overload for every event type of the variant, so the empty ones must
    // stay for the code to compile.
    void operator()(const game::LobbyNotified&) const {}
    void operator()(const game::MessageShown&) const {}
    void operator()(const game::Ended&) const {}
    void operator()(const game::ConnectionClosed&) const {}
    void operator()(const game::LeaveAsked&) const {}
    void operator()(const game::ConnectionDead&) const {}
    void operator()(const game::FrameHandled&) const {}
};

template <std::size_t N>
int indexIn(const std::array<QLabel*, N>& controls, const QObject* watched) {
    // Only addresses are compared, so empty entries do no harm and the watched object need not be
    // a label. -1 means that it is not in the array.
    for (std::size_t i = 0; i < N; ++i)
        if (controls[i] == watched) return static_cast<int>(i);
    return -1;
}

bool isClick(const QObject* watched, const QEvent* event) {
    // The type is tested first because the cast below holds for mouse events alone. A click is a
    // left release inside the widget: pressing a button and letting go beside it does nothing.
    if (event->type() != QEvent::MouseButtonRelease) return false;
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    const auto* widget = static_cast<const QWidget*>(watched);
    return mouse->button() == Qt::LeftButton &&
           widget->rect().contains(mouse->position().toPoint());
}

// ---- pictures of the buttons under the mouse ----------------------------------------------------

std::uint16_t operationPicture(int i, bool hover) {
    // Play, hint and pass have three entries each: normal, hover, disabled. The other three have
    // two, starting at entry 9. Hint under the mouse is 3 * 1 + 1 = 4; arrange is 2 * 3 + 3 = 9,
    // and 10 under the mouse.
    const std::size_t entry =
        i < 3 ? std::size_t(3 * i + (hover ? 1 : 0)) : std::size_t(2 * i + (hover ? 4 : 3));
    return table::operationPictureIds[entry];
}
// The picture of a button the mouse is not over: play, hint and pass show whether they take a
// click; the other three have no disabled picture.
std::uint16_t restingOperationPicture(table::TablePresentation& table, int i) {
    if (i > kPass || table.Operation[std::size_t(i)]->isEnabled())
        return operationPicture(i, false);
    // The third entry of a triple is the disabled picture: 2 for play, 5 for hint, 8 for pass.
    return table::operationPictureIds[std::size_t(3 * i + 2)];
}

void setOperationPicture(table::TablePresentation& table, int i, std::uint16_t id) {
    QLabel* button = table.Operation[std::size_t(i)];
    // Mouse moves over the table come often; a picture already shown is not loaded again.
    if (button->property("pictureId").toInt() == id) return;
    loadPicture(id, button);
}

void clearOperationHover(table::TablePresentation& table) {
    // All six are reset without looking at the hover flag, which costs little because
    // setOperationPicture skips a picture that is already shown.
    for (int i = 0; i < int(table.Operation.size()); ++i) {
        table.operationHover[std::size_t(i)] = false;
        setOperationPicture(table, i, restingOperationPicture(table, i));
    }
}

std::size_t tableButtonFace(int i, const Session& session) {
    if (i == kStartButton) return session.startButtonShowsStart() ? kStartFace : kContinueFace;
    // Gives the normal face; the hover face is the entry after it. Button 1 has entry 2, button 3
    // has 8 and the exit button 18, since the start button's second face shifts those after it by
    // one pair.
    return std::size_t(i < kStartButton ? 2 * i : 2 * i + 2);
}

void clearTableButtonHover(table::TablePresentation& table, const Session& session) {
    for (int i = 0; i < int(table.AnNiu.size()); ++i) {
        // Buttons not under the mouse are skipped, so the frequent moves over the table load no
        // pictures.
        if (!table.buttonHover[std::size_t(i)]) continue;
        table.buttonHover[std::size_t(i)] = false;
        loadPicture(table.pictureIds().button[tableButtonFace(i, session)],
                    table.AnNiu[std::size_t(i)]);
    }
}

void toggleCentred(table::TablePresentation& table, QWidget& window) {
    if (window.isVisible())
        window.hide();
    else
        table::showCentredOverTable(window, &table.form());
}

// The settlement window with the last game's report from the records.
void showLastResult(table::TablePresentation& table, int games) {
    results::ScoreForm& score = results::Score(table.form());
    // A second click on the button closes the window again without reading the records.
    if (score.isVisible()) return score.hide();
    results::readGameRecord(table.form(), std::int16_t(games));
    for (std::size_t i = 0; i < score.ID.size(); ++i) {
        int colour = results::kYellow;
        if (games > 0) {
            // Game n stands in line n - 1 of the grades. Before the first game the names stay
            // yellow, and the line is tested because the list may hold fewer lines than games were
            // counted.
            const QListWidgetItem* line = results::Hero(table.form()).Grade[i]->item(games - 1);
            if (line != nullptr && results::NumberValue(line->text()) > 0) colour = results::kRed;
        }
        results::SetForeColour(score.ID[i], colour);
    }
    table::showCentredOverTable(score, &table.form());
}

} // namespace

// The view is a child of the table form, which deletes it in the end. The controls must have been
// made before, because watchControls uses their pointers without a test.
TableView::TableView(TableHost& host, table::TablePresentation& table)
    : QObject(&table.form()), host_(host), table_(table) {
    setObjectName(QStringLiteral("tableView"));
    watchControls();
    // A spectator is never ready for a game: the start and continue button is not there.
    if (host_.session().table().watchMode) {
        table_.AnNiu[kStartButton]->setEnabled(false);
        table_.AnNiu[kStartButton]->hide();
    }
    // The speech bubbles make way for the exit question; the chat's small windows stay behind
    // when the player moves the table.
    connect(&table_.form(), &MainForm::exitQuestionShown, this, [this] {
        for (QLabel* bubble : table_.Speak)
            if (bubble != nullptr) bubble->clear();
    });
    // With this as the context object, Qt drops both connections when the view is destroyed.
    connect(&table_.form(), &MainForm::moveStarted, this, [this] {
        chat::HideTalk(table_.form());
        chat::HideHuifu(table_.form());
    });
}

void TableView::apply(const game::Event& event) {
    const Apply apply{host_.session(), host_, table_};
    // The visitor runs first and does nothing for ChooserOpened. The chooser is made here because
    // its labels call act, a member of the view that the visitor has no access to.
    std::visit(apply, event);
    if (const auto* opened = std::get_if<game::ChooserOpened>(&event)) {
        // A chooser still open goes first, so that there is one at most and frmSelect refers to
        // the newest.
        closeChooser(table_);
        // The table window owns it.
        table_.frmSelect = new table::SelectForm(&table_.form(), opened->readingCount);
        table::SelectForm& form = *table_.frmSelect;
        for (int k = 0; k < table::SelectForm::kLabels; ++k) {
            table::ClickLabel* label = form.lbSelect[std::size_t(k)];
            // A label without a reading gets no text, and the empty text is what keeps it hidden
            // here and in turnChooserPage.
            if (k < int(opened->readings.size()))
                label->setText(Text(opened->readings[std::size_t(k)]));
            const bool firstPage = k < 4 && !label->text().isEmpty();
            label->setEnabled(firstPage);
            label->setVisible(firstPage);
            label->onClick = [this, k] {
                // The table takes the keyboard back from the chooser.
                table_.form().raise();
                table_.form().activateWindow();
                // The index is captured by value, as the loop variable is gone by the time of the
                // click. The session may close the chooser during this call; closeChooser puts off
                // the deletion for that reason.
                act([k](Session& session) { session.chooseListedReading(k); });
            };
        }
        // The first page holds four readings, so there is a next page from the fifth on.
        form.lbNext.setEnabled(opened->readings.size() >= 5);
        form.lbNext.onClick = [this] { act([](Session& session) { session.turnChooserPage(); }); };
        form.lbCancel.onClick = [this] {
            // A disabled window would take no input once the chooser is gone, so it is enabled
            // before the session is told.
            if (!table_.form().isEnabled()) table_.form().setEnabled(true);
            act([](Session& session) { session.closeChooser(); });
        };
        table::showOverTable(form, &table_.form());
    }
}

// Input that acts on the session goes through here, so the host hears of the call right after it.
// Calling the session directly would leave out sessionCalled. What the caller still needs
// afterwards it should copy beforehand, since the state may have changed.
template <class Call> void TableView::act(Call&& call) {
    std::forward<Call>(call)(host_.session());
    host_.sessionCalled();
}

void TableView::watchControls() {
    ui::MainForm& form = table_.form();
    const auto watch = [this](QWidget* control) {
        // Without tracking Qt reports moves only while a button is held, and the hover pictures
        // would not work.
        control->setMouseTracking(true);
        control->installEventFilter(this);
    };
    // The own cards react to presses alone, so they get the filter without mouse tracking.
    for (QLabel* card : table_.cardImage[0])
        card->installEventFilter(this);
    for (QLabel* button : table_.Operation)
        watch(button);
    for (QLabel* button : table_.AnNiu) {
        watch(button);
        button->setCursor(Qt::PointingHandCursor);
    }
    for (QLabel* picture : {&form.Pic1, &form.Pic2}) {
        watch(picture);
        // A label takes no keyboard focus by default; with this a click on the table gives it the
        // keys that eventFilter passes to tableKey.
        picture->setFocusPolicy(Qt::ClickFocus);
    }
    for (QLabel* avatar : table_.Tou)
        watch(avatar);
    // The casts bring the different control types to one common type, which the list in the loop
    // requires.
    for (QWidget* control :
         {static_cast<QWidget*>(table_.Chat), static_cast<QWidget*>(table_.Lbchat),
          static_cast<QWidget*>(table_.imgword1), static_cast<QWidget*>(table_.imgword2),
          static_cast<QWidget*>(table_.imgLocation), static_cast<QWidget*>(&form.imgDilan),
          static_cast<QWidget*>(&form.imgDinglan), static_cast<QWidget*>(table_.Imgwealth),
          static_cast<QWidget*>(table_.lbwealth)})
        watch(control);
}

// Mouse moves over the strips along the bottom and the top give pictures back and put the
// player's information away; over the wealth mark they say what it means.
bool TableView::stripMove(QObject* watched) {
    const ui::MainForm& form = table_.form();
    const auto hideInformation = [this] {
        if (results::Information(table_.form()).isVisible())
            results::Information(table_.form()).hide();
    };
    // The bottom strip also resets the buttons, because a fast mouse may reach it without a move
    // over the table in between. The top strip just puts the information away.
    if (watched == &form.imgDilan) {
        clearTableButtonHover(table_, host_.session());
        clearOperationHover(table_);
        hideInformation();
    } else if (watched == &form.imgDinglan) {
        hideInformation();
    } else if (watched == table_.Imgwealth || watched == table_.lbwealth) {
        // Without wealth doubling at the table the mark means nothing.
        if (host_.session().table().wealthDoubling == 0) return true;
        // The tip takes the number from the label, so it matches what is shown: a label of 12 ends
        // in ×12.
        const QString tip = QStringLiteral("财富加倍 ×") + table_.lbwealth->text();
        table_.Imgwealth->setToolTip(tip);
        table_.lbwealth->setToolTip(tip);
    } else {
        return false;
    }
    return true;
}

// Returns true, which withholds the event from its control, only when chatKey says so; all the
// other branches let the control see it as well. The order matters: enabling and leaving are
// handled by type before the branches for single controls return.
bool TableView::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == table_.Chat) return type == QEvent::KeyPress && chatKey(event);
    // Whoever enables or disables an operation button, its picture follows.
    if (type == QEvent::EnabledChange) {
        // Qt sends this event after the state has changed, so restingOperationPicture already sees
        // the new one.
        if (const int i = indexIn(table_.Operation, watched); i >= 0) {
            table_.operationHover[std::size_t(i)] = false;
            setOperationPicture(table_, i, restingOperationPicture(table_, i));
        }
        return false;
    }
    // A button left by the mouse, or hidden or covered under it, gives its picture back at once.
    if (type == QEvent::Leave) {
        if (indexIn(table_.AnNiu, watched) >= 0) clearTableButtonHover(table_, host_.session());
        if (indexIn(table_.Operation, watched) >= 0) clearOperationHover(table_);
        return false;
    }
    if (const int position = indexIn(table_.Tou, watched); position >= 0) {
        if (type == QEvent::Enter)
            results::OpenInformation(table_.form(), position,
                                     host_.session().table().players[std::size_t(position)]);
        // The player's own avatar at position 0 shows its information but takes no click.
        if (position > 0 && isClick(watched, event)) {
            const std::string input = table_.Chat->text().toStdString();
            act([position, &input](Session& session) { session.avatarClicked(position, input); });
        }
        return false;
    }
    if (type == QEvent::MouseMove && stripMove(watched)) return false;
    if (watched == table_.imgLocation) {
        if (type == QEvent::MouseMove) chat::ClearPhraseButtonHover(table_);
        return false;
    }
    for (int button = 0; button < 2; ++button) {
        if (watched != (button == 0 ? table_.imgword1 : table_.imgword2)) continue;
        if (type == QEvent::MouseMove) chat::OnPhraseButtonHover(table_, button);
        if (isClick(watched, event)) {
            chat::OpenQuickPhrases(table_, button);
            // This runs each time the phrases are opened. The unique connection keeps one choice
            // from being reported several times, and it works only with a member function, not
            // with a lambda.
            QObject::connect(&chat::huifu(table_.form()).List1, &QListWidget::itemClicked, this,
                             &TableView::quickPhraseClicked, Qt::UniqueConnection);
        }
        return false;
    }
    if (watched == table_.Lbchat) {
        if (isClick(watched, event)) chat::ToggleTalk(table_);
        return false;
    }
    if (const int i = indexIn(table_.AnNiu, watched); i >= 0) {
        // The flag lets the first move load the hover picture and the following moves pass without
        // work. The hover face is the entry after the normal one.
        if (type == QEvent::MouseMove && !table_.buttonHover[std::size_t(i)]) {
            table_.buttonHover[std::size_t(i)] = true;
            loadPicture(table_.pictureIds().button[tableButtonFace(i, host_.session()) + 1],
                        table_.AnNiu[std::size_t(i)]);
        }
        if (isClick(watched, event)) tableButtonClicked(i);
        return false;
    }
    if (type == QEvent::KeyPress) {
        const ui::MainForm& form = table_.form();
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Pic1 gets the full set of table keys, Pic2 just F1.
        if (watched == &form.Pic1) tableKey(key);
        if (watched == &form.Pic2 && key == Qt::Key_F1) host_.hideTable();
        return false;
    }
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
        type == QEvent::MouseMove)
        return tableMouse(watched, event);
    return false;
}

bool TableView::tableMouse(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // The cast relies on eventFilter, which passes on only presses, releases and moves. Every path
    // here returns false, so the controls see these events too.
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    const bool press = type == QEvent::MouseButtonPress;
    const ui::MainForm& form = table_.form();
    if (const int slot = indexIn(table_.cardImage[0], watched); slot >= 0) {
        // Cards react to the press, not to the release as the buttons do. A right press on a card
        // counts like one on the table.
        if (!press) return false;
        if (mouse->button() == Qt::RightButton) {
            act([](Session& session) { session.rightClicked(); });
            return false;
        }
        if (mouse->button() != Qt::LeftButton) return false;
        const game::SeatRecord& own = host_.session().table().seats[0];
        // The session counts cards by their entry in the hand, while the label gives the picture
        // slot: if slot 7 is clicked and entry 2 has pictureSlot 7, entry 2 is toggled. A picture
        // without an entry does nothing.
        for (int entry = 0; entry < own.cardCount; ++entry)
            if (own.cards[std::size_t(entry)].pictureSlot == slot)
                act([entry](Session& session) { session.toggleCard(entry); });
    } else if (const int i = indexIn(table_.Operation, watched); i >= 0) {
        const auto* button = static_cast<const QWidget*>(watched);
        // A disabled button takes neither hover nor click.
        if (!button->isEnabled()) return false;
        // Later moves with the flag set fall through to the click test, which they fail because
        // they are no release.
        if (type == QEvent::MouseMove && !table_.operationHover[std::size_t(i)]) {
            table_.operationHover[std::size_t(i)] = true;
            // The pass button keeps its picture.
            if (i != kPass) setOperationPicture(table_, i, operationPicture(i, true));
        } else if (isClick(watched, event)) {
            act([i](Session& session) { session.operationClicked(kOperations[std::size_t(i)]); });
        }
    } else if (watched == &form.Pic1) {
        // Reaching the bare table means the mouse is over no button, so the hover pictures go
        // back.
        if (type == QEvent::MouseMove) {
            clearOperationHover(table_);
            clearTableButtonHover(table_, host_.session());
        }
        if (!press) return false;
        chat::HideHuifu(table_.form());
        chat::HideTalk(table_.form());
        // Any button but the right one counts as the player acting and takes the rule notice away;
        // the right one goes to the session alone. The chat windows and results close for both.
        if (mouse->button() == Qt::RightButton) {
            act([](Session& session) { session.rightClicked(); });
        } else {
            table_.hideRuleNotice();
            act([](Session& session) { session.userActed(); });
        }
        if (results::ScoreLoaded(table_.form())) results::Score(table_.form()).hide();
        if (results::HeroLoaded(table_.form())) results::Hero(table_.form()).hide();
    } else if (watched == &form.Pic2 && press && mouse->button() == Qt::RightButton) {
        act([](Session& session) { session.rightClicked(); });
    }
    return false;
}

void TableView::tableKey(int key) {
    switch (key) {
    case Qt::Key_Alt:
        // The mark stays until a key other than C comes, so Alt need not be held down here. Alt
        // then C sets both marks and opens the history; C alone copies a false mark and does
        // nothing.
        altMark_ = true;
        return;
    // The letter counts only after Alt: the chat history opens on Alt followed by C.
    case Qt::Key_C:
        letterMark_ = altMark_;
        break;
    default:
        // Any other key breaks the sequence, so Alt, X, C does not open the history.
        altMark_ = false;
        letterMark_ = false;
        if (key == Qt::Key_Escape) table_.form().ToggleExitDialog();
        if (key == Qt::Key_F1) host_.hideTable();
        // F2 to F4 stand for a click and so count only while their button is not hidden.
        for (const HandButtonKey& entry : kHandButtonKeys)
            if (key == entry.key && !table_.Operation[std::size_t(entry.index)]->isHidden())
                act([&entry](Session& session) { session.operationClicked(entry.button); });
        return;
    }
    if (altMark_ && letterMark_) {
        altMark_ = false;
        letterMark_ = false;
        chat::ShowTalk(table_);
    }
}

// Keys of the chat input box, in the order the box would see them; true when the box must not
// see the key.
bool TableView::chatKey(QEvent* event) {
    const auto& key = *static_cast<const QKeyEvent*>(event);
    // Typing a character is the moment at which an overlong chat history is emptied. It is tested
    // for being loaded first, and keys without text, such as the arrows, leave it alone.
    if (!key.text().isEmpty() && chat::TalkLoaded(table_.form()) &&
        chat::Talk(table_.form()).Text1.count() > chat::kHistoryLimit)
        chat::Talk(table_.form()).Text1.clear();
    const std::string input = table_.Chat->text().toStdString();
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        const game::Millis now = host_.now();
        // The key is kept from the box; any change of its text comes back as a ChatInputSet event.
        act([&input, now](Session& session) { session.chatEntered(input, now); });
        return true;
    }
    case Qt::Key_Backspace: {
        // The cursor counts the characters of the QString, while input holds UTF-8 bytes. After 聊天
        // the cursor is at 2, but the bytes are 6, so the two must not be mixed.
        const auto cursor = std::size_t(table_.Chat->cursorPosition());
        bool taken = false;
        // The session decides: if it has dealt with the deletion the box must not delete too,
        // otherwise the box does it in the usual way.
        act([&](Session& session) { taken = session.chatBackspace(input, cursor); });
        return taken;
    }
    case Qt::Key_F1:
        host_.hideTable();
        return true;
    // The table's keys work while the box holds the keyboard, which it does whenever the table
    // window is active: Escape for the exit question, Alt then C for the history.
    case Qt::Key_Escape:
    case Qt::Key_Alt:
        tableKey(key.key());
        // Escape is used up, while Alt goes on to the box after setting its mark.
        return key.key() == Qt::Key_Escape;
    case Qt::Key_C:
        // Without Alt the letter belongs to the text being typed. With it tableKey opens the
        // history, provided that the Alt key itself came through before and set the mark.
        if (!key.modifiers().testFlag(Qt::AltModifier)) return false;
        tableKey(Qt::Key_C);
        return true;
    default:
        return false;
    }
}

void TableView::quickPhraseClicked(QListWidgetItem* item) {
    if (item == nullptr) return;
    // Both texts are copied before the call, so it does not matter if the session's answer changes
    // the box or hides the list.
    const std::string phrase = item->text().toStdString();
    const std::string input = table_.Chat->text().toStdString();
    act([&](Session& session) { session.quickPhraseChosen(phrase, input); });
}

void TableView::tableButtonClicked(int index) {
    switch (index) {
    case kSend: {
        const std::string input = table_.Chat->text().toStdString();
        return act([&input](Session& session) { session.chatSendClicked(input); });
    }
    case kChat:
        return chat::ToggleTalk(table_);
    case kStartButton:
        // The labels get clicks through the event filter, so the enabled state has to be asked for
        // here; a disabled start button must not declare the player ready.
        if (!table_.AnNiu[kStartButton]->isEnabled()) return;
        return act([](Session& session) { session.declareReady(); });
    case kSettings:
        return table_.sound().ToggleSoundSettings(table_.form());
    case kHide:
        // Besides the table itself its companion windows are put away, the result windows only if
        // they are loaded, so that none stays behind on the screen.
        table_.form().MinimiseTableWindow();
        if (results::HeroLoaded(table_.form())) results::Hero(table_.form()).hide();
        if (results::ScoreLoaded(table_.form())) results::Score(table_.form()).hide();
        chat::HideTalk(table_.form());
        return table_.sound().HideSoundSettings();
    case kResult:
        // The session's count of games also picks the line of the last game in showLastResult;
        // with 0 the names stay yellow.
        return showLastResult(table_, host_.session().gameCount());
    case kHistory:
        return toggleCentred(table_, results::Hero(table_.form()));
    case kRules:
        return table_.openGameInfo();
    case kExit:
        return table_.form().ToggleExitDialog();
    default:
        return;
    }
}

} // namespace vantrel::ui
