// What the player does with the own cards and the operation buttons, the keys of the table
// pictures, and the tick's automatic turn.
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVariant>
#include <array>
#include <memory>

#include "app/app.h"
#include "app/forward.h"
#include "net/net.h"
#include "protocol/dispatch/handlers.h"
#include "protocol/table_state.h"
#include "protocol/wire/client_messages.h"
#include "results/results.h"
#include "sound/sound.h"
#include "table/own_play.h"
#include "table/play_display.h"
#include "table/select_form.h"
#include "table/table.h"

namespace vantrel::table {

namespace {

using protocol::table;

// The order carries meaning. Indices up to kPass are the turn's buttons, which need an open turn
// and have a disabled picture; those from kArrange on serve the hand. Comparisons and loops below
// rely on this split.
enum OperationIndex : int { kPlay = 0, kHint = 1, kPass = 2, kArrange = 3, kFormer = 4, kRestore = 5 };

// The keys of the buttons that serve the own hand, beside F1 (hide the table) on the same row.
struct HandButtonKey {
    int key;
    int button;
};
constexpr std::array<HandButtonKey, 3> kHandButtonKeys = {
    {{Qt::Key_F2, kArrange}, {Qt::Key_F3, kFormer}, {Qt::Key_F4, kRestore}}};

// A click raises a card by a fifth of its height; the lead hint by a fixed 20 pixels.
constexpr int kLeadHintLift = 20;

void playEffect(QStringView file) {
    if (!sound::effectsOn) return;
    sound::PlaySound(sound::CommonSoundPath(file));
    sound::SetSoundVolume(sound::kFullVolume);
}

// ---- pictures of the operation buttons --------------------------------------------------------

std::uint16_t normalPicture(int i) { return operationPictureIds[std::size_t(i < 3 ? 3 * i : 2 * i + 3)]; }
// The id table holds three ids for each of the first three buttons (normal, hover, disabled), then
// two for each of the others. Pass (2) has its hover picture at 7, arrange (3) at 10 and restore
// (5) at 14.
std::uint16_t hoverPicture(int i) { return operationPictureIds[std::size_t(i < 3 ? 3 * i + 1 : 2 * i + 4)]; }
// Valid for play, hint and pass only: index 3 would give 11, which is the normal picture of button
// 4.
std::uint16_t disabledPicture(int i) { return operationPictureIds[std::size_t(3 * i + 2)]; }
// The picture of a button the mouse is not over: play, hint and pass show whether they take a
// click; the other three have no disabled picture.
std::uint16_t restingPicture(int i) {
    // The index is tested first, so disabledPicture is never asked for a button without such a
    // picture.
    return i > kPass || Operation[std::size_t(i)]->isEnabled() ? normalPicture(i)
                                                               : disabledPicture(i);
}

void setOperationPicture(int i, std::uint16_t id) {
    QLabel* button = Operation[std::size_t(i)];
    // Mouse moves over the table come often; a picture already shown is not loaded again.
    if (button->property("pictureId").toInt() == id) return;
    loadResourcePicture(static_cast<std::int16_t>(id), u"GIF", button);
}

// ---- own card pictures ------------------------------------------------------------------------

QLabel* entryPicture(int entry) {
    // A hand entry and its picture have separate numbers: sorting moves the cards among the
    // entries, while the slot names the label that shows one. Null when the slot is outside the
    // picture array, so callers test the result.
    const std::int16_t slot = table.seats[0].cards[std::size_t(entry)].pictureSlot;
    if (slot < 0 || slot >= kCardPictureSlots) return nullptr;
    return cardImage[0][std::size_t(slot)];
}

// The lift counts from the row, not from where the picture stands, so raising a card twice does
// not lift it further. With the row at 400 and a lift of 20 the card stands at 380. That height is
// the only record that a card is selected.
void raise(QLabel* picture, int lift) { picture->move(picture->x(), ownRowTop - lift); }

// The count goes back to the full turn length, not to zero, and both countdown pictures disappear.
void stopOwnClock() {
    table.countdown = app::turnSeconds;
    net::Disarm(net::kTurnSlot);
    Number->hide();
    Time_Img->hide();
}

// The pass message goes out only while the turn is open; the clock, buttons and cards are put in
// order either way.
void pass() {
    playEffect(u"pk/sys080.wav");
    if (table.turnOpen) {
        wire::PlayCards message;
        message.seat = protocol::ownSeatCode();
        message.subCode = wire::sub::pass;
        net::QueueFrame(wire::Encode(message));
    }
    stopOwnClock();
    // With this false, a right click no longer submits a play, even if turnOpen is still set.
    table.selectionOpen = false;
    for (int i = kPlay; i <= kPass; ++i) Operation[std::size_t(i)]->hide();
    // The selection is read from the card heights, so cards left raised would count as selected in
    // the next turn.
    lowerRaisedCards();
    // The buttons' watcher gives each its disabled picture.
    for (int i = kPlay; i <= kPass; ++i)
        Operation[std::size_t(i)]->setEnabled(false);
}

// Adds to whatever is already raised; hint lowers the hand first so that only the suggested cards
// stand out.
void raiseLeadHint() {
    const protocol::SeatRecord& own = table.seats[0];
    raiseCards(rules::leadHint(own.cards, own.cardCount).mask(), kLeadHintLift);
}

// On an empty table the lead hint is raised. Otherwise each click shows the next card set that
// beats the table, and with none to show the click becomes a pass.
void hint() {
    playEffect(u"pk/sys110.wav");
    lowerRaisedCards();
    const protocol::SeatRecord& own = table.seats[0];
    if (tablePlay.tablePlayKind == rules::CombinationKind::none) {
        raiseLeadHint();
        return;
    }
    // The list is built at the first click and reused by later ones. It holds only for this hand
    // and this table play, so ResetHints must run when either changes.
    if (!hints.ready) {
        hints.list = rules::buildHintList(own.cards, own.cardCount, tablePlay);
        hints.ready = true;
    }
    if (hints.list.hintCount == 0) {
        // Going through the click handler rather than calling pass directly also stops the clock
        // and closes the rule notice.
        onOperationClick(kPass);
        return;
    }
    if (hints.cursor < 0 || hints.cursor >= hints.list.hintCount) hints.cursor = 0;
    const rules::HintCandidate& candidate = hints.list.candidates[std::size_t(hints.cursor)];
    raiseCards(rules::raiseCandidate(candidate, own.cards, own.cardCount).mask(), cardImage[0][0]->height() / 5);
    // The cursor moves on after showing and wraps around: three hints appear as 0, 1, 2, 0.
    hints.cursor = static_cast<std::int16_t>((hints.cursor + 1) % hints.list.hintCount);
}

void arrange() {
    if (!table.gameInProgress) return;
    const int count = table.seats[0].cardCount;
    // The flag flips before it is read. From false, as after a reset, the first click sorts by
    // colour; from true, as SetArrangeToggle leaves it, by rank.
    arrangementToggle = !arrangementToggle;
    if (!arrangementToggle)
        arrangeByRank(0, count, 0);
    else
        arrangeByColour(0, count, 0);
}

// The player is at the table: the automatic turns start counting again.
void playerActed() {
    if (net::countdownsActive) net::autoTurnCount = 0;
}

// ---- watching the table window ----------------------------------------------------------------

template <std::size_t N>
int indexIn(const std::array<QLabel*, N>& controls, const QObject* watched) {
    // Compares addresses, so the result is the control's place in its array: a picture slot for
    // cards, an OperationIndex for buttons.
    for (std::size_t i = 0; i < N; ++i)
        if (controls[i] == watched) return static_cast<int>(i);
    return -1;
}

// One filter serves the own cards, the operation buttons and both table pictures, and sorts the
// events by the watched object. It never consumes an event.
class TableInput : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        // Whoever enables or disables a button, its picture follows.
        if (type == QEvent::EnabledChange) {
            if (const int i = indexIn(Operation, watched); i >= 0) {
                // Dropping the hover mark lets the next move over a re-enabled button show the
                // hover picture again; onOperationHover ignores buttons already marked.
                operationHover[std::size_t(i)] = false;
                setOperationPicture(i, restingPicture(i));
            }
            return false;
        }
        // The type is checked before each cast, because only these events are of the mouse or key
        // class.
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease || type == QEvent::MouseMove)
            mouse(watched, type, static_cast<QMouseEvent*>(event));
        else if (type == QEvent::KeyPress)
            key(watched, static_cast<QKeyEvent*>(event)->key());
        return false;
    }

