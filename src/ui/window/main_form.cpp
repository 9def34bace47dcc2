// The table window, its size and layout scale from the screen, and its system message lists.
#include "ui/window/main_form.h"

#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QResizeEvent>
#include <QTimer>

namespace vantrel::ui {

namespace {

constexpr int kDesignWidth = 1024;
// The bordered window is 1040 x 796 pixels; less the border's 16 x 28, that leaves exactly the
// 1024 x 768 design size for the table picture.
constexpr int kBorderedWidthTwips = 15600;
constexpr int kBorderedHeightTwips = 11940;
constexpr int kBorderWidthTwips = 240;  // left and right edges together
constexpr int kBorderHeightTwips = 420; // title area and bottom edge together
constexpr int kBorderLeftTwips = 120;
constexpr int kBorderTopTwips = 300;
constexpr double kSmallScaleX = 800.0 / 1024.0;
constexpr double kSmallScaleY = 600.0 / 768.0;
constexpr int kSmallStripWidth = 800;
constexpr int kDilanHeight = 117;
constexpr int kDinglanHeight = 96;

} // namespace

MainForm::MainForm(WindowHost& host) : host_(host) {
    setWindowTitle(kTableTitle);
    setWindowFlag(Qt::FramelessWindowHint);
    Pic1.setObjectName(QStringLiteral("Pic1"));
    Pic2.setObjectName(QStringLiteral("Pic2"));
    imgDilan.setObjectName(QStringLiteral("imgDilan"));
    imgDinglan.setObjectName(QStringLiteral("imgDinglan"));
    Location.setObjectName(QStringLiteral("Location"));
    for (int i = 0; i < 2; ++i)
        Sysmsg[i]->setObjectName(QStringLiteral("Sysmsg%1").arg(i));
    Pic1.setAlignment(Qt::AlignLeft | Qt::AlignTop); // pictures are copied in at their own size
    Pic2.hide();
    imgDilan.resize(kDesignWidth, kDilanHeight);
    imgDinglan.resize(kDesignWidth, kDinglanHeight);
}

// Runs on resizes as well as on a restore, so the host can get windowRestored several times and
// must cope with repeats.
void MainForm::cameBack() {
    // Brought to the front without moving or sizing it.
    raise();
    activateWindow();
    host_.windowRestored();
}

void MainForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!isMinimized()) cameBack();
}

void MainForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && !isMinimized() && isVisible()) cameBack();
    // The event also comes when activation is lost, so isActiveWindow() picks out the gain.
    // keyboardInput is null until it is set and after its widget is deleted.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        if (keyboardInput) keyboardInput->setFocus();
    }
}

void MainForm::closeEvent(QCloseEvent* event) {
    event->accept();
    host_.windowClosed();
}

void MainForm::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // drawn_ is set before the timer starts, so later repaints start no second one and the host
    // gets windowDrawn at most once.
    if (drawn_) return;
    drawn_ = true;
    // The picture reaches the window system when the event loop next waits; a short wait makes
    // sure it is on screen before what comes after it (loading the sound library) holds the
    // loop up.
    constexpr int kAfterFirstPictureMs = 100;
    QTimer::singleShot(kAfterFirstPictureMs, this, [this] { host_.windowDrawn(); });
}

// list must be 0 or 1, as it indexes the two entries of Sysmsg directly; the same holds for the
// two methods below.
void MainForm::ClearSysmsg(int list) {
    Sysmsg[list]->clear();
}

void MainForm::AddSysmsg(int list, const QString& line) {
    Sysmsg[list]->addItem(line);
}

void MainForm::RemoveSysmsg(int list, const QString& line) {
    // Deleting an item also takes it out of its list widget. findItems returned a separate list of
    // pointers, so the loop is not disturbed.
    for (QListWidgetItem* item : Sysmsg[list]->findItems(line, Qt::MatchExactly))
        delete item;
}

void MainForm::MinimiseTableWindow() {
    showMinimized();
}

// Height and width are judged separately, so the border can apply to one direction only. A 1366 x
// 768 screen gives a window 1040 wide with the picture 8 pixels in, but 768 high with the picture
// at the very top.
TableGeometry ComputeTableGeometry(int screenWidthPixels, int screenHeightPixels) {
    TableGeometry g;
    if (screenHeightPixels < 769) {
        g.heightTwips = screenHeightPixels * kTwipsPerPixel;
        g.pic1HeightTwips = g.heightTwips;
    } else {
        g.heightTwips = kBorderedHeightTwips;
        g.paintedBorder = true;
        g.pic1HeightTwips = g.heightTwips - kBorderHeightTwips;
        g.pic1TopTwips = kBorderTopTwips;
    }
    if (screenWidthPixels < 1025) {
        g.widthTwips = screenWidthPixels * kTwipsPerPixel;
        g.pic1WidthTwips = g.widthTwips;
    } else {
        g.widthTwips = kBorderedWidthTwips;
        g.paintedBorder = true;
        g.pic1WidthTwips = g.widthTwips - kBorderWidthTwips;
        g.pic1LeftTwips = kBorderLeftTwips;
    }
    // A 1024 x 768 screen still gets the full layout, without a border. If either side falls
    // short, both scales drop to the same fixed 0.78125, however small the shortfall: 1280 x 720
    // gets it too.
    if (screenHeightPixels < 768 || screenWidthPixels < 1024) {
        g.scaleX = kSmallScaleX;
        g.scaleY = kSmallScaleY;
    }
    return g;
}

void MainForm::ApplyTableGeometry(const TableGeometry& g) {
    MainForm& form = *this;
    form.setGeometry(0, 0, g.widthTwips / kTwipsPerPixel, g.heightTwips / kTwipsPerPixel);
    form.Pic1.setGeometry(g.pic1LeftTwips / kTwipsPerPixel, g.pic1TopTwips / kTwipsPerPixel,
                          g.pic1WidthTwips / kTwipsPerPixel, g.pic1HeightTwips / kTwipsPerPixel);
    // Comes after setGeometry, because the border and buttons are placed from the window's current
    // size.
    PaintWindowChrome(g.paintedBorder);
    layoutScaleX = g.scaleX;
    layoutScaleY = g.scaleY;
    if (g.scaleX != 1.0 || g.scaleY != 1.0) {
        form.Pic1.setPicture(form.Pic2.picture());
        form.Pic1.lower();
        for (QListWidget* list : form.Sysmsg) {
            QFont font = list->font();
            font.setPointSize(8);
            list->setFont(font);
        }
        form.imgDilan.setScaledContents(true);
        form.imgDinglan.setScaledContents(true);
        form.imgDilan.resize(kSmallStripWidth, static_cast<int>(kDilanHeight * layoutScaleY));
        form.imgDinglan.resize(kSmallStripWidth, static_cast<int>(kDinglanHeight * layoutScaleY));
    }
    // Comes after the resizing above, because the strip's own height decides where it starts: 768
    // - 117 = 651 at full size, 600 - 91 = 509 on an 800 x 600 screen.
    form.imgDilan.move(0, form.Pic1.height() - form.imgDilan.height());
    form.imgDinglan.move(0, 0);
}

void MainForm::SetLocationCaption(const QString& caption) {
    QLabel& label = Location;
    label.setText(caption);
    QFont font = label.font();
    // Set first, so that on a small screen a caption of more than 10 characters is cut from 10
    // points to 8.
    if (layoutScaleX != 1.0) font.setPointSize(10);
    if (caption.size() > 10) font.setPointSize(font.pointSize() - 2);
    label.setFont(font);
}

} // namespace vantrel::ui
