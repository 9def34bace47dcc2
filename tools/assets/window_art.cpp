/*
 * Paints each picture straight onto the painter it is given, from the origin to `size`, back to
 * front, so later shapes cover earlier ones and the order of calls matters. Large shapes scale
 * with the size, while borders, glyphs and places reserved for labels are fixed in pixels and have
 * to match what is laid over them. The functions leave their last pen and brush set; only changes
 * of transform or clip are wrapped in save and restore.
 */
#include "window_art.h"

#include "figure_art.h"

#include <QLineF>
#include <QLinearGradient>
#include <QList>
#include <QRadialGradient>
#include <cmath>
#include <random>

namespace vantrel::assets {

namespace {

const QColor frameDark(36, 22, 14);
const QColor frameWood(110, 62, 30);
// Shared by the frame, strips, felt border and small displays, often through lighter or darker, so
// a change here recolours them all.
const QColor frameGold(226, 176, 70);

} // namespace

void drawSkin(QPainter& painter, QSize size) {
    // Title strip 20 px, side edges 8 px, bottom edge 8 px: the frame pieces cut from it.
    const qreal w = size.width(), h = size.height();
    const qreal title = 20, edge = 8;
    QLinearGradient wood(0, 0, 0, title);
    wood.setColorAt(0, frameWood.lighter(140));
    wood.setColorAt(0.5, frameWood);
    wood.setColorAt(1, frameDark);
    painter.setPen(Qt::NoPen);
    painter.setBrush(wood);
    painter.drawRect(QRectF(0, 0, w, title));
    // The gradient runs over x 0 to 8 in painter coordinates, so it fits only a strip at the left
    // edge.
    QLinearGradient side(0, 0, edge, 0);
    side.setColorAt(0, frameDark);
    side.setColorAt(0.5, frameWood);
    side.setColorAt(1, frameDark);
    painter.setBrush(side);
    painter.drawRect(QRectF(0, title, edge, h - title));
    painter.save();
    // Mirrors the axes so the same brush and rectangle paint the right edge: at a width of 800, x
    // 0 to 8 lands on 800 to 792. Without this the gradient would not cover that strip.
    painter.translate(w, 0);
    painter.scale(-1, 1);
    painter.drawRect(QRectF(0, title, edge, h - title));
    painter.restore();
    // Painted after the sides, which run down to the full height, so this edge covers both bottom
    // corners.
    QLinearGradient bottom(0, h - edge, 0, h);
    bottom.setColorAt(0, frameWood);
    bottom.setColorAt(1, frameDark);
    painter.setBrush(bottom);
    painter.drawRect(QRectF(0, h - edge, w, edge));
    painter.setBrush(QColor(20, 60, 30));
    painter.drawRect(QRectF(edge, title, w - 2 * edge, h - title - edge));
    // The .5 positions centre a 1 px pen on a pixel: title - 1.5 is 18.5, the middle of row 18, so
    // the line stays sharp.
    painter.setPen(QPen(frameGold, 1));
    painter.drawLine(QPointF(0, title - 1.5), QPointF(w, title - 1.5));
    painter.drawLine(QPointF(edge - 1.5, title), QPointF(edge - 1.5, h - edge));
    painter.drawLine(QPointF(w - edge + 1.5, title), QPointF(w - edge + 1.5, h - edge));
    painter.drawLine(QPointF(edge, h - edge + 1.5), QPointF(w - edge, h - edge + 1.5));
    painter.setPen(QPen(frameGold.lighter(130), 1));
    painter.drawLine(QPointF(0, 0.5), QPointF(w, 0.5));
}

void drawChromeButton(QPainter& painter, QSize size, ChromeButton button, Look look) {
    const QColor base = button == ChromeButton::Close ? QColor(190, 40, 30) : QColor(150, 100, 50);
    // Inset by half a pixel so the 1 px outline fills whole pixels and is not cut off at the
    // border.
    const QRectF face(0.5, 0.5, size.width() - 1, size.height() - 1);
    QLinearGradient gradient(face.topLeft(), face.bottomLeft());
    // Normal and hover are lit from above; pressed turns the shading round, darker at the top, so
    // the button looks sunk.
    const QColor top = look == Look::Hover     ? base.lighter(150)
                       : look == Look::Pressed ? base.darker(140)
                                               : base.lighter(120);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, look == Look::Pressed ? base : base.darker(130));
    painter.setPen(QPen(look == Look::Hover ? frameGold.lighter(120) : frameDark, 1));
    painter.setBrush(gradient);
    painter.drawRoundedRect(face, 4, 4);
    // The glyph shifts half a pixel down and right while pressed, following the sunken face.
    const QPointF c = face.center() + (look == Look::Pressed ? QPointF(0.5, 0.5) : QPointF(0, 0));
    painter.setPen(QPen(QColor(255, 255, 255), 2, Qt::SolidLine, Qt::RoundCap));
    if (button == ChromeButton::Close) {
        painter.drawLine(c + QPointF(-4, -4), c + QPointF(4, 4));
        painter.drawLine(c + QPointF(-4, 4), c + QPointF(4, -4));
    } else {
        painter.drawLine(c + QPointF(-5, 3.5), c + QPointF(5, 3.5));
    }
}

