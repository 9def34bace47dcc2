// The two embedded pages of the table: the advertisement over the Bird picture (WebBrowser1) and
// the seat-shuffle page beside the shuffle display (WebBrowser2). A pane whose page failed once
// stays hidden for the rest of the run.
#include "ui/table/table.h"
#include "ui/window/main_form.h"

#include <QPointer>
#include <memory>

namespace vantrel::table {

namespace {} // namespace

void TablePresentation::showBirdPane() {
    if (birdPaneFailed) return;
    WebBrowser1->move(Bird->x() + 2, Bird->y() + 2);
    WebBrowser1->show();
    WebBrowser1->raise();
}

void TablePresentation::showAdvertPane(platform::WebPane& pane) {
    if (advertPaneFailed) {
        pane.hide();
        return;
    }
    pane.raise();
    pane.show();
}

void TablePresentation::watchBirdPane() {
    WebBrowser1->onPageShown = [this] { showBirdPane(); };
    WebBrowser1->onNavigateError = [this] {
        WebBrowser1->hide();
        birdPaneFailed = true;
    };
}

platform::WebPane* TablePresentation::WebBrowser2() {
    if (webBrowser2_.isNull()) {
        auto made = std::make_unique<platform::WebPane>(&form_);
        made->setObjectName(QStringLiteral("WebBrowser2"));
        made->hide();
        platform::WebPane* created = made.get();
        made->onPageShown = [this, created] { showAdvertPane(*created); };
        made->onNavigateError = [this, created] {
            created->hide();
            advertPaneFailed = true;
        };
        webBrowser2_ = made.release();
    }
    return webBrowser2_.data();
}

} // namespace vantrel::table
