// The record of one game: what its start depends on and every action the table took, in order
// and with its time, so that the table state machine can play the game again frame for frame.
// It is stored with the game's settlement in a compact binary form with a version byte.
#pragma once

#include "bot.h"
#include "rules/rules.h"
#include "store.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::server {

// A play as the client sends it (the play frame decoded), before it is judged.
struct PlayRequest {
    std::uint8_t kind = 0;
    std::uint8_t cardCount = 0;
    std::uint8_t wildCount = 0;
    std::array<std::uint8_t, 20> slots{};
    std::array<rules::WildRecord, 6> wildRecords{};
    bool operator==(const PlayRequest&) const = default;
};

// A seat as it was at the deal; a game starts only with all four seats taken.
struct RecordedSeat {
    bool bot = false;
    BotLevel botLevel = BotLevel::hint; // bots only
    Profile profile;
    bool operator==(const RecordedSeat&) const = default;
};

enum class RecordedEvent : std::uint8_t {
    play,          // the judged play as the table took it
    pass,          // a pass the table took
    leave,         // the player left; the server plays the seat to the end
    disconnect,    // the connection dropped: the turn shortens, the server plays it
    rejoin,        // the connection is back
    chat,          // a line to the whole table
    spectatorChat, // a spectator's line to the whole table, from no seat: its text in full
};
inline constexpr std::uint8_t kLastRecordedEvent =
    static_cast<std::uint8_t>(RecordedEvent::spectatorChat);

// Who made a play or a pass.
enum class ActedBy : std::uint8_t { human, bot, turnRanOut };
inline constexpr std::uint8_t kLastActedBy = static_cast<std::uint8_t>(ActedBy::turnRanOut);

struct RecordedAction {
    std::uint32_t atMs = 0; // since the deal
    RecordedEvent event = RecordedEvent::pass;
    std::uint8_t seat = 0;
    ActedBy by = ActedBy::human; // plays and passes
    PlayRequest play;            // plays
    std::string text;            // chat lines, UTF-8
    bool operator==(const RecordedAction&) const = default;
};

struct GameRecord {
    std::uint64_t seed = 0; // the deal's generator starts from it
    std::string room;       // UTF-8
    std::uint64_t table = 0;
    std::uint64_t gameNumber = 0;
    int lastWinner = -1; // the seat that won the previous game leads this one
    // The table's settings that shape what the players are shown.
    std::int64_t stake = 10;
    int turnSeconds = 15;
    bool wealthDoubling = false;
    std::int64_t dealtAt = 0; // the deal's time on the table's clock, in milliseconds
    std::array<RecordedSeat, 4> seats{};
    std::vector<RecordedAction> actions;
    bool operator==(const GameRecord&) const = default;
};

inline constexpr std::uint8_t kGameRecordVersion = 1;

std::string encodeGameRecord(const GameRecord& record);

struct DecodedGameRecord {
    GameRecord record;
    std::string problem; // empty when the bytes were a record
};
DecodedGameRecord decodeGameRecord(std::string_view bytes);

} // namespace vantrel::server
