// Figures: avatars, the bird, the sign, the game emblem, bombs and rockets, small icons.
#pragma once

#include "paint_kit.h"

#include <QPainter>
#include <QSize>

namespace vantrel::assets {

// Twenty avatars: numbers 0..9 are men, 10..19 women; no two look alike.
inline constexpr int avatarCount = 20;
void drawAvatar(QPainter& painter, QSize size, int number);

void drawBird(QPainter& painter, QSize size);
void drawSign(QPainter& painter, QSize size, const QString& character);
void drawEmblem(QPainter& painter, QSize size);

void drawBomb(QPainter& painter, const QRectF& area);
void drawRocket(QPainter& painter, const QRectF& area, qreal angleDegrees);
void drawAlarmBell(QPainter& painter, const QRectF& area);
void drawClockFace(QPainter& painter, const QRectF& area);
void drawIngot(QPainter& painter, const QRectF& area);

} // namespace vantrel::assets
