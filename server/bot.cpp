#include "bot.h"

#include <algorithm>

namespace vantrel::server {

namespace {

constexpr int kSeatCount = 4;

int nextSeatOf(int seat) {
    return (seat + 1) % kSeatCount;
}

// The raised cards as a play, with the accepted reading of `wanted` kind if there is one,
// else the first accepted reading.
std::optional<BotPlay> playOfRaise(std::span<const rules::HandCard> hand,
                                   const rules::TablePlay& table, const rules::Raise& raise,
                                   rules::CombinationKind wanted, int mostCards) {
    if (raise.count == 0) return std::nullopt;
    const int count = static_cast<int>(hand.size());
    BotPlay play;
    play.selection = rules::selectionOf(hand, count, raise.mask());
    const rules::Readings readings =
        rules::classifySelection(table.tablePlayKind, play.selection.inUse(), count);
    const rules::AcceptedReadings accepted = rules::acceptedReadings(readings, table);
    std::optional<int> chosen;
    for (std::int16_t idx : accepted.inUse()) {
        const rules::Reading& r = readings.readings[static_cast<std::size_t>(idx)];
        if (r.cardCount > mostCards) continue;
        if (!chosen || r.kind == wanted) chosen = idx;
        if (r.kind == wanted) break;
    }
    if (!chosen) return std::nullopt;
    play.reading = readings.readings[static_cast<std::size_t>(*chosen)];
    const auto placement = rules::placeReading(play.reading, play.selection.inUse());
    if (!placement) return std::nullopt;
    play.placement = *placement;
    return play;
}

// The listed play as a bot play: the reading it names among those the table accepts.
std::optional<BotPlay> playOfListed(std::span<const rules::HandCard> hand,
                                    const rules::TablePlay& table, const rules::LegalPlay& listed) {
    const int count = static_cast<int>(hand.size());
    BotPlay play;
    play.selection = rules::selectionOf(hand, count, listed.cards);
    const rules::Readings readings =
        rules::classifySelection(table.tablePlayKind, play.selection.inUse(), count);
    for (const rules::Reading& reading : readings.inUse()) {
        if (reading.kind != listed.kind || reading.values[0] != listed.lowest ||
            !rules::accepts(reading, table))
            continue;
        const auto placement = rules::placeReading(reading, play.selection.inUse());
        if (!placement) return std::nullopt;
        play.reading = reading;
        play.placement = *placement;
        return play;
    }
    return std::nullopt;
}

// A whole game from the chooser's turn on, as the table plays it: plays, passes, the new
// trick after three passes with its draw from the stock, and the end when a hand is empty.
class Playout {
public:
    // The seen cards as they are, the unseen ones dealt at random into hands of the known
    // sizes, the rest (in random order) the stock.
    Playout(const SeatView& view, int mostCards, std::vector<rules::CardCode>& pool,
            std::mt19937_64& random)
        : mostCards_(mostCards), table_(view.table), turn_(view.seat), lastPlayer_(view.lastPlayer),
          passes_(view.passes) {
        // Fisher-Yates with a plain modulo, as the table shuffles.
        for (std::size_t i = pool.size(); i > 1; --i)
            std::swap(pool[i - 1], pool[random() % i]);
        std::size_t next = 0;
        for (int s = 0; s < kSeatCount; ++s) {
            const auto seat = static_cast<std::size_t>(s);
            if (s == view.seat) {
                std::copy(view.hand.begin(), view.hand.end(), hands_[seat].begin());
                counts_[seat] = static_cast<int>(view.hand.size());
                continue;
            }
            const int size = std::min(view.handSizes[seat], rules::kHandCapacity);
            for (int k = 0; k < size && next < pool.size(); ++k)
                hands_[seat][static_cast<std::size_t>(counts_[seat]++)] = {pool[next++], -1};
            sortHand(s);
        }
        while (next < pool.size() && stockSize_ < kStockCapacity)
            stock_[static_cast<std::size_t>(stockSize_++)] = pool[next++];
    }

    // The chooser's own first move: a listed play, or a pass (nothing).
    void chooserMoves(const std::optional<rules::LegalPlay>& play) {
        if (!play) {
            pass();
            return;
        }
        removeEntries(turn_, play->cards);
        table_ = rules::tablePlayOf(*play);
        played();
    }

