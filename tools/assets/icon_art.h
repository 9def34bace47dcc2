// The lobby's application icon: a fan of four aces on the green of the card table.
#pragma once

#include <QImage>
#include <array>

namespace vantrel::assets {

// The sizes the desktop's hicolor theme is given, in pixels a side.
inline constexpr std::array<int, 4> iconSizes = {48, 64, 128, 256};

// The icon drawn at `side` pixels a side; transparent outside its rounded square.
QImage drawAppIcon(int side);

} // namespace vantrel::assets
