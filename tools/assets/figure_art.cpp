/*
 * Paints avatars, a bird, a hanging sign, an emblem and several small icons from plain shapes,
 * gradients and paths. Later shapes cover earlier ones, so the order of the statements is the
 * stacking order. An avatar comes from a table row: drawAvatar looks it up, then hands the same
 * look, head centre and head radius to the helpers for back hair, face, front hair and extras. The
 * other figures stand alone and share no state. Only drawRocket puts the caller's pen and brush
 * back; after the others they may have changed.
 */
#include "figure_art.h"

#include <QLinearGradient>
#include <QRadialGradient>
#include <array>
#include <cmath>
#include <numbers>

namespace vantrel::assets {

namespace {

// The order matters: isFemale treats Long and everything after it as one group, so a new style has
// to go on the proper side of Long.
enum class Hair { Crop, Spiky, SidePart, Bald, Cap, Long, Ponytail, Bob, Bun, Pigtails };
enum class Extra { None, Glasses, Beard, Earrings, Bow, Moustache };

struct AvatarLook {
    Hair hair;
    Extra extra;
    // Also colours the brows, beard and moustache, so a bald look needs it too.
    QColor hairColour;
    QColor skin;
    // A darker shade of it also colours the cap.
    QColor shirt;
    QColor backdrop;
};

// The row position is the avatar number, so moving a row changes which face a number shows. The
// table is built on the first call and kept. If avatarCount grows without new rows, the code still
// compiles and the extra entries get Crop, None and invalid colours; too many rows fail to
// compile.
const std::array<AvatarLook, avatarCount>& avatarLooks() {
    static const std::array<AvatarLook, avatarCount> looks = {{
        {Hair::Crop, Extra::None, QColor(30, 26, 24), QColor(246, 212, 178), QColor(40, 90, 170),
         QColor(170, 205, 240)},
        {Hair::Spiky, Extra::None, QColor(60, 40, 26), QColor(236, 196, 160), QColor(200, 60, 40),
         QColor(250, 214, 160)},
        {Hair::SidePart, Extra::Glasses, QColor(20, 20, 20), QColor(250, 220, 190),
         QColor(60, 130, 80), QColor(190, 230, 200)},
        {Hair::Bald, Extra::Beard, QColor(90, 70, 60), QColor(214, 170, 130), QColor(120, 70, 150),
         QColor(220, 200, 240)},
        {Hair::Cap, Extra::None, QColor(40, 30, 20), QColor(246, 206, 170), QColor(230, 150, 30),
         QColor(160, 210, 230)},
        {Hair::Crop, Extra::Moustache, QColor(120, 80, 40), QColor(226, 184, 146),
         QColor(30, 30, 60), QColor(230, 220, 190)},
        {Hair::Spiky, Extra::Glasses, QColor(180, 120, 40), QColor(250, 222, 196),
         QColor(20, 140, 150), QColor(250, 190, 190)},
        {Hair::SidePart, Extra::Beard, QColor(50, 36, 30), QColor(196, 146, 110),
         QColor(150, 30, 40), QColor(200, 220, 170)},
        {Hair::Cap, Extra::Glasses, QColor(30, 26, 24), QColor(238, 200, 166), QColor(50, 50, 50),
         QColor(240, 230, 150)},
        {Hair::Bald, Extra::Glasses, QColor(140, 140, 140), QColor(240, 206, 176),
         QColor(90, 110, 130), QColor(200, 200, 220)},
        {Hair::Long, Extra::None, QColor(30, 22, 20), QColor(250, 222, 200), QColor(230, 90, 130),
         QColor(255, 214, 226)},
        {Hair::Ponytail, Extra::Earrings, QColor(110, 60, 30), QColor(244, 210, 180),
         QColor(120, 170, 60), QColor(220, 240, 200)},
        {Hair::Bob, Extra::None, QColor(20, 20, 24), QColor(252, 228, 206), QColor(70, 110, 200),
         QColor(200, 220, 250)},
        {Hair::Bun, Extra::Earrings, QColor(60, 36, 24), QColor(230, 190, 150), QColor(180, 40, 60),
         QColor(250, 220, 170)},
        {Hair::Pigtails, Extra::Bow, QColor(200, 140, 60), QColor(252, 226, 204),
         QColor(240, 160, 40), QColor(210, 240, 240)},
        {Hair::Long, Extra::Glasses, QColor(150, 60, 40), QColor(246, 214, 188),
         QColor(90, 60, 140), QColor(230, 210, 250)},
        {Hair::Ponytail, Extra::Bow, QColor(20, 18, 18), QColor(236, 198, 164),
         QColor(30, 150, 130), QColor(250, 240, 200)},
        {Hair::Bob, Extra::Earrings, QColor(170, 100, 50), QColor(224, 180, 140),
         QColor(200, 60, 160), QColor(190, 230, 210)},
        {Hair::Bun, Extra::None, QColor(90, 90, 96), QColor(248, 218, 192), QColor(60, 90, 120),
         QColor(240, 200, 210)},
        {Hair::Pigtails, Extra::None, QColor(40, 24, 18), QColor(240, 204, 170),
         QColor(220, 50, 50), QColor(200, 210, 250)},
    }};
    return looks;
}

// Decides between two sets of details: cheeks and filled lips or a plain smile in drawFace, and a
// rounded neckline or a white collar in drawAvatar.
bool isFemale(Hair hair) {
    return hair >= Hair::Long;
}

// Paints the hair that belongs behind the head, so it must run before the shoulders and face,
// which then hide its inner parts. Here and in the other helpers, r is half the head's width and
// all offsets are multiples of it. Styles with nothing behind the head fall through to the
// default.
void drawHairBack(QPainter& painter, const AvatarLook& look, QPointF head, qreal r) {
    painter.setBrush(look.hairColour);
    painter.setPen(Qt::NoPen);
    switch (look.hair) {
    case Hair::Long:
        // Reaches 1.7r below the head centre (2.6r less 0.9r), well past the chin at 1.08r; the
        // bob below stops at 1.15r.
        painter.drawRoundedRect(QRectF(head.x() - r * 1.2, head.y() - r * 0.9, r * 2.4, r * 2.6),
                                r * 0.8, r * 0.8);
        break;
    case Hair::Ponytail:
        painter.drawEllipse(QPointF(head.x() + r * 1.05, head.y() + r * 0.2), r * 0.42, r * 0.9);
        break;
    case Hair::Bob:
        painter.drawRoundedRect(QRectF(head.x() - r * 1.2, head.y() - r * 1.05, r * 2.4, r * 2.2),
                                r * 0.7, r * 0.7);
        break;
    case Hair::Bun:
        // Spans 0.73r to 1.57r above the centre, so the head, whose top is at 1.08r, hides the
        // lower part and the rest stands out as a knot.
        painter.drawEllipse(QPointF(head.x(), head.y() - r * 1.15), r * 0.5, r * 0.42);
        break;
    case Hair::Pigtails:
        painter.drawEllipse(QPointF(head.x() - r * 1.2, head.y() + r * 0.5), r * 0.38, r * 0.7);
        painter.drawEllipse(QPointF(head.x() + r * 1.2, head.y() + r * 0.5), r * 0.38, r * 0.7);
        break;
    default:
        break;
    }
}

// Paints the hair that lies over the forehead, so it must follow drawFace.
void drawHairFront(QPainter& painter, const AvatarLook& look, QPointF head, qreal r) {
    painter.setBrush(look.hairColour);
    painter.setPen(Qt::NoPen);
    // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock, so a chord
    // from 0 over 180 * 16 fills the upper half of its box. This box runs from 1.08r above the
    // centre to 0.42r below it, which puts the straight hairline at its middle, 0.33r above the
    // centre and just clear of the brows.
    const QRectF skull(head.x() - r * 1.02, head.y() - r * 1.08, r * 2.04, r * 1.5);
    switch (look.hair) {
    case Hair::Crop:
        painter.drawChord(skull, 0, 180 * 16);
        break;
    case Hair::Spiky: {
        QPolygonF spikes;
        spikes << QPointF(head.x() - r, head.y() - r * 0.3);
        // Seven points a third of r apart: even ones sit at 1.0r and odd ones at 1.45r, giving
        // three tips at -2/3r, 0 and 2/3r. The polygon closes itself along the line at 0.3r, which
        // forms the hairline.
        for (int i = 0; i <= 6; ++i)
            spikes << QPointF(head.x() - r + i * r / 3.0, head.y() - r * (i % 2 == 0 ? 1.0 : 1.45));
        spikes << QPointF(head.x() + r, head.y() - r * 0.3);
        painter.drawPolygon(spikes);
        break;
    }
    case Hair::SidePart: {
        painter.drawChord(skull, 0, 180 * 16);
        // Dips to 0.23r above the centre, 0.1r lower than the chord's edge and off to the right,
        // which makes the parting uneven.
        painter.drawEllipse(QPointF(head.x() + r * 0.35, head.y() - r * 0.55), r * 0.7, r * 0.32);
        break;
    }
    case Hair::Bald:
        // Two strips at the temples, from 0.82r to 1.02r out, leave the crown bare.
        painter.drawRect(QRectF(head.x() - r * 1.02, head.y() - r * 0.2, r * 0.2, r * 0.55));
        painter.drawRect(QRectF(head.x() + r * 0.82, head.y() - r * 0.2, r * 0.2, r * 0.55));
        break;
    case Hair::Cap: {
        // The lowered top moves the hair's straight edge down to 0.23r above the centre. The cap's
        // own edge is at 0.4r, so a band of hair stays visible beneath it.
        painter.drawChord(skull.adjusted(0, r * 0.2, 0, 0), 0, 180 * 16);
        painter.setBrush(look.shirt.darker(130));
        painter.drawChord(QRectF(head.x() - r * 1.05, head.y() - r * 1.25, r * 2.1, r * 1.7), 0,
                          180 * 16);
        // The peak runs from 0.2r left of the centre to 1.4r right, so the cap points to the
        // right.
        painter.drawRoundedRect(QRectF(head.x() - r * 0.2, head.y() - r * 0.48, r * 1.6, r * 0.28),
                                r * 0.1, r * 0.1);
        break;
    }
    case Hair::Long:
    case Hair::Bob:
        // A straight fringe down to the brows.
        painter.drawChord(QRectF(head.x() - r * 1.08, head.y() - r * 1.12, r * 2.16, r * 1.7), 0,
                          180 * 16);
        break;
    case Hair::Ponytail:
    case Hair::Bun:
    case Hair::Pigtails:
        painter.drawChord(skull, 0, 180 * 16);
        break;
    }
}

// Paints ears, head, eyes, mouth and brows in that order. The brows come before the front hair, so
// a low fringe may cover them.
void drawFace(QPainter& painter, const AvatarLook& look, QPointF head, qreal r) {
    painter.setPen(QPen(look.skin.darker(140), 0.8));
    painter.setBrush(look.skin);
    // The ears are centred on the edge of the head, so the head ellipse drawn next hides their
    // inner halves.
    painter.drawEllipse(QPointF(head.x() - r, head.y() + r * 0.1), r * 0.18, r * 0.26);
    painter.drawEllipse(QPointF(head.x() + r, head.y() + r * 0.1), r * 0.18, r * 0.26);
    painter.drawEllipse(head, r, r * 1.08);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 30, 30));
    painter.drawEllipse(QPointF(head.x() - r * 0.36, head.y() + r * 0.02), r * 0.1, r * 0.13);
    painter.drawEllipse(QPointF(head.x() + r * 0.36, head.y() + r * 0.02), r * 0.1, r * 0.13);
    if (isFemale(look.hair)) {
        painter.setBrush(QColor(250, 140, 150, 110));
        painter.drawEllipse(QPointF(head.x() - r * 0.55, head.y() + r * 0.35), r * 0.18, r * 0.11);
        painter.drawEllipse(QPointF(head.x() + r * 0.55, head.y() + r * 0.35), r * 0.18, r * 0.11);
        painter.setBrush(QColor(210, 60, 80));
        // Starting at 180 degrees and running another 180 fills the lower half of the box, giving
        // a flat-topped smile.
        painter.drawChord(QRectF(head.x() - r * 0.25, head.y() + r * 0.38, r * 0.5, r * 0.32),
                          180 * 16, 180 * 16);
    } else {
        painter.setPen(QPen(QColor(120, 60, 50), 1.2));
        painter.setBrush(Qt::NoBrush);
        // The arc runs from 200 to 340 degrees, centred on 270 at the bottom, so the smile is even
        // on both sides.
        painter.drawArc(QRectF(head.x() - r * 0.3, head.y() + r * 0.25, r * 0.6, r * 0.4), 200 * 16,
                        140 * 16);
    }
    painter.setPen(QPen(look.hairColour, 1.3));
    painter.drawLine(QPointF(head.x() - r * 0.52, head.y() - r * 0.25),
                     QPointF(head.x() - r * 0.2, head.y() - r * 0.3));
    painter.drawLine(QPointF(head.x() + r * 0.52, head.y() - r * 0.25),
                     QPointF(head.x() + r * 0.2, head.y() - r * 0.3));
}

