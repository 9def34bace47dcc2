// The two embedded pages of the table: the advertisement over the Bird picture (WebBrowser1) and
// the seat-shuffle page beside the shuffle display (WebBrowser2). A pane whose page failed once
// stays hidden for the rest of the run.
#include "ui/table/play_display.h"
#include "ui/table/table.h"
#include "ui/window/main_form.h"

#include <QPointer>
#include <memory>

namespace vantrel::table {

namespace {

void showBirdPane() {
    if (birdPaneFailed) return;
    WebBrowser1->move(Bird->x() + 2, Bird->y() + 2);
    WebBrowser1->show();
    WebBrowser1->raise();
}

void showAdvertPane(platform::WebPane& pane) {
    if (advertPaneFailed) {
        pane.hide();
        return;
    }
    pane.raise();
    pane.show();
}

} // namespace

void watchBirdPane() {
    WebBrowser1->onPageShown = showBirdPane;
    WebBrowser1->onNavigateError = [] {
        WebBrowser1->hide();
        birdPaneFailed = true;
    };
}

platform::WebPane* WebBrowser2() {
    static QPointer<platform::WebPane> pane;
    if (pane.isNull() && ui::mainForm) {
        auto made = std::make_unique<platform::WebPane>(ui::mainForm.get());
        made->setObjectName(QStringLiteral("WebBrowser2"));
        made->hide();
        platform::WebPane* created = made.get();
        made->onPageShown = [created] { showAdvertPane(*created); };
        made->onNavigateError = [created] {
            created->hide();
            advertPaneFailed = true;
        };
        pane = made.release();
    }
    return pane.data();
}

} // namespace vantrel::table