private:
    // Cards and table pictures act on the press. Operation buttons act on the left release, and
    // only if it happens inside the button, so dragging off cancels the click.
    static void mouse(const QObject* watched, QEvent::Type type, const QMouseEvent* event) {
        const app::MainForm& form = *app::mainForm;
        const bool press = type == QEvent::MouseButtonPress;
        if (const int slot = indexIn(cardImage[0], watched); slot >= 0) {
            if (press) onCardMouseDown(slot, event->button());
        } else if (const int i = indexIn(Operation, watched); i >= 0) {
            const auto* button = static_cast<const QWidget*>(watched);
            // A disabled button takes neither hover nor click.
            if (!button->isEnabled()) return;
            if (type == QEvent::MouseMove)
                onOperationHover(i);
            else if (type == QEvent::MouseButtonRelease && event->button() == Qt::LeftButton &&
                     button->rect().contains(event->position().toPoint()))
                onOperationClick(i);
        } else if (watched == &form.Pic1) {
            if (press) onTableMouseDown(event->button());
            // A move over the bare table means that the mouse has left the buttons, so their
            // resting pictures return.
            if (type == QEvent::MouseMove) clearOperationHover();
        } else if (watched == &form.Pic2 && press) {
            onSecondTableMouseDown(event->button());
        }
    }

    static void key(const QObject* watched, int code) {
        const app::MainForm& form = *app::mainForm;
        if (watched == &form.Pic1) onTableKey(code);
        if (watched == &form.Pic2) onSecondTableKey(code);
    }
};

