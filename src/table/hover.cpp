// Mouse moves that only give pictures back or set a tooltip: the strips along the bottom and the
// top of the table and the wealth mark.
#include "app/app.h"
#include "protocol/table_state.h"
#include "results/results.h"
#include "table/own_play.h"
#include "table/table.h"

#include <QEvent>
#include <QObject>
#include <memory>

namespace vantrel::table {

namespace {

void hideInformation() {
    if (results::Information().isVisible()) results::Information().hide();
}

// The buttons are told of a move onto them but not of the mouse leaving, so the strip beside them
// gives their normal pictures back.
void onBottomStripMove() {
    clearTableButtonHover();
    clearOperationHover();
    hideInformation();
}

// A doubling of 0 leaves the tooltip as it was. Otherwise the text is read from the label on each
// move, so a changed factor shows at the next move.
void onWealthMove() {
    if (protocol::table.wealthDoubling == 0) return;
    const QString tip = QStringLiteral("财富加倍 ×") + lbwealth->text();
    Imgwealth->setToolTip(tip);
    lbwealth->setToolTip(tip);
}

class StripWatch : public QObject {
public:
    using QObject::QObject;

protected:
    // The result is false on every path, so the watched control still handles the event itself.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseMove) return false;
        if (watched == &app::mainForm->imgDilan) onBottomStripMove();
        else if (watched == &app::mainForm->imgDinglan) hideInformation();
        else if (watched == Imgwealth || watched == lbwealth) onWealthMove();
        return false;
    }
};

}  // namespace

void watchStrips() {
    QObject* watch = adoptTableWatch(std::make_unique<StripWatch>(), QStringLiteral("stripWatch"));
    if (watch == nullptr) return;
    app::MainForm& form = *app::mainForm;
    for (QWidget* control : {static_cast<QWidget*>(&form.imgDilan), static_cast<QWidget*>(&form.imgDinglan),
                             static_cast<QWidget*>(Imgwealth), static_cast<QWidget*>(lbwealth)}) {
        // Without tracking, Qt sends moves only while a mouse button is held, and plain hovering
        // would go unnoticed.
        control->setMouseTracking(true);
        control->installEventFilter(watch);
    }
}

}  // namespace vantrel::table
