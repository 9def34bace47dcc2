// The one table of every command in both directions: code, name, direction and sub-codes.
// Dispatch, log names and tests derive from it. Append only: codes are fixed by the server.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace vantrel::wire {

enum class Direction : std::uint8_t { ServerToClient, ClientToServer };

enum class ServerCommand : std::uint8_t {
    Deal = 1,
    PlayReport = 6,
    GameResult = 9,
    TableStatus = 16,
    LoginReply = 18,
    ChatLine = 19,
    PlayerInfo = 20,
    PlayerLeft = 21,
    ServerNotice = 22,
    ReadyMark = 23,
    RejoinReply = 29,
    OwnCoinsChange = 91,
    OtherCoinsChange = 92,
};

enum class ClientCommand : std::uint8_t {
    PlayCards = 7,
    ReadyOrLeave = 16,
    Login = 18,
    ChatSend = 19,
    KeepAlive = 24,
    Rejoin = 28,
    // A spectator's login: the Login layout and the number of the table to watch.
    Watch = 30,
};

// Sub-codes in byte 15 (or the byte the command uses as its kind).
namespace sub {
inline constexpr std::uint8_t firstPlay = 1; // PlayReport turn kinds
inline constexpr std::uint8_t newTrick = 9;
inline constexpr std::uint8_t handEmptied = 10;
inline constexpr std::uint8_t tableWait = 0; // TableStatus
inline constexpr std::uint8_t departures = 1;
inline constexpr std::uint8_t nothingToDo = 2;
inline constexpr std::uint8_t loginAccepted = 1; // LoginReply
inline constexpr std::uint8_t startFailed = 2;
inline constexpr std::uint8_t ready = 1;    // ReadyMark, ReadyOrLeave
inline constexpr std::uint8_t leave = 0;    // ReadyOrLeave
inline constexpr std::uint8_t accepted = 1; // RejoinReply
inline constexpr std::uint8_t pass = 1;     // PlayCards
inline constexpr std::uint8_t play = 2;
} // namespace sub

struct SubCode {
    std::uint8_t value;
    std::string_view name;
};

struct CommandInfo {
    Direction direction;
    std::uint8_t code;
    std::string_view name;
    std::span<const SubCode> subCodes; // the named values of byte 15
    std::string_view otherSubCodes;    // what any other value of byte 15 means; empty if none
};

// Every command, server commands first, in code order.
std::span<const CommandInfo> Commands();

// The entry of a code in one direction, or nothing for a code the table does not hold.
const CommandInfo* FindCommand(Direction direction, std::uint8_t code);

// The name of a code, or "Unknown" for a code the table does not hold.
std::string_view CommandName(Direction direction, std::uint8_t code);

// The name of a sub-code of a command; empty when the command has no sub-codes.
std::string_view SubCodeName(Direction direction, std::uint8_t code, std::uint8_t subCode);

} // namespace vantrel::wire
