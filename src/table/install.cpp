// The table's pieces of start-up and of the tick, handed over through app/forward.h.
#include <QListWidget>

#include "app/app.h"
#include "app/forward.h"
#include "table/table.h"

namespace vantrel::table {

namespace {

// The pictures and looks of the window's own controls. On a reduced screen the table picture
// is the small one, which start-up copies from Pic2 (Pic2 itself stays hidden).
void dressWindow() {
    app::MainForm& form = *app::mainForm;
    // Pic2 gets its picture first because a reduced screen, with a scale below 1.0, reads it back
    // for Pic1 on the next line.
    form.Pic2.setPixmap(windowPicture(QStringLiteral("Pic2")));
    form.Pic1.setPixmap(app::layoutScaleX < 1.0 ? form.Pic2.pixmap() : windowPicture(QStringLiteral("Pic1")));
    form.Pic1.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    form.imgDilan.setPixmap(windowPicture(QStringLiteral("imgDilan")));
    form.imgDinglan.setPixmap(windowPicture(QStringLiteral("imgDinglan")));
    form.Location.setStyleSheet(QStringLiteral("QLabel { color: #fff4c8; background: transparent; }"));
    for (QListWidget* line : form.Sysmsg) {
        line->setStyleSheet(QStringLiteral(
            "QListWidget { background: transparent; border: none; color: #ffffff; }"
            "QListWidget::item { padding: 0px; margin: 0px; }"));
        line->setFrameShape(QFrame::NoFrame);
        line->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        line->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The message lines never take the keyboard focus, so a click on one does not draw the
        // keys away from the table picture that listens for them.
        line->setFocusPolicy(Qt::NoFocus);
    }
}

// First half of the presentation reset; InstallOwnPlay wraps it so that the hints, readings and
// key marks are cleared after it.
void clearRunState() {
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
    // A pane that failed earlier gets another chance: StartShuffleDisplay brings its pane to the
    // front only while advertPaneFailed is false.
    birdPaneFailed = false;
    advertPaneFailed = false;
}

// The order matters: the strips and the shuffle controls are reached through pointers that must be
// set before the calls from watchStrips on.
void buildTable() {
    buildImageCatalogue();
    dressWindow();
    createDesignControls();
    layoutSeatPanels();
    watchBirdPane();
    watchStrips();
    ImgShuffle->hide();
    LblShuffle->hide();
    TimerShuffle->stop();
    // Caption i ends in i + 2 dots, so the four steps of the animation show 2, 3, 4 and 5 dots
    // before starting over.
    for (std::size_t i = 0; i < shuffleCaptions.size(); ++i)
        shuffleCaptions[i] = QStringLiteral("正在随机换座中") + QString(int(i) + 2, QLatin1Char('.'));
}

}  // namespace

// Must run before InstallOwnPlay, which wraps two of these hooks. Run afterwards, the plain
// assignments here would drop its additions.
void Install() {
    namespace forward = app::forward;
    forward::ResetTablePresentation = clearRunState;
    forward::BuildTable = buildTable;
    forward::LayOutSeats = layoutTableArea;
    forward::ResetTable = resetTable;
    forward::HideCountdown = [] {
        Number->hide();
        Time_Img->hide();
    };
    forward::HideOperationButtons = [] {
        for (std::size_t i = 0; i < 3; ++i) Operation[i]->hide();
    };
}

}  // namespace vantrel::table