    // Plays on with hint plays for every seat; the winner, or -1 if the game did not end
    // within the bound.
    int winner(int greedySeat, std::vector<rules::LegalPlay>& scratch) {
        for (int guard = 0; guard < 4000 && winner_ < 0; ++guard) {
            const auto seat = static_cast<std::size_t>(turn_);
            const std::span<const rules::HandCard> hand(hands_[seat].data(),
                                                        static_cast<std::size_t>(counts_[seat]));
            if (turn_ == greedySeat) {
                chooserMoves(greedyPlay(hand, scratch));
                continue;
            }
            if (const std::optional<BotPlay> play = hintPlay(hand, table_, mostCards_)) {
                rules::RaisedMask raised = 0;
                for (int k = 0; k < play->selection.count; ++k)
                    raised |= static_cast<rules::RaisedMask>(
                        1u << play->selection.positions[static_cast<std::size_t>(k)]);
                table_ =
                    rules::tablePlayOf(play->reading, play->selection.inUse(), play->placement);
                removeEntries(turn_, raised);
                played();
            } else if (table_.tablePlayKind == rules::CombinationKind::none) {
                // No card leads (cannot happen with a real deck): the lead moves on.
                lastPlayer_ = nextSeatOf(turn_);
                turn_ = lastPlayer_;
            } else {
                pass();
            }
        }
        return winner_;
    }

private:
    std::optional<rules::LegalPlay> greedyPlay(std::span<const rules::HandCard> hand,
                                               std::vector<rules::LegalPlay>& plays) const {
        rules::legalPlays(hand, table_, plays);
        const bool leading = table_.tablePlayKind == rules::CombinationKind::none;
        int fewestOther = rules::kHandCapacity;
        for (int s = 0; s < kSeatCount; ++s)
            if (s != turn_)
                fewestOther = std::min(fewestOther, counts_[static_cast<std::size_t>(s)]);
        std::optional<rules::LegalPlay> best;
        for (const rules::LegalPlay& p : plays) {
            if (p.cardCount > mostCards_) continue;
            const bool bomb = p.kind >= rules::CombinationKind::softBomb;
            if (leading) {
                if (bomb && static_cast<int>(hand.size()) != p.cardCount) continue;
                if (!best || p.cardCount > best->cardCount ||
                    (p.cardCount == best->cardCount && p.lowest < best->lowest))
                    best = p;
            } else if (!bomb) {
                if (!best || p.lowest < best->lowest) best = p;
            } else if (fewestOther <= 2 && !best) {
                best = p;
            }
        }
        if (leading && !best && !plays.empty()) best = plays.front();
        return best;
    }

    void sortHand(int s) {
        auto& hand = hands_[static_cast<std::size_t>(s)];
        std::sort(hand.begin(), hand.begin() + counts_[static_cast<std::size_t>(s)],
                  [](const rules::HandCard& a, const rules::HandCard& b) {
                      return rules::sortKey(a.code) > rules::sortKey(b.code);
                  });
    }

    void removeEntries(int s, rules::RaisedMask raised) {
        auto& hand = hands_[static_cast<std::size_t>(s)];
        int& count = counts_[static_cast<std::size_t>(s)];
        int kept = 0;
        for (int j = 0; j < count; ++j) {
            if ((raised >> j & 1) == 0)
                hand[static_cast<std::size_t>(kept++)] = hand[static_cast<std::size_t>(j)];
        }
        count = kept;
    }

    void played() {
        if (counts_[static_cast<std::size_t>(turn_)] == 0) {
            winner_ = turn_;
            return;
        }
        lastPlayer_ = turn_;
        passes_ = 0;
        turn_ = nextSeatOf(turn_);
    }

    void pass() {
        if (++passes_ < kSeatCount - 1) {
            turn_ = nextSeatOf(turn_);
            return;
        }
        table_ = rules::TablePlay{};
        passes_ = 0;
        for (int k = 0; k < kSeatCount && stockSize_ > 0; ++k) {
            const int s = (lastPlayer_ + k) % kSeatCount;
            int& count = counts_[static_cast<std::size_t>(s)];
            if (count >= rules::kHandCapacity) continue;
            hands_[static_cast<std::size_t>(s)][static_cast<std::size_t>(count++)] = {
                stock_[static_cast<std::size_t>(--stockSize_)], -1};
            sortHand(s);
        }
        turn_ = lastPlayer_;
    }

