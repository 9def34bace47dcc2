// Payload layouts of the commands the server sends. The client decodes them; the reference
// server builds them with the same encoders.
//
// Common rules of every layout:
// - Decode<T> gives nothing when byte 3 is not the command's code or when a 32-bit field has
//   bit 7 of its fourth byte set (the dispatcher's fault path).
// - Encode builds a fresh all-zero frame with the command code and the fields; echoToken and
//   everything else the layout does not name stay zero.
// - A list of cards comes with its own count byte. The decoder reads min(count, capacity)
//   cards; the encoder writes the count byte as given and at most capacity cards. A struct
//   whose list is not min(count, capacity) long does not survive a round trip.
// - Seat codes and seat masks are kept as the whole byte; the seat mapping uses the low four
//   bits.
#pragma once

#include "protocol/wire/commands.h"
#include "protocol/wire/frame.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::wire {

using CardWord = std::int32_t; // a card code as it travels: four bytes, little-endian

template <class T> std::optional<T> Decode(const Frame& frame);

namespace layout::deal {
inline constexpr std::size_t cardsPerSeat = 11;
inline constexpr std::uint8_t firstDeal = 5; // cardsPerSeat of the first deal step of a game
inline constexpr std::size_t firstCards = 16;
inline constexpr std::size_t firstCardsCapacity = 5;
inline constexpr std::size_t caption = 36;
inline constexpr std::size_t captionEnd = 56;
inline constexpr std::size_t receivers = 80;
inline constexpr std::size_t dealtCards = 84;
inline constexpr std::size_t dealtCardsCapacity = 44; // up to the echo token
inline constexpr std::size_t rejoinKey = offset::rejoinKey;
} // namespace layout::deal

struct Deal {
    static constexpr ServerCommand kCommand = ServerCommand::Deal;
    std::uint8_t cardsPerSeat = 0;
    // The own cards: at 16 in the first deal step, else at 84 (meaningful when the own seat is
    // in receivers).
    std::vector<CardWord> cards{};
    std::string caption{};
    std::uint8_t receivers = 0; // seat mask of the later deal steps
    std::int32_t rejoinKey = 0;

    bool operator==(const Deal&) const = default;
    template <class V> void visit(V&& v) const {
        v("cardsPerSeat", cardsPerSeat), v("cards", cards), v("caption", caption);
        v("receivers", receivers), v("rejoinKey", rejoinKey);
    }
};
Frame Encode(const Deal& message);
template <> std::optional<Deal> Decode<Deal>(const Frame& frame);

namespace layout::play_report {
inline constexpr std::size_t actor = 6;
inline constexpr std::size_t next = 11;
inline constexpr std::size_t turnKind = 15;
inline constexpr std::size_t playedCount = 17;
inline constexpr std::size_t kind = 18;
inline constexpr std::size_t cardsLeft = 19;
inline constexpr std::size_t played = 20;
inline constexpr std::size_t playedCapacity = 12; // up to the multiplier
inline constexpr std::size_t multiplier = 68;
inline constexpr std::size_t stockCount = 72;
inline constexpr std::size_t dealtCount = 76;
inline constexpr std::size_t receivers = 80;
inline constexpr std::size_t dealt = 84;
inline constexpr std::size_t dealtCapacity = 42; // up to the turn seconds
inline constexpr std::size_t turnSeconds = 255;
} // namespace layout::play_report

struct PlayReport {
    static constexpr ServerCommand kCommand = ServerCommand::PlayReport;
    std::uint8_t actor = 0;       // seat code of the seat that acted
    std::uint8_t next = 0;        // seat code of the next turn, 0 = none
    std::uint8_t turnKind = 0;    // sub::firstPlay, sub::newTrick, sub::handEmptied or a turn
    std::uint8_t playedCount = 0; // 0 = a pass
    std::uint8_t kind = 0;        // combination kind of the play
    std::uint8_t cardsLeft = 0;
    std::vector<CardWord> played{};
    std::int32_t multiplier = 0;
    std::uint8_t stockCount = 0;
    std::uint8_t dealtCount = 0;
    std::uint8_t receivers = 0;
    std::vector<CardWord> dealt{}; // the own dealt cards when the own seat is in receivers
    std::uint8_t turnSeconds = 0;  // below 2 means 12