// Runs last, so its shapes lie over both face and hair. Each case sets its own pen and brush,
// because those left by the front hair depend on the style.
void drawExtra(QPainter& painter, const AvatarLook& look, QPointF head, qreal r) {
    switch (look.extra) {
    case Extra::None:
        break;
    case Extra::Glasses:
        painter.setPen(QPen(QColor(30, 30, 40), 1.3));
        painter.setBrush(QColor(200, 230, 255, 70));
        // The lenses are see-through, so the eyes painted earlier still show. Their inner edges
        // lie at 0.38r - 0.27r = 0.11r, exactly where the bridge line begins and ends.
        painter.drawEllipse(QPointF(head.x() - r * 0.38, head.y() + r * 0.02), r * 0.27, r * 0.22);
        painter.drawEllipse(QPointF(head.x() + r * 0.38, head.y() + r * 0.02), r * 0.27, r * 0.22);
        painter.drawLine(QPointF(head.x() - r * 0.11, head.y()),
                         QPointF(head.x() + r * 0.11, head.y()));
        break;
    case Extra::Beard: {
        painter.setPen(Qt::NoPen);
        painter.setBrush(look.hairColour);
        QPainterPath beard;
        // One closed crescent: the outer edge goes from cheek to cheek by way of 1.4r below the
        // centre, past the chin, and the inner edge comes back through 0.6r.
        beard.moveTo(head.x() - r * 0.95, head.y() + r * 0.1);
        beard.quadTo(head.x() - r * 0.8, head.y() + r * 1.35, head.x(), head.y() + r * 1.4);
        beard.quadTo(head.x() + r * 0.8, head.y() + r * 1.35, head.x() + r * 0.95,
                     head.y() + r * 0.1);
        beard.quadTo(head.x() + r * 0.6, head.y() + r * 0.75, head.x(), head.y() + r * 0.6);
        beard.quadTo(head.x() - r * 0.6, head.y() + r * 0.75, head.x() - r * 0.95,
                     head.y() + r * 0.1);
        painter.drawPath(beard);
        break;
    }
    case Extra::Moustache:
        painter.setPen(Qt::NoPen);
        painter.setBrush(look.hairColour);
        painter.drawEllipse(QPointF(head.x() - r * 0.2, head.y() + r * 0.3), r * 0.24, r * 0.09);
        painter.drawEllipse(QPointF(head.x() + r * 0.2, head.y() + r * 0.3), r * 0.24, r * 0.09);
        break;
    case Extra::Earrings:
        painter.setPen(QPen(QColor(180, 130, 10), 0.8));
        painter.setBrush(QColor(250, 210, 60));
        // The ears end at 0.36r below the centre and the rings start at 0.35r, so they hang from
        // the lobes.
        painter.drawEllipse(QPointF(head.x() - r * 1.02, head.y() + r * 0.45), r * 0.1, r * 0.1);
        painter.drawEllipse(QPointF(head.x() + r * 1.02, head.y() + r * 0.45), r * 0.1, r * 0.1);
        break;
    case Extra::Bow: {
        painter.setPen(QPen(QColor(150, 20, 60), 0.8));
        painter.setBrush(QColor(240, 70, 120));
        const QPointF knot(head.x() + r * 0.55, head.y() - r * 0.85);
        QPolygonF left, right;
        // Both wings are triangles with a corner at the knot; the small circle drawn last covers
        // the point where they meet.
        left << knot << knot + QPointF(-r * 0.45, -r * 0.25) << knot + QPointF(-r * 0.45, r * 0.25);
        right << knot << knot + QPointF(r * 0.45, -r * 0.25) << knot + QPointF(r * 0.45, r * 0.25);
        painter.drawPolygon(left);
        painter.drawPolygon(right);
        painter.drawEllipse(knot, r * 0.1, r * 0.1);
        break;
    }
    }
}

} // namespace

