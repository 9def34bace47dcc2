#include "platform.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <cstdlib>
#include <optional>

namespace vantrel::platform {

namespace {

constexpr QSize kDefaultScreen{1024, 768};

std::optional<QSize> FixedScreenSize() {
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$"));
    const auto match = pattern.match(QString::fromLocal8Bit(std::getenv("VANTREL_SCREEN_SIZE")));
    if (!match.hasMatch()) return std::nullopt;
    return QSize(match.captured(1).toInt(), match.captured(2).toInt());
}

} // namespace

QSize ScreenSizePixels() {
    if (const auto fixed = FixedScreenSize()) return *fixed;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) return screen->size();
    return kDefaultScreen;
}

QRect WorkAreaPixels() {
    if (const auto fixed = FixedScreenSize()) return {QPoint(0, 0), *fixed};
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry();
    return {QPoint(0, 0), kDefaultScreen};
}

} // namespace vantrel::platform
