// Card faces, jokers, the card back, card-back fans, the stock and the wild-card frame.
#pragma once

#include "paint_kit.h"

#include <QPainter>
#include <QSize>

namespace vantrel::assets {

// Rank as the card codes number it: 3..10, 11 J, 12 Q, 13 K, 14 A, 15 the 2.
void drawCardFace(QPainter& painter, QSize size, Suit suit, int rank);
void drawJoker(QPainter& painter, QSize size, bool big);
void drawCardBack(QPainter& painter, const QRectF& area);

// The two fan sets: the main one (1 to 20 cards, up to 230 x 169) and the second one
// (1 to 17 cards, up to 214 x 145).
enum class FanSet { Main, Second };
int fanCount(FanSet set);
QSize fanSize(FanSet set, int cards);
void drawFan(QPainter& painter, QSize size, FanSet set, int cards);

// The stock of undealt cards in its three looks (pictures 80, 81 and 82).
void drawStock(QPainter& painter, QSize size, int look);

// A golden frame laid over a wild card; transparent inside so the card shows through.
void drawWildFrame(QPainter& painter, QSize size);

} // namespace vantrel::assets
