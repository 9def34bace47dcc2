#include "ui/window/dialog_place.h"

#include "platform/platform.h"

#include <QWindow>
#include <algorithm>

namespace vantrel::table {

QRect keptInside(QRect wanted, const QRect& area) {
    wanted.moveLeft(
        std::max(area.left(), std::min(wanted.left(), area.right() - wanted.width() + 1)));
    wanted.moveTop(
        std::max(area.top(), std::min(wanted.top(), area.bottom() - wanted.height() + 1)));
    return wanted;
}

QRect centredPlace(QSize size, const std::optional<QRect>& table, const QRect& area) {
    QRect place(QPoint(0, 0), size);
    // A table measured off the work area (not mapped yet, or moved away) is no guide.
    const bool overTable = table.has_value() && area.intersects(*table);
    place.moveCenter(overTable ? table->center() : area.center());
    return keptInside(place, area);
}

std::optional<QRect> tableOnScreen(const QWidget* table) {
    if (table == nullptr || !table->isVisible() || table->isMinimized()) return std::nullopt;
    // The window's own rectangle: the frame the window system reports is not known until the
    // window is mapped, and the table draws its frame itself anyway.
    return table->geometry();
}

void placeOnScreen(QWidget& window, QPoint wanted) {
    window.move(keptInside(QRect(wanted, window.size()), platform::WorkAreaPixels()).topLeft());
}

void centreOverTable(QWidget* window, const QWidget* table) {
    window->move(
        centredPlace(window->size(), tableOnScreen(table), platform::WorkAreaPixels()).topLeft());
}

void showOverTable(QWidget& window, QWidget* table, bool activate) {
    if (table != nullptr && window.parentWidget() != table && table->windowHandle() != nullptr) {
        window.winId();
        window.windowHandle()->setTransientParent(table->windowHandle());
    }
    placeOnScreen(window, window.pos());
    window.show();
    window.raise();
    if (activate) window.activateWindow();
}

void showCentredOverTable(QWidget& window, QWidget* table) {
    centreOverTable(&window, table);
    showOverTable(window, table);
}

} // namespace vantrel::table
