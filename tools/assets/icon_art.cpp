#include "icon_art.h"

#include "card_art.h"
#include "paint_kit.h"

#include <QPainter>
#include <QRadialGradient>

namespace vantrel::assets {

namespace {

// Designed on a 256-pixel square and scaled, so every size shows the same picture.
constexpr qreal design = 256;
constexpr QSize card(92, 122);

void drawFelt(QPainter& painter) {
    const QRectF square(8, 8, design - 16, design - 16);
    QRadialGradient felt(square.center(), design * 0.6);
    felt.setColorAt(0, QColor(46, 150, 74));
    felt.setColorAt(1, QColor(16, 88, 42));
    painter.setPen(QPen(QColor(10, 60, 28), 4));
    painter.setBrush(felt);
    painter.drawRoundedRect(square, 44, 44);
}

// The aces turned about a point below the cards, as a hand holds them.
void drawAces(QPainter& painter) {
    const QPointF pivot(design / 2, 232);
    const std::array<Suit, 4> suits = {Suit::Spades, Suit::Hearts, Suit::Clubs, Suit::Diamonds};
    for (std::size_t i = 0; i < suits.size(); ++i) {
        painter.save();
        painter.translate(pivot);
        painter.rotate(-24 + 16 * qreal(i));
        painter.translate(-card.width() / 2.0, -card.height() - 44);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 70));
        painter.drawRoundedRect(QRectF(QPointF(-3, 3), QSizeF(card)), 6, 6);
        drawCardFace(painter, card, suits[i], 14);
        painter.restore();
    }
}

} // namespace

QImage drawAppIcon(int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    prepare(painter);
    painter.scale(side / design, side / design);
    drawFelt(painter);
    drawAces(painter);
    return image;
}

} // namespace vantrel::assets
