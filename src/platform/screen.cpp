/*
 * Gives the screen's size and work area from the first source that has an answer: a size fixed in
 * the environment, then Qt's primary screen, then a built-in default.
 */
#include "platform.h"

#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace vantrel::platform {

namespace {

constexpr QSize kDefaultScreen{1024, 768};

// One to five decimal digits; parsed by hand, as a regular expression would bring its whole
// engine into every start.
std::optional<int> ScreenSide(std::string_view digits) {
    // The limit of five digits keeps the value at 99999 or less, so the sum below cannot overflow
    // an int.
    if (digits.empty() || digits.size() > 5) return std::nullopt;
    int side = 0;
    for (const char digit : digits) {
        if (digit < '0' || digit > '9') return std::nullopt;
        side = side * 10 + (digit - '0');
    }
    return side;
}

// VANTREL_SCREEN_SIZE as <width>x<height>.
std::optional<QSize> FixedScreenSize() {
    const char* variable = std::getenv("VANTREL_SCREEN_SIZE");
    if (variable == nullptr) return std::nullopt;
    const std::string_view text(variable);
    const std::size_t cross = text.find('x');
    if (cross == std::string_view::npos) return std::nullopt;
    const auto width = ScreenSide(text.substr(0, cross));
    // Splits at the first x only: "800x600x2" leaves "600x2" as the height, which is refused for
    // its x.
    const auto height = ScreenSide(text.substr(cross + 1));
    if (!width || !height) return std::nullopt;
    return QSize(*width, *height);
}

} // namespace

QSize ScreenSizePixels() {
    if (const auto fixed = FixedScreenSize()) return *fixed;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) return screen->size();
    return kDefaultScreen;
}

QRect WorkAreaPixels() {
    // A fixed screen has no panels to subtract, so the whole of it is work area.
    if (const auto fixed = FixedScreenSize()) return {QPoint(0, 0), *fixed};
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry();
    return {QPoint(0, 0), kDefaultScreen};
}

} // namespace vantrel::platform