    bool operator==(const PlayReport&) const = default;
    template <class V> void visit(V&& v) const {
        v("actor", actor), v("next", next), v("turnKind", turnKind);
        v("playedCount", playedCount), v("kind", kind), v("cardsLeft", cardsLeft);
        v("played", played), v("multiplier", multiplier), v("stockCount", stockCount);
        v("dealtCount", dealtCount), v("receivers", receivers), v("dealt", dealt);
        v("turnSeconds", turnSeconds);
    }
};
Frame Encode(const PlayReport& message);
template <> std::optional<PlayReport> Decode<PlayReport>(const Frame& frame);

namespace layout::game_result {
inline constexpr std::size_t seat = 6;
inline constexpr std::size_t roomAmount = 8; // big-endian
inline constexpr std::size_t unit = 15;
inline constexpr std::size_t remainingCount = 16;
inline constexpr std::size_t remaining = 17;
inline constexpr std::size_t remainingCapacity = 14;
inline constexpr std::size_t subtotalGain = 73;
inline constexpr std::size_t subtotal = 74;
inline constexpr std::size_t outcome = 82;
inline constexpr std::size_t finalScore = 83;
inline constexpr std::size_t level = 91;
inline constexpr std::size_t softBombs = 92;
inline constexpr std::size_t hardBombs = 93;
inline constexpr std::size_t rockets = 94;
inline constexpr std::size_t twosLeft = 95;
inline constexpr std::size_t spring = 96;
inline constexpr std::size_t cardsLeft = 97;
inline constexpr std::size_t hardTi = 98;
inline constexpr std::size_t payForAll = 99;
inline constexpr std::size_t payingSeat = 100;
} // namespace layout::game_result

struct GameResult {
    static constexpr ServerCommand kCommand = ServerCommand::GameResult;
    std::uint8_t seat = 0;
    std::uint32_t roomAmount = 0; // only the fourth result of a set is used
    std::uint8_t unit = 0;        // 1 = gold bars, else gold coins
    std::uint8_t remainingCount = 0;
    std::vector<CardWord> remaining{};
    std::uint8_t subtotalGain = 0; // 1 = gain, else loss
    double subtotal = 0;
    std::uint8_t outcome = 0; // 1 won, 0 lost, other neither
    double finalScore = 0;
    std::uint8_t level = 0;
    std::uint8_t softBombs = 0;
    std::uint8_t hardBombs = 0;
    std::uint8_t rockets = 0;
    std::uint8_t twosLeft = 0;
    std::uint8_t spring = 0;
    std::uint8_t cardsLeft = 0;
    std::uint8_t hardTi = 0;
    std::uint8_t payForAll = 0;
    std::uint8_t payingSeat = 0;

    bool operator==(const GameResult&) const = default;
    template <class V> void visit(V&& v) const {
        v("seat", seat), v("roomAmount", roomAmount), v("unit", unit);
        v("remainingCount", remainingCount), v("remaining", remaining);
        v("subtotalGain", subtotalGain), v("subtotal", subtotal), v("outcome", outcome);
        v("finalScore", finalScore), v("level", level), v("softBombs", softBombs);
        v("hardBombs", hardBombs), v("rockets", rockets), v("twosLeft", twosLeft);
        v("spring", spring), v("cardsLeft", cardsLeft), v("hardTi", hardTi);
        v("payForAll", payForAll), v("payingSeat", payingSeat);
    }
};
Frame Encode(const GameResult& message);
template <> std::optional<GameResult> Decode<GameResult>(const Frame& frame);

