/*
 * Turns what the table's widgets show at the moment a frame has been handled into one JSON object
 * and appends it to a file. TableClient::handle calls Record for a FrameHandled event in its place
 * among the session's events, so the view has already applied the events before it. Held counts
 * and the game flags come from the event, while the helpers read the rest back from the live
 * widgets, which lets the two sources be compared. The helpers use mainForm without testing it and
 * rely on Record's guard.
 */
#include "app/view_audit.h"

#include "app/app.h"
#include "protocol/wire/commands.h"
#include "ui/table/table.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace vantrel::app {

namespace {

QJsonArray RectOf(const QRect& rect) {
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

// A control's rectangle on the screen, where a click through the window system lands.
QJsonArray GlobalRect(const QWidget& control) {
    // A child widget's own position is relative to its parent, so its local origin is mapped to
    // the screen; the size needs no mapping.
    return RectOf(QRect(control.mapToGlobal(QPoint(0, 0)), control.size()));
}

// A label without the property gives 0, since an invalid QVariant converts to 0.
int PictureId(const QLabel& label) {
    return label.property("pictureId").toInt();
}

// The cards of the own hand row: played own cards lie higher up, at the play anchor.
int OwnCardsShown() {
    return static_cast<int>(
        std::count_if(tablePresentation->cardImage[0].begin(),
                      tablePresentation->cardImage[0].end(), [](const QLabel* card) {
                          // Half a card height of tolerance still counts a card raised a little:
                          // with a row top of 400 and a height of 100, a card at y 380 counts and
                          // one at 300 does not.
                          return card != nullptr && card->isVisible() &&
                                 card->y() >= tablePresentation->ownRowTop - card->height() / 2;
                      }));
}

// The number of cards the fan picture of position 1 to 3 shows, 0 when hidden, -1 for a picture
// that is no fan.
int FanCardsShown(int position) {
    // shanImage has no entry for position 0, so position 1 reads index 0; fanPictureIds is indexed
    // by the position itself.
    const QLabel* fan = tablePresentation->shanImage[std::size_t(position - 1)];
    if (fan == nullptr || !fan->isVisible()) return 0;
    const auto& ids = table::fanPictureIds[std::size_t(position)];
    const auto* found = std::find(ids.begin(), ids.end(), PictureId(*fan));
    // The ids are ordered by card count from one card up: a match at index 2 means 3 cards.
    return found == ids.end() ? -1 : static_cast<int>(found - ids.begin()) + 1;
}

int WildFramesShown(int position) {
    const table::WildFrameList& list = tablePresentation->wildFrames[std::size_t(position)];
    int shown = 0;
    // The cap keeps the loop inside the frames array even if count is larger.
    for (int i = 0; i < std::min<int>(list.count, table::kWildFrameEntries); ++i) {
        const std::int16_t frame = list.frames[std::size_t(i)];
        // The range tests must come before the lookups, because a negative entry would become a
        // huge index.
        if (frame >= 0 && std::size_t(frame) < tablePresentation->imgLzkuang.size() &&
            tablePresentation->imgLzkuang[std::size_t(frame)] != nullptr &&
            tablePresentation->imgLzkuang[std::size_t(frame)]->isVisible())
            ++shown;
    }
    return shown;
}

QJsonArray Seats(const game::FrameHandled& frame) {
    QJsonArray seats;
    for (int p = 0; p < game::kPositions; ++p)
        seats.append(QJsonObject{{"held", frame.held[std::size_t(p)]},
                                 {"shown", p == 0 ? OwnCardsShown() : FanCardsShown(p)},
                                 {"wild", WildFramesShown(p)}});
    return seats;
}

// The operation button's picture: play, hint and pass keep normal, hover and disabled pictures.
QString Look(int i, const QLabel& button) {
    const int id = PictureId(button);
    const std::array<QString, 3> looks = {QStringLiteral("normal"), QStringLiteral("hover"),
                                          QStringLiteral("disabled")};
    // Each button owns three consecutive ids in the order of looks: button 1 uses entries 3 to 5,
    // so a match at entry 4 is "hover". An id outside the button's three is written as its number.
    for (std::size_t k = 0; k < looks.size(); ++k)
        if (id == table::operationPictureIds[3 * std::size_t(i) + k]) return looks[k];
    return QString::number(id);
}

QJsonObject Button(const QLabel& button) {
    return {{"visible", button.isVisible()},
            {"enabled", button.isEnabled()},
            {"rect", GlobalRect(button)}};
}

QJsonArray Buttons(const table::LabelArray<9>& buttons) {
    QJsonArray list;
    // A missing button leaves no gap, so a place in the list can differ from the index in the
    // array.
    for (const QLabel* button : buttons)
        if (button != nullptr) list.append(Button(*button));
    return list;
}

QJsonArray OperationButtons() {
    QJsonArray list;
    for (int i = 0; i < 3; ++i) {
        const QLabel* button = tablePresentation->Operation[std::size_t(i)];
        if (button == nullptr) continue;
        QJsonObject entry = Button(*button);
        entry.insert("look", Look(i, *button));
        list.append(entry);
    }
    return list;
}

QJsonArray SystemLines() {
    QJsonArray lines;
    const QListWidget& list = *mainForm->Sysmsg[0];
    for (int i = 0; i < list.count(); ++i)
        lines.append(list.item(i)->text());
    return lines;
}

QJsonArray Windows() {
    QJsonArray windows;
    // Qt counts a minimised window as visible, so it is listed too and told apart by its flag.
    for (const QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            windows.append(QJsonObject{{"title", window->windowTitle()},
                                       {"name", window->objectName()},
                                       {"minimised", window->isMinimized()},
                                       {"rect", RectOf(window->frameGeometry())}});
    return windows;
}

} // namespace

ViewAudit::ViewAudit(const QString& path) : file_(path) {
    // Append keeps the lines of earlier runs, while the frame count starts again at 1 with each
    // new audit.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        file_.setFileName(QString());
}

void ViewAudit::Record(const game::FrameHandled& frame) {
    // A frame skipped here does not raise frames_, so the numbers written by one audit have no
    // gaps.
    if (!file_.isOpen() || !mainForm || tablePresentation->Operation[0] == nullptr) return;
    const std::string_view command =
        wire::CommandName(wire::Direction::ServerToClient, frame.command);
    const QJsonObject line{
        {"frame", ++frames_},
        {"command", QString::fromUtf8(command.data(), qsizetype(command.size()))},
        {"bytes", QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(frame.frame.data()),
                                                 qsizetype(frame.frame.size()))
                                          .toHex())},
        {"game", frame.gameInProgress},
        {"ownTurn", frame.ownTurn},
        {"seats", Seats(frame)},
        {"operations", OperationButtons()},
        {"buttons", Buttons(tablePresentation->AnNiu)},
        {"lines", SystemLines()},
        {"table", RectOf(mainForm->frameGeometry())},
        {"windows", Windows()},
    };
    // Compact JSON escapes line breaks inside strings, so each record stays on one line.
    file_.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    // Flushing hands the line to the system at once, so it can be read while the client runs and
    // is kept if the process ends abruptly.
    file_.flush();
}

} // namespace vantrel::app
