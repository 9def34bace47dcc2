// Small things every part of the table does to its widgets, kept in one place.
#pragma once

#include <QFont>
#include <QWidget>
#include <memory>

namespace vantrel::ui {

// Shown, and above its siblings: a control the table brings back stands on top.
inline void showInFront(QWidget* control) {
    control->show();
    control->raise();
}

// The child window of this kind `owner` holds, if it holds one. The table window owns the
// dialogs it opens, so they go with it and nothing else needs to keep them.
template <class Form> Form* childWindow(const QWidget& owner) {
    for (QObject* child : owner.children())
        if (auto* form = dynamic_cast<Form*>(child)) return form;
    return nullptr;
}

// The child window of this kind, made on first use with `owner` as its parent.
template <class Form> Form& childWindowOrMade(QWidget& owner) {
    if (Form* form = childWindow<Form>(owner)) return *form;
    return *std::make_unique<Form>(&owner).release();
}

inline void setPointSize(QWidget* control, int size) {
    QFont font = control->font();
    font.setPointSize(size);
    control->setFont(font);
}

} // namespace vantrel::ui