namespace layout::table_status {
inline constexpr std::size_t seats = 6;
inline constexpr std::size_t detail = 11;
inline constexpr std::size_t shuffleNow = 13;
inline constexpr std::size_t subCode = 15;
inline constexpr std::size_t wealthDoubling = 16;
} // namespace layout::table_status

struct TableStatus {
    static constexpr ServerCommand kCommand = ServerCommand::TableStatus;
    std::uint8_t subCode = 0;    // sub::tableWait, sub::departures, sub::nothingToDo, else short
    std::uint8_t seats = 0;      // departures: seats still there; coins short: seats short
    std::uint8_t detail = 0;     // wait: 1 = the table shuffles seats; short: may change rooms
    std::uint8_t shuffleNow = 0; // wait: 1 = a seat shuffle starts now
    std::int32_t wealthDoubling = 0; // wait only; read and written for sub-code 0 alone

    bool operator==(const TableStatus&) const = default;
    template <class V> void visit(V&& v) const {
        v("subCode", subCode), v("seats", seats), v("detail", detail);
        v("shuffleNow", shuffleNow), v("wealthDoubling", wealthDoubling);
    }
};
Frame Encode(const TableStatus& message);
template <> std::optional<TableStatus> Decode<TableStatus>(const Frame& frame);

namespace layout::login_reply {
inline constexpr std::size_t autoTurnLimit = 9;
inline constexpr std::size_t turnSeconds = 11;
inline constexpr std::size_t result = 15;
inline constexpr std::size_t advertAddress = 16;
inline constexpr std::size_t advertAddressSize = 100;
} // namespace layout::login_reply

struct LoginReply {
    static constexpr ServerCommand kCommand = ServerCommand::LoginReply;
    std::uint8_t result = 0; // sub::loginAccepted, sub::startFailed, else verification failed
    std::uint8_t autoTurnLimit = 0;
    std::uint8_t turnSeconds = 0;
    std::string advertAddress{}; // empty = no page

    bool operator==(const LoginReply&) const = default;
    template <class V> void visit(V&& v) const {
        v("result", result), v("autoTurnLimit", autoTurnLimit), v("turnSeconds", turnSeconds);
        v("advertAddress", advertAddress);
    }
};
Frame Encode(const LoginReply& message);
template <> std::optional<LoginReply> Decode<LoginReply>(const Frame& frame);

namespace layout::chat_line {
inline constexpr std::size_t sender = 6;
inline constexpr std::size_t quickPhrase = 9;
inline constexpr std::size_t addressee = 11;
inline constexpr std::size_t voicePart1 = 13;
inline constexpr std::size_t voicePart2 = 15;
inline constexpr std::size_t text = 16;
inline constexpr std::size_t textEnd = 216;
} // namespace layout::chat_line

struct ChatLine {
    static constexpr ServerCommand kCommand = ServerCommand::ChatLine;
    std::uint8_t sender = 0;
    std::uint8_t quickPhrase = 0; // 1 = a quick phrase whose voice is played
    std::uint8_t addressee = 0;   // seat code of a private line, 0 = the whole table
    std::uint8_t voicePart1 = 0;
    std::uint8_t voicePart2 = 0;
    std::string text{};

    bool operator==(const ChatLine&) const = default;
    template <class V> void visit(V&& v) const {
        v("sender", sender), v("quickPhrase", quickPhrase), v("addressee", addressee);
        v("voicePart1", voicePart1), v("voicePart2", voicePart2), v("text", text);
    }
};
Frame Encode(const ChatLine& message);
template <> std::optional<ChatLine> Decode<ChatLine>(const Frame& frame);

