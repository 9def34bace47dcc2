#include "platform.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <cstdlib>

namespace vantrel::platform {

QSize ScreenSizePixels() {
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$"));
    const auto match = pattern.match(QString::fromLocal8Bit(std::getenv("VANTREL_SCREEN_SIZE")));
    if (match.hasMatch()) return {match.captured(1).toInt(), match.captured(2).toInt()};
    if (const QScreen* screen = QGuiApplication::primaryScreen()) return screen->size();
    return {1024, 768};
}

} // namespace vantrel::platform
