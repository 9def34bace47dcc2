// The nine picture buttons below the table: chat, dialogs, the start button, hiding the table,
// the results windows, the information page and the exit question.
#include "app/app.h"
#include "app/forward.h"
#include "net/net.h"
#include "protocol/dispatch/end_handlers.h"
#include "protocol/dispatch/handlers.h"
#include "protocol/table_state.h"
#include "protocol/wire/client_messages.h"
#include "results/results.h"
#include "table/select_form.h"
#include "table/table.h"

#include <QDesktopServices>
#include <QEvent>
#include <QMouseEvent>
#include <QUrl>
#include <memory>

namespace vantrel::table {

namespace {

using protocol::table;
namespace forward = app::forward;

// The values index AnNiu, buttonPressed and buttonHover, and normalEntry computes picture entries
// from them, so renumbering a button also changes which pictures it loads.
enum Button : int {
    kSend = 0,
    kChat = 1,
    kStart = 2,
    kSettings = 3,
    kHide = 4,
    kResult = 5,
    kHistory = 6,
    kRules = 7,
    kExit = 8,
};

// Entries of buttonPictureIds for the start button's two faces, normal then hover each.
constexpr std::size_t kStartFace = 4;
// Once declareReady has cleared startPictureMark or a game has been counted, this pair is used,
// for hovering as well.
constexpr std::size_t kContinueFace = 6;

// The start face only before the first game is counted and while the mark allows it.
std::size_t startButtonFace() {
    return dispatch::startPictureMark && results::gameCount < 1 ? kStartFace : kContinueFace;
}

// Each button owns a normal entry with its hover entry right after it, and the start button owns
// two such pairs, 4 to 7. Buttons after it are therefore shifted by one pair: kChat gives 2,
// kSettings gives 2 * 3 + 2 = 8, kExit gives 18.
std::size_t normalEntry(int i) {
    if (i == kStart) return startButtonFace();
    return std::size_t(i < kStart ? 2 * i : 2 * i + 2);
}

void setButtonPicture(int i, std::size_t entry) {
    loadResourcePicture(std::int16_t(buttonPictureIds[entry]), u"GIF", AnNiu[std::size_t(i)]);
}

// The window is centred again at each opening, so it follows a table that was moved while it was
// hidden.
void toggleCentred(QWidget& window) {
    if (window.isVisible()) {
        window.hide();
        return;
    }
    centreOverTable(&window);
    window.show();
    window.raise();
}

// Announces the player as ready for the next game. The pressed mark makes a second click return at
// once, so one wait queues at most one ready frame from here.
void declareReady() {
    QLabel* button = AnNiu[kStart];
    if (buttonPressed[kStart] || !button->isEnabled()) return;
    // Cleared before any later hover asks startButtonFace, which from now on answers with the
    // continue pair.
    dispatch::startPictureMark = false;
    setButtonPicture(kStart, kContinueFace);
    OK[0]->show();
    OK[0]->raise();
    table.continueRequested = true;
    net::Disarm(net::kContinueSlot);
    Time_Img->hide();
    Number->hide();
    buttonPressed[kStart] = true;
    // The table is cleared once per round: with roundResetDone already set, a click leaves the
    // table as it stands.
    if (!table.roundResetDone) {
        resetTable();
        net::NewGameReset();
        table.roundResetDone = true;
    }
    // While a game is in progress no frame goes out; the click then leaves only continueRequested
    // and the pressed mark behind.
    if (!table.gameInProgress)
        net::QueueFrame(
            wire::Encode(wire::ReadyOrLeave{protocol::ownSeatCode(), wire::sub::ready}));
    // A pending shuffle is used up only when shuffling is on; otherwise shufflePending stays set.
    if (table.shufflePending && table.shuffleOn) {
        forward::Call(forward::StartShuffleDisplay);
        table.shufflePending = false;
        table.shuffleShown = true;
    }
}

void hideTableAndDialogs() {
    app::MinimiseTableWindow();
    if (results::HeroLoaded()) results::Hero().hide();
    if (results::ScoreLoaded()) results::Score().hide();
    forward::Call(forward::HideTalk);
    forward::Call(forward::HideSoundSettings);
}

// Toggles the result window; on opening, it is filled from the record of the last counted game
// before it is shown.
void showLastResult() {
    results::ScoreForm& score = results::Score();
    if (score.isVisible()) {
        score.hide();
        return;
    }
    const std::int16_t games = results::gameCount;
    results::readGameRecord(games);
    for (std::size_t i = 0; i < score.ID.size(); ++i) {
        int colour = results::kYellow;
        // Game numbers start at 1 and list rows at 0, so after 3 games row 2 is read. Only a grade
        // above zero turns its name red; zero, a loss, a missing row or no game at all leaves it
        // yellow.
        if (games > 0) {
            const QListWidgetItem* line = results::Hero().Grade[i]->item(games - 1);
            if (line != nullptr && results::NumberValue(line->text()) > 0) colour = results::kRed;
        }
        results::SetForeColour(score.ID[i], colour);
    }
    centreOverTable(&score);
    score.show();
    score.raise();
}

void openGameInfo() {
    const QUrl page(gameInfoAddress());
    // Only a web page is handed to the desktop; an address of another kind is not opened.
    if (page.scheme() == QStringLiteral("http") || page.scheme() == QStringLiteral("https"))
        QDesktopServices::openUrl(page);
}

// Watches the buttons and the table picture. It returns false throughout, so the watched widgets
// still receive their events.
class ButtonInput : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseMove && type != QEvent::MouseButtonRelease) return false;
        // Reaching the table picture means the pointer has left the buttons, which is what ends
        // the hover faces.
        if (watched == &app::mainForm->Pic1) {
            if (type == QEvent::MouseMove) clearTableButtonHover();
            return false;
        }
        int index = -1;
        for (std::size_t i = 0; i < AnNiu.size(); ++i)
            if (AnNiu[i] == watched) index = int(i);
        if (index < 0) return false;
        if (type == QEvent::MouseMove) {
            onTableButtonHover(index);
        } else if (type == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<const QMouseEvent*>(event);
            // Qt sends the release to the label that was pressed even when the pointer has moved
            // off it, so a release outside the label's rectangle cancels the click.
            if (mouse->button() == Qt::LeftButton &&
                AnNiu[std::size_t(index)]->rect().contains(mouse->position().toPoint()))
                onTableButtonClick(index);
        }
        return false;
    }
};