void drawTableBackground(QPainter& painter, QSize size, Felt felt) {
    const qreal w = size.width(), h = size.height();
    const QColor cloth = felt == Felt::Green ? QColor(30, 112, 62) : QColor(28, 74, 140);
    // Floor around the table.
    QLinearGradient floor(0, 0, 0, h);
    floor.setColorAt(0, QColor(64, 40, 26));
    floor.setColorAt(1, QColor(34, 20, 12));
    painter.fillRect(QRectF(0, 0, w, h), floor);
    // Oval table with a wooden rim.
    const QRectF rim(w * 0.02, h * 0.05, w * 0.96, h * 0.9);
    // The radius is half the rim's width, and up to 0.85 the first colour holds. On a 1000 px
    // picture the wood starts to darken 408 px from the centre and is darkest at 480, so the
    // shading shows towards the left and right ends.
    QRadialGradient wood(rim.center(), rim.width() / 2);
    wood.setColorAt(0.85, QColor(140, 80, 36));
    wood.setColorAt(1, QColor(76, 40, 16));
    painter.setPen(QPen(QColor(30, 16, 8), 2));
    painter.setBrush(wood);
    painter.drawRoundedRect(rim, h * 0.28, h * 0.28);
    // Measured from the rim, so the wood left visible is 2.5% of the width at the sides and 3% of
    // the height above and below.
    const QRectF top = rim.adjusted(w * 0.025, h * 0.03, -w * 0.025, -h * 0.03);
    QRadialGradient felting(top.center(), top.width() * 0.6);
    felting.setColorAt(0, cloth.lighter(135));
    felting.setColorAt(0.7, cloth);
    felting.setColorAt(1, cloth.darker(150));
    painter.setPen(QPen(frameGold.darker(110), 2));
    painter.setBrush(felting);
    painter.drawRoundedRect(top, h * 0.25, h * 0.25);
    // Fine weave so the felt does not look flat; a fixed seed keeps every build identical.
    std::mt19937 random(felt == Felt::Green ? 7u : 11u);
    std::uniform_real_distribution<double> along(0.0, 1.0);
    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(top, h * 0.25, h * 0.25);
    // Fibres that start near the border would otherwise run over the wooden rim. The clip stays on
    // for everything up to the restore at the end.
    painter.setClipPath(clip);
    painter.setPen(QPen(QColor(255, 255, 255, 14), 1));
    // One call for all the fibres: the client replays this drawing whenever the table repaints.
    QList<QLineF> fibres(qsizetype(w * h / 900));
    for (QLineF& fibre : fibres) {
        const QPointF at(top.left() + along(random) * top.width(),
                         top.top() + along(random) * top.height());
        // Each fibre is 2 to 5 px long and drifts at most 1 px up or down, so the weave lies
        // nearly flat.
        fibre = QLineF(at, at + QPointF(2 + along(random) * 3, along(random) * 2 - 1));
    }
    painter.drawLines(fibres);
    // A faint inner line and the game's suits in the middle of the table.
    painter.setPen(QPen(QColor(255, 255, 255, 40), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(top.adjusted(w * 0.06, h * 0.08, -w * 0.06, -h * 0.08), h * 0.18,
                            h * 0.18);
    painter.setPen(Qt::NoPen);
    const qreal pip = h * 0.05;
    const Suit suits[] = {Suit::Spades, Suit::Hearts, Suit::Clubs, Suit::Diamonds};
    for (int i = 0; i < 4; ++i) {
        painter.setBrush(QColor(255, 255, 255, 26));
        // Pips sit 1.6 widths apart, and the extra 0.3 is half a gap, which centres the row. At a
        // height of 600 a pip is 30 px and the left edges lie at -87, -39, 9 and 57 from the
        // middle, so the row spans -87 to 87.
        painter.drawPath(suitPath(suits[i], QRectF(w / 2 + (i - 2) * pip * 1.6 + pip * 0.3,
                                                   h * 0.5 - pip / 2, pip, pip)));
    }
    painter.restore();
}

void drawStrip(QPainter& painter, QSize size, Strip strip) {
    const QRectF area(0, 0, size.width(), size.height());
    if (strip == Strip::Location) {
        QLinearGradient band(area.topLeft(), area.bottomLeft());
        band.setColorAt(0, QColor(90, 56, 30, 230));
        band.setColorAt(1, QColor(40, 24, 12, 230));
        painter.setPen(QPen(frameGold, 1));
        painter.setBrush(band);
        painter.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), area.height() / 2,
                                area.height() / 2);
        // The divider is at a fixed 118 px, so it does not move when the strip is made wider.
        painter.setPen(QPen(frameGold.darker(130), 1));
        painter.drawLine(QPointF(118, 6), QPointF(118, area.height() - 6));
        return;
    }
    // The decoration strips frame the seat panels at the top and the own panel at the bottom.
    const bool bottom = strip == Strip::Bottom;
    QLinearGradient band(area.topLeft(), area.bottomLeft());
    // The two strips mirror each other: the bottom one is densest at its lower edge, the top one
    // at its upper edge, and both thin out towards the gold line.
    band.setColorAt(0, QColor(50, 30, 18, bottom ? 150 : 235));
    band.setColorAt(1, QColor(50, 30, 18, bottom ? 235 : 150));
    painter.setPen(Qt::NoPen);
    painter.setBrush(band);
    painter.drawRect(area);
    painter.setPen(QPen(frameGold, 2));
    // A 2 px pen centred 1 px from the border fills the outermost two rows exactly.
    const qreal edge = bottom ? 1 : area.height() - 1;
    painter.drawLine(QPointF(0, edge), QPointF(area.width(), edge));
    painter.setPen(QPen(frameGold.darker(150), 1));
    const qreal inner = bottom ? 5 : area.height() - 5;
    painter.drawLine(QPointF(0, inner), QPointF(area.width(), inner));
}

