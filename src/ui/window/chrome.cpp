// The frame the borderless table window draws for itself on a screen larger than the table: the
// Skin border, the caption, the drag area and the close and minimise buttons.
#include "ui/widgets/image_catalogue.h"
#include "ui/window/main_form.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <memory>

namespace vantrel::ui {

namespace {

// The frame is designed in twips, like the window; placed on the nearest whole pixel.
constexpr int Px(int twips) {
    return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel;
}

struct SkinPiece {
    // Destination: a left and a top counted from the left/top (fromEnd false) or from the
    // right/bottom edge; a width and a height, or the window's size less a margin (shrink).
    int left, top;
    bool leftFromEnd, topFromEnd;
    int width, height;
    bool widthShrinks, heightShrinks;
    QRect source; // twips in Skin
};

// The eight pieces, corners at their own size, edges stretched between them.
constexpr std::array<SkinPiece, 8> kSkinPieces = {{
    {0, 0, false, false, 120, 300, false, false, {0, 0, 120, 300}},
    {120, 0, false, false, 240, 300, true, false, {120, 0, 120, 300}},
    {120, 0, true, false, 120, 300, false, false, {570, 0, 120, 300}},
    {0, 300, false, false, 120, 420, false, true, {0, 300, 120, 2880}},
    {120, 300, true, false, 120, 420, false, true, {570, 300, 120, 2880}},
    {0, 120, false, true, 120, 120, false, false, {0, 3180, 120, 120}},
    {120, 120, false, true, 240, 120, true, false, {120, 3180, 120, 120}},
    {120, 120, true, true, 120, 120, false, false, {570, 3180, 120, 120}},
}};

constexpr int kButtonTop = 25;
constexpr int kCloseRightMargin = 70;
constexpr int kMinGap = 30;
constexpr int kMoveLeft = 290;
constexpr int kMoveExtraHeight = 50;
constexpr QPoint kCaptionAt{300, 25};
constexpr QRect kIconPlace{50, 25, 240, 240};

enum Look : std::size_t { kNormal = 1, kHover = 2, kPressed = 3 };

QRect ToPixels(const QRect& twips) {
    return {Px(twips.x()), Px(twips.y()), Px(twips.width()), Px(twips.height())};
}

// The border, drawn piece by piece from the Skin picture at each paint: a picture of the whole
// window would hold megabytes of pixels for a border a few pixels wide.
class SkinFrame : public QWidget {
public:
    explicit SkinFrame(QWidget& window)
        : QWidget(&window), skin_(table::windowPicture(QStringLiteral("Skin"))) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        const int w = width() * kTwipsPerPixel;
        const int h = height() * kTwipsPerPixel;
        for (const SkinPiece& piece : kSkinPieces) {
            const QRect twips(piece.leftFromEnd ? w - piece.left : piece.left,
                              piece.topFromEnd ? h - piece.top : piece.top,
                              piece.widthShrinks ? w - piece.width : piece.width,
                              piece.heightShrinks ? h - piece.height : piece.height);
            painter.drawPixmap(ToPixels(twips), skin_, ToPixels(piece.source));
        }
    }

private:
    QPixmap skin_;
};

QLabel* MakeLabel(QWidget& window, QPointer<QLabel>& slot, const QString& name) {
    slot = std::make_unique<QLabel>(&window).release(); // the table window owns it
    slot->setObjectName(name);
    return slot;
}

// Index 0 shows; 1 to 3 keep the normal, hover and pressed pictures.
void MakeChromeButton(QWidget& window, std::array<QPointer<QLabel>, 4>& button,
                      const QString& name) {
    for (std::size_t k = 0; k < button.size(); ++k) {
        QLabel* label = MakeLabel(window, button[k], QStringLiteral("%1(%2)").arg(name).arg(k));
        if (k > 0) {
            label->setPixmap(table::windowPicture(name + QString::number(k)));
            label->hide();
        }
    }
    button[0]->setPixmap(button[kNormal]->pixmap());
    button[0]->resize(button[kNormal]->pixmap().size());
    button[0]->setMouseTracking(true);
}

void ShowLook(std::array<QPointer<QLabel>, 4>& button, Look look) {
    if (button[0]) button[0]->setPixmap(button[look]->pixmap());
}

void BothNormal(MainForm& form) {
    form.buttonsNormal = true;
    ShowLook(form.chrome.ImgClose, kNormal);
    ShowLook(form.chrome.ImgMin, kNormal);
}

class ChromeInput : public QObject {
public:
    explicit ChromeInput(MainForm& form) : QObject(&form), form_(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &form_ && event->type() == QEvent::WindowTitleChange) {
            if (form_.chrome.lcaption) form_.chrome.lcaption->setText(form_.windowTitle());
            return false;
        }
        const auto type = event->type();
        if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress &&
            type != QEvent::MouseButtonRelease)
            return false;
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        // The chrome's own events end here: passed on to the form, a move over a button would
        // count as a move over the frame.
        if (watched == form_.chrome.ImgClose[0].data()) {
            Button(form_.chrome.ImgClose, type, *mouse, &MainForm::ToggleExitDialog);
            return true;
        }
        if (watched == form_.chrome.ImgMin[0].data()) {
            Button(form_.chrome.ImgMin, type, *mouse, &MainForm::MinimiseTableWindow);
            return true;
        }
        if (watched == form_.chrome.LbMove.data()) {
            MoveArea(type, *mouse);
            return true;
        }
        if (watched == &form_ && type == QEvent::MouseMove && !form_.buttonsNormal)
            BothNormal(form_);
        return false;
    }

