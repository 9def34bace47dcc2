// The client's table state: the four seat and player records and the flags and counters that
// describe the table between and during games, with the seat mapping and the resets over them.
// Plain values and pure functions: the session owns one table state and changes it from the
// server's frames.
#pragma once

#include "rules/hand.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::game {

inline constexpr int kPositions = 4;
inline constexpr int kHandCapacity = rules::kHandCapacity;

// One per screen position; position 0 is the own seat. The field order follows the hand model
// of the rules library, which reads and writes the hand fields directly.
struct SeatRecord {
    std::string account;
    std::int32_t handBookkeeping1 = 0; // cleared by the resets, otherwise unused
    std::int32_t handBookkeeping2 = 0;
    std::uint8_t seatCode = 0;    // position 0: the own seat code
    std::int16_t playAnchorX = 0; // where this position's played cards are laid out
    std::int16_t playAnchorY = 0;
    std::int16_t handAnchorX = 0; // where this position's hand is laid out
    std::int16_t handAnchorY = 0;
    rules::HandCards cards{}; // the first cardCount are in use
    std::int16_t cardCount = 0;
    std::int32_t handBookkeeping3 = 0;
};

// A seated player's profile, one per position, filled from PlayerInfo.
struct PlayerRecord {
    std::string nickname;
    std::string avatarCode; // "m" or "w" and a number
    std::uint8_t sex = 0;   // 0 female, other male
    std::string location;
    double scorePoints = 0;
    double credit = 0;
    double coins = 0;                    // never below 0
    std::array<double, 4> keptAmounts{}; // stored for the server, never shown
    std::string levelTitle;
    std::int32_t logins = 0;
    std::int32_t disconnects = 0;
    std::int32_t wins = 0;
    std::int32_t losses = 0;
    std::string account;
    std::string tag; // shown in brackets before the nickname
    std::string voicePart1;
    std::string voicePart2;
    std::uint8_t voiceVariant = 0; // no message sets it
    double seatValue = 0;
};

// Name and avatar number (as text) of the settlement and scoreboard windows.
struct BoardPlayer {
    std::string name;
    std::string avatar;
};

struct TableState {
    std::array<SeatRecord, kPositions> seats{};
    std::array<PlayerRecord, kPositions> players{};
    std::array<BoardPlayer, kPositions> boardPlayers{};
    std::array<std::int32_t, kPositions>
        seatWealth{}; // wealth-doubling value per position, 0 = none

    bool gameInProgress = false;
    std::int16_t dealtSinceLogin = 0; // 1 once a game was dealt since the last login reply
    bool nextGameArmed = false;
    std::int16_t seatedCount = 0;
    std::int16_t infoCount = 0;
    std::int16_t reportCount = 0;
    bool settlementHold = false;
    bool roundResetDone = false;
    bool continueRequested = false;
    bool watchMode = false; // fixed at start-up
    bool ownTurn = false;
    bool ownLead = false;
    bool turnOpen = false;
    bool selectionOpen = false;
    std::int16_t countdown = 0;
    std::int16_t stockCount = 0;
    bool ownHandEmptied = false;
    bool shuffleOn = false;
    bool shufflePending = false;
    bool shuffleShown = false;
    std::int32_t wealthDoubling = 0;
    std::string advertAddress;
    std::string shuffleAdvertAddress;
    std::string dealCaption;
    std::array<std::string, kPositions> initialCash{};
    std::string wealthMultiplier;
    std::int16_t nextCardPicture = 0;
    bool rejoinDone = false; // an accepted RejoinReply; read by the leave procedure
    // From an accepted RejoinReply until the server has shown the table as it stands.
    bool rejoinRebuilding = false;
};

// Every field at its initial value, the own account from the launch line.
TableState FreshTableState(std::string_view ownAccount);

// The hand part of the new-game and leave resets, for all four seat records: card slots emptied
// (code 0, picture slot -1), counts 0, the bookkeeping values 0.
void ClearSeatHands(TableState& table);

// A player left: empties the profile and the seat record's account, keeping the tag, the voice
// fields and seatValue until the next PlayerInfo for that position.
void ClearPlayer(TableState& table, int position);

// The shutdown reset of one position: the seat record's account and seat code and the whole
// player record. Emptying position 0 takes the own seat code back to 0.
void EmptyPosition(TableState& table, int position);

// Seat mapping. Only the low four bits of a seat code count; position 0 is the own seat.
std::uint8_t seatIndex(std::uint8_t seatCode);
int position(std::uint8_t seatCode, std::uint8_t ownCode);
inline std::uint8_t ownSeatCode(const TableState& table) {
    return table.seats[0].seatCode;
}

// Positions in [first, last] whose seat record account equals the name, in increasing order.
// An empty name matches nothing: an empty account is an empty seat.
std::vector<int> FindPositionByAccount(const TableState& table, std::string_view name,
                                       int first = 0, int last = kPositions - 1);

// The smallest positive entry, or 0 when none is positive.
std::int32_t SmallestSeatWealth(const std::array<std::int32_t, kPositions>& wealth);

} // namespace vantrel::game
