// Chat lines for the chat windows: the game library's texts in Qt's strings, and the history's
// wrapping. No widgets here.
#include "chat/chat.h"
#include "game/chat_lines.h"

namespace vantrel::chat {

namespace {

std::string Utf8(const QString& text) {
    return text.toStdString();
}

QString FromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

// The prefix is converted the same way as the input, so the game library can find one inside the
// other byte for byte.
game::PrivateMode GameMode(const PrivateMode& mode) {
    return {Utf8(mode.prefix), mode.target};
}

Outgoing FromGame(const game::Outgoing& line) {
    return {FromUtf8(line.text), line.target};
}

// Code page 936 gives ASCII one byte and every other character two.
int Columns(char32_t character) {
    return character < 0x80 ? 1 : 2;
}

} // namespace

QString FilterChat(const QString& text) {
    return FromUtf8(game::FilterChat(Utf8(text)));
}

// Goes by code points, so a character that takes two units in a QString is not split. 50 letters
// give a piece of 44 and then a space with 6; exactly 44 give one piece, and an empty line gives
// one empty piece.
QStringList WrapForHistory(const QString& line) {
    QStringList pieces;
    QString piece;
    int columns = 0;
    for (char32_t character : line.toUcs4()) {
        piece += QString::fromUcs4(&character, 1);
        columns += Columns(character);
        // Tested after the character is added, so 43 letters and a Chinese character close a piece
        // at 45 columns.
        if (columns >= kHistoryColumns) {
            pieces << piece;
            // The space is not counted, so a later piece can hold 44 columns of text besides it.
            piece = QStringLiteral(" ");
            columns = 0;
        }
    }
    // A piece that holds only its leading space carries nothing of the line.
    if (pieces.isEmpty() || columns > 0) pieces << piece;
    return pieces;
}

std::optional<Outgoing> ComposeLine(const QString& input, const PrivateMode& mode,
                                    const QString& ownName) {
    const std::optional<game::Outgoing> line =
        game::ComposeLine(Utf8(input), GameMode(mode), Utf8(ownName));
    if (!line) return std::nullopt;
    return FromGame(*line);
}

Outgoing ComposePhrase(const QString& phrase, const QString& input, const PrivateMode& mode,
                       const QString& ownName) {
    return FromGame(game::ComposePhrase(Utf8(phrase), Utf8(input), GameMode(mode), Utf8(ownName)));
}

QString PrivatePrefix(const QString& nickname) {
    return FromUtf8(game::PrivatePrefix(Utf8(nickname)));
}

QString RetargetInput(const QString& input, const QString& oldPrefix, const QString& newPrefix) {
    // With an empty old prefix nothing is cut: "hi" becomes the new prefix followed by "hi".
    return FromUtf8(game::RetargetInput(Utf8(input), Utf8(oldPrefix), Utf8(newPrefix)));
}

IncomingLine BuildIncomingLine(const wire::ChatLine& line, const protocol::TableState& table) {
    const game::IncomingLine shown = game::BuildIncomingLine(line, table);
    // Filled by position: notice and fromOwn are both bool, so swapping them would still compile
    // and exchange their meaning.
    return {FromUtf8(shown.text), shown.notice, shown.fromOwn, shown.senderPosition};
}

std::optional<QString> PhraseVoiceFile(const wire::ChatLine& line,
                                       const protocol::PlayerRecord& sender) {
    const std::optional<std::string> file = game::PhraseVoiceFile(line, sender);
    if (!file) return std::nullopt;
    return FromUtf8(*file);
}

} // namespace vantrel::chat
