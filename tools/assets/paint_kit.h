// Drawing helpers shared by every picture of the generator: the CJK font, suit shapes,
// buttons, speech bubbles and captions.
#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QString>

namespace vantrel::assets {

// Suit index as the card pictures number them: 0 diamonds, 1 clubs, 2 hearts, 3 spades.
enum class Suit { Diamonds = 0, Clubs = 1, Hearts = 2, Spades = 3 };

// How a button is shown: at rest, under the mouse, held down, or unusable.
enum class Look { Normal, Hover, Pressed, Disabled };

// Which way a speech bubble's tail points: toward the seat that speaks.
enum class Facing { Left, Up, Right, Down };

// Font family used for every caption; checked once by the program before any drawing.
inline constexpr const char* cjkFamily = "WenQuanYi Micro Hei";

QFont cjkFont(qreal pixelSize, bool bold = true);

// Every painter the generator hands out has antialiasing on.
void prepare(QPainter& painter);

bool isRed(Suit suit);
QColor suitColour(Suit suit);
// The suit's outline scaled into `box`.
QPainterPath suitPath(Suit suit, const QRectF& box);
void drawSuit(QPainter& painter, Suit suit, const QRectF& box);

// Two colours of a button's face: top and bottom of its gradient.
struct ButtonColours {
    QColor top;
    QColor bottom;
};

void drawButton(QPainter& painter, const QRectF& area, const QString& caption,
                ButtonColours colours, Look look, qreal fontSize);

// Caption with a one-pixel dark outline so it reads on any background.
void drawOutlinedText(QPainter& painter, const QRectF& area, const QString& text, const QFont& font,
                      QColor fill, QColor outline, int flags = Qt::AlignCenter);

// A rounded speech bubble filling `area` with its tail on the `facing` side; returns the
// rectangle of the bubble's body for the content.
QRectF drawBubble(QPainter& painter, const QRectF& area, Facing facing, QColor fill, QColor rim);

// A pointed burst (explosion) centred in `area`.
void drawBurst(QPainter& painter, const QRectF& area, int points, QColor outer, QColor inner);

// A small rosette badge as used for ready and place marks.
void drawBadge(QPainter& painter, const QRectF& area, const QString& caption, QColor metal);

QColor shaded(QColor colour, int percent);

} // namespace vantrel::assets
