/*
 * Shows a warning box and returns once it is dismissed, with events still handled meanwhile; when
 * VANTREL_MESSAGEBOX is exactly "log", it prints to stderr and returns at once.
 */
#include "platform.h"

#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vantrel::platform {

void ShowMessageBox(const QString& text, const QString& title) {
    const char* mode = std::getenv("VANTREL_MESSAGEBOX");
    if (mode != nullptr && std::strcmp(mode, "log") == 0) {
        std::fprintf(stderr, "messagebox: %s: %s\n", title.toUtf8().constData(),
                     text.toUtf8().constData());
        std::fflush(stderr);
        return;
    }
    QMessageBox::warning(nullptr, title, text, QMessageBox::Ok);
}

} // namespace vantrel::platform
