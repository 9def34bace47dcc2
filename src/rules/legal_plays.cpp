#include "rules/legal_plays.h"

#include <algorithm>

namespace vantrel::rules {

namespace {

constexpr int kRankSlots = kBigJoker + 1;

// The hand entries of each rank's natural cards, and of its wild cards, as masks of the first
// k entries among equal cards (the entries a play takes).
struct HandIndex {
    // naturalFirst[r][k]: the first k natural cards of rank r; no play takes more than four.
    std::array<std::array<RaisedMask, 5>, kRankSlots> naturalFirst{};
    std::array<int, kRankSlots> naturalCount{};
    // One wild rank held, as the wild cards are chosen from it.
    struct WildRank {
        int rank = 0;
        int count = 0;
        std::array<RaisedMask, kHandCapacity + 1> first{};
    };
    std::array<WildRank, kRankSlots> wildRanks{};
    int wildRankCount = 0;
    // wildFrom[i]: wild cards in wildRanks[i] and after, to stop a choice that cannot be made.
    std::array<int, kRankSlots + 1> wildFrom{};

    explicit HandIndex(std::span<const HandCard> hand) {
        std::array<std::int8_t, kRankSlots> wildRankAt{};
        for (std::size_t j = 0; j < hand.size(); ++j) {
            const CardCode code = hand[j].code;
            const int rank = rankOf(code);
            if (rank < 3 || rank > kBigJoker) continue;
            const auto r = static_cast<std::size_t>(rank);
            const auto entry = static_cast<RaisedMask>(1u << j);
            if (isWild(code)) {
                if (wildRankAt[r] == 0) {
                    wildRanks[static_cast<std::size_t>(wildRankCount)].rank = rank;
                    wildRankAt[r] = static_cast<std::int8_t>(++wildRankCount);
                }
                WildRank& wild = wildRanks[static_cast<std::size_t>(wildRankAt[r] - 1)];
                const auto k = static_cast<std::size_t>(wild.count++);
                wild.first[k + 1] = static_cast<RaisedMask>(wild.first[k] | entry);
            } else {
                const auto k = static_cast<std::size_t>(naturalCount[r]++);
                if (k < 4)
                    naturalFirst[r][k + 1] = static_cast<RaisedMask>(naturalFirst[r][k] | entry);
            }
        }
        for (int i = wildRankCount - 1; i >= 0; --i) {
            const auto at = static_cast<std::size_t>(i);
            wildFrom[at] = wildFrom[at + 1] + wildRanks[at].count;
        }
    }

    int wildCount() const { return wildFrom[0]; }
};

struct RunShape {
    CombinationKind kind;
    int groupSize;
    int fewestGroups;
};

class Generator {
public:
    Generator(std::span<const HandCard> hand, const TablePlay& table, std::vector<LegalPlay>& out)
        : index_(hand), handSize_(static_cast<int>(hand.size())), table_(table),
          lead_(table.tablePlayKind == CombinationKind::none), out_(out) {}

    void singles() {
        if (!sameKindOrLead(CombinationKind::single)) return;
        for (int rank = 3; rank <= kBigJoker; ++rank) {
            if (naturals(rank) >= 1) {
                emitIfWanted(CombinationKind::single, 1, rank, firstNaturals(rank, 1));
            }
        }
        // A wild three is a single 3; any other lone wild card only as the last card of a lead.
        const bool lastCardLeads = lead_ && handSize_ <= 1;
        for (const HandIndex::WildRank& wild : wildRanks()) {
            if (wild.rank == 3 || lastCardLeads) {
                emitIfWanted(CombinationKind::single, 1, 3, wild.first[1]);
            }
        }
    }

    void pairs() {
        for (int rank = 3; rank <= kBigJoker && sameKindOrLead(CombinationKind::pair); ++rank) {
            if (naturals(rank) == 0 || !wants(CombinationKind::pair, 2, rank)) continue;
            if (naturals(rank) >= 2) emit(CombinationKind::pair, 2, rank, firstNaturals(rank, 2));
            // One natural card and one wild card of any rank (of its own rank it stands for
            // nothing, but the reading is the same pair).
            for (const HandIndex::WildRank& wild : wildRanks()) {
                emit(CombinationKind::pair, 2, rank, firstNaturals(rank, 1) | wild.first[1]);
            }
        }
        // Two wild cards: a pair of 3 with a wild three among them, else the rocket.
        eachWildChoice(2, 0, 0, 0, [this](RaisedMask cards, int threes) {
            if (threes > 0) {
                emitIfWanted(CombinationKind::pair, 2, 3, cards);
            } else {
                emitIfWanted(CombinationKind::rocket, 2, 1, cards);
            }
        });
    }

