/*
 * Fills the player information window from one record and places it over the table picture
 * according to the seat position. The texts are set before the window is shown, and a window
 * already open is left untouched, so it must be hidden before another player can appear.
 */
#include "ui/results/results.h"
#include "ui/table/table.h"
#include "ui/window/dialog_place.h"
#include "ui/window/main_form.h"

#include <cmath>

namespace vantrel::results {

void OpenInformation(ui::MainForm& table, int position, const game::PlayerRecord& player) {
    if (position < 0 || position > 3) return;
    InformationForm& window = Information(table);
    if (!window.isHidden() || player.nickname.empty()) return;

    // In the table window's twips, as the places were designed.
    const ui::MainForm& form = table;
    const int twips = ui::kTwipsPerPixel;
    const double width = form.Pic1.width() * twips;
    const double height = form.Pic1.height() * twips;
    const double x = (form.x() + form.Pic1.x()) * twips;
    const double y = (form.y() + form.Pic1.y()) * twips;
    double left = x;
    // Position 0 opens at the picture's left edge, higher up when the layout is vertically
    // reduced.
    double top = y + (form.layoutScaleY < 1 ? 0.3 : 0.42) * height;
    if (position > 0) {
        // Positions 1 to 3 start at zero, one and two thirds of the width: 10000 twips give 0,
        // 3333 and 6666.
        left = x + double((position - 1) * std::lround(width) / 3); // integer division
        top = y + 0.11 * height;
    }
    table::placeOnScreen(window, {int(std::lround(left / twips)), int(std::lround(top / twips))});

    // The order must match the labels in Inf, which are filled by index.
    const std::array<QString, 9> values = {
        QString::fromStdString(player.nickname),
        player.sex != 0 ? QStringLiteral("男") : QStringLiteral("女"),
        QString::fromStdString(player.location),
        FormatAmount(player.scorePoints),
        FormatAmount(player.credit),
        QString::number(player.logins),
        QString::number(player.disconnects),
        QString::number(player.wins),
        QString::number(player.losses),
    };
    for (std::size_t i = 0; i < values.size(); ++i)
        window.Inf[i]->setText(values[i]);
    // Shown while the mouse rests on an avatar: the keyboard stays where it was.
    table::showOverTable(window, &table, false);
}

} // namespace vantrel::results
