#include "platform.h"

#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vantrel::platform {

namespace {
MessageBoxObserver& Observer() {
    static MessageBoxObserver observer;
    return observer;
}
} // namespace

void SetMessageBoxObserver(MessageBoxObserver observer) {
    Observer() = std::move(observer);
}

void ShowMessageBox(const QString& text, const QString& title) {
    if (Observer()) {
        Observer()(text, title);
        return;
    }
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