    int mostCards_;
    std::array<rules::HandCards, kSeatCount> hands_{};
    std::array<int, kSeatCount> counts_{};
    // Held in place: a playout is copied for every move tried, and a deck has 54 cards.
    static constexpr int kStockCapacity = 64;
    std::array<rules::CardCode, kStockCapacity> stock_{};
    int stockSize_ = 0;
    rules::TablePlay table_;
    int turn_;
    int lastPlayer_;
    int passes_;
    int winner_ = -1;
};

} // namespace

std::optional<BotLevel> botLevelNamed(std::string_view name) {
    for (BotLevel level : {BotLevel::hint, BotLevel::strong})
        if (botLevelName(level) == name) return level;
    return std::nullopt;
}

std::string_view botLevelName(BotLevel level) {
    return level == BotLevel::strong ? "strong" : "hint";
}

std::optional<BotPlay> hintPlay(std::span<const rules::HandCard> hand,
                                const rules::TablePlay& table, int mostCards) {
    const int count = static_cast<int>(hand.size());
    if (table.tablePlayKind == rules::CombinationKind::none) {
        if (auto play = playOfRaise(hand, table, rules::leadHint(hand, count),
                                    rules::CombinationKind::none, mostCards))
            return play;
        // Whatever leads: the first card that leads alone.
        for (int i = 0; i < count; ++i) {
            rules::Raise one;
            one.positions[0] = static_cast<std::int8_t>(i);
            one.count = 1;
            if (auto play = playOfRaise(hand, table, one, rules::CombinationKind::none, mostCards))
                return play;
        }
        return std::nullopt;
    }
    const rules::HintList hints = rules::buildHintList(hand, count, table);
    for (const rules::HintCandidate& c : hints.inUse()) {
        if (auto play =
                playOfRaise(hand, table, rules::raiseCandidate(c, hand, count), c.kind, mostCards))
            return play;
    }
    return std::nullopt;
}

std::optional<BotPlay> strongPlay(const SeatView& view, int mostCards, std::mt19937_64& random,
                                  const ThinkBudget& budget) {
    std::vector<rules::LegalPlay> listed;
    rules::legalPlays(view.hand, view.table, listed);
    std::vector<std::optional<rules::LegalPlay>> moves;
    for (const rules::LegalPlay& play : listed)
        if (play.cardCount <= mostCards) moves.emplace_back(play);
    // A follower may pass; a leader may not.
    if (view.table.tablePlayKind != rules::CombinationKind::none) moves.emplace_back();
    if (moves.empty()) return std::nullopt;

    // Successive halving: the budget is split into stages; in each, the moves still in the
    // race are played out on the same deals of the unseen cards (equal luck for all), and the
    // worse half drops out. The last one standing, or the best when time runs out, is played.
    std::vector<std::size_t> alive(moves.size());
    for (std::size_t m = 0; m < moves.size(); ++m)
        alive[m] = m;
    std::vector<int> wins(moves.size(), 0);
    int stages = 1;
    while ((std::size_t{1} << stages) < moves.size())
        ++stages;
    const int perStage = std::max(1, budget.playouts / stages);
    const std::int64_t started = budget.clock ? budget.clock() : 0;
    auto outOfTime = [&] { return budget.clock && budget.clock() - started >= budget.thinkMs; };
    std::vector<rules::CardCode> pool;
    std::vector<rules::LegalPlay> scratch;
    std::vector<int> dealWins;
    bool stopped = false;
    while (alive.size() > 1 && !stopped) {
        const int deals = std::max(1, perStage / static_cast<int>(alive.size()));
        for (int d = 0; d < deals && !stopped; ++d) {
            pool = view.unseen;
            const Playout deal(view, mostCards, pool, random);
            // A deal counts only when every move alive has been played out on it.
            dealWins.assign(moves.size(), 0);
            for (std::size_t k = 0; k < alive.size() && !stopped; ++k) {
                Playout playout = deal;
                playout.chooserMoves(moves[alive[k]]);
                if (playout.winner(view.seat, scratch) == view.seat) ++dealWins[alive[k]];
                stopped = outOfTime();
            }
            if (stopped) break;
            for (std::size_t m : alive)
                wins[m] += dealWins[m];
        }
        // Every move alive has had the same deals, so wins compare as they are; ties keep the
        // earlier move.
        std::stable_sort(alive.begin(), alive.end(),
                         [&wins](std::size_t a, std::size_t b) { return wins[a] > wins[b]; });
        alive.resize(stopped ? 1 : (alive.size() + 1) / 2);
    }
    const std::size_t best = alive.front();
    if (!moves[best]) return std::nullopt;
    return playOfListed(view.hand, view.table, *moves[best]);
}

} // namespace vantrel::server
