/*
 * Turns a hand and the table play into suggested answers, and turns a chosen answer back into hand
 * entries. buildHintList works from the rank counts of countHand, so a candidate holds ranks but
 * no positions; raiseCandidate later searches the hand as it then stands, and can fail. leadHint
 * goes the other way: it picks entries first and asks the classifier whether they lead. Both pick
 * through Picker, which keeps an entry from being raised twice.
 */
#include "rules/hints.h"

#include <algorithm>

namespace vantrel::rules {

namespace {

constexpr bool isJoker(int rank) {
    return rank == kSmallJoker || rank == kBigJoker;
}

// Bounded by the span and by kHandCapacity, so a negative count gives 0 and every later index fits
// both the hand and Raise::positions.
int usableCount(int cardCount, std::size_t size) {
    return std::clamp(cardCount, 0, std::min(static_cast<int>(size), kHandCapacity));
}

// Writes ranks in ascending order, each repeated groupSize times: first 5 with three groups of two
// gives 5 5 6 6 7 7. Once the list is full, further candidates are dropped silently, so earlier
// calls take precedence. groups * groupSize must fit in kReadingCards.
void appendRun(HintList& list, CombinationKind kind, int first, int groups, int groupSize) {
    if (list.hintCount >= kHintCapacity) return;
    HintCandidate& candidate = list.candidates[static_cast<std::size_t>(list.hintCount++)];
    candidate.kind = kind;
    int p = 0;
    for (int k = 0; k < groups; ++k) {
        for (int g = 0; g < groupSize; ++g) {
            candidate.values[static_cast<std::size_t>(p++)] = static_cast<std::int16_t>(first + k);
        }
    }
    candidate.cardCount = static_cast<std::int16_t>(p);
}

void appendEqual(HintList& list, CombinationKind kind, int rank, int count) {
    appendRun(list, kind, rank, 1, count);
}

// Pairs and triples: the next rank when enough natural cards (at least one) and wild cards
// make it, then the two.
void addEqualHints(HintList& list, CombinationKind kind, int size, int r, const HintCounts& c) {
    auto fits = [&](int rank) {
        const int natural = c.counter[static_cast<std::size_t>(rank)];
        return natural >= size || (natural >= 1 && natural + c.counter[0] >= size);
    };
    // The limit of 13 ends this step at the ace; from an ace the next rank is the two, which the
    // following line would then list a second time.
    if (r <= 13 && fits(r + 1)) appendEqual(list, kind, r + 1, size);
    if (r < kTwo && fits(kTwo)) appendEqual(list, kind, kTwo, size);
}

// Runs one rank higher, only up to the king; each missing card needs a wild card.
void addRunHint(HintList& list, CombinationKind kind, int groupSize, int groups, int r,
                const HintCounts& c) {
    // The new run ends at rank r + groups, which also bounds the counter index r + k below.
    if (r + groups > 13) return;
    int missing = 0;
    int naturalRanks = 0;
    for (int k = 1; k <= groups; ++k) {
        const int natural = c.counter[static_cast<std::size_t>(r + k)];
        missing += std::max(0, groupSize - natural);
        if (natural > 0) ++naturalRanks;
    }
    const int cards = groupSize * groups;
    // Four cards whose natural cards share one rank are a bomb to the classifier.
    if (cards == 4 && naturalRanks == 1) return;
    // missing < cards demands at least one natural card. Against 4-4-5-5-6-6, a hand with two 5s,
    // one 6 and two 7s lacks one card, so one wild card completes the run.
    if (missing < cards && missing <= c.counter[0]) appendRun(list, kind, r + 1, groups, groupSize);
}

int lowestRank(const TablePlay& table) {
    const std::span<const std::int32_t> cards = tablePlayInUse(table);
    // 0 is no card rank: buildHintList then skips the same-kind candidates, and addBombHints
    // raises its starting point to 3.
    if (cards.empty()) return 0;
    int lowest = rankOf(cards[0]);
    for (std::int32_t value : cards)
        lowest = std::min(lowest, rankOf(value));
    return lowest;
}

// Picks hand entries one at a time, each at most once.
class Picker {
public:
    Picker(std::span<const HandCard> hand, int count) : hand_(hand), count_(count) {}

