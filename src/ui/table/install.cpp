// The table's pieces of start-up: its per-run state and the building of the table window.
#include "ui/table/table.h"
#include "ui/window/main_form.h"

#include <QListWidget>

namespace vantrel::table {

// The pictures and looks of the window's own controls. On a reduced screen the table picture
// is the small one, which start-up copies from Pic2 (Pic2 itself stays hidden).
void TablePresentation::dressWindow() {
    ui::MainForm& form = form_;
    if (form_.layoutScaleX < 1.0) {
        form.Pic2.setPicture(windowDrawing(QStringLiteral("Pic2")));
        form.Pic1.setPicture(form.Pic2.picture());
    } else {
        form.Pic1.setPicture(windowDrawing(QStringLiteral("Pic1")));
    }
    form.Pic1.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    form.imgDilan.setPicture(windowDrawing(QStringLiteral("imgDilan")));
    form.imgDinglan.setPicture(windowDrawing(QStringLiteral("imgDinglan")));
    form.Location.setStyleSheet(
        QStringLiteral("QLabel { color: #fff4c8; background: transparent; }"));
    for (QListWidget* line : form.Sysmsg) {
        line->setStyleSheet(
            QStringLiteral("QListWidget { background: transparent; border: none; color: #ffffff; }"
                           "QListWidget::item { padding: 0px; margin: 0px; }"));
        line->setFrameShape(QFrame::NoFrame);
        line->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        line->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        line->setFocusPolicy(Qt::NoFocus);
    }
}

void TablePresentation::ResetTablePresentation() {
    buttonPressed.fill(false);
    buttonHover.fill(false);
    operationHover.fill(false);
    currentPlay.fill({});
    formerPlay.fill({});
    wildFrames.fill({});
    playBase.fill(0);
    lastBubblePos = 0;
    tableMultiplier = 1;
    wealthBase = 100.0F;
    birdPaneFailed = false;
    advertPaneFailed = false;
    ResetPlayDisplay();
}

void TablePresentation::BuildTable() {
    dressWindow();
    createDesignControls();
    layoutSeatPanels();
    watchBirdPane();
    ImgShuffle->hide();
    LblShuffle->hide();
    TimerShuffle->stop();
    for (std::size_t i = 0; i < shuffleCaptions.size(); ++i)
        shuffleCaptions[i] =
            QStringLiteral("正在随机换座中") + QString(int(i) + 2, QLatin1Char('.'));
}

} // namespace vantrel::table
