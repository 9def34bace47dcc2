// Chat lines as text: the word filter, the line a player sends (to all or privately), how a
// received line reads at this seat, and the voice file of a quick phrase. UTF-8 throughout.
#pragma once

#include "game/table_state.h"
#include "protocol/wire/server_messages.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::game {

// Talking privately to one player after a click on the avatar.
struct PrivateMode {
    std::string prefix;      // "你对" + nickname + "说 ："; empty when talking to all
    std::int16_t target = 0; // the addressee's seat code; 0 when talking to all
};

// Every occurrence of each filter word removed, the words taken in their fixed order.
std::string FilterChat(std::string text);

// A line ready for the chat frame: its text and the addressee.
struct Outgoing {
    std::string text;
    std::uint8_t target = 0;
    bool operator==(const Outgoing&) const = default;
};

// The text the input box sends: nothing when the input is empty or only the prefix.
std::optional<Outgoing> ComposeLine(const std::string& input, const PrivateMode& mode,
                                    const std::string& ownName);
// A quick phrase, private when the input still holds the prefix.
Outgoing ComposePhrase(const std::string& phrase, const std::string& input, const PrivateMode& mode,
                       const std::string& ownName);

// The prefix that addresses a player.
std::string PrivatePrefix(const std::string& nickname);
// The input after an avatar click: the new prefix and whatever followed the old one.
std::string RetargetInput(const std::string& input, const std::string& oldPrefix,
                          const std::string& newPrefix);

// How a received line is shown.
struct IncomingLine {
    std::string text;     // filtered unless a notice
    bool notice = false;  // no sender: no voice, no filter, no blink
    bool fromOwn = false; // sent by the own seat
    int senderPosition = 0;
};
IncomingLine BuildIncomingLine(const wire::ChatLine& line, const TableState& table);

// Text from the server as part of a file name: nothing in it may leave the voice folder.
std::string FileNamePart(std::string text);
// A player's voice: "v", the two voice parts, the sex and the variant.
std::string VoiceKey(const PlayerRecord& player);
// The quick-phrase voice file name of a line from `sender`; nothing when the line is no quick
// phrase or its code makes no plain file name.
std::optional<std::string> PhraseVoiceFile(const wire::ChatLine& line, const PlayerRecord& sender);

// The first `count` characters of UTF-8 text, and the text without them.
std::string FirstCharacters(std::string_view text, std::size_t count);
std::string WithoutFirstCharacters(std::string_view text, std::size_t count);
std::size_t CharacterCount(std::string_view text);

} // namespace vantrel::game