    void triples() {
        if (!sameKindOrLead(CombinationKind::triple)) return;
        eachWildChoice(3, 0, 0, 0, [this](RaisedMask cards, int) {
            emitIfWanted(CombinationKind::triple, 3, 3, cards);
        });
        for (int rank = 3; rank <= kTwo; ++rank) {
            if (!wants(CombinationKind::triple, 3, rank)) continue;
            for (int n = std::min(3, naturals(rank)); n >= 1; --n) {
                withWildCards(3 - n, firstNaturals(rank, n), CombinationKind::triple, 3, rank);
            }
        }
    }

    void bombs() {
        if (table_.tablePlayKind > CombinationKind::hardBomb) return;
        eachWildChoice(4, 0, 0, 0, [this](RaisedMask cards, int threes) {
            emitIfWanted(threes == 4 ? CombinationKind::hardBomb : CombinationKind::softBomb, 4, 3,
                         cards);
        });
        for (int rank = 3; rank <= kTwo; ++rank) {
            for (int n = std::min(4, naturals(rank)); n >= 1; --n) {
                const CombinationKind kind =
                    n == 4 ? CombinationKind::hardBomb : CombinationKind::softBomb;
                if (wants(kind, 4, rank)) {
                    withWildCards(4 - n, firstNaturals(rank, n), kind, 4, rank);
                }
            }
        }
    }

    void runs(const RunShape& shape) {
        if (!sameKindOrLead(shape.kind)) return;
        for (int rank = 3; rank <= kAce; ++rank) {
            const auto r = static_cast<std::size_t>(rank);
            fewestMissing_[r + 1] =
                fewestMissing_[r] + shape.groupSize - std::min(shape.groupSize, naturals(rank));
        }
        const int mostCards = std::min(handSize_, shape.groupSize == 1 ? 12 : kReadingCards);
        for (int start = 3; start + shape.fewestGroups - 1 <= kAce; ++start) {
            // A longer run from this start lacks at least as much: stop at the first length
            // that more wild cards than held would have to fill.
            for (int groups = shape.fewestGroups;
                 start + groups - 1 <= kAce && groups * shape.groupSize <= mostCards &&
                 fewestMissingFrom(start, start + groups) <= index_.wildCount();
                 ++groups) {
                if (!wants(shape.kind, groups * shape.groupSize, start)) continue;
                run_ = {shape, groups, start};
                chooseNaturals(start, 0, 0, 0);
            }
        }
    }

private:
    struct RunWindow {
        RunShape shape{};
        int groups = 0;
        int start = 0;
    };

    int naturals(int rank) const { return index_.naturalCount[static_cast<std::size_t>(rank)]; }
    RaisedMask firstNaturals(int rank, int count) const {
        return index_.naturalFirst[static_cast<std::size_t>(rank)][static_cast<std::size_t>(count)];
    }
    std::span<const HandIndex::WildRank> wildRanks() const {
        return std::span(index_.wildRanks).first(static_cast<std::size_t>(index_.wildRankCount));
    }

    // Plays of a kind below the bombs only ever beat a table play of their own kind.
    bool sameKindOrLead(CombinationKind kind) const {
        return lead_ || table_.tablePlayKind == kind;
    }
    bool wants(CombinationKind kind, int cardCount, int lowest) const {
        return lead_ || beatsTable(kind, cardCount, lowest, table_);
    }
    void emit(CombinationKind kind, int cardCount, int lowest, RaisedMask cards) {
        out_.push_back(
            {cards, kind, static_cast<std::int8_t>(cardCount), static_cast<std::int8_t>(lowest)});
    }
    void emitIfWanted(CombinationKind kind, int cardCount, int lowest, RaisedMask cards) {
        if (wants(kind, cardCount, lowest)) emit(kind, cardCount, lowest, cards);
    }

    // Calls use(cards, wild threes among them) for every multiset of `need` wild cards taken
    // from wildRanks[from] on, added to `taken`.
    template <typename Use>
    void eachWildChoice(int need, int from, RaisedMask taken, int threes, const Use& use) const {
        if (need == 0) {
            use(taken, threes);
            return;
        }
        if (index_.wildFrom[static_cast<std::size_t>(from)] < need) return;
        const HandIndex::WildRank& wild = index_.wildRanks[static_cast<std::size_t>(from)];
        for (int k = std::min(need, wild.count); k >= 0; --k) {
            eachWildChoice(need - k, from + 1, taken | wild.first[static_cast<std::size_t>(k)],
                           threes + (wild.rank == 3 ? k : 0), use);
        }
    }