private:
    void Button(std::array<QPointer<QLabel>, 4>& button, QEvent::Type type,
                const QMouseEvent& mouse, void (MainForm::*click)()) {
        if (type == QEvent::MouseMove) {
            if (!form_.buttonsNormal) return;
            ShowLook(button, kHover);
            form_.buttonsNormal = false;
        } else if (type == QEvent::MouseButtonPress) {
            ShowLook(button, kPressed);
        } else {
            ShowLook(button, kHover);
            if (mouse.button() == Qt::LeftButton &&
                button[0]->rect().contains(mouse.position().toPoint()))
                (form_.*click)();
        }
    }

    void MoveArea(QEvent::Type type, const QMouseEvent& mouse) {
        QLabel& area = *form_.chrome.LbMove;
        if (type == QEvent::MouseMove && !form_.buttonsNormal) {
            BothNormal(form_);
            area.setCursor(Qt::ArrowCursor);
        } else if (type == QEvent::MouseButtonPress && mouse.button() == Qt::LeftButton) {
            Q_EMIT form_.moveStarted();
            area.setCursor(Qt::SizeAllCursor);
            // The window system moves the window with the mouse until the button is released.
            if (QWindow* window = form_.windowHandle()) window->startSystemMove();
        }
    }

    MainForm& form_;
};

} // namespace

void MainForm::PaintWindowChrome(bool painted) {
    buttonsNormal = true;
    if (!painted) return;
    MainForm& form = *this;
    const QSize size = form.size();
    const int innerWidth = size.width() * kTwipsPerPixel;

    chrome.Skin = std::make_unique<SkinFrame>(form).release(); // the table window owns it
    chrome.Skin->setObjectName(QStringLiteral("Skin"));
    chrome.Skin->setGeometry(QRect(QPoint(0, 0), size));
    chrome.Skin->lower();

    if (const QIcon icon = form.windowIcon(); !icon.isNull()) {
        QLabel* image = MakeLabel(form, chrome.ImgIcon, QStringLiteral("ImgIcon"));
        image->setScaledContents(true);
        image->setGeometry(ToPixels(kIconPlace));
        image->setPixmap(icon.pixmap(image->size()));
    }

    MakeChromeButton(form, chrome.ImgClose, QStringLiteral("ImgClose"));
    MakeChromeButton(form, chrome.ImgMin, QStringLiteral("ImgMin"));
    QLabel& close = *chrome.ImgClose[0];
    QLabel& minimise = *chrome.ImgMin[0];
    const int closeLeft = innerWidth - close.width() * kTwipsPerPixel - kCloseRightMargin;
    close.move(Px(closeLeft), Px(kButtonTop));
    minimise.move(Px(closeLeft - minimise.width() * kTwipsPerPixel - kMinGap), Px(kButtonTop));

    QLabel* move = MakeLabel(form, chrome.LbMove, QStringLiteral("LbMove"));
    move->setGeometry(Px(kMoveLeft), 0, minimise.x() - Px(kMoveLeft),
                      close.height() + Px(kMoveExtraHeight));
    move->setMouseTracking(true);

    QLabel* caption = MakeLabel(form, chrome.lcaption, QStringLiteral("lcaption"));
    caption->move(Px(kCaptionAt.x()), Px(kCaptionAt.y()));
    caption->resize(move->width() - (caption->x() - move->x()), close.height());
    caption->setStyleSheet(QStringLiteral("QLabel { color: #ffffff; background: transparent; }"));
    caption->setText(form.windowTitle());
    // The caption lies on the drag area; a press on its text still drags the window.
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);

    for (QLabel* label : {move, caption, &minimise, &close}) {
        label->show();
        label->raise();
    }
    form.setMouseTracking(true);
    auto input = std::make_unique<ChromeInput>(form);
    for (QObject* watched : {static_cast<QObject*>(&form), static_cast<QObject*>(move),
                             static_cast<QObject*>(&close), static_cast<QObject*>(&minimise)})
        watched->installEventFilter(input.get());
    input.release(); // the table window owns it
}

} // namespace vantrel::ui