void watchControls() {
    QObject* input = adoptTableWatch(std::make_unique<TableInput>(), QStringLiteral("ownPlayInput"));
    if (input == nullptr) return;
    app::MainForm& form = *app::mainForm;
    // Cards need no mouse tracking because they react only to presses.
    for (QLabel* card : cardImage[0]) card->installEventFilter(input);
    for (QLabel* button : Operation) {
        button->setMouseTracking(true);
        button->installEventFilter(input);
    }
    for (QLabel* picture : {&form.Pic1, &form.Pic2}) {
        picture->setMouseTracking(true);
        // A label takes no focus by default, and without focus the key presses handled in key
        // would not arrive.
        picture->setFocusPolicy(Qt::ClickFocus);
        picture->installEventFilter(input);
    }
}

// Hints and readings describe one particular hand and table play, so none may survive a reset.
void resetOwnPlay() {
    ResetHints();
    arrangementToggle = false;
    readings = {};
    listedReadings.fill(0);
    altMark = false;
    letterMark = false;
}

}  // namespace

// ---- selection --------------------------------------------------------------------------------

rules::RaisedMask raisedCards() {
    // Bit j stands for hand entry j, not for a picture slot. Entries 0 and 3 raised give 1 + 8 =
    // 9. Entries without a picture count as lowered.
    rules::RaisedMask raised = 0;
    const protocol::SeatRecord& own = table.seats[0];
    for (int j = 0; j < own.cardCount; ++j)
        if (const QLabel* picture = entryPicture(j); picture != nullptr && picture->y() < ownRowTop)
            raised |= rules::RaisedMask(1U << j);
    return raised;
}

