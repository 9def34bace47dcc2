// The controls of a replay, at the bottom right of the table area where a spectator's table has
// nothing else: pause and resume, the speed, the step to the next trick, and how far the replay
// has come. Its keys work anywhere on the table window: Space pauses or resumes, "+" and "-"
// change the speed, Right or N steps.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <cstddef>
#include <functional>

namespace vantrel::table {

struct ReplayActions {
    std::function<void()> togglePause;
    std::function<void()> cycleSpeed;
    std::function<void()> faster;
    std::function<void()> slower;
    std::function<void()> step;
};

class ReplayStrip final : public QFrame {
public:
    // A child of the table window, which owns it.
    ReplayStrip(QWidget& tableWindow, ReplayActions actions);

    // Paused or running, the speed, frames handed over of the total; "回放结束" at the end.
    void showState(bool paused, int speed, std::size_t handedOver, std::size_t total);
    // Placed by the table's design of 1024 x 768 at the window's layout scale.
    void place(double scaleX, double scaleY);

    QPushButton pauseButton{this};
    QPushButton speedButton{this};
    QPushButton stepButton{this};
    QLabel progress{this};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& tableWindow_;
    ReplayActions actions_;
};

} // namespace vantrel::table
