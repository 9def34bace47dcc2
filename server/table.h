// One table of four seats as a pure state machine: events in (seating, ready, plays, chat,
// disconnects, the clock), frames out. No sockets, no clock of its own, no database: the
// caller passes the time, drains `out` and `settled`, and routes frames to connections.
// Every random choice comes from the table's own seeded generator, so a seeded table plays
// the same game again.
#pragma once

#include "bot.h"
#include "game_record.h"
#include "protocol/wire/client_messages.h"
#include "protocol/wire/fields.h"
#include "protocol/wire/frame.h"
#include "rules/rules.h"
#include "store.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::server {

using Millis = std::int64_t; // milliseconds on the caller's clock

inline constexpr int kSeats = 4;
static_assert(std::tuple_size_v<decltype(GameRecord::seats)> == kSeats);
constexpr std::uint8_t seatCode(int seat) {
    return static_cast<std::uint8_t>(1u << seat);
}

struct TableConfig {
    int botWaitMs = 3000;
    // A newly seated player's first game waits at least this long, so the table is on screen
    // for the start the client announces.
    int startWaitMs = 0;
    int botDelayMs = 800;
    int turnSeconds = 15;
    int rejoinGraceSeconds = 90;
    std::int64_t stake = 10;
    std::int64_t botCoins = 20000;
    bool wealthDoubling = false;
    // The level of the bots that take empty seats, and a strong bot's playouts and think time
    // per decision.
    BotLevel botLevel = BotLevel::hint;
    int botPlayouts = 2000;
    int botThinkMs = 30;
    std::string room; // the room the table belongs to, named in its game records
};

// Coins a player needs to sit down for a game.
constexpr std::int64_t minimumCoins(const TableConfig& c) {
    return 20 * c.stake;
}

enum class SeatKind : std::uint8_t { empty, human, bot };

inline constexpr std::size_t kTokenMemory = 32;

struct Seat {
    SeatKind kind = SeatKind::empty;
    Profile profile;
    bool connected = false; // humans: a connection is attached
    bool ready = false;
    bool leaving = false; // the human leaves when the running game ends
    Millis awaySince = 0; // when the human's connection dropped
    std::int32_t rejoinKey = 0;
    // The last echo tokens sent to this seat: a rejoin must echo one of them.
    std::array<wire::EchoToken, kTokenMemory> tokens{};
    std::size_t tokenCount = 0;
    BotLevel botLevel = BotLevel::hint; // bots: how this one chooses its plays
    rules::HandCards hand{};
    int cardCount = 0;
    // This game so far.
    int softBombs = 0;
    int hardBombs = 0;
    int rockets = 0;
    bool playedAny = false;
    bool usedWild = false;
};

enum class Phase : std::uint8_t { waiting, playing };

struct Delivery {
    int seat = 0;
    wire::Frame frame{};
};

PlayRequest requestOf(const wire::PlayCards& play);

enum class Verdict : std::uint8_t {
    played,  // judged and played
    passed,  // a pass (a leader's pass is played for it as a bot would)
    refused, // a play the rules refuse: taken as a pass, or played for a leader
    ignored, // not this seat's turn, or no game: nothing happened
};

