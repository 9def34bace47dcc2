// The ticker of received chat lines in the two system lines.
#include "ui/chat/chat.h"
#include "ui/window/main_form.h"

namespace vantrel::chat {

namespace {

bool HoldsLine(int list) {
    return ui::mainForm->Sysmsg[std::size_t(list)]->count() > 0;
}

void SetTickerLine(int list, const QString& line) {
    ui::ClearSysmsg(list);
    ui::AddSysmsg(list, line);
}

} // namespace

void AddTickerLine(const QString& line) {
    // Newest at the bottom: the lower line moves up when both are taken.
    if (HoldsLine(1)) {
        SetTickerLine(0, ui::mainForm->Sysmsg[1]->item(0)->text());
        SetTickerLine(1, line);
    } else {
        SetTickerLine(HoldsLine(0) ? 1 : 0, line);
    }
}

} // namespace vantrel::chat
