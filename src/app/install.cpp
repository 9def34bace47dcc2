// This module's procedures handed to start-up, the tick, the dispatcher and the own play.
#include "app/app.h"
#include "app/forward.h"
#include "protocol/dispatch/end_handlers.h"
#include "protocol/dispatch/handlers.h"
#include "table/own_play.h"

#include <QFont>

namespace vantrel::app {

void Install() {
    forward::LeaveProcedure = LeaveProcedure;
    forward::HideTable = HideTable;
    forward::PaintWindowChrome = PaintWindowChrome;
    table::ToggleExitDialog = ToggleExitDialog;
    dispatch::CloseExitQuestion = CloseExitDialog;
    // The dialog is looked up on each call, not captured here, so installing the hook does not
    // itself call OtherExitDialog().
    dispatch::SetOtherExitText = [](const QString& text) {
        OtherExitDialog().Label1.setText(text);
    };
    // Changes a copy of the label's font, so its family and weight stay as they were; Qt takes
    // only point sizes above zero.
    dispatch::SetOtherExitFontSize = [](int pointSize) {
        QLabel& label = OtherExitDialog().Label1;
        QFont font = label.font();
        font.setPointSize(pointSize);
        label.setFont(font);
    };
    dispatch::ShowOtherExit = ShowOtherExit;
}

} // namespace vantrel::app
