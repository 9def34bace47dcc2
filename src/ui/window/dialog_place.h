// Where the dialogs of the table open and how they come up. Every dialog lies wholly inside the
// screen's work area and stands in front of the table window, with or without a window manager
// and however far the table window has got with being shown.
#pragma once

#include <QRect>
#include <QWidget>
#include <optional>

namespace vantrel::table {

// `wanted` moved by the least distance that brings it inside `area`; a window larger than the
// area keeps its top left corner inside.
QRect keptInside(QRect wanted, const QRect& area);

// A window of `size` centred over `table` when the table lies on `area`, otherwise centred in
// `area`, and kept inside `area`.
QRect centredPlace(QSize size, const std::optional<QRect>& table, const QRect& area);

// The table window's rectangle while it is shown and not minimised.
std::optional<QRect> tableOnScreen(const QWidget* table);

// Moves a dialog to `wanted` (its top left corner), kept inside the screen's work area.
void placeOnScreen(QWidget& window, QPoint wanted);

// Centres a dialog over the table window (over the screen while the table is not on it).
void centreOverTable(QWidget* window, const QWidget* table);

// Shows a dialog in front of the table window: made a transient of the table, so a window manager
// keeps it above the table, kept inside the screen's work area, shown and raised; `activate` also
// gives it the keyboard.
void showOverTable(QWidget& window, QWidget* table, bool activate = true);

// Centred over the table, then shown as above.
void showCentredOverTable(QWidget& window, QWidget* table);

} // namespace vantrel::table