    template <typename Wanted> bool pick(Wanted wanted) {
        for (int j = 0; j < count_; ++j) {
            // The scan starts at the front each time, so the first unused match wins; positions
            // are kept in order of choice, which can differ from hand order.
            if ((used_ >> j & 1) != 0 || !wanted(hand_[static_cast<std::size_t>(j)].code)) continue;
            used_ |= static_cast<RaisedMask>(1u << j);
            raise_.positions[static_cast<std::size_t>(raise_.count++)] =
                static_cast<std::int8_t>(j);
            return true;
        }
        return false;
    }
    const Raise& result() const { return raise_; }

private:
    std::span<const HandCard> hand_;
    int count_;
    RaisedMask used_ = 0;
    Raise raise_;
};

// cardCount is the size of the whole hand, not of the raise, because a lone wild card other than a
// three leads only as the last card.
bool leads(std::span<const HandCard> hand, int cardCount, const Raise& raise) {
    const Selection selection = selectionOf(hand, cardCount, raise.mask());
    return classifySelection(CombinationKind::none, selection.inUse(), cardCount).readingCount > 0;
}

} // namespace

RaisedMask Raise::mask() const {
    RaisedMask mask = 0;
    for (std::int8_t position : inUse())
        mask |= static_cast<RaisedMask>(1u << position);
    return mask;
}

HintCounts countHand(std::span<const HandCard> hand, int cardCount) {
    HintCounts counts;
    for (const HandCard& card :
         hand.first(static_cast<std::size_t>(usableCount(cardCount, hand.size())))) {
        const int rank = rankOf(card.code);
        // A rank below 3 would land in the slots kept for wild cards, and one above the big joker
        // outside the array.
        if (rank < 3 || rank > kBigJoker) continue;
        if (isWild(card.code)) {
            // A wild card adds nothing under its own rank, so a sum of natural cards and counter 0
            // never counts one card twice.
            ++counts.counter[0];
            ++counts.counter[isJoker(rank) ? 1 : 2];
            if (rank == 3) ++counts.wildThrees;
        } else {
            ++counts.counter[static_cast<std::size_t>(rank)];
        }
    }
    return counts;
}

void addBombHints(HintList& list, CombinationKind tableKind, int lowestRank,
                  const HintCounts& counts) {
    // Kinds are compared as integers, so the enumerator order of CombinationKind decides which
    // tables get which bombs.
    const int t = static_cast<int>(tableKind);
    const int wild = counts.counter[0];
    const int soft = static_cast<int>(CombinationKind::softBomb);
    const int hard = static_cast<int>(CombinationKind::hardBomb);
    if (t <= static_cast<int>(CombinationKind::triple) && wild >= 4 && counts.wildThrees < 4) {
        appendEqual(list, CombinationKind::softBomb, 3, 4);
    }
    if (t <= soft) {
        // Only a soft bomb on the table sets a floor here: against a soft bomb of 7 the loop
        // starts at 8, against lower kinds at 4.
        const int s = std::max(3, t == soft ? lowestRank : 3);
        for (int i = s + 1; i <= kTwo; ++i) {
            const int natural = counts.counter[static_cast<std::size_t>(i)];
            // Four natural cards are left to the hard bomb loop below. Two natural 9s and two wild
            // cards just reach 4.
            if (natural >= 1 && natural <= 3 && natural + wild >= 4) {
                appendEqual(list, CombinationKind::softBomb, i, 4);
            }
        }
        if (counts.wildThrees >= 4) appendEqual(list, CombinationKind::hardBomb, 3, 4);
    }
    if (t <= hard) {
        const int s = std::max(3, t == soft || t == hard ? lowestRank : 3);
        for (int i = s + 1; i <= kTwo; ++i) {
            if (counts.counter[static_cast<std::size_t>(i)] == 4) {
                appendEqual(list, CombinationKind::hardBomb, i, 4);
            }
        }
        if (counts.counter[1] == 2) appendRun(list, CombinationKind::rocket, kSmallJoker, 2, 1);
    }
}

HintList buildHintList(std::span<const HandCard> hand, int cardCount, const TablePlay& table) {
    HintList list;
    const HintCounts counts = countHand(hand, cardCount);
    const int r = lowestRank(table);
    const int a = table.tablePlayCount;
    // Same-kind candidates read the counters of r + 1 and up, so r must be a card rank.
    const bool rankable = r >= 3 && r <= kBigJoker;
    switch (table.tablePlayKind) {
    case CombinationKind::single:
        if (rankable && r <= 13 && counts.counter[static_cast<std::size_t>(r + 1)] >= 1) {
            appendEqual(list, CombinationKind::single, r + 1, 1);
        }
        if (rankable && r < kTwo && counts.counter[kTwo] >= 1) {
            appendEqual(list, CombinationKind::single, kTwo, 1);
        }
        break;
    case CombinationKind::pair:
        if (rankable) addEqualHints(list, CombinationKind::pair, 2, r, counts);
        break;
    case CombinationKind::triple:
        if (rankable) addEqualHints(list, CombinationKind::triple, 3, r, counts);
        break;
    case CombinationKind::straight:
        if (rankable && a >= 3 && a <= 12)
            addRunHint(list, CombinationKind::straight, 1, a, r, counts);
        break;
    case CombinationKind::pairRun:
        // 8 cards with lowest rank 5 are four pairs, so the candidate tried is 6-6 up to 9-9.
        if (rankable && a >= 4 && a % 2 == 0) {
            addRunHint(list, CombinationKind::pairRun, 2, a / 2, r, counts);
        }
        break;
    case CombinationKind::softBomb:
    case CombinationKind::hardBomb:
        break;
    default:
        return list; // a rocket (or no play, or no kind) leaves nothing to suggest
    }
    addBombHints(list, table.tablePlayKind, r, counts);
    return list;
}

Raise raiseCandidate(const HintCandidate& candidate, std::span<const HandCard> hand,
                     int cardCount) {
    Picker picker(hand, usableCount(cardCount, hand.size()));
    const std::span<const std::int16_t> values = candidate.cardValues();
    // addBombHints makes a bomb of 3 from wild cards alone, since its loops over natural cards
    // start at 4; natural threes must not be raised for it.
    const bool allWild =
        candidate.kind == CombinationKind::rocket ||
        (candidate.kind >= CombinationKind::softBomb && !values.empty() && values[0] == 3);
    if (allWild) {
        auto wanted = [&candidate](CardCode code) {
            if (!isWild(code)) return false;
            if (candidate.kind == CombinationKind::rocket) return isJoker(rankOf(code));
            if (candidate.kind == CombinationKind::hardBomb) return rankOf(code) == 3;
            return true;
        };
        for (std::size_t k = 0; k < values.size(); ++k) {
            if (!picker.pick(wanted)) return Raise{};
        }
        return picker.result();
    }
    for (std::int16_t value : values) {
        // Each value tries its natural card before spending a wild one: for 8-8 with one natural
        // 8, the second value falls through to a wild card.
        const bool found = picker.pick([value](CardCode code) {
            return !isWild(code) && rankOf(code) == value;
        }) || picker.pick([](CardCode code) { return isWild(code); });
        if (!found) return Raise{};
    }
    return picker.result();
}

Raise leadHint(std::span<const HandCard> hand, int cardCount) {
    const int n = usableCount(cardCount, hand.size());
    auto group = [&](auto wanted) {
        Picker picker(hand, n);
        while (picker.pick(wanted)) {
        }
        return picker.result();
    };
    auto ofRank = [](int rank) { return [rank](CardCode code) { return rankOf(code) == rank; }; };

    if (n == 2) {
        const Raise jokers = group([](CardCode code) { return isJoker(rankOf(code)); });
        if (jokers.count == 2 && leads(hand, n, jokers)) return jokers;
    }
    // Low cards first, the threes and jokers kept for later.
    static constexpr std::array<int, 15> order = {4,  5,  6,  7,  8, 9,           10,       11,
                                                  12, 13, 14, 15, 3, kSmallJoker, kBigJoker};
    for (int rank : order) {
        const Raise cards = group(ofRank(rank));
        // The group holds all cards of the rank, natural and wild alike; more than four are passed
        // over whole, not cut down to four.
        if (cards.count >= 1 && cards.count <= 4 && leads(hand, n, cards)) return cards;
    }
    for (int j = 0; j < n; ++j) {
        Raise one;
        one.positions[0] = static_cast<std::int8_t>(j);
        one.count = 1;
        if (leads(hand, n, one)) return one;
    }
    if (n >= 2) {
        Raise two;
        two.positions = {0, 1};
        two.count = 2;
        if (leads(hand, n, two)) return two;
    }
    return Raise{};
}

} // namespace vantrel::rules
