#include "game/chat_lines.h"

#include <array>

namespace vantrel::game {

namespace {

// Removed in this order: a longer word goes before a word it contains ("婊子养的" before
// "婊子"), so the longer one leaves nothing behind.
constexpr std::array<std::string_view, 10> kFilterWords = {
    "他妈的", "她妈的", "它妈的", "婊子养的", "婊子", "淫", "色情", "黄色", "shit", "fuck",
};

constexpr std::string_view kToAll = "说道： ";

bool StartsCharacter(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
}

// Where the character after the first `count` characters starts.
std::size_t OffsetAfter(std::string_view text, std::size_t count) {
    std::size_t at = 0;
    for (std::size_t seen = 0; at < text.size(); ++at) {
        if (!StartsCharacter(text[at])) continue;
        if (seen == count) return at;
        ++seen;
    }
    return text.size();
}

void ReplaceAll(std::string& text, std::string_view what, std::string_view with) {
    if (what.empty()) return;
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

// Addresses a body of text: privately when the input still holds the prefix, else to all.
Outgoing Address(const std::string& body, bool toPrivate, const PrivateMode& mode,
                 const std::string& ownName) {
    if (!toPrivate) return {ownName + std::string(kToAll) + body, 0};
    Outgoing out{body, static_cast<std::uint8_t>(mode.target)};
    // Without an addressee the server shows the line to all; it then names both players.
    if (mode.target == 0) out.text = ownName + WithoutFirstCharacters(mode.prefix, 1) + body;
    return out;
}

bool HoldsPrefix(const std::string& input, const PrivateMode& mode) {
    return !mode.prefix.empty() && input.find(mode.prefix) != std::string::npos;
}

// Without white space at either end, the no-break and the ideographic space included.
std::string Trimmed(std::string_view text) {
    constexpr std::array<std::string_view, 8> kSpaces = {" ",  "\t", "\r",       "\n",
                                                         "\f", "\v", "\xC2\xA0", "\xE3\x80\x80"};
    for (bool trimmed = true; trimmed && !text.empty();) {
        trimmed = false;
        for (const std::string_view space : kSpaces) {
            if (text.starts_with(space)) {
                text.remove_prefix(space.size());
                trimmed = true;
            }
            if (text.ends_with(space)) {
                text.remove_suffix(space.size());
                trimmed = true;
            }
        }
    }
    return std::string(text);
}

} // namespace

std::size_t CharacterCount(std::string_view text) {
    std::size_t count = 0;
    for (const char byte : text)
        if (StartsCharacter(byte)) ++count;
    return count;
}

std::string FirstCharacters(std::string_view text, std::size_t count) {
    return std::string(text.substr(0, OffsetAfter(text, count)));
}

std::string WithoutFirstCharacters(std::string_view text, std::size_t count) {
    return std::string(text.substr(OffsetAfter(text, count)));
}

std::string FilterChat(std::string text) {
    for (const std::string_view word : kFilterWords)
        ReplaceAll(text, word, "");
    return text;
}

std::optional<Outgoing> ComposeLine(const std::string& input, const PrivateMode& mode,
                                    const std::string& ownName) {
    if (input.empty() || Trimmed(input) == mode.prefix) return std::nullopt;
    if (HoldsPrefix(input, mode))
        return Address(WithoutFirstCharacters(input, CharacterCount(mode.prefix)), true, mode,
                       ownName);
    return Address(input, false, mode, ownName);
}

Outgoing ComposePhrase(const std::string& phrase, const std::string& input, const PrivateMode& mode,
                       const std::string& ownName) {
    return Address(phrase, HoldsPrefix(input, mode), mode, ownName);
}

std::string PrivatePrefix(const std::string& nickname) {
    return "你对" + nickname + "说 ：";
}

std::string RetargetInput(const std::string& input, const std::string& oldPrefix,
                          const std::string& newPrefix) {
    std::string kept = input;
    if (!input.empty() && input.find(oldPrefix) != std::string::npos)
        kept = WithoutFirstCharacters(input, CharacterCount(oldPrefix));
    return newPrefix + kept;
}

IncomingLine BuildIncomingLine(const wire::ChatLine& line, const TableState& table) {
    IncomingLine shown;
    shown.text = line.text;
    const auto sender = static_cast<std::uint8_t>(line.sender & 0x0F);
    if (sender == 0) {
        shown.notice = true;
        return shown;
    }
    const std::uint8_t own = ownSeatCode(table);
    const auto nickname = [&](int p) { return table.players[std::size_t(p)].nickname; };
    shown.senderPosition = position(sender, own);
    // A spectator sits behind position 0 without being its player.
    shown.fromOwn = shown.senderPosition == 0 && !table.watchMode;
    const std::string& ownName = table.players[0].nickname;
    // An empty own nickname would put "你" between every two characters.
    const auto nameOwn = [&](std::string& text) { ReplaceAll(text, ownName, "你"); };
    if (line.addressee != 0) {
        const int addressee = position(line.addressee, own);
        shown.text = nickname(shown.senderPosition) + "对" + nickname(addressee) +
                     std::string(kToAll) + shown.text;
        if (shown.fromOwn || (addressee == 0 && !table.watchMode)) nameOwn(shown.text);
    } else if (shown.fromOwn) {
        nameOwn(shown.text);
    }
    shown.text = FilterChat(shown.text);
    return shown;
}

std::string FileNamePart(std::string text) {
    for (char& c : text)
        if (c == '/' || c == '\\' || (static_cast<unsigned char>(c) < 0x20) || c == 0x7F) c = '_';
    return text;
}

std::string VoiceKey(const PlayerRecord& player) {
    return "v" + FileNamePart(player.voicePart1) + FileNamePart(player.voicePart2) +
           std::to_string(player.sex) + std::to_string(player.voiceVariant);
}

std::optional<std::string> PhraseVoiceFile(const wire::ChatLine& line, const PlayerRecord& sender) {
    if (line.quickPhrase != 1) return std::nullopt;
    // The code comes from the server and names a file: only a printable ASCII character, and no
    // separator in the whole name, so the name stays inside the voice folder.
    const std::uint8_t code = line.voicePart1;
    if (code <= 0x20 || code >= 0x7F) return std::nullopt;
    std::string name = VoiceKey(sender) + char(code) + std::to_string(line.voicePart2) + ".wav";
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
        return std::nullopt;
    return name;
}

} // namespace vantrel::game