namespace layout::player_info {
inline constexpr std::size_t ownSeat = 6;
inline constexpr std::size_t nickname = 16;
inline constexpr std::size_t nicknameEnd = 48;
inline constexpr std::size_t avatarCode = 48;
inline constexpr std::size_t avatarCodeSize = 16;
inline constexpr std::size_t sex = 64;
inline constexpr std::size_t location = 72;
inline constexpr std::size_t locationSize = 8;
inline constexpr std::size_t scorePoints = 80;
inline constexpr std::size_t credit = 88;
inline constexpr std::size_t coins = 96;
inline constexpr std::size_t keptAmount0 = 104;
inline constexpr std::size_t levelTitle = 112;
inline constexpr std::size_t levelTitleSize = 16;
inline constexpr std::size_t keptAmount1 = 128;
inline constexpr std::size_t keptAmount2 = 136;
inline constexpr std::size_t keptAmount3 = 144;
inline constexpr std::size_t logins = 152;
inline constexpr std::size_t disconnects = 156;
inline constexpr std::size_t wins = 160;
inline constexpr std::size_t losses = 164;
inline constexpr std::size_t account = 168;
inline constexpr std::size_t accountSize = 16;
inline constexpr std::size_t tag = 184;
inline constexpr std::size_t tagSize = 24;
inline constexpr std::size_t ready = 208;
inline constexpr std::size_t voicePart1 = 210;
inline constexpr std::size_t voicePart2 = 218;
inline constexpr std::size_t voicePartSize = 8;
inline constexpr std::size_t seat = 226; // low four bits; 226..233 are also seatValue
inline constexpr std::size_t seatValue = 226;
inline constexpr std::size_t wealthDoubling = 234;
} // namespace layout::player_info

inline constexpr std::string_view kDefaultAvatarCode = "m1";

struct PlayerInfo {
    static constexpr ServerCommand kCommand = ServerCommand::PlayerInfo;
    std::uint8_t ownSeat = 0; // taken only while the own seat code is still 0
    std::string nickname{};
    std::string avatarCode{}; // decodes as "m1" when the field is empty
    std::uint8_t sex = 0;
    std::string location{};
    double scorePoints = 0;
    double credit = 0;
    double coins = 0;
    std::array<double, 4> keptAmounts{}; // 104, 128, 136, 144
    std::string levelTitle{};
    std::int32_t logins = 0;
    std::int32_t disconnects = 0;
    std::int32_t wins = 0;
    std::int32_t losses = 0;
    std::string account{};
    std::string tag{};
    std::uint8_t ready = 0; // 1 = already ready
    std::string voicePart1{};
    std::string voicePart2{};
    // Byte 226 is the seat code of the player described and also the lowest byte of seatValue;
    // the encoder writes seatValue first and then byte 226 from seat.
    std::uint8_t seat = 0;
    double seatValue = 0;
    std::int32_t wealthDoubling = 0; // 0 = none

    bool operator==(const PlayerInfo&) const = default;
    template <class V> void visit(V&& v) const {
        v("ownSeat", ownSeat), v("nickname", nickname), v("avatarCode", avatarCode);
        v("sex", sex), v("location", location), v("scorePoints", scorePoints);
        v("credit", credit), v("coins", coins), v("keptAmount0", keptAmounts[0]);
        v("keptAmount1", keptAmounts[1]), v("keptAmount2", keptAmounts[2]);
        v("keptAmount3", keptAmounts[3]), v("levelTitle", levelTitle), v("logins", logins);
        v("disconnects", disconnects), v("wins", wins), v("losses", losses);
        v("account", account), v("tag", tag), v("ready", ready), v("voicePart1", voicePart1);
        v("voicePart2", voicePart2), v("seat", seat), v("seatValue", seatValue);
        v("wealthDoubling", wealthDoubling);
    }
};
Frame Encode(const PlayerInfo& message);
template <> std::optional<PlayerInfo> Decode<PlayerInfo>(const Frame& frame);

namespace layout::player_left {
inline constexpr std::size_t firstByteRaised = 8;
inline constexpr std::size_t shortWait = 11;
inline constexpr std::size_t account = 16;
inline constexpr std::size_t accountSize = 16;
} // namespace layout::player_left