// Builds the portrait in layers: backdrop, back hair, shoulders, neck, neckline, face, front hair,
// extras. Moving a call changes what hides what.
void drawAvatar(QPainter& painter, QSize size, int number) {
    // A number outside 0 to avatarCount - 1 makes at() throw std::out_of_range; a negative one
    // turns into a huge index and throws as well.
    const AvatarLook& look = avatarLooks().at(std::size_t(number));
    // The half-unit inset keeps the whole 1-wide border inside the picture: at width 100 its left
    // stroke covers 0 to 1 and its right one 99 to 100.
    const QRectF frame(0.5, 0.5, size.width() - 1, size.height() - 1);
    QRadialGradient backdrop(frame.center() - QPointF(0, frame.height() * 0.2), frame.width());
    backdrop.setColorAt(0, look.backdrop.lighter(115));
    backdrop.setColorAt(1, look.backdrop.darker(120));
    painter.setPen(QPen(look.backdrop.darker(170), 1));
    painter.setBrush(backdrop);
    painter.drawRoundedRect(frame, 8, 8);
    // The clip set below lasts until the matching restore, so any early return in between would
    // leave the caller's painter clipped.
    painter.save();
    QPainterPath clip;
    // One unit inside the frame, so the shoulders, which run past the bottom edge, cannot paint
    // over the border or the rounded corners.
    clip.addRoundedRect(frame.adjusted(1, 1, -1, -1), 7, 7);
    painter.setClipPath(clip);
    // The head scales with the width alone, while its height in the picture follows the height. At
    // 100 x 100, r is 22 and the centre is (50, 44).
    const qreal r = size.width() * 0.22;
    const QPointF head(size.width() / 2.0, size.height() * 0.44);
    drawHairBack(painter, look, head, r);
    // Shoulders.
    painter.setPen(QPen(look.shirt.darker(150), 1));
    painter.setBrush(look.shirt);
    // The ellipse is centred 0.5r below the picture, so just its top 1.25r shows. At 100 x 100 the
    // shoulders begin at 72.5.
    painter.drawEllipse(QPointF(head.x(), size.height() + r * 0.5), r * 2.0, r * 1.75);
    painter.setBrush(look.skin);
    // The neck starts at 0.8r, above the chin at 1.08r, so the face painted later hides its upper
    // end and leaves no gap.
    painter.drawRect(QRectF(head.x() - r * 0.3, head.y() + r * 0.8, r * 0.6, r * 0.55));
    if (isFemale(look.hair)) {
        painter.setBrush(look.shirt.lighter(140));
        painter.drawChord(QRectF(head.x() - r * 0.6, head.y() + r * 1.05, r * 1.2, r * 0.8),
                          180 * 16, 180 * 16);
    } else {
        painter.setBrush(QColor(250, 250, 250));
        QPolygonF collar;
        // The triangle starts at 1.25r while the neck ends at 1.35r, so the collar covers the
        // neck's lower edge.
        collar << QPointF(head.x() - r * 0.55, head.y() + r * 1.25)
               << QPointF(head.x(), head.y() + r * 1.75)
               << QPointF(head.x() + r * 0.55, head.y() + r * 1.25);
        painter.drawPolygon(collar);
    }
    drawFace(painter, look, head, r);
    drawHairFront(painter, look, head, r);
    drawExtra(painter, look, head, r);
    painter.restore();
}

