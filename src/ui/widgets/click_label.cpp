/*
 * Runs the stored callback when the left button is released inside the label, after QLabel's own
 * handling.
 */
#include "ui/widgets/click_label.h"

#include <QMouseEvent>

namespace vantrel::table {

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        onClick)
        onClick();
}

} // namespace vantrel::table
