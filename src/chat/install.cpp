// The chat's pieces of start-up, the tick, the table and the dispatcher, and the watcher of
// the table controls the chat answers: Chat, Lbchat, the avatars and the quick-phrase buttons.
#include "app/app.h"
#include "app/forward.h"
#include "chat/chat.h"
#include "protocol/dispatch/dispatch.h"
#include "protocol/dispatch/handlers.h"
#include "table/own_play.h"
#include "table/table.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <memory>

namespace vantrel::chat {

namespace {

// A click is the left button let go inside the widget. Qt sends the release to the widget that was
// pressed even when the pointer has left it, so the rectangle test lets a player drag off a
// control to cancel.
bool IsClick(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonRelease) return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const auto* widget = static_cast<QWidget*>(watched);
    return mouse->button() == Qt::LeftButton &&
           widget->rect().contains(mouse->position().toPoint());
}

// Keys of the input box, in the order the box would see them.
bool OnChatKey(const QKeyEvent& key) {
    // Only keys that carry text clear the history, so the arrows and a lone Shift leave it alone.
    // TalkLoaded is asked first because Talk would create the dialog. With 100 rows the history
    // stays; with 101 the next such key empties it.
    if (!key.text().isEmpty() && TalkLoaded() && Talk().Text1.count() > kHistoryLimit)
        Talk().Text1.clear();
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        OnChatEnter();
        return true;
    case Qt::Key_Backspace:
        return OnChatBackspace();
    case Qt::Key_F1:
        app::forward::Call(app::forward::HideTable);
        return true;
    default:
        return false;
    }
}

class ChatWatch : public QObject {
public:
    using QObject::QObject;

protected:
    // Only the Chat branch can return true, which keeps a key from the box; the other controls
    // still get their events. The control pointers are read at each event, and watched is never
    // null, so a missing control matches nothing.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == table::Chat) {
            return event->type() == QEvent::KeyPress && OnChatKey(*static_cast<QKeyEvent*>(event));
        }
        if (watched == table::imgLocation) {
            if (event->type() == QEvent::MouseMove) ClearPhraseButtonHover();
            return false;
        }
        for (int button = 0; button < 2; ++button) {
            if (watched != (button == 0 ? table::imgword1 : table::imgword2)) continue;
            if (event->type() == QEvent::MouseMove) OnPhraseButtonHover(button);
            if (IsClick(watched, event)) OpenQuickPhrases(button);
            return false;
        }
        if (!IsClick(watched, event)) return false;
        if (watched == table::Lbchat) ToggleTalk();
        for (int position = 1; position < protocol::kPositions; ++position)
            if (watched == table::Tou[std::size_t(position)]) OnAvatarClick(position);
        return false;
    }
};

void WatchTable() {
    QObject* watch = table::adoptTableWatch(std::make_unique<ChatWatch>(), QStringLiteral("chatWatch"));
    if (watch == nullptr) return;
    for (QWidget* control :
         {static_cast<QWidget*>(table::Chat), static_cast<QWidget*>(table::Lbchat),
          static_cast<QWidget*>(table::Tou[1]), static_cast<QWidget*>(table::Tou[2]),
          static_cast<QWidget*>(table::Tou[3]), static_cast<QWidget*>(table::imgword1),
          static_cast<QWidget*>(table::imgword2), static_cast<QWidget*>(table::imgLocation)}) {
        if (control == nullptr) continue;
        // Without tracking, Qt reports mouse moves only while a button is held, so plain hovering
        // would go unseen.
        control->setMouseTracking(true);
        control->installEventFilter(watch);
    }
}

// Start-up: the gate open, talking to all, the timer made for this table window.
void ResetChat() {
    chatGate = true;
    privateMode = {};
    phraseHover.fill(false);
    // The QPointer turns null when the table window deletes its child, so a new window gets a new
    // timer; otherwise the old one is kept and its timeout stays connected just once.
    if (TimerChat.isNull()) {
        TimerChat = std::make_unique<QTimer>(app::mainForm.get()).release(); // the table owns it
        TimerChat->setObjectName(QStringLiteral("TimerChat"));
        TimerChat->setInterval(kGateMilliseconds);
        QObject::connect(TimerChat, &QTimer::timeout, [] { OnTimerChat(); });
    }
    TimerChat->stop();
}

} // namespace

void Install() {
    namespace forward = app::forward;
    // The capture copies the procedure set so far before the assignment replaces it, so the
    // earlier one runs first and the chat's step follows. A second Install would wrap the chat's
    // own wrapper and run that step twice.
    forward::ResetTablePresentation = [reset = forward::ResetTablePresentation] {
        forward::Call(reset);
        ResetChat();
    };
    // WatchTable comes last because it takes the control pointers as they are at that moment and
    // skips null ones.
    forward::LayOutSeats = [layOut = forward::LayOutSeats] {
        forward::Call(layOut);
        WatchTable();
    };
    forward::FocusChatInput = [] {
        if (table::Chat != nullptr) table::Chat->setFocus();
    };
    forward::ShowChatButton = ShowChatButton;
    forward::SendChatInput = SendChatInput;
    forward::ToggleTalk = ToggleTalk;
    forward::HideTalk = HideTalk;
    forward::HideHuifu = HideHuifu;
    forward::ClearChatHistory = ClearChatHistory;
    forward::ClearQuickPhraseHover = ClearPhraseButtonHover;
    table::HideTalk = HideTalk;
    table::OpenChatEntry = ShowTalk;
    table::HideQuickPhrases = HideHuifu;
    // Both ways in, so the order of the modules' Installs does not matter.
    dispatch::ShowChatLine = ShowChatLine;
    dispatch::SetHandler(wire::ServerCommand::ChatLine, ShowChatLine);
}

} // namespace vantrel::chat