// Cards not named in the mask keep their height, so a caller that wants to replace the selection
// calls lowerRaisedCards first.
void raiseCards(rules::RaisedMask entries, int lift) {
    for (int j = 0; j < table.seats[0].cardCount; ++j)
        if ((entries & (1U << j)) != 0)
            if (QLabel* picture = entryPicture(j)) raise(picture, lift);
}

void lowerRaisedCards() {
    for (int j = 0; j < table.seats[0].cardCount; ++j)
        if (QLabel* picture = entryPicture(j); picture != nullptr && picture->y() < ownRowTop)
            picture->move(picture->x(), ownRowTop);
}

void ResetHints() { hints = {}; }

void showHandButtons() {
    // Arrange, previous round and restore serve the own cards, so they stand while a game is
    // played and the own seat holds cards.
    const bool shown = table.gameInProgress && table.seats[0].cardCount > 0;
    for (int i = kArrange; i <= kRestore; ++i) {
        QLabel* button = Operation[std::size_t(i)];
        // Enabling or disabling also sets the picture, through the EnabledChange branch of
        // TableInput.
        button->setEnabled(shown);
        button->setVisible(shown);
        // Dealing brings the card pictures to the front before this runs, so the buttons have to
        // be raised over them again.
        if (shown) button->raise();
    }
}

// ---- input ------------------------------------------------------------------------------------

void onCardMouseDown(int slot, Qt::MouseButton button) {
    hideRuleNotice();
    playerActed();
    if (button == Qt::RightButton) {
        // A right click on any card plays the whole selection, whichever card was hit. It needs an
        // open selection, an open turn and running countdowns.
        if (table.selectionOpen && table.turnOpen && net::countdownsActive) submitPlay();
        return;
    }
    const protocol::SeatRecord& own = table.seats[0];
    // The slot is a picture number, so it must belong to a card still in the hand before it can be
    // toggled.
    if (button != Qt::LeftButton || !rules::ownsPicture(own.cards, own.cardCount, slot)) return;
    QLabel* picture = cardImage[0][std::size_t(slot)];
    // The height decides the direction: a card on the row goes up by a fifth of its height, 20
    // pixels for a picture of 100, and a raised one returns to the row.
    if (picture->y() >= ownRowTop) {
        raise(picture, picture->height() / 5);
        playEffect(u"pk/sys020.wav");
    } else {
        picture->move(picture->x(), ownRowTop);
        playEffect(u"pk/sys030.wav");
    }
}

// Shared entry for mouse clicks, the F2 to F4 keys, a hint without candidates and the expired
// turn, so the conditions for acting are checked here.
void onOperationClick(int index) {
    if (!net::countdownsActive) return;
    // Comes before the turn check, so a pass request stops the clock even when the turn is already
    // closed and nothing is sent.
    if (index == kPass) stopOwnClock();
    hideRuleNotice();
    if (index <= kPass && !table.turnOpen) return;
    playerActed();
    switch (index) {
        case kPlay: submitPlay(); break;
        case kHint: hint(); break;
        case kPass: pass(); break;
        case kArrange: arrange(); break;
        case kFormer:
            if (table.gameInProgress && formerShown) showFormerPlays();
            break;
        case kRestore: lowerRaisedCards(); break;
        default: break;
    }
}

void onOperationHover(int index) {
    // The mark makes further moves over the same button return at once, until clearOperationHover
    // or a change of its enabled state removes it.
    if (index < 0 || index >= static_cast<int>(Operation.size()) || operationHover[std::size_t(index)]) return;
    operationHover[std::size_t(index)] = true;
    // The pass button keeps its picture.
    if (index != kPass) setOperationPicture(index, hoverPicture(index));
}

// Resets all buttons without knowing which one was hovered. It is cheap on every move, since
// setOperationPicture skips a picture already shown.
void clearOperationHover() {
    for (int i = 0; i < static_cast<int>(Operation.size()); ++i) {
        operationHover[std::size_t(i)] = false;
        setOperationPicture(i, restingPicture(i));
    }
}