    void withWildCards(int need, RaisedMask naturalCards, CombinationKind kind, int cardCount,
                       int lowest) {
        if (need == 0) {
            emit(kind, cardCount, lowest, naturalCards);
            return;
        }
        eachWildChoice(need, 0, naturalCards, 0,
                       [&](RaisedMask cards, int) { emit(kind, cardCount, lowest, cards); });
    }

    // Picks how many natural cards each rank of the run window gives (at most a group); wild
    // cards fill the rest. The run needs a natural card, and four cards whose natural cards
    // share one rank are read as a bomb instead.
    void chooseNaturals(int rank, RaisedMask taken, int missing, int naturalRanks) {
        const RunWindow& w = run_;
        const int end = w.start + w.groups;
        const int spare = index_.wildCount() - missing - fewestMissingFrom(rank, end);
        if (spare < 0) return;
        if (spare == 0 || rank == end) {
            // No wild card to spare: every rank left gives all the natural cards it can.
            for (int r = rank; r < end; ++r) {
                taken |= firstNaturals(r, std::min(w.shape.groupSize, naturals(r)));
                naturalRanks += naturals(r) > 0 ? 1 : 0;
            }
            const int cards = w.groups * w.shape.groupSize;
            if (naturalRanks == 0 || (cards == 4 && naturalRanks == 1)) return;
            withWildCards(missing + fewestMissingFrom(rank, end), taken, w.shape.kind, cards,
                          w.start);
            return;
        }
        const int most = std::min(w.shape.groupSize, naturals(rank));
        for (int n = most; n >= 0; --n) {
            chooseNaturals(rank + 1, taken | firstNaturals(rank, n),
                           missing + w.shape.groupSize - n, naturalRanks + (n > 0 ? 1 : 0));
        }
    }

    // Cards that ranks first .. end - 1 lack for full groups even with every natural card used.
    int fewestMissingFrom(int first, int end) const {
        return fewestMissing_[static_cast<std::size_t>(end)] -
               fewestMissing_[static_cast<std::size_t>(first)];
    }

    HandIndex index_;
    int handSize_;
    const TablePlay& table_;
    bool lead_;
    std::vector<LegalPlay>& out_;
    RunWindow run_;
    // fewestMissing_[r]: what ranks 3 .. r - 1 lack for the groups of the current run shape
    // even with every natural card used; a choice that more wild cards than held would have
    // to complete is dropped as soon as that shows.
    std::array<int, kAce + 2> fewestMissing_{};
};

constexpr RunShape kPairRuns{CombinationKind::pairRun, 2, 2};
constexpr RunShape kStraights{CombinationKind::straight, 1, 3};

} // namespace

void legalPlays(std::span<const HandCard> hand, const TablePlay& table,
                std::vector<LegalPlay>& plays) {
    plays.clear();
    const std::span<const HandCard> held =
        hand.first(std::min(hand.size(), static_cast<std::size_t>(kHandCapacity)));
    Generator generator(held, table, plays);
    generator.singles();
    generator.pairs();
    generator.triples();
    generator.bombs();
    generator.runs(kPairRuns);
    generator.runs(kStraights);
}

std::optional<Reading> readingOf(const LegalPlay& play, std::span<const HandCard> hand) {
    const int count = static_cast<int>(std::min(hand.size(), std::size_t{kHandCapacity}));
    const Selection selection = selectionOf(hand, count, play.cards);
    const Readings readings = classifySelection(CombinationKind::none, selection.inUse(), count);
    for (const Reading& reading : readings.inUse()) {
        if (reading.kind == play.kind && reading.cardCount == play.cardCount &&
            reading.values[0] == play.lowest) {
            return reading;
        }
    }
    return std::nullopt;
}

TablePlay tablePlayOf(const LegalPlay& play) {
    TablePlay table;
    table.tablePlayKind = play.kind;
    table.tablePlayCount = play.cardCount;
    const int groupSize = play.kind == CombinationKind::straight  ? 1
                          : play.kind == CombinationKind::pairRun ? 2
                          : play.kind == CombinationKind::rocket  ? 1
                                                                  : play.cardCount;
    for (int j = 0; j < play.cardCount && j < kTablePlayCapacity; ++j) {
        table.tablePlayCards[static_cast<std::size_t>(j)] = (play.lowest + j / groupSize) * 256;
    }
    return table;
}

} // namespace vantrel::rules
