// How a bot chooses its play. Two levels:
//  - hint:   the hint button's play, as it always was: the lead hint when leading, otherwise
//            the first hint candidate the rules accept; nothing means a pass.
//  - strong: every legal play (and the pass when following) is tried in seeded playouts: the
//            cards the bot cannot see (the other hands and the stock) are dealt again at
//            random, keeping each hand's size, and the game is played to its end, the other
//            seats playing hint plays (as the bots and absent players it meets do) and the bot
//            itself greedily: it leads the play with the most cards (the lowest of those),
//            follows with the lowest play of the table's kind, and bombs only when a rival is
//            down to two cards. Successive halving spends the playouts: the moves still in the
//            race share deals of the unseen cards, and after each stage the worse half drops
//            out. It stops at its playout count or its think time, whichever comes first.
// Randomness and time come from the caller, like everything of the table state machine.
#pragma once

#include "rules/rules.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <span>
#include <string_view>
#include <vector>

namespace vantrel::server {

enum class BotLevel : std::uint8_t { hint, strong };

// "hint" and "strong"; nothing for any other name.
std::optional<BotLevel> botLevelNamed(std::string_view name);
std::string_view botLevelName(BotLevel level);

// A play chosen for a hand: the raised cards as a play lists them, the reading and where each
// card goes.
struct BotPlay {
    rules::Selection selection;
    rules::Reading reading;
    rules::Placement placement;
};

// The hint level's play for `hand` against `table`; nothing: pass. Plays of more than
// `mostCards` cards are left out (the play report carries twelve).
std::optional<BotPlay> hintPlay(std::span<const rules::HandCard> hand,
                                const rules::TablePlay& table, int mostCards);

// What a seat may know when it chooses: its own hand, the table, whose play lies there, the
// sizes of the other hands, and the pool of cards it cannot see (other hands and stock).
struct SeatView {
    int seat = 0;
    std::span<const rules::HandCard> hand;
    rules::TablePlay table;
    int lastPlayer = -1; // the seat whose play lies on the table
    int passes = 0;      // passes since that play
    std::array<int, 4> handSizes{};
    std::vector<rules::CardCode> unseen; // the other hands and the stock, in any order
};

// The table's settings for it (TableConfig::botPlayouts and botThinkMs) and the table's clock.
struct ThinkBudget {
    int playouts = 0;
    std::int64_t thinkMs = 0;
    // Milliseconds on the caller's clock; without one, only the playout count limits.
    std::function<std::int64_t()> clock;
};

// The strong level's play; nothing: pass. `random` drives the deals of the playouts.
std::optional<BotPlay> strongPlay(const SeatView& view, int mostCards, std::mt19937_64& random,
                                  const ThinkBudget& budget);

} // namespace vantrel::server
