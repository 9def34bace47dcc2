// Pictures of the table window's own design: frame, chrome buttons, table backgrounds,
// decoration strips and the small displays laid over the table.
#pragma once

#include "paint_kit.h"

#include <QPainter>
#include <QSize>

namespace vantrel::assets {

// The frame source: title strip, side edges and bottom edge around an unused middle.
void drawSkin(QPainter& painter, QSize size);

enum class ChromeButton { Close, Minimise };
void drawChromeButton(QPainter& painter, QSize size, ChromeButton button, Look look);

// Felt colours of the table backgrounds.
enum class Felt { Green, Blue };
void drawTableBackground(QPainter& painter, QSize size, Felt felt);

enum class Strip { Bottom, Top, Location };
void drawStrip(QPainter& painter, QSize size, Strip strip);

void drawTurnClock(QPainter& painter, QSize size);
void drawMultiplierPlate(QPainter& painter, QSize size);
void drawWealthMark(QPainter& painter, QSize size);
void drawShufflePanel(QPainter& painter, QSize size);

} // namespace vantrel::assets
