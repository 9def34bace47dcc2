// The history's wrapping of chat lines. No widgets here.
#include "ui/chat/chat.h"

namespace vantrel::chat {

namespace {

// Code page 936 gives ASCII one byte and every other character two.
int Columns(char32_t character) {
    return character < 0x80 ? 1 : 2;
}

} // namespace

QStringList WrapForHistory(const QString& line) {
    QStringList pieces;
    QString piece;
    int columns = 0;
    for (char32_t character : line.toUcs4()) {
        piece += QString::fromUcs4(&character, 1);
        columns += Columns(character);
        if (columns >= kHistoryColumns) {
            pieces << piece;
            piece = QStringLiteral(" ");
            columns = 0;
        }
    }
    // A piece that holds only its leading space carries nothing of the line.
    if (pieces.isEmpty() || columns > 0) pieces << piece;
    return pieces;
}

} // namespace vantrel::chat
