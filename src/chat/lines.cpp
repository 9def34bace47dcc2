// Building chat lines: the word filter, the history's wrapping, the text of a line to send and
// of a line received. No widgets here.
#include "chat/chat.h"
#include "sound/sound.h"

#include <QStringView>
#include <array>

namespace vantrel::chat {

namespace {

// Removed in this order: a longer word goes before a word it contains ("婊子养的" before
// "婊子"), so the longer one leaves nothing behind.
constexpr std::array<QStringView, 10> kFilterWords = {
    u"他妈的", u"她妈的", u"它妈的", u"婊子养的", u"婊子",
    u"淫",     u"色情",   u"黄色",   u"shit",     u"fuck",
};

const QString kToAll = QStringLiteral("说道： ");

// Code page 936 gives ASCII one byte and every other character two.
int Columns(char32_t character) {
    return character < 0x80 ? 1 : 2;
}

// Addresses a body of text: privately when the input still holds the prefix, else to all.
Outgoing Address(const QString& body, bool toPrivate, const PrivateMode& mode,
                 const QString& ownName) {
    if (!toPrivate) return {ownName + kToAll + body, 0};
    Outgoing out{body, static_cast<std::uint8_t>(mode.target)};
    // Without an addressee the server shows the line to all; it then names both players.
    if (mode.target == 0) out.text = ownName + mode.prefix.mid(1) + body;
    return out;
}

bool HoldsPrefix(const QString& input, const PrivateMode& mode) {
    return !mode.prefix.isEmpty() && input.contains(mode.prefix);
}

QString Nickname(const protocol::TableState& table, int position) {
    return QString::fromStdString(table.players[std::size_t(position)].nickname);
}

} // namespace

QString FilterChat(const QString& text) {
    QString filtered = text;
    for (QStringView word : kFilterWords)
        filtered.remove(word.toString(), Qt::CaseSensitive);
    return filtered;
}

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

std::optional<Outgoing> ComposeLine(const QString& input, const PrivateMode& mode,
                                    const QString& ownName) {
    if (input.isEmpty() || input.trimmed() == mode.prefix) return std::nullopt;
    if (HoldsPrefix(input, mode))
        return Address(input.right(input.size() - mode.prefix.size()), true, mode, ownName);
    return Address(input, false, mode, ownName);
}

Outgoing ComposePhrase(const QString& phrase, const QString& input, const PrivateMode& mode,
                       const QString& ownName) {
    return Address(phrase, HoldsPrefix(input, mode), mode, ownName);
}

QString PrivatePrefix(const QString& nickname) {
    return QStringLiteral("你对") + nickname + QStringLiteral("说 ：");
}

QString RetargetInput(const QString& input, const QString& oldPrefix, const QString& newPrefix) {
    QString kept = input;
    if (!input.isEmpty() && input.contains(oldPrefix))
        kept = input.right(input.size() - oldPrefix.size());
    return newPrefix + kept;
}

IncomingLine BuildIncomingLine(const wire::ChatLine& line, const protocol::TableState& table) {
    IncomingLine shown;
    shown.text = QString::fromStdString(line.text);
    const auto sender = static_cast<std::uint8_t>(line.sender & 0x0F);
    if (sender == 0) {
        shown.notice = true;
        return shown;
    }
    const std::uint8_t own = table.seats[0].seatCode;
    shown.senderPosition = protocol::position(sender, own);
    shown.fromOwn = shown.senderPosition == 0;
    const QString ownName = Nickname(table, 0);
    // An empty own nickname would put "你" between every two characters.
    const auto nameOwn = [&](QString& text) {
        if (!ownName.isEmpty()) text.replace(ownName, QStringLiteral("你"));
    };
    if (line.addressee != 0) {
        const int addressee = protocol::position(line.addressee, own);
        shown.text = Nickname(table, shown.senderPosition) + QStringLiteral("对") +
                     Nickname(table, addressee) + kToAll + shown.text;
        if (shown.fromOwn || addressee == 0) nameOwn(shown.text);
    } else if (shown.fromOwn) {
        nameOwn(shown.text);
    }
    shown.text = FilterChat(shown.text);
    return shown;
}

std::optional<QString> PhraseVoiceFile(const wire::ChatLine& line,
                                       const protocol::PlayerRecord& sender) {
    if (line.quickPhrase != 1) return std::nullopt;
    // The code comes from the server and names a file: only a printable ASCII character, and no
    // separator in the whole name, so the name stays inside the voice folder.
    const std::uint8_t code = line.voicePart1;
    if (code <= 0x20 || code >= 0x7F) return std::nullopt;
    const QString name = sound::VoiceKey(sender) + QChar(code) + QString::number(line.voicePart2) +
                         QStringLiteral(".wav");
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) return std::nullopt;
    return name;
}

} // namespace vantrel::chat