// Positions and body parts scale with the size, but the leaves, eye and line widths are fixed, so
// they look relatively larger in a small picture.
void drawBird(QPainter& painter, QSize size) {
    const qreal w = size.width(), h = size.height();
    // Branch.
    painter.setPen(QPen(QColor(110, 70, 30), 4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(4, h * 0.86), QPointF(w - 4, h * 0.78));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(90, 160, 60));
    painter.drawEllipse(QPointF(w * 0.15, h * 0.8), 7, 4);
    painter.drawEllipse(QPointF(w * 0.85, h * 0.72), 7, 4);
    // Tail, body, wing, head.
    QPolygonF tail;
    tail << QPointF(w * 0.28, h * 0.62) << QPointF(w * 0.05, h * 0.72)
         << QPointF(w * 0.1, h * 0.55);
    painter.setBrush(QColor(30, 110, 190));
    painter.drawPolygon(tail);
    // The gradient is placed in picture coordinates, not per shape. Body and head both use it, so
    // the light falls on them from one spot.
    QRadialGradient body(QPointF(w * 0.5, h * 0.5), w * 0.35);
    body.setColorAt(0, QColor(120, 200, 255));
    body.setColorAt(1, QColor(30, 120, 210));
    painter.setPen(QPen(QColor(20, 70, 140), 1));
    painter.setBrush(body);
    painter.drawEllipse(QPointF(w * 0.48, h * 0.56), w * 0.26, h * 0.22);
    painter.setBrush(QColor(255, 230, 150));
    painter.drawEllipse(QPointF(w * 0.55, h * 0.64), w * 0.15, h * 0.11);
    painter.setBrush(QColor(20, 90, 170));
    // Spanning 160 degrees instead of 180 tilts the wing's straight edge, with its right end
    // lower.
    painter.drawChord(QRectF(w * 0.3, h * 0.45, w * 0.3, h * 0.24), 180 * 16, 160 * 16);
    painter.setBrush(body);
    painter.drawEllipse(QPointF(w * 0.66, h * 0.34), w * 0.15, h * 0.15);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255));
    painter.drawEllipse(QPointF(w * 0.7, h * 0.31), 4, 4);
    painter.setBrush(QColor(20, 20, 20));
    // The pupil sits 0.01w nearer the beak than the white, so the bird looks forward.
    painter.drawEllipse(QPointF(w * 0.71, h * 0.31), 2, 2);
    QPolygonF beak;
    beak << QPointF(w * 0.79, h * 0.32) << QPointF(w * 0.93, h * 0.37)
         << QPointF(w * 0.79, h * 0.41);
    painter.setBrush(QColor(250, 170, 30));
    painter.drawPolygon(beak);
    // Feet on the branch.
    painter.setPen(QPen(QColor(230, 140, 30), 1.5));
    // The legs start inside the body, whose lowest point is 0.78h. The right foot ends 0.01h
    // higher than the left because the branch rises to the right.
    painter.drawLine(QPointF(w * 0.45, h * 0.76), QPointF(w * 0.44, h * 0.83));
    painter.drawLine(QPointF(w * 0.55, h * 0.76), QPointF(w * 0.56, h * 0.82));
}