struct Table {
    std::uint64_t id = 0;
    TableConfig config;
    std::mt19937_64 random;
    // Each game's own generator, seeded at its deal from `random` with the seed its record
    // keeps: every choice that shapes the game comes from it, so the record plays it again.
    std::mt19937_64 gameRandom;
    GameRecord record; // the running (or the last) game's
    std::array<Seat, kSeats> seats;
    Phase phase = Phase::waiting;
    std::uint64_t gameNumber = 0;
    std::vector<rules::CardCode> stock;
    rules::TablePlay tablePlay;
    int turn = -1;
    int lastPlayer = -1; // the seat whose play lies on the table
    int passes = 0;      // passes since that play
    int lastWinner = -1;
    int payForAll = -1;
    std::int64_t multiplier = 1;
    Millis turnDeadline = -1;
    Millis botFillAt = -1;
    Millis startNotBefore = -1; // the wait of the last player seated, -1 once it has passed
    // The running trick as the players were told it, sent again after a rejoin so the plays
    // lying on the table come back: the report that opened it (the opening of a game differs
    // per receiving seat) and every report since.
    std::array<wire::Frame, kSeats> trickOpening{};
    std::vector<wire::Frame> trickReports;
    // Drained by the caller after every event.
    std::vector<Delivery> out;
    std::vector<SettledGame> settled;
    std::vector<std::string> log;
    std::vector<int> removed; // seats emptied (left, shortage, grace over): detach them
    // While set, spectatorOut gets what a spectator is shown of every frame the table sends
    // (spectator_view.h), in order. Filling it draws nothing from the generator, so watching
    // never changes a game.
    bool feedSpectators = false;
    std::vector<wire::Frame> spectatorOut;
    // The caller's clock in milliseconds, read only to end a strong bot's thinking in time;
    // without one, its playout count alone limits it (and a seeded table replays exactly).
    std::function<Millis()> thinkClock;
};

Table makeTable(std::uint64_t id, const TableConfig& config, std::uint64_t seed);

int freeSeat(const Table& t); // -1 when all four are taken
int humanCount(const Table& t);
int seatOfAccount(const Table& t, std::string_view account);

// Seats a human at an empty seat and introduces everybody. `relief` coins granted at this
// login are announced as a change of money after the introduction. A human still without the
// coins for a game is told so and let go at once.
void seatHuman(Table& t, int seat, const Profile& profile, Millis now, std::int64_t relief = 0);
// Bots take every empty seat (the hall does this after the bot wait; self-play calls it).
void fillWithBots(Table& t, Millis now);
void onReady(Table& t, int seat, Millis now);
// The human asked to leave: at once between games, at the end of a running game.
void onLeave(Table& t, int seat, Millis now);
void onDisconnect(Table& t, int seat, Millis now);
// True when the seat's human may come back: key and token matching what this table last gave
// it, and either away within the grace period or still attached (a connection can be dead
// before the server notices; the owner's rejoin then replaces it).
bool mayRejoin(const Table& t, int seat, std::int32_t rejoinKey, wire::EchoToken token, Millis now);
// The connection is back: the rejoin reply and what the client needs to show the table again.
void onRejoin(Table& t, int seat, Millis now);
// What a client needs to show the table as it stands to the player at `receiver`: the players,
// and between games the wait, during a game the hands dealt again and the running trick. The
// receiver's own cards and rejoin key are in it. Draws nothing from the generator.
std::vector<wire::Frame> tableAsItStands(const Table& t, int receiver, Millis now);
// The same for a spectator who starts watching now, in the spectator's view.
std::vector<wire::Frame> spectatorCatchUp(const Table& t, Millis now);
// Starts a game dealt from this seed, as the table does when every seat is ready (it draws the
// seed from its generator); a replay passes the recorded seed.
void startGameFromSeed(Table& t, std::uint64_t seed, Millis now);
Verdict onPlay(Table& t, int seat, const PlayRequest& play, Millis now);
Verdict onPass(Table& t, int seat, Millis now);
// A chat line (UTF-8) to the whole table (target 0) or to the seat with that code.
void onChat(Table& t, int seat, std::uint8_t target, std::string_view text, Millis now);
// A spectator's line to the whole table, from no seat (sender 0), naming the spectator.
void onSpectatorChat(Table& t, std::string_view nickname, std::string_view text, Millis now);
// The line of a spectator's chat as it goes out, already naming the spectator.
void sendSpectatorLine(Table& t, std::string_view line);
// The play a bot would make at this seat now, as a client would send it; nothing: pass.
std::optional<PlayRequest> suggestPlay(const Table& t, int seat);
// Sends a notice to every connected human.
void noticeAll(Table& t, std::string_view text);
// Bots act, turns expire, seats fill, grace periods end.
void onTimer(Table& t, Millis now);
// The next time onTimer has something to do; -1 for never.
Millis nextDeadline(const Table& t);

// The level name shown for levels 1 to 40: "第一级" … "第四十级".
std::string levelName(int level);

} // namespace vantrel::server
