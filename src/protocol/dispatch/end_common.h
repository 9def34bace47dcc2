// Pieces the end-of-play handlers share; not for other modules.
#pragma once

#include "app/app.h"
#include "protocol/table_state.h"

#include <QString>
#include <QTime>

namespace vantrel::dispatch::end {

// "h:m:s" of the current time, each a plain number.
inline QString ClockText() {
    const QTime now = QTime::currentTime();
    return QStringLiteral("%1:%2:%3").arg(now.hour()).arg(now.minute()).arg(now.second());
}

inline void ClearLine(int list) {
    if (app::mainForm) app::ClearSysmsg(list);
}

inline void AddLine(int list, const QString& line) {
    if (app::mainForm) app::AddSysmsg(list, line);
}

inline QString Nickname(int position) {
    return QString::fromStdString(protocol::table.players[std::size_t(position)].nickname);
}

inline bool TableMinimised() {
    return app::mainForm && app::mainForm->isMinimized();
}

// A position's seat panel on the table emptied: ready mark, avatar and, with `captions`, the
// name, money and level.
void EmptySeatPanel(int position, bool captions);

// The shuffle display and the advertisement pane taken down, as departures do.
void HideShuffle();

} // namespace vantrel::dispatch::end
