// The view audit: after each server frame the tick dispatches, one line of JSON that says what a
// person at the table sees, so a run under a real window system can be checked frame by frame
// (and a developer can read back what the table showed). Start-up opens it when the environment
// variable VANTREL_VIEW_AUDIT names a file; without it nothing is written.
//
// One line holds: the frame's command and its bytes (hex); per screen position the cards the seat
// holds and the cards shown (the own hand row, or the count of the fan picture), with the wild-card
// frames of its play; whether a game runs and whether it is the own turn; the operation buttons 0
// to 2 and the table buttons (shown, enabled, their look and global rectangle); the system lines;
// the table window's frame; and every visible top-level window with its title, name and frame.
#pragma once

#include "game/events.h"

#include <QFile>
#include <QString>
#include <memory>

namespace vantrel::app {

class ViewAudit {
public:
    // Appends to `path`; an audit whose file cannot be opened writes nothing.
    explicit ViewAudit(const QString& path);
    void Record(const game::FrameHandled& frame);

private:
    QFile file_;
    long long frames_ = 0;
};

// Set by start-up when VANTREL_VIEW_AUDIT names a file; every frame the session handles is
// recorded.
inline std::unique_ptr<ViewAudit> viewAudit;

} // namespace vantrel::app