void drawSign(QPainter& painter, QSize size, const QString& character) {
    const qreal w = size.width(), h = size.height();
    // A wooden placard hanging from two cords.
    painter.setPen(QPen(QColor(120, 80, 40), 1.5));
    painter.drawLine(QPointF(w * 0.5, 2), QPointF(w * 0.2, h * 0.2));
    painter.drawLine(QPointF(w * 0.5, 2), QPointF(w * 0.8, h * 0.2));
    painter.setBrush(QColor(230, 180, 40));
    painter.drawEllipse(QPointF(w * 0.5, 4), 3, 3);
    // The board fills the lower four fifths and stops 3 units short of the sides and bottom.
    const QRectF board(3, h * 0.2, w - 6, h * 0.8 - 3);
    QLinearGradient wood(board.topLeft(), board.bottomRight());
    wood.setColorAt(0, QColor(196, 40, 40));
    wood.setColorAt(1, QColor(128, 16, 20));
    painter.setPen(QPen(QColor(240, 196, 80), 3));
    painter.setBrush(wood);
    // Half the 3-wide pen falls outside the path, so an inset of 1.5 puts the border's outer edge
    // exactly on the board's edge.
    painter.drawRoundedRect(board.adjusted(1.5, 1.5, -1.5, -1.5), 8, 8);
    painter.setPen(QPen(QColor(240, 196, 80, 160), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(board.adjusted(6, 6, -6, -6), 5, 5);
    // The font size follows the board's width and not the text's length, which suits a single
    // character: at width 60 the board is 54 and the font size 33.48.
    drawOutlinedText(painter, board, character, cjkFont(board.width() * 0.62),
                     QColor(255, 224, 110), QColor(90, 10, 10));
}

// The coin scales with the height, but the cards are always 20 x 28, so a different picture size
// changes their proportion to the coin.
void drawEmblem(QPainter& painter, QSize size) {
    const qreal w = size.width(), h = size.height();
    // Two crossed cards over a gold coin: the game's own mark.
    QRadialGradient coin(QPointF(w * 0.45, h * 0.45), h * 0.5);
    coin.setColorAt(0, QColor(255, 236, 150));
    coin.setColorAt(1, QColor(206, 140, 30));
    painter.setPen(QPen(QColor(140, 80, 10), 1));
    painter.setBrush(coin);
    painter.drawEllipse(QPointF(w / 2, h / 2), h * 0.46, h * 0.46);
    // Negative angles turn anticlockwise on screen. The spade card is painted first, so the heart
    // card lies on top.
    for (const qreal angle : {-16.0, 14.0}) {
        // Saved and restored for each card; otherwise the second rotation would add to the first.
        painter.save();
        painter.translate(w / 2, h / 2 + 2);
        painter.rotate(angle);
        const QRectF card(-10, -15, 20, 28);
        painter.setPen(QPen(QColor(80, 80, 90), 0.8));
        painter.setBrush(QColor(255, 255, 252));
        painter.drawRoundedRect(card, 2.5, 2.5);
        drawSuit(painter, angle < 0 ? Suit::Spades : Suit::Hearts, card.adjusted(4, 7, -4, -7));
        painter.restore();
    }
}

void drawBomb(QPainter& painter, const QRectF& area) {
    const qreal r = std::min(area.width(), area.height()) * 0.36;
    // Shifted left and down to make room for the fuse and spark. In a square area the spark's box
    // ends 1.36r right of the middle, just within the edge at about 1.39r.
    const QPointF centre(area.center().x() - r * 0.1, area.center().y() + r * 0.15);
    QRadialGradient shell(centre - QPointF(r * 0.4, r * 0.4), r * 1.3);
    shell.setColorAt(0, QColor(120, 120, 130));
    shell.setColorAt(1, QColor(16, 16, 22));
    painter.setPen(QPen(QColor(0, 0, 0), 1));
    painter.setBrush(shell);
    painter.drawEllipse(centre, r, r);
    painter.setBrush(QColor(60, 60, 66));
    painter.drawRect(QRectF(centre.x() + r * 0.35, centre.y() - r * 1.05, r * 0.42, r * 0.3));
    painter.setPen(QPen(QColor(160, 120, 70), 2));
    painter.setBrush(Qt::NoBrush);
    // The middle of the cap's top edge: 0.35r plus half of its 0.42r width.
    const QPointF fuse(centre.x() + r * 0.56, centre.y() - r * 1.05);
    // A negative span runs clockwise, here from the left end over the top to 60 degrees, which
    // brings the fuse's end inside the spark's box.
    painter.drawArc(QRectF(fuse.x(), fuse.y() - r * 0.5, r * 0.6, r * 0.6), 180 * 16, -120 * 16);
    drawBurst(painter, QRectF(fuse.x() + r * 0.35, fuse.y() - r * 0.75, r * 0.55, r * 0.55), 8,
              QColor(255, 120, 0), QColor(255, 255, 160));
}

// The rocket is drawn upright around the origin and then turned, so 0 degrees points up and 90
// points right.
void drawRocket(QPainter& painter, const QRectF& area, qreal angleDegrees) {
    painter.save();
    painter.translate(area.center());
    painter.rotate(angleDegrees);
    // With a shorter side of 100, len is 90 and girth 18; the body reaches from 45 above the
    // centre to 27 below it.
    const qreal len = std::min(area.width(), area.height()) * 0.9;
    const qreal girth = len * 0.2;
    // Flame first, then the body over it.
    QPolygonF flame;
    flame << QPointF(-girth * 0.4, len * 0.3) << QPointF(0, len * 0.62)
          << QPointF(girth * 0.4, len * 0.3);
    QLinearGradient fire(QPointF(0, len * 0.3), QPointF(0, len * 0.62));
    fire.setColorAt(0, QColor(255, 250, 150));
    fire.setColorAt(1, QColor(255, 90, 0, 40));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fire);
    painter.drawPolygon(flame);
    QPainterPath body;
    body.moveTo(0, -len * 0.5);
    // The right side; the curve after the straight tail repeats its control points with x negated.
    // Change both together to keep the body symmetrical.
    body.cubicTo(girth * 0.7, -len * 0.3, girth * 0.55, len * 0.1, girth * 0.45, len * 0.3);
    body.lineTo(-girth * 0.45, len * 0.3);
    body.cubicTo(-girth * 0.55, len * 0.1, -girth * 0.7, -len * 0.3, 0, -len * 0.5);
    QLinearGradient metal(QPointF(-girth, 0), QPointF(girth, 0));
    metal.setColorAt(0, QColor(200, 30, 30));
    metal.setColorAt(0.45, QColor(255, 120, 110));
    metal.setColorAt(1, QColor(140, 10, 20));
    painter.setPen(QPen(QColor(90, 0, 0), 1));
    painter.setBrush(metal);
    painter.drawPath(body);
    painter.setBrush(QColor(240, 190, 40));
    for (const int side : {-1, 1}) {
        QPolygonF fin;
        fin << QPointF(side * girth * 0.45, len * 0.05) << QPointF(side * girth * 1.0, len * 0.34)
            << QPointF(side * girth * 0.45, len * 0.28);
        painter.drawPolygon(fin);
    }
    painter.setBrush(QColor(170, 220, 255));
    painter.drawEllipse(QPointF(0, -len * 0.15), girth * 0.22, girth * 0.22);
    painter.restore();
}

// Width and height scale separately, so the bell stretches to fill the area. The ringing strokes
// reach 0.7w from the middle, beyond the edge at 0.5w, so the caller should leave about 0.2w free
// on either side.
void drawAlarmBell(QPainter& painter, const QRectF& area) {
    const qreal w = area.width(), h = area.height();
    QPainterPath bell;
    bell.moveTo(area.left() + w * 0.5, area.top() + h * 0.08);
    bell.cubicTo(area.left() + w * 0.85, area.top() + h * 0.1, area.left() + w * 0.8,
                 area.top() + h * 0.6, area.left() + w * 0.98, area.top() + h * 0.8);
    bell.lineTo(area.left() + w * 0.02, area.top() + h * 0.8);
    bell.cubicTo(area.left() + w * 0.2, area.top() + h * 0.6, area.left() + w * 0.15,
                 area.top() + h * 0.1, area.left() + w * 0.5, area.top() + h * 0.08);
    QLinearGradient gold(area.topLeft(), area.topRight());
    gold.setColorAt(0, QColor(250, 200, 40));
    gold.setColorAt(0.4, QColor(255, 240, 150));
    gold.setColorAt(1, QColor(210, 140, 10));
    painter.setPen(QPen(QColor(140, 80, 0), 1));
    painter.setBrush(gold);
    painter.drawPath(bell);
    painter.setBrush(QColor(200, 40, 30));
    // The clapper spans 0.78h to 0.98h and is painted after the bell, so it overlaps the rim at
    // 0.8h.
    painter.drawEllipse(QPointF(area.left() + w * 0.5, area.top() + h * 0.88), w * 0.12, h * 0.1);
    // Short strokes either side: the bell is ringing.
    painter.setPen(QPen(QColor(230, 40, 30), 1.6, Qt::SolidLine, Qt::RoundCap));
    for (const int side : {-1, 1}) {
        const qreal x = area.center().x() + side * w * 0.52;
        painter.drawLine(QPointF(x, area.top() + h * 0.25),
                         QPointF(x + side * w * 0.12, area.top() + h * 0.18));
        painter.drawLine(QPointF(x + side * w * 0.04, area.top() + h * 0.45),
                         QPointF(x + side * w * 0.18, area.top() + h * 0.45));
    }
}

// The hands are fixed and show no real time. The two bells on top rise to 1.17r above the centre,
// higher than the case itself, so they need some room above.
void drawClockFace(QPainter& painter, const QRectF& area) {
    const QPointF centre = area.center();
    const qreal r = std::min(area.width(), area.height()) / 2 - 1;
    painter.setPen(QPen(QColor(150, 20, 20), 1));
    painter.setBrush(QColor(220, 40, 40));
    // The bells come first so that the case covers their inner edges.
    painter.drawEllipse(centre + QPointF(-r * 0.7, -r * 0.85), r * 0.32, r * 0.32);
    painter.drawEllipse(centre + QPointF(r * 0.7, -r * 0.85), r * 0.32, r * 0.32);
    QRadialGradient rim(centre - QPointF(r * 0.3, r * 0.3), r * 1.3);
    rim.setColorAt(0, QColor(255, 120, 110));
    rim.setColorAt(1, QColor(170, 20, 20));
    painter.setBrush(rim);
    painter.drawEllipse(centre, r, r);
    painter.setBrush(QColor(255, 252, 240));
    painter.setPen(QPen(QColor(120, 20, 20), 0.8));
    // A dial of 0.78r leaves a red ring 0.22r wide around it.
    painter.drawEllipse(centre, r * 0.78, r * 0.78);
    painter.setPen(QPen(QColor(40, 40, 40), 1.4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre, centre + QPointF(0, -r * 0.55));
    painter.drawLine(centre, centre + QPointF(r * 0.4, r * 0.1));
}

void drawIngot(QPainter& painter, const QRectF& area) {
    const qreal w = area.width(), h = area.height();
    QPainterPath ingot;
    ingot.moveTo(area.left(), area.top() + h * 0.35);
    // The top edge sags from 0.35h at the tips to 0.5h in the middle, which gives the boat shape.
    ingot.quadTo(area.left() + w * 0.25, area.top() + h * 0.55, area.left() + w * 0.5,
                 area.top() + h * 0.5);
    ingot.quadTo(area.left() + w * 0.75, area.top() + h * 0.55, area.right(),
                 area.top() + h * 0.35);
    ingot.quadTo(area.right() - w * 0.05, area.bottom(), area.left() + w * 0.5, area.bottom());
    ingot.quadTo(area.left() + w * 0.05, area.bottom(), area.left(), area.top() + h * 0.35);
    QLinearGradient gold(area.topLeft(), area.bottomLeft());
    gold.setColorAt(0, QColor(255, 240, 150));
    gold.setColorAt(1, QColor(200, 130, 10));
    painter.setPen(QPen(QColor(130, 70, 0), 1));
    painter.setBrush(gold);
    // The dome is painted before the body, which hides its lower part. Both use one gradient laid
    // over the whole area, so their shading matches where they meet.
    painter.drawEllipse(QPointF(area.center().x(), area.top() + h * 0.38), w * 0.24, h * 0.3);
    painter.drawPath(ingot);
}

} // namespace vantrel::assets
