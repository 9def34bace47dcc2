/*
 * Paints playing cards with QPainter: faces, jokers, backs, fans of backs, the stock pile and the
 * frame that marks a wild card. Faces and backs are drawn in fixed design units, and the painter
 * is scaled to the wanted size first, so coordinates inside the helpers are never pixels. The back
 * is the building block of fans and stock. For fans, the same shape data and card transforms give
 * both the picture's size and the drawing, so ask fanSize for a size before calling drawFan. Later
 * strokes cover earlier ones, which makes the order of the drawing steps part of the picture.
 */
#include "card_art.h"

#include <QLinearGradient>
#include <QRadialGradient>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace vantrel::assets {

namespace {

// Faces are designed on a 92 x 122 card and scaled to the picture's size.
constexpr QSizeF faceDesign(92, 122);
// Backs have their own design size. The fan geometry is worked out in these units too, so a change
// here also changes the bounds of the fans.
constexpr QSizeF backDesign(78, 103);

// Ranks run from 3 to 15 in order of strength, with the ace at 14 and the two at 15. Only 10 gives
// a text of two characters, which drawCorners relies on when it picks the font.
QString rankText(int rank) {
    switch (rank) {
    case 11:
        return QStringLiteral("J");
    case 12:
        return QStringLiteral("Q");
    case 13:
        return QStringLiteral("K");
    case 14:
        return QStringLiteral("A");
    case 15:
        return QStringLiteral("2");
    default:
        return QString::number(rank);
    }
}

// A pen 1 wide lies half on each side of its path, so the half-unit inset keeps the outline inside
// the card.
void drawBlank(QPainter& painter, const QRectF& card) {
    painter.setPen(QPen(QColor(120, 120, 130), 1));
    QLinearGradient paper(card.topLeft(), card.bottomRight());
    paper.setColorAt(0, QColor(255, 255, 255));
    paper.setColorAt(1, QColor(242, 240, 232));
    painter.setBrush(paper);
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

// The rank and a small suit in the top-left corner; the bottom-right corner is the same
// turned half way round. The corner stays within the strip that overlapping cards leave visible.
void drawCorners(QPainter& painter, Suit suit, const QString& rank) {
    // In the second turn the origin is moved to the bottom-right corner and the axes are reversed,
    // so the same coordinates land opposite: (1, 2) ends up at (91, 120).
    for (int turn = 0; turn < 2; ++turn) {
        painter.save();
        if (turn == 1) {
            painter.translate(faceDesign.width(), faceDesign.height());
            painter.rotate(180);
        }
        // "10" gets a smaller font and tighter letters, so that it takes up about as much of the
        // narrow strip as a single character.
        QFont font = cjkFont(rank.size() > 1 ? 17 : 20);
        if (rank.size() > 1) font.setLetterSpacing(QFont::AbsoluteSpacing, -2.5);
        painter.setFont(font);
        painter.setPen(suitColour(suit));
        painter.drawText(QRectF(1, 2, 20, 22), Qt::AlignHCenter | Qt::AlignTop, rank);
        // The suit spans 4.5 to 17.5, so its centre is at 11, the same as that of the rank's box
        // above it.
        drawSuit(painter, suit, QRectF(4.5, 25, 13, 13));
        painter.restore();
    }
}

// Pip places in a unit box, columns 0, 0.5, 1 and rows top to bottom.
std::vector<QPointF> pipPlaces(int count) {
    const double third = 1.0 / 3, sixth = 1.0 / 6;
    std::vector<QPointF> sides;
    switch (count) {
    case 2:
        return {{0.5, 0}, {0.5, 1}};
    case 3:
        return {{0.5, 0}, {0.5, 0.5}, {0.5, 1}};
    case 4:
        return {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    case 5:
        return {{0, 0}, {1, 0}, {0.5, 0.5}, {0, 1}, {1, 1}};
    case 6:
        return {{0, 0}, {1, 0}, {0, 0.5}, {1, 0.5}, {0, 1}, {1, 1}};
    case 7:
        return {{0, 0}, {1, 0}, {0.5, 0.25}, {0, 0.5}, {1, 0.5}, {0, 1}, {1, 1}};
    case 8:
        return {{0, 0}, {1, 0}, {0.5, 0.25}, {0, 0.5}, {1, 0.5}, {0.5, 0.75}, {0, 1}, {1, 1}};
    case 9:
        return {{0, 0},         {1, 0},         {0, third}, {1, third}, {0.5, 0.5},
                {0, 2 * third}, {1, 2 * third}, {0, 1},     {1, 1}};
    // Meant for ten. Any count outside 2 to 9 ends up here too, so callers must turn other ranks
    // into a count first, as drawCardFace does for the two.
    default:
        return {{0, 0},         {1, 0},         {0.5, sixth},     {0, third}, {1, third},
                {0, 2 * third}, {1, 2 * third}, {0.5, 5 * sixth}, {0, 1},     {1, 1}};
    }
}

// Spreads the places of pipPlaces over a field in the middle of the card. The place (0.5, 0.25),
// for example, becomes the centre (30 + 16, 20 + 20.5) = (46, 40.5).
void drawPips(QPainter& painter, Suit suit, int count) {
    // Pip centres lie in this box, clear of both corner indexes.
    const QRectF field(30, 20, 32, 82);
    // Half a pip sticks out of the field on each side, so the left column begins at 22.5, still
    // right of the corner index that ends at 21.
    const qreal pip = 15;
    for (const QPointF place : pipPlaces(count)) {
        const QPointF centre(field.left() + place.x() * field.width(),
                             field.top() + place.y() * field.height());
        painter.save();
        // Moving the origin to the pip's centre lets the rotation below turn the pip on the spot
        // instead of swinging it round the card's corner.
        painter.translate(centre);
        // Pips below the middle stand on their heads, as on printed cards. Those exactly on the
        // middle line stay upright, hence the strict comparison.
        if (place.y() > 0.5) painter.rotate(180);
        drawSuit(painter, suit, QRectF(-pip / 2, -pip / 2, pip, pip));
        painter.restore();
    }
}

// The square is centred at (46, 61), the middle of the card. The ace of spades gets a gold disc 6
// units larger on each side, which must be painted first or it would cover the suit.
void drawAce(QPainter& painter, Suit suit) {
    const QRectF big(22, 37, 48, 48);
    if (suit == Suit::Spades) {
        painter.setPen(QPen(QColor(190, 150, 60), 2));
        painter.setBrush(QColor(250, 240, 205));
        painter.drawEllipse(big.adjusted(-6, -6, 6, 6));
    }
    drawSuit(painter, suit, big);
}

// Court cards: a framed figure whose upper half is repeated upside down, as on printed cards.
void drawCourtHalf(QPainter& painter, const QRectF& frame, Suit suit, int rank) {
    // Red suits wear a red robe with blue as second colour, black suits the reverse.
    const QColor robe = isRed(suit) ? QColor(196, 30, 46) : QColor(34, 62, 140);
    const QColor second = isRed(suit) ? QColor(34, 62, 140) : QColor(196, 30, 46);
    const QColor trim(226, 178, 40);
    const QColor hair = rank == 13 ? QColor(150, 150, 156) : QColor(96, 58, 30);
    // All positions below hang on these three values, here 46, 11 and 61. That lets drawCourt
    // paint the second half by turning the painter, with no mirrored coordinates.
    const qreal cx = frame.center().x();
    const qreal top = frame.top();
    const qreal middle = frame.center().y();
    // Torso: broad shoulders down to the middle line, with a collar, a sash and buttons.
    QPainterPath body;
    // The outline runs from the neck over the left shoulder, along the middle line and back up on
    // the right. Its lower edge lies exactly on the middle, where the turned copy takes over.
    body.moveTo(cx - 8, top + 35);
    body.cubicTo(cx - 18, top + 36, frame.left() + 3, top + 40, frame.left() + 2, top + 48);
    body.lineTo(frame.left() + 2, middle);
    body.lineTo(frame.right() - 2, middle);
    body.lineTo(frame.right() - 2, top + 48);
    body.cubicTo(frame.right() - 3, top + 40, cx + 18, top + 36, cx + 8, top + 35);
    body.closeSubpath();
    painter.setPen(QPen(robe.darker(160), 0.8));
    painter.setBrush(robe);
    painter.drawPath(body);
    painter.setPen(Qt::NoPen);
    painter.setBrush(second);
    QPolygonF sash;
    sash << QPointF(frame.left() + 4, top + 40) << QPointF(frame.left() + 10, top + 38)
         << QPointF(frame.right() - 8, middle) << QPointF(frame.right() - 16, middle);
    painter.drawPolygon(sash);
    painter.setBrush(trim);
    painter.drawEllipse(QPointF(cx, top + 36), 9, 3);
    // The last button is centred at top + 48, which is 59, and so ends just above the middle line
    // at 61. A fourth would cross it.
    for (int k = 0; k < 3; ++k)
        painter.drawEllipse(QPointF(cx - 4, top + 41 + k * 3.5), 1.1, 1.1);
    // Long hair for the queen sits behind the face.
    if (rank == 12) {
        painter.setBrush(hair);
        // Painted before the face, which then covers its middle and leaves the hair showing at the
        // sides.
        painter.drawRoundedRect(QRectF(cx - 10.5, top + 15, 21, 21), 8, 8);
    }
    painter.setBrush(QColor(248, 214, 176));
    painter.setPen(QPen(QColor(140, 90, 60), 0.8));
    painter.drawEllipse(QPointF(cx, top + 25), 7.5, 8.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(60, 40, 30));
    painter.drawEllipse(QPointF(cx - 2.8, top + 24), 1.1, 1.1);
    painter.drawEllipse(QPointF(cx + 2.8, top + 24), 1.1, 1.1);
    if (rank == 13) {
        // Beard and moustache.
        painter.setBrush(hair);
        // Qt measures these angles in sixteenths of a degree, counter-clockwise from three
        // o'clock. Starting at 180 and going 180 further gives the lower half of the oval, so the
        // flat edge is on top.
        painter.drawChord(QRectF(cx - 7.5, top + 19, 15, 16), 180 * 16, 180 * 16);
        painter.setBrush(QColor(248, 214, 176));
        // A patch of skin over the top of the beard clears the area around the mouth. The mouth
        // itself comes after both, or the beard would hide it.
        painter.drawEllipse(QPointF(cx, top + 26.5), 4.5, 2.5);
    }
    painter.setBrush(QColor(200, 60, 60));
    painter.drawEllipse(QPointF(cx, top + 29.5), 1.8, 0.9);
    painter.setPen(QPen(trim.darker(160), 0.8));
    painter.setBrush(trim);
    // Headgear comes last on the head because it has to overlap the forehead: the face begins at
    // top + 16.5 and the three shapes reach down to 17, 18 or 20.
    QPolygonF hat;
    if (rank == 13) {
        hat << QPointF(cx - 9, top + 18) << QPointF(cx - 10, top + 6) << QPointF(cx - 5, top + 12)
            << QPointF(cx, top + 4) << QPointF(cx + 5, top + 12) << QPointF(cx + 10, top + 6)
            << QPointF(cx + 9, top + 18);
        painter.drawPolygon(hat);
        painter.setBrush(second);
        painter.drawEllipse(QPointF(cx, top + 14), 1.6, 1.6);
    } else if (rank == 12) {
        hat << QPointF(cx - 7, top + 17) << QPointF(cx - 4, top + 11) << QPointF(cx, top + 14)
            << QPointF(cx + 4, top + 11) << QPointF(cx + 7, top + 17);
        painter.drawPolygon(hat);
        // A flower held at the shoulder.
        painter.setBrush(QColor(236, 70, 120));
        // Five petals, 72 degrees apart, on a circle of radius 2.2. The yellow centre follows
        // after the loop so that it lies on top of them.
        for (int k = 0; k < 5; ++k) {
            const double angle = k * 2 * std::numbers::pi / 5;
            painter.drawEllipse(
                QPointF(cx + 13 + 2.2 * std::cos(angle), top + 42 + 2.2 * std::sin(angle)), 1.7,
                1.7);
        }
        painter.setBrush(trim);
        painter.drawEllipse(QPointF(cx + 13, top + 42), 1.2, 1.2);
    } else {
        // Taken for each rank that is neither king nor queen, which from drawCourt means the jack.
        painter.setBrush(robe.darker(130));
        hat << QPointF(cx - 10, top + 20) << QPointF(cx - 7, top + 11) << QPointF(cx + 8, top + 10)
            << QPointF(cx + 10, top + 20);
        painter.drawPolygon(hat);
        painter.setPen(QPen(trim, 1.4));
        // A feather, starting on the edge of the hat and therefore drawn over it.
        painter.drawLine(QPointF(cx + 7, top + 11), QPointF(cx + 15, top + 2));
    }
    // Sits in the upper left of the half, so the turned half shows it in the lower right of the
    // frame.
    drawSuit(painter, suit, QRectF(frame.left() + 3, top + 3, 10, 10));
}

// The frame is centred on the card at (46, 61). Turning about that point therefore puts the second
// half exactly opposite the first and keeps it inside the same frame.
void drawCourt(QPainter& painter, Suit suit, int rank) {
    const QRectF frame(22, 11, 48, 100);
    const QColor trim(226, 178, 40);
    painter.setPen(QPen(suitColour(suit), 1));
    painter.setBrush(QColor(252, 246, 226));
    painter.drawRect(frame);
    painter.save();
    // Keeps shoulders and hats from painting over the frame's line. The restore below drops this
    // clip together with the turn.
    painter.setClipRect(frame.adjusted(0.5, 0.5, -0.5, -0.5));
    drawCourtHalf(painter, frame, suit, rank);
    // Together the three calls rotate about the centre instead of the origin: the point (25, 14)
    // of the upper half lands at (67, 108).
    painter.translate(frame.center());
    painter.rotate(180);
    painter.translate(-frame.center());
    drawCourtHalf(painter, frame, suit, rank);
    painter.restore();
    // A thin line across the middle, where the two halves meet.
    painter.setPen(QPen(trim.darker(130), 1));
    painter.drawLine(QPointF(frame.left(), frame.center().y()),
                     QPointF(frame.right(), frame.center().y()));
    // Drawn after the restore, so it appears once and upright, in the upper right corner of the
    // frame where the suit of the upper half does not reach.
    drawOutlinedText(painter, QRectF(frame.right() - 15, frame.top() + 2, 14, 16), rankText(rank),
                     cjkFont(14), trim.lighter(130), QColor(90, 60, 10));
}

// Sizes follow from the area, apart from a few small fixed ones. For the joker's 54 by 70 picture
// the face is centred at (47, 59.4) with r about 13. The parts go from back to front: hat, ruff,
// face, features.
void drawJesterFace(QPainter& painter, const QRectF& area, bool big) {
    const QColor hatA = big ? QColor(210, 30, 40) : QColor(60, 60, 66);
    const QColor hatB = big ? QColor(30, 80, 190) : QColor(150, 150, 156);
    const QColor bell = big ? QColor(240, 190, 30) : QColor(210, 210, 214);
    const QPointF centre(area.center().x(), area.top() + area.height() * 0.62);
    const qreal r = area.width() * 0.24;
    // Three-pointed hat with bells.
    const std::array<QPointF, 3> tips = {
        QPointF(area.left() + 2, area.top() + area.height() * 0.2),
        QPointF(area.center().x(), area.top()),
        QPointF(area.right() - 2, area.top() + area.height() * 0.2)};
    // The three horns share one base across the forehead and overlap from left to right. The face
    // is painted later and covers most of that base.
    for (std::size_t i = 0; i < tips.size(); ++i) {
        QPolygonF horn;
        horn << QPointF(centre.x() - r * 0.9, centre.y() - r * 0.5) << tips[i]
             << QPointF(centre.x() + r * 0.9, centre.y() - r * 0.5);
        painter.setPen(QPen(QColor(30, 30, 30), 0.8));
        painter.setBrush(i % 2 == 0 ? hatA : hatB);
        painter.drawPolygon(horn);
        painter.setBrush(bell);
        painter.drawEllipse(tips[i], 3.2, 3.2);
    }
    // Ruff collar.
    for (int k = -3; k <= 3; ++k) {
        painter.setBrush(k % 2 == 0 ? hatA : QColor(250, 250, 250));
        painter.drawEllipse(QPointF(centre.x() + k * r * 0.45, centre.y() + r * 1.05), r * 0.36,
                            r * 0.28);
    }
    painter.setBrush(QColor(250, 226, 200));
    painter.drawEllipse(centre, r, r * 1.05);
    painter.setBrush(QColor(30, 30, 30));
    painter.drawEllipse(QPointF(centre.x() - r * 0.38, centre.y() - r * 0.15), 1.6, 2);
    painter.drawEllipse(QPointF(centre.x() + r * 0.38, centre.y() - r * 0.15), 1.6, 2);
    painter.setBrush(big ? QColor(220, 40, 40) : QColor(90, 90, 90));
    painter.drawEllipse(QPointF(centre.x(), centre.y() + r * 0.12), 2.4, 2.4);
    painter.setPen(QPen(QColor(30, 30, 30), 1.2));
    painter.setBrush(Qt::NoBrush);
    // From 200 degrees over 140 degrees, through the bottom of the oval, which makes a smile.
    painter.drawArc(QRectF(centre.x() - r * 0.5, centre.y() - r * 0.1, r, r * 0.75), 200 * 16,
                    140 * 16);
}

// Fan geometry: each card turns about a pivot `radius` below its bottom edge, `step` apart.
struct FanShape {
    // The number of cards in a full fan, from which on the picture has the size given in largest.
    int cards;
    qreal radius;
    qreal stepDegrees;
    // The picture size of a full fan, and the limit for smaller ones.
    QSize largest;
};

// The main fan spreads 19 steps of 10.3 degrees, 195.7 in all, so its outermost cards dip below
// the horizontal. The other spreads 16 * 7.1 = 113.6 degrees and turns its cards about the middle
// of their own bottom edge, as its radius is 0.
FanShape fanShape(FanSet set) {
    return set == FanSet::Main ? FanShape{20, 6, 10.3, QSize(230, 169)}
                               : FanShape{17, 0, 7.1, QSize(214, 145)};
}

qreal fanAngle(const FanShape& shape, int cards, int i) {
    return (i - (cards - 1) / 2.0) * shape.stepDegrees;
}

// Puts the pivot at the origin. The call made last acts on a point first, so a card is first moved
// until its bottom edge is centred above the pivot, by (-39, -109) in the main fan, and then
// turned. Swapping the two calls would turn it about its own corner.
QTransform fanCardTransform(const FanShape& shape, int cards, int i) {
    QTransform transform;
    transform.rotate(fanAngle(shape, cards, i));
    transform.translate(-backDesign.width() / 2, -(shape.radius + backDesign.height()));
    return transform;
}

// Joins the upright boxes around the turned cards. They reach to negative coordinates, since the
// pivot is at the origin, so drawFan has to shift them. The shadows are not counted. No cards give
// an empty rectangle.
QRectF fanBounds(const FanShape& shape, int cards) {
    QRectF bounds;
    for (int i = 0; i < cards; ++i)
        bounds |= fanCardTransform(shape, cards, i).mapRect(QRectF(QPointF(0, 0), backDesign));
    return bounds;
}

} // namespace

void drawCardFace(QPainter& painter, QSize size, Suit suit, int rank) {
    painter.save();
    // Width and height have separate factors, so a size with other proportions stretches the card
    // instead of leaving a margin.
    painter.scale(size.width() / faceDesign.width(), size.height() / faceDesign.height());
    drawBlank(painter, QRectF(QPointF(0, 0), faceDesign));
    drawCorners(painter, suit, rankText(rank));
    if (rank == 14)
        drawAce(painter, suit);
    else if (rank >= 11 && rank <= 13)
        drawCourt(painter, suit, rank);
    else
        drawPips(painter, suit, rank == 15 ? 2 : rank);
    painter.restore();
}

void drawJoker(QPainter& painter, QSize size, bool big) {
    painter.save();
    painter.scale(size.width() / faceDesign.width(), size.height() / faceDesign.height());
    drawBlank(painter, QRectF(QPointF(0, 0), faceDesign));
    const QColor ink = big ? QColor(200, 16, 32) : QColor(22, 22, 30);
    const QString name = big ? QStringLiteral("大王") : QStringLiteral("小王");
    // The same half turn as in drawCorners, which cannot be used here because a joker has a
    // two-character name in place of rank and suit.
    for (int turn = 0; turn < 2; ++turn) {
        painter.save();
        if (turn == 1) {
            painter.translate(faceDesign.width(), faceDesign.height());
            painter.rotate(180);
        }
        painter.setFont(cjkFont(16));
        painter.setPen(ink);
        // Written top to bottom, one character under the other.
        painter.drawText(QRectF(2, 3, 18, 18), Qt::AlignCenter, name.left(1));
        painter.drawText(QRectF(2, 21, 18, 18), Qt::AlignCenter, name.mid(1));
        painter.restore();
    }
    const QRectF picture(20, 16, 54, 70);
    if (big) {
        // The outer colour is the same yellow with no opacity, so the glow fades out without an
        // edge. It is painted before the face in order to lie behind it.
        QRadialGradient glow(picture.center(), 44);
        glow.setColorAt(0, QColor(255, 236, 150));
        glow.setColorAt(1, QColor(255, 236, 150, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawEllipse(picture.center(), 40, 44);
    }
    drawJesterFace(painter, picture, big);
    // The name stands in the strip from 88 to 112, below the picture that ends at 86.
    drawOutlinedText(painter, QRectF(14, 88, 64, 24), name, cjkFont(19),
                     big ? QColor(220, 30, 40) : QColor(40, 40, 48),
                     big ? QColor(250, 210, 80) : QColor(200, 200, 205));
    painter.restore();
}

// Fills any rectangle, in whatever coordinates the painter has at the time. Fans and stock depend
// on this: they turn the painter first and then ask for a back at the origin.
void drawCardBack(QPainter& painter, const QRectF& area) {
    painter.save();
    painter.translate(area.topLeft());
    painter.scale(area.width() / backDesign.width(), area.height() / backDesign.height());
    const QRectF card(0.5, 0.5, backDesign.width() - 1, backDesign.height() - 1);
    painter.setPen(QPen(QColor(90, 90, 100), 1));
    painter.setBrush(QColor(250, 250, 246));
    painter.drawRoundedRect(card, 5, 5);
    const QRectF inner = card.adjusted(4, 4, -4, -4);
    QLinearGradient field(inner.topLeft(), inner.bottomRight());
    field.setColorAt(0, QColor(168, 28, 36));
    field.setColorAt(1, QColor(112, 12, 24));
    painter.setPen(Qt::NoPen);
    painter.setBrush(field);
    painter.drawRoundedRect(inner, 3, 3);
    // Diamond lattice.
    painter.save();
    // Lattice lines run far beyond the field on both sides and are cut off here. The inner save
    // and restore confine the clip to them; the border and medallion follow without it.
    painter.setClipRect(inner);
    painter.setPen(QPen(QColor(236, 120, 110, 150), 0.8));
    // Two diagonals leave each point along the top. The range is wider than the field by its
    // height at both ends: the field is 69 by 94, so a line falling to the right from -94 reaches
    // the left edge just at the bottom, and one falling to the left from 163 the right edge. A
    // shorter range would leave corners bare.
    for (qreal d = -inner.height(); d < inner.width() + inner.height(); d += 7) {
        painter.drawLine(QPointF(inner.left() + d, inner.top()),
                         QPointF(inner.left() + d - inner.height(), inner.bottom()));
        painter.drawLine(QPointF(inner.left() + d, inner.top()),
                         QPointF(inner.left() + d + inner.height(), inner.bottom()));
    }
    painter.restore();
    painter.setPen(QPen(QColor(236, 196, 90), 1.2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(inner.adjusted(2.5, 2.5, -2.5, -2.5), 2, 2);
    // Medallion with a spade.
    const QPointF centre = inner.center();
    // The bright centre lies 4 units up and to the left of the medallion's, so the gold looks lit
    // from there.
    QRadialGradient gold(centre - QPointF(4, 4), 18);
    gold.setColorAt(0, QColor(255, 240, 170));
    gold.setColorAt(1, QColor(204, 150, 40));
    painter.setPen(QPen(QColor(120, 70, 10), 1));
    painter.setBrush(gold);
    painter.drawEllipse(centre, 15, 18);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(112, 12, 24));
    painter.drawPath(suitPath(Suit::Spades, QRectF(centre.x() - 9, centre.y() - 10, 18, 20)));
    painter.restore();
}

int fanCount(FanSet set) {
    return fanShape(set).cards;
}

// A full fan, or one asked for more cards than that, has its fixed size. Smaller ones get their
// rounded bounds, limited to the full size. One main card stands upright and gives 78 by 103, the
// size of a back.
QSize fanSize(FanSet set, int cards) {
    const FanShape shape = fanShape(set);
    if (cards >= shape.cards) return shape.largest;
    const QRectF bounds = fanBounds(shape, cards);
    return QSize(std::min(int(std::lround(bounds.width())), shape.largest.width()),
                 std::min(int(std::lround(bounds.height())), shape.largest.height()));
}

// Needs at least one card, because the size is divided by the bounds of the fan. The number must
// be the one given to fanSize, or the picture is visibly stretched.
void drawFan(QPainter& painter, QSize size, FanSet set, int cards) {
    const FanShape shape = fanShape(set);
    const QRectF bounds = fanBounds(shape, cards);
    painter.save();
    // The rounded bounds differ from the exact ones by under a pixel; stretch to fit exactly.
    painter.scale(size.width() / bounds.width(), size.height() / bounds.height());
    // Brings the top-left corner of the bounds to the picture's origin. It comes after the scaling
    // because the bounds are in design units.
    painter.translate(-bounds.topLeft());
    for (int i = 0; i < cards; ++i) {
        painter.save();
        // The second argument adds the card's transform to the current one. Without it the scaling
        // and the shift above would be replaced and lost.
        painter.setTransform(fanCardTransform(shape, cards, i), true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 40));
        // Slightly to the left and below, so the shadow falls on the card before, which was drawn
        // earlier and lies underneath.
        painter.drawRoundedRect(QRectF(QPointF(-1.5, 0.5), backDesign), 5, 5);
        drawCardBack(painter, QRectF(QPointF(0, 0), backDesign));
        painter.restore();
    }
    painter.restore();
}

void drawStock(QPainter& painter, QSize size, int look) {
    // Look 0 is a tall neat pile, 1 a few loose cards, 2 a slanted pile.
    const QSizeF card(66, 87);
    const int layers = look == 0 ? 14 : look == 1 ? 4 : 8;
    for (int i = 0; i < layers; ++i) {
        QPointF origin;
        qreal angle = 0;
        if (look == 0) {
            origin = QPointF(8, size.height() - card.height() - 6 - i * 1.5);
        } else if (look == 1) {
            // The four cards lie 5 apart and turn from -8 to 5.5 degrees.
            origin = QPointF(6 + i * 5, size.height() - card.height() - 8 - i * 1.0);
            angle = -8 + i * 4.5;
        } else {
            // Any other look comes here. Each card lies a little further right and higher, which
            // makes the pile lean.
            origin = QPointF(6 + i * 1.2, size.height() - card.height() - 4 - i * 1.6);
        }
        painter.save();
        // Moves to the card's centre, turns there and moves back by half a card, so that the angle
        // does not shift the card away from its place.
        painter.translate(origin + QPointF(card.width() / 2, card.height() / 2));
        painter.rotate(angle);
        painter.translate(-card.width() / 2, -card.height() / 2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 50));
        painter.drawRoundedRect(QRectF(QPointF(1.5, 1.5), card), 4, 4);
        drawCardBack(painter, QRectF(QPointF(0, 0), card));
        painter.restore();
    }
}

// Works in the picture's own pixels without scaling, and leaves the inside unpainted so that it
// can lie over a finished face. It does not save the painter, so pen, brush and whatever the text
// helper sets stay changed for the caller.
void drawWildFrame(QPainter& painter, QSize size) {
    const QRectF outer(1, 1, size.width() - 2, size.height() - 2);
    QLinearGradient gold(outer.topLeft(), outer.bottomRight());
    gold.setColorAt(0, QColor(255, 236, 120));
    gold.setColorAt(0.5, QColor(230, 160, 20));
    gold.setColorAt(1, QColor(255, 220, 90));
    painter.setPen(QPen(QBrush(gold), 3));
    painter.setBrush(Qt::NoBrush);
    // The path is 1.5 from the edge and the pen 3 wide, so the gold covers exactly the outer 3
    // pixels. The dark line below is centred at 3.5 and borders it on the inside.
    painter.drawRoundedRect(outer.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.setPen(QPen(QColor(150, 80, 0, 200), 1));
    painter.drawRoundedRect(outer.adjusted(2.5, 2.5, -2.5, -2.5), 5, 5);
    // A tag in the lower right corner, clear of the rank in the upper left.
    const QRectF tag(size.width() - 24, size.height() - 24, 20, 20);
    painter.setPen(QPen(QColor(130, 60, 0), 1));
    QRadialGradient fill(tag.center() - QPointF(3, 3), 12);
    fill.setColorAt(0, QColor(255, 240, 150));
    fill.setColorAt(1, QColor(230, 140, 10));
    painter.setBrush(fill);
    painter.drawEllipse(tag);
    drawOutlinedText(painter, tag, QStringLiteral("赖"), cjkFont(13), QColor(160, 20, 20),
                     QColor(255, 250, 220));
}

} // namespace vantrel::assets
