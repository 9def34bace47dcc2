/*
 * Shows a player's details when the mouse enters that player's avatar, and connects the result
 * boards to the application's forward calls. Install wraps the seat layout call so that an event
 * filter is put on the avatars after each layout. The filter finds the avatar's position and
 * OpenInformation places the window, fills it from the shared table record and shows it.
 */
#include "app/app.h"
#include "app/forward.h"
#include "protocol/dispatch/end_handlers.h"
#include "protocol/table_state.h"
#include "results/results.h"
#include "table/dialog_place.h"
#include "table/table_controls.h"

#include <QEvent>
#include <QObject>
#include <cmath>

namespace vantrel::results {

namespace {

// Opens the information window when the mouse comes onto a table avatar.
class AvatarWatch : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Enter) {
            for (std::size_t k = 0; k < table::Tou.size(); ++k) {
                if (table::Tou[k] == watched) OpenInformation(int(k));
            }
        }
        // False lets the event go on to the avatar itself, so watching changes nothing in how the
        // label behaves.
        return false;
    }
};

void WatchAvatars() {
    static AvatarWatch watch;
    for (QLabel* avatar : table::Tou) {
        // Qt keeps one entry per filter object, so repeating this after a new layout does not open
        // the window twice.
        if (avatar != nullptr) avatar->installEventFilter(&watch);
    }
}

} // namespace

void OpenInformation(int position) {
    if (position < 0 || position > 3 || !app::mainForm) return;
    InformationForm& window = Information();
    const protocol::PlayerRecord& player = protocol::table.players[std::size_t(position)];
    // An open window keeps its player until it is hidden.
    if (!window.isHidden() || player.nickname.empty()) return;

    // In the table window's twips, as the places were designed.
    const app::MainForm& form = *app::mainForm;
    const int twips = app::kTwipsPerPixel;
    const double width = form.Pic1.width() * twips;
    const double height = form.Pic1.height() * twips;
    const double x = (form.x() + form.Pic1.x()) * twips;
    const double y = (form.y() + form.Pic1.y()) * twips;
    double left = x;
    double top = y + (app::layoutScaleY < 1 ? 0.3 : 0.42) * height;
    if (position > 0) {
        // Positions 1 to 3 start at thirds of the table's width: 10000 twips give offsets 0, 3333
        // and 6666.
        left = x + double((position - 1) * std::lround(width) / 3); // integer division
        top = y + 0.11 * height;
    }
    table::placeOnScreen(window, {int(std::lround(left / twips)), int(std::lround(top / twips))});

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
    table::showOverTable(window, false);
}

void Install() {
    dispatch::InstallEndHandlers();
    app::forward::ClearResultBoards = ClearBoards;
    app::forward::HideResultBoards = HideBoards;
    // The avatars exist once start-up has laid the seats out.
    auto layOutSeats = app::forward::LayOutSeats;
    // The earlier function is captured by value before the slot is overwritten; calling through
    // the slot here would call this lambda again without end.
    app::forward::LayOutSeats = [layOutSeats] {
        app::forward::Call(layOutSeats);
        WatchAvatars();
    };
}

} // namespace vantrel::results