void onTableMouseDown(Qt::MouseButton button) {
    app::forward::Call(HideQuickPhrases);
    app::forward::Call(HideTalk);
    hideRuleNotice();
    playerActed();
    // Both flags are needed: a pass closes the selection, and an expired turn closes turnOpen.
    if (button == Qt::RightButton && table.selectionOpen && table.turnOpen) {
        if (!net::countdownsActive) return;
        submitPlay();
    }
    app::forward::Call(HideBoardWindows);
}

void onSecondTableMouseDown(Qt::MouseButton button) {
    if (button == Qt::RightButton && table.selectionOpen && table.turnOpen) submitPlay();
}

// Alt sets the first mark and C the second, but only if Alt came before. Alt then C opens the chat
// entry; C alone does nothing, and Alt, F3, C does nothing either because F3 clears both marks.
void onTableKey(int key) {
    switch (key) {
        case Qt::Key_Alt: altMark = true; return;
        // The letter counts only after Alt: the chat entry opens on Alt followed by C.
        case Qt::Key_C:
            letterMark = altMark;
            break;
        default:
            altMark = false;
            letterMark = false;
            if (key == Qt::Key_Escape) app::forward::Call(ToggleExitDialog);
            if (key == Qt::Key_F1) app::forward::Call(app::forward::HideTable);
            // A hidden button ignores its key too, so F2 to F4 do nothing while the own seat holds
            // no cards.
            for (const HandButtonKey& entry : kHandButtonKeys)
                if (key == entry.key && !Operation[std::size_t(entry.button)]->isHidden())
                    onOperationClick(entry.button);
            return;
    }
    if (altMark && letterMark) {
        // Both marks are cleared, so another C needs a new Alt.
        altMark = false;
        letterMark = false;
        app::forward::Call(OpenChatEntry);
    }
}

void onSecondTableKey(int key) {
    if (key == Qt::Key_F1) app::forward::Call(app::forward::HideTable);
}

// ---- the automatic turn -----------------------------------------------------------------------

void playLeadHint() {
    // Raising comes first because the raised cards are the selection that gets submitted.
    raiseLeadHint();
    submitPlay();
    // Nobody is there to choose: the first reading listed is played.
    if (frmSelect) chooseListedReading(0);
}

// Must run before closeTurnPrompts: once turnOpen is false, the click handler returns before the
// pass is sent.
void passOnExpiry() { onOperationClick(kPass); }

void closeTurnPrompts() {
    closeChooser();
    hideRuleNotice();
    // The turn has run out: play, hint and pass no longer act until the next own turn.
    table.turnOpen = false;
}

// Call it after table::Install, since it keeps the hooks found here and runs them before its own
// additions.
void InstallOwnPlay() {
    namespace forward = app::forward;
    forward::ResetTablePresentation = [reset = forward::ResetTablePresentation] {
        forward::Call(reset);
        resetOwnPlay();
    };
    // The filters are installed after the earlier layout step, when the cards and buttons they are
    // attached to must exist.
    forward::LayOutSeats = [layOut = forward::LayOutSeats] {
        forward::Call(layOut);
        watchControls();
    };
    forward::LowerRaisedCards = lowerRaisedCards;
    forward::PlayLeadHint = playLeadHint;
    forward::PassOrFollowHint = passOnExpiry;
    forward::CloseTurnPrompts = closeTurnPrompts;
    HideBoardWindows = [] {
        // Each window is first asked whether it is loaded, so one that is not is left alone.
        if (results::ScoreLoaded()) results::Score().hide();
        if (results::HeroLoaded()) results::Hero().hide();
    };
    // Lets the message handlers drop a hint list that no longer matches the table.
    dispatch::ClearHintList = ResetHints;
    dispatch::SetArrangeToggle = [] { arrangementToggle = true; };
}

}  // namespace vantrel::table
