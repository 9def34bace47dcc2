// Small things every part of the table does to its widgets, kept in one place.
#pragma once

#include <QFont>
#include <QWidget>

namespace vantrel::ui {

// Shown, and above its siblings: a control the table brings back stands on top.
inline void showInFront(QWidget* control) {
    control->show();
    control->raise();
}

inline void setPointSize(QWidget* control, int size) {
    QFont font = control->font();
    font.setPointSize(size);
    control->setFont(font);
}

} // namespace vantrel::ui
