// The ticker of received chat lines in the two system lines.
#include "ui/chat/chat.h"
#include "ui/window/main_form.h"

namespace vantrel::chat {

namespace {

bool HoldsLine(const ui::MainForm& window, int list) {
    return window.Sysmsg[std::size_t(list)]->count() > 0;
}

void SetTickerLine(ui::MainForm& window, int list, const QString& line) {
    window.ClearSysmsg(list);
    window.AddSysmsg(list, line);
}

} // namespace

void AddTickerLine(ui::MainForm& window, const QString& line) {
    // Newest at the bottom: the lower line moves up when both are taken.
    if (HoldsLine(window, 1)) {
        SetTickerLine(window, 0, window.Sysmsg[1]->item(0)->text());
        SetTickerLine(window, 1, line);
    } else {
        SetTickerLine(window, HoldsLine(window, 0) ? 1 : 0, line);
    }
}

} // namespace vantrel::chat
