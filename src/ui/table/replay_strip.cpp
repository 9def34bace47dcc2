/*
 * Draws the control strip of a replay and turns its buttons and keys into calls of the
 * ReplayActions it was given. It keeps no replay state of its own: whoever runs the replay reports
 * back through showState, which sets the captions and enables the buttons. Clicks arrive through
 * the buttons' signals and keys through an event filter on the whole application, and both end in
 * the same callbacks. place must be called to give the strip its geometry and show it.
 */
#include "ui/table/replay_strip.h"

#include <QApplication>
#include <QKeyEvent>
#include <cmath>

namespace vantrel::table {

namespace {

// The table's wooden buttons and its felt's dark edge.
const char* const kStripStyle =
    "QFrame#replayStrip { background: rgba(40, 24, 10, 200); border: 1px solid #c48034;"
    " border-radius: 6px; }"
    "QPushButton { color: #fff3d6; background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
    " stop:0 #c48034, stop:1 #763e14); border: 1px solid #4a260c; border-radius: 5px;"
    " padding: 1px 4px; }"
    "QPushButton:pressed { background: #763e14; }"
    "QLabel { color: #ffe9a8; }";

// The strip's place in the design of 1024 x 768: right of the own row of cards, below the turn
// clock of position 0, where the hand buttons of a player stand.
constexpr int kLeft = 684, kTop = 604, kWidth = 262, kHeight = 40;

int Scaled(int value, double scale) {
    return static_cast<int>(std::lround(value * scale));
}

} // namespace

// The actions are called without a test, so all five must be set: an empty std::function throws
// when it is called.
ReplayStrip::ReplayStrip(QWidget& tableWindow, ReplayActions actions)
    : QFrame(&tableWindow), tableWindow_(tableWindow), actions_(std::move(actions)) {
    // The style sheet's QFrame#replayStrip rule finds the strip by this name.
    setObjectName(QStringLiteral("replayStrip"));
    setStyleSheet(QString::fromLatin1(kStripStyle));
    pauseButton.setObjectName(QStringLiteral("replayPause"));
    speedButton.setObjectName(QStringLiteral("replaySpeed"));
    stepButton.setObjectName(QStringLiteral("replayStep"));
    progress.setObjectName(QStringLiteral("replayProgress"));
    stepButton.setText(QStringLiteral("下一轮"));
    progress.setAlignment(Qt::AlignCenter);
    // The keys belong to the table; a button must not keep them.
    for (QPushButton* button : {&pauseButton, &speedButton, &stepButton})
        button->setFocusPolicy(Qt::NoFocus);
    QObject::connect(&pauseButton, &QPushButton::clicked, [this] { actions_.togglePause(); });
    QObject::connect(&speedButton, &QPushButton::clicked, [this] { actions_.cycleSpeed(); });
    QObject::connect(&stepButton, &QPushButton::clicked, [this] { actions_.step(); });
    // Installed on the application because a key press goes to the widget with the focus, which is
    // never one of these buttons.
    qApp->installEventFilter(this);
    // With 0 of 0 frames the strip counts as ended, so pause and step stay disabled until a real
    // total is reported.
    showState(false, 1, 0, 0);
}

void ReplayStrip::showState(bool paused, int speed, std::size_t handedOver, std::size_t total) {
    // Only the buttons are disabled at the end. The keys still call their actions, which must cope
    // with that.
    const bool ended = handedOver == total;
    pauseButton.setText(paused ? QStringLiteral("继续") : QStringLiteral("暂停"));
    pauseButton.setEnabled(!ended);
    stepButton.setEnabled(!ended);
    speedButton.setText(QStringLiteral("%1x").arg(speed));
    progress.setText(ended ? QStringLiteral("回放结束")
                           : QStringLiteral("%1/%2").arg(handedOver).arg(total));
}

// At scale 1 the margin is 5 and the buttons are 30 high: pause starts at 5, speed at 62, step at
// 103, and the progress label takes the 89 pixels from 168 on.
void ReplayStrip::place(double scaleX, double scaleY) {
    setGeometry(Scaled(kLeft, scaleX), Scaled(kTop, scaleY), Scaled(kWidth, scaleX),
                Scaled(kHeight, scaleY));
    const int margin = Scaled(5, scaleX);
    const int height = Scaled(kHeight, scaleY) - 2 * margin;
    const int button = Scaled(52, scaleX);
    pauseButton.setGeometry(margin, margin, button, height);
    speedButton.setGeometry(margin + button + margin, margin, Scaled(36, scaleX), height);
    // QRect::right() is the last pixel inside the rectangle, hence the + 1 before the margin.
    stepButton.setGeometry(speedButton.geometry().right() + 1 + margin, margin, Scaled(60, scaleX),
                           height);
    const int left = stepButton.geometry().right() + 1 + margin;
    progress.setGeometry(left, margin, width() - left - margin, height);
    raise();
    show();
}

bool ReplayStrip::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    // Tool windows over the table are windows of their own, so their keys pass through. The cast
    // relies on the isWidgetType test above.
    if (static_cast<QWidget*>(watched)->window() != &tableWindow_) return false;
    const auto& key = *static_cast<const QKeyEvent*>(event);
    switch (key.key()) {
    case Qt::Key_Space:
        actions_.togglePause();
        return true;
    case Qt::Key_Plus:
    // On many keyboards "+" is the shifted "=", so the key works without Shift too.
    case Qt::Key_Equal:
        actions_.faster();
        return true;
    case Qt::Key_Minus:
        actions_.slower();
        return true;
    case Qt::Key_Right:
    case Qt::Key_N:
        actions_.step();
        return true;
    default:
        return false;
    }
}

} // namespace vantrel::table
