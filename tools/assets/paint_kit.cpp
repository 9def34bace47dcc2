/*
 * Paints the shared building blocks of the pictures: suit shapes, outlined captions, buttons,
 * bubbles, bursts and badges. The functions keep no state of their own and derive their geometry
 * from the rectangle they are given. Those that paint wrap their work in save and restore, so pen,
 * brush and font return to the caller's settings; prepare is the exception, since its hints are
 * meant to last. Captions on buttons and badges go through cjkFont and then drawOutlinedText, and
 * shaded derives rims and outlines from a few base colours.
 */
#include "paint_kit.h"

#include <QLinearGradient>
#include <QPainterPathStroker>
#include <QRadialGradient>
#include <cmath>
#include <numbers>

namespace vantrel::assets {

namespace {

// Suit outlines are designed in a 100 x 100 box and scaled to their destination.
QPainterPath unitSuit(Suit suit) {
    QPainterPath path;
    switch (suit) {
    case Suit::Hearts:
        // Y grows downward, so the path starts at the bottom tip, climbs the left lobe to the
        // notch at (50, 21) and returns by the right. The halves mirror each other: a point at x
        // on one side needs its partner at 100 - x.
        path.moveTo(50, 94);
        path.cubicTo(22, 72, 0, 52, 0, 30);
        path.cubicTo(0, 12, 13, 2, 27, 2);
        path.cubicTo(39, 2, 47, 10, 50, 21);
        path.cubicTo(53, 10, 61, 2, 73, 2);
        path.cubicTo(87, 2, 100, 12, 100, 30);
        path.cubicTo(100, 52, 78, 72, 50, 94);
        break;
    case Suit::Diamonds:
        // The diamond uses the box's full height but only x 12 to 88, which keeps it slimmer than
        // the other suits.
        path.moveTo(50, 0);
        path.quadTo(66, 28, 88, 50);
        path.quadTo(66, 72, 50, 100);
        path.quadTo(34, 72, 12, 50);
        path.quadTo(34, 28, 50, 0);
        break;
    case Suit::Spades:
        path.moveTo(50, 2);
        path.cubicTo(78, 28, 100, 44, 100, 62);
        path.cubicTo(100, 78, 88, 86, 75, 86);
        path.cubicTo(64, 86, 57, 80, 54, 73);
        // The stem flares from the lobes to a flat foot on y = 100, from x 68 back to 32.
        path.quadTo(56, 90, 68, 100);
        path.lineTo(32, 100);
        path.quadTo(44, 90, 46, 73);
        path.cubicTo(43, 80, 36, 86, 25, 86);
        path.cubicTo(12, 86, 0, 78, 0, 62);
        path.cubicTo(0, 44, 22, 28, 50, 2);
        break;
    case Suit::Clubs:
        // The discs and the stem overlap. Winding fill keeps the overlaps solid where the default
        // odd-even rule would cut holes; the stem is traced clockwise like the ellipses, because
        // opposite turns would cancel out.
        path.setFillRule(Qt::WindingFill);
        path.addEllipse(QPointF(50, 25), 23, 23);
        path.addEllipse(QPointF(25, 60), 23, 23);
        path.addEllipse(QPointF(75, 60), 23, 23);
        // This small disc fills the gap between the lobes: (50, 52) is 27 from the top centre and
        // about 26 from the side ones, beyond their radius of 23.
        path.addEllipse(QPointF(50, 52), 14, 14);
        path.moveTo(46, 55);
        path.lineTo(54, 55);
        path.quadTo(56, 88, 68, 100);
        path.lineTo(32, 100);
        path.quadTo(44, 88, 46, 55);
        break;
    }
    return path;
}

} // namespace

QFont cjkFont(qreal pixelSize, bool bold) {
    QFont font(QString::fromLatin1(cjkFamily));
    // Qt accepts only whole pixel sizes above zero, so 14.85 becomes 15 and anything that rounds
    // to 0 is raised to 1.
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

void prepare(QPainter& painter) {
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
}

bool isRed(Suit suit) {
    return suit == Suit::Diamonds || suit == Suit::Hearts;
}

QColor suitColour(Suit suit) {
    return isRed(suit) ? QColor(200, 16, 32) : QColor(22, 22, 30);
}

QPainterPath suitPath(Suit suit, const QRectF& box) {
    QTransform toBox;
    // Qt applies the later call first, so a point is scaled and then moved: in a 50 x 50 box at
    // (10, 20), the unit corner (100, 100) lands on (60, 70). A box that isn't square stretches
    // the suit.
    toBox.translate(box.left(), box.top());
    toBox.scale(box.width() / 100.0, box.height() / 100.0);
    return toBox.map(unitSuit(suit));
}

void drawSuit(QPainter& painter, Suit suit, const QRectF& box) {
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(suitColour(suit));
    painter.drawPath(suitPath(suit, box));
    painter.restore();
}

// The percentage is the brightness to keep, with 100 leaving the colour alone. QColor::darker
// expects the inverse factor, so 60 becomes 10000 / 60 = 166, which divides the brightness by
// 1.66. As a divisor, percent must be above 0.
QColor shaded(QColor colour, int percent) {
    return percent >= 100 ? colour.lighter(percent) : colour.darker(10000 / percent);
}

void drawOutlinedText(QPainter& painter, const QRectF& area, const QString& text, const QFont& font,
                      QColor fill, QColor outline, int flags) {
    painter.save();
    painter.setFont(font);
    painter.setPen(outline);
    // Four copies shifted by one unit form the outline, and the fill must come last to cover their
    // middle. The shift is in painter units, so a scaled painter scales the outline too.
    for (const QPointF offset : {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1)})
        painter.drawText(area.translated(offset), flags, text);
    painter.setPen(fill);
    painter.drawText(area, flags, text);
    painter.restore();
}

void drawButton(QPainter& painter, const QRectF& area, const QString& caption,
                ButtonColours colours, Look look, qreal fontSize) {
    painter.save();
    QColor top = colours.top;
    QColor bottom = colours.bottom;
    QColor text(255, 255, 255);
    // Taken from the resting colours before the switch, so Pressed keeps the same rim as Normal.
    QColor rim = shaded(bottom, 60);
    switch (look) {
    case Look::Normal:
        break;
    case Look::Hover:
        top = shaded(top, 135);
        bottom = shaded(bottom, 125);
        rim = QColor(255, 230, 120);
        break;
    case Look::Pressed:
        // Swapping the gradient's ends makes the face look sunken. After the swap, top holds the
        // old bottom colour, and that is what gets darkened.
        std::swap(top, bottom);
        top = shaded(top, 85);
        break;
    case Look::Disabled: {
        // The grey keeps the button's own brightness: a bottom of (200, 70, 10) gives 105, and the
        // top starts from 145 before it is lightened. Grey must not exceed 215, or adding 40
        // leaves the 0 to 255 range.
        const int grey = qGray(colours.bottom.rgb());
        top = QColor(grey + 40, grey + 40, grey + 40).lighter(115);
        bottom = QColor(grey, grey, grey);
        rim = QColor(110, 110, 110);
        text = QColor(200, 200, 200);
        break;
    }
    }
    // The half-unit inset centres a one-unit rim on whole pixels, so it stays sharp and inside the
    // area.
    const QRectF face = area.adjusted(0.5, 0.5, -0.5, -0.5);
    // A third of the height rounds small buttons, capped at 8: a 31-high button has a 30-high face
    // and gets 8, not 10.
    const qreal radius = std::min(face.height() / 3.0, 8.0);
    QLinearGradient gradient(face.topLeft(), face.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.setPen(QPen(rim, look == Look::Hover ? 1.6 : 1.0));
    painter.setBrush(gradient);
    painter.drawRoundedRect(face, radius, radius);
    // A glossy band on the upper half gives the face some depth.
    const QRectF gloss = face.adjusted(2, 1.5, -2, -face.height() / 2);
    QLinearGradient shine(gloss.topLeft(), gloss.bottomLeft());
    shine.setColorAt(0, QColor(255, 255, 255, look == Look::Disabled ? 40 : 110));
    shine.setColorAt(1, QColor(255, 255, 255, 10));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shine);
    painter.drawRoundedRect(gloss, radius * 0.7, radius * 0.7);
    // The caption moves with the sunken face, half a unit right and one down.
    const QRectF textArea = look == Look::Pressed ? face.translated(0.5, 1) : face;
    drawOutlinedText(painter, textArea, caption, cjkFont(fontSize), text,
                     look == Look::Disabled ? QColor(120, 120, 120) : shaded(bottom, 45));
    painter.restore();
}

QRectF drawBubble(QPainter& painter, const QRectF& area, Facing facing, QColor fill, QColor rim) {
    // The tail is a fifth of the shorter side, 20.4 for a 131 x 102 bubble.
    const qreal tail = std::min(area.width(), area.height()) * 0.2;
    // The margin of 2 holds the outer half of the rim and the shadow, which is shifted down by 2.
    QRectF body = area.adjusted(2, 2, -2, -2);
    QPolygonF point;
    switch (facing) {
    case Facing::Left:
        body.setLeft(body.left() + tail);
        // The body has already given up the tail's width here. The tail's root starts 2 units
        // inside the body so that the two shapes overlap and merge cleanly.
        point << QPointF(body.left() + 2, body.center().y() - tail * 0.5)
              << QPointF(area.left() + 2, body.center().y() + tail * 0.2)
              << QPointF(body.left() + 2, body.center().y() + tail * 0.45);
        break;
    case Facing::Right:
        body.setRight(body.right() - tail);
        point << QPointF(body.right() - 2, body.center().y() - tail * 0.5)
              << QPointF(area.right() - 2, body.center().y() + tail * 0.2)
              << QPointF(body.right() - 2, body.center().y() + tail * 0.45);
        break;
    case Facing::Up:
        body.setTop(body.top() + tail);
        point << QPointF(body.center().x() - tail * 0.5, body.top() + 2)
              << QPointF(body.center().x() - tail * 0.2, area.top() + 2)
              << QPointF(body.center().x() + tail * 0.45, body.top() + 2);
        break;
    case Facing::Down:
        body.setBottom(body.bottom() - tail);
        point << QPointF(body.center().x() - tail * 0.5, body.bottom() - 2)
              << QPointF(body.center().x() - tail * 0.2, area.bottom() - 2)
              << QPointF(body.center().x() + tail * 0.45, body.bottom() - 2);
        break;
    }
    QPainterPath shape;
    shape.addRoundedRect(body, body.height() * 0.35, body.height() * 0.35);
    QPainterPath spike;
    spike.addPolygon(point);
    spike.closeSubpath();
    // One merged outline keeps the rim from running across the joint between body and tail.
    shape = shape.united(spike);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 60));
    painter.drawPath(shape.translated(1.5, 2));
    QLinearGradient gradient(body.topLeft(), body.bottomLeft());
    gradient.setColorAt(0, fill.lighter(112));
    gradient.setColorAt(1, fill);
    painter.setPen(QPen(rim, 2));
    painter.setBrush(gradient);
    painter.drawPath(shape);
    painter.restore();
    return body;
}