void watchButtons() {
    QObject* input = adoptTableWatch(std::make_unique<ButtonInput>(), QStringLiteral("tableButtonInput"));
    if (input == nullptr) return;
    for (QLabel* button : AnNiu) {
        // Without tracking, Qt reports moves only while a mouse button is held, and hovering would
        // go unnoticed.
        button->setMouseTracking(true);
        button->setCursor(Qt::PointingHandCursor);
        button->installEventFilter(input);
    }
    app::MainForm& form = *app::mainForm;
    form.Pic1.setMouseTracking(true);
    form.Pic1.installEventFilter(input);
}

} // namespace

void onTableButtonClick(int index) {
    switch (index) {
    case kSend:
        forward::Call(forward::SendChatInput);
        break;
    case kChat:
        forward::Call(forward::ToggleTalk);
        break;
    case kStart:
        declareReady();
        break;
    case kSettings:
        forward::Call(forward::ToggleSoundSettings);
        break;
    case kHide:
        hideTableAndDialogs();
        break;
    case kResult:
        showLastResult();
        break;
    case kHistory:
        toggleCentred(results::Hero());
        break;
    case kRules:
        openGameInfo();
        break;
    case kExit:
        app::ToggleExitDialog();
        break;
    default:
        break;
    }
}

// Moves arrive in quick succession; the hover mark lets only the first one load the picture.
void onTableButtonHover(int index) {
    if (index < 0 || index >= int(AnNiu.size()) || buttonHover[std::size_t(index)]) return;
    buttonHover[std::size_t(index)] = true;
    setButtonPicture(index, normalEntry(index) + 1);
}

void clearTableButtonHover() {
    for (int i = 0; i < int(AnNiu.size()); ++i) {
        if (!buttonHover[std::size_t(i)]) continue;
        buttonHover[std::size_t(i)] = false;
        // The entry is worked out afresh here: if the start button was clicked while hovered, it
        // returns to the continue face, not to the one it had when the hover began.
        setButtonPicture(i, normalEntry(i));
    }
}

// All trailing slashes are dropped first, so the path is joined with exactly one.
QString gameInfoAddress() {
    QString site = dispatch::WelcomeAddress();
    while (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    return site + QStringLiteral("/gameinfo/vantrel/index.php");
}

void InstallTableButtons() {
    // The hook's previous procedure is captured and runs first, because the buttons can be watched
    // only after the layout. Whatever else assigns LayOutSeats outright must do so before this
    // call, or the watch is lost.
    forward::LayOutSeats = [layOut = forward::LayOutSeats] {
        forward::Call(layOut);
        watchButtons();
    };
    forward::EnableStartButton = [] {
        AnNiu[kStart]->setEnabled(true);
        AnNiu[kStart]->show();
        setButtonPicture(kStart, kStartFace);
        Time_Img->hide();
        Number->hide();
    };
    // The tick has sent the ready frame itself: the button takes no click until the next wait
    // clears its pressed mark.
    forward::ShowContinueDisabled = [] {
        setButtonPicture(kStart, kContinueFace);
        // The widget itself stays enabled; this mark alone makes declareReady ignore the click.
        buttonPressed[kStart] = true;
    };
}

} // namespace vantrel::table