void drawTurnClock(QPainter& painter, QSize size) {
    const QRectF area(0, 0, size.width(), size.height());
    // The seconds label lies over the right part, 48 px in and 5 px down.
    painter.setPen(QPen(frameGold, 1));
    painter.setBrush(QColor(30, 20, 12, 210));
    // Starts 10 px in, so the clock face, drawn last, overlaps the plate's left end.
    painter.drawRoundedRect(area.adjusted(10, 4, -1, -4), 10, 10);
    painter.setBrush(QColor(255, 250, 230));
    painter.setPen(QPen(QColor(120, 90, 40), 1));
    // The light box behind the seconds label spans x 46 to 75 and y 7 to 31. It does not follow
    // `size`, so move it together with the label.
    painter.drawRoundedRect(QRectF(46, 7, 29, 24), 5, 5);
    drawClockFace(painter, QRectF(2, 1, 38, 36));
}

void drawMultiplierPlate(QPainter& painter, QSize size) {
    const QRectF area(0.5, 0.5, size.width() - 1, size.height() - 1);
    QLinearGradient plate(area.topLeft(), area.bottomLeft());
    plate.setColorAt(0, QColor(200, 40, 30));
    plate.setColorAt(1, QColor(120, 14, 10));
    painter.setPen(QPen(frameGold, 1.5));
    painter.setBrush(plate);
    painter.drawRoundedRect(area, 8, 8);
    // The font follows the plate's height alone, so a narrower plate does not shrink the text.
    drawOutlinedText(painter, area, QStringLiteral("倍数"), cjkFont(size.height() * 0.55),
                     QColor(255, 226, 120), QColor(80, 10, 0));
}

void drawWealthMark(QPainter& painter, QSize size) {
    const QRectF area(0, 0, size.width(), size.height());
    drawIngot(painter, area.adjusted(4, 10, -4, -6));
    // Drawn after the ingot because they overlap: at a height of 50 the text area reaches down to
    // 21, while the ingot's area begins at 10.
    drawOutlinedText(painter, QRectF(0, 0, area.width(), area.height() * 0.42),
                     QStringLiteral("财富"), cjkFont(area.height() * 0.3), QColor(255, 236, 140),
                     QColor(110, 50, 0));
}

void drawShufflePanel(QPainter& painter, QSize size) {
    const QRectF area(0.5, 0.5, size.width() - 1, size.height() - 1);
    painter.setPen(QPen(frameGold, 1));
    painter.setBrush(QColor(20, 30, 60, 200));
    painter.drawRoundedRect(area, area.height() / 2, area.height() / 2);
    // Two chasing arrows at the right end; the caption label lies over the rest.
    const QPointF c(area.right() - area.height() / 2 - 2, area.center().y());
    const qreal r = area.height() * 0.3;
    painter.setPen(QPen(QColor(255, 210, 90), 2, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The arcs
    // cover 30 to 170 and 210 to 350 degrees, leaving two gaps of 40 degrees.
    painter.drawArc(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 30 * 16, 140 * 16);
    painter.drawArc(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 210 * 16, 140 * 16);
    painter.setBrush(QColor(255, 210, 90));
    painter.setPen(Qt::NoPen);
    const double cos30 = std::cos(M_PI / 6), sin30 = std::sin(M_PI / 6);
    for (const int side : {1, -1}) {
        // The points at 30 and 210 degrees, where the arcs begin; y is subtracted because it grows
        // downwards on screen.
        const QPointF tip(c.x() + side * r * cos30, c.y() - side * r * sin30);
        QPolygonF head;
        // `tip` is the middle of the head's base, and the point lies 4 px below it on the right
        // and above it on the left, so both arrows run clockwise.
        head << tip + QPointF(side * 3.5, 0) << tip + QPointF(-side * 3.5, 0)
             << tip + QPointF(0, side * 4);
        painter.drawPolygon(head);
    }
}

} // namespace vantrel::assets