void drawBurst(QPainter& painter, const QRectF& area, int points, QColor outer, QColor inner) {
    QPolygonF star;
    const QPointF centre = area.center();
    // Vertices alternate between the rim and an inner ring, so 12 points give 24 vertices 15
    // degrees apart. The inner ones switch between 0.62 and 0.70 of the radius (i = 1, then i =
    // 3), which makes the burst look ragged.
    for (int i = 0; i < points * 2; ++i) {
        const double angle = std::numbers::pi * i / points;
        const double scale = i % 2 == 0 ? 1.0 : 0.62 + 0.08 * ((i / 2) % 2);
        star << centre + QPointF(std::cos(angle) * area.width() / 2 * scale,
                                 std::sin(angle) * area.height() / 2 * scale);
    }
    painter.save();
    QRadialGradient gradient(centre, std::max(area.width(), area.height()) / 2);
    gradient.setColorAt(0, inner);
    gradient.setColorAt(1, outer);
    painter.setPen(QPen(shaded(outer, 70), 1.2));
    painter.setBrush(gradient);
    painter.drawPolygon(star);
    painter.restore();
}

void drawBadge(QPainter& painter, const QRectF& area, const QString& caption, QColor metal) {
    painter.save();
    const QRectF plate = area.adjusted(1, 1, -1, -1);
    QLinearGradient gradient(plate.topLeft(), plate.bottomLeft());
    gradient.setColorAt(0, metal.lighter(150));
    gradient.setColorAt(0.5, metal);
    gradient.setColorAt(1, metal.darker(140));
    painter.setPen(QPen(metal.darker(200), 1));
    painter.setBrush(gradient);
    painter.drawRoundedRect(plate, plate.height() / 2, plate.height() / 2);
    // A coin on the left end marks the badge's rank by its metal.
    const qreal coin = plate.height() - 6;
    const QRectF disc(plate.left() + 3, plate.top() + 3, coin, coin);
    // The highlight sits a fifth of the coin up and to the left of its centre, as if lit from
    // there.
    QRadialGradient shine(disc.center() - QPointF(coin / 5, coin / 5), coin);
    shine.setColorAt(0, QColor(255, 255, 255));
    shine.setColorAt(1, metal.darker(120));
    painter.setBrush(shine);
    painter.drawEllipse(disc);
    const QRectF text = plate.adjusted(coin + 4, 0, -3, 0);
    // The smaller of the height and width limits wins. On a 70 x 29 badge the text is 40 wide: two
    // characters allow 18.4, so the height limit of 14.85 applies, while three allow only 12.3.
    // The floor of 1 avoids dividing by zero for an empty caption.
    const qreal size = std::min(plate.height() * 0.55,
                                text.width() / std::max<qsizetype>(1, caption.size()) * 0.92);
    drawOutlinedText(painter, text, caption, cjkFont(size), QColor(255, 255, 255),
                     metal.darker(260));
    painter.restore();
}

} // namespace vantrel::assets