struct PlayerLeft {
    static constexpr ServerCommand kCommand = ServerCommand::PlayerLeft;
    // 1 = the first byte of the account is sent one higher than it is. account holds the real
    // name either way; an account whose first byte is then 0 (or would be -1) is empty.
    std::uint8_t firstByteRaised = 0;
    std::uint8_t shortWait = 0; // 1 = the wait before the next game is 10 seconds, else 12
    std::string account{};

    bool operator==(const PlayerLeft&) const = default;
    template <class V> void visit(V&& v) const {
        v("firstByteRaised", firstByteRaised), v("shortWait", shortWait), v("account", account);
    }
};
Frame Encode(const PlayerLeft& message);
template <> std::optional<PlayerLeft> Decode<PlayerLeft>(const Frame& frame);

namespace layout::server_notice {
inline constexpr std::size_t text = 16;
inline constexpr std::size_t textEnd = 216;
} // namespace layout::server_notice

struct ServerNotice {
    static constexpr ServerCommand kCommand = ServerCommand::ServerNotice;
    std::string text{};

    bool operator==(const ServerNotice&) const = default;
    template <class V> void visit(V&& v) const { v("text", text); }
};
Frame Encode(const ServerNotice& message);
template <> std::optional<ServerNotice> Decode<ServerNotice>(const Frame& frame);

namespace layout::ready_mark {
inline constexpr std::size_t ready = 15;
inline constexpr std::size_t account = 16;
inline constexpr std::size_t accountSize = 16;
} // namespace layout::ready_mark

struct ReadyMark {
    static constexpr ServerCommand kCommand = ServerCommand::ReadyMark;
    std::uint8_t ready = 0; // sub::ready
    std::string account{};

    bool operator==(const ReadyMark&) const = default;
    template <class V> void visit(V&& v) const { v("ready", ready), v("account", account); }
};
Frame Encode(const ReadyMark& message);
template <> std::optional<ReadyMark> Decode<ReadyMark>(const Frame& frame);

namespace layout::rejoin_reply {
inline constexpr std::size_t result = 15;
} // namespace layout::rejoin_reply

// Its bytes 260-261 are not an echo token.
struct RejoinReply {
    static constexpr ServerCommand kCommand = ServerCommand::RejoinReply;
    std::uint8_t result = 0; // sub::accepted

    bool operator==(const RejoinReply&) const = default;
    template <class V> void visit(V&& v) const { v("result", result); }
};
Frame Encode(const RejoinReply& message);
template <> std::optional<RejoinReply> Decode<RejoinReply>(const Frame& frame);

namespace layout::coins_change {
inline constexpr std::size_t subtract = 16;
inline constexpr std::size_t amount = 17;
inline constexpr std::size_t account = 25; // OtherCoinsChange only
inline constexpr std::size_t accountEnd = 42;
} // namespace layout::coins_change

struct OwnCoinsChange {
    static constexpr ServerCommand kCommand = ServerCommand::OwnCoinsChange;
    std::uint8_t subtract = 0; // 0 = added, other = subtracted
    double amount = 0;

    bool operator==(const OwnCoinsChange&) const = default;
    template <class V> void visit(V&& v) const { v("subtract", subtract), v("amount", amount); }
};
Frame Encode(const OwnCoinsChange& message);
template <> std::optional<OwnCoinsChange> Decode<OwnCoinsChange>(const Frame& frame);

struct OtherCoinsChange {
    static constexpr ServerCommand kCommand = ServerCommand::OtherCoinsChange;
    std::uint8_t subtract = 0;
    double amount = 0;
    std::string account{};

    bool operator==(const OtherCoinsChange&) const = default;
    template <class V> void visit(V&& v) const {
        v("subtract", subtract), v("amount", amount), v("account", account);
    }
};
Frame Encode(const OtherCoinsChange& message);
template <> std::optional<OtherCoinsChange> Decode<OtherCoinsChange>(const Frame& frame);

} // namespace vantrel::wire
