#include "rules/classify.h"

#include <algorithm>
#include <optional>

namespace vantrel::rules {

namespace {

constexpr bool validRank(int rank) {
    return rank >= 3 && rank <= kBigJoker;
}

std::optional<RankCounts> countSelection(std::span<const CardCode> selection) {
    RankCounts counts{};
    for (CardCode code : selection) {
        const int rank = rankOf(code);
        if (!validRank(rank)) return std::nullopt;
        if (isWild(code)) {
            ++counts[0];
            ++counts[rank == 3 ? 2 : 1];
        } else {
            ++counts[static_cast<std::size_t>(rank)];
        }
    }
    return counts;
}

// A reading of `count` equal values, `wild` of them stood for by wild cards.
Readings single(CombinationKind kind, int count, int value, int wild) {
    Readings table;
    Reading& reading = table.readings[0];
    reading.kind = kind;
    reading.cardCount = static_cast<std::int16_t>(count);
    reading.wildCount = static_cast<std::int16_t>(wild);
    std::fill_n(reading.values.begin(), count, static_cast<std::int16_t>(value));
    std::fill_n(reading.stoodFor.begin(), wild, static_cast<std::int16_t>(value));
    table.readingCount = 1;
    return table;
}

Readings rocket() {
    Readings table;
    Reading& reading = table.readings[0];
    reading.kind = CombinationKind::rocket;
    reading.cardCount = 2;
    reading.wildCount = 2;
    reading.values[0] = reading.stoodFor[0] = 1;
    reading.values[1] = reading.stoodFor[1] = 2;
    table.readingCount = 1;
    return table;
}

// The readings of one to four cards that stop before the runs are tried.
std::optional<Readings> shortReading(CombinationKind tableKind, std::span<const CardCode> selection,
                                     int ownCardCount, const RankCounts& counts) {
    const int n = static_cast<int>(selection.size());
    const int wild = counts[0];
    switch (n) {
    case 1: {
        const CardCode card = selection[0];
        if (!isWild(card)) return single(CombinationKind::single, 1, rankOf(card), 0);
        if (counts[2] == 1) return single(CombinationKind::single, 1, 3, 1);
        if (ownCardCount <= 1 && tableKind == CombinationKind::none) {
            return single(CombinationKind::single, 1, 3, 1);
        }
        return Readings{};
    }
    case 2: {
        if (wild == 2) {
            return counts[2] == 0 ? rocket() : single(CombinationKind::pair, 2, 3, 2);
        }
        const int first = rankOf(selection[0]);
        const int second = rankOf(selection[1]);
        // A natural and a wild card of one rank: the wild card stands for nothing.
        if (first == second) return single(CombinationKind::pair, 2, first, 0);
        if (wild == 1) {
            const int natural = isWild(selection[0]) ? second : first;
            return single(CombinationKind::pair, 2, natural, 1);
        }
        return Readings{};
    }
    case 3:
        if (wild == 3) return single(CombinationKind::triple, 3, 3, 3);
        return std::nullopt;
    case 4:
        if (wild == 4) {
            return single(counts[2] == 4 ? CombinationKind::hardBomb : CombinationKind::softBomb, 4,
                          3, 4);
        }
        for (int v = 3; v <= kTwo; ++v) {
            if (wild + counts[static_cast<std::size_t>(v)] == 4) {
                return wild == 0 ? single(CombinationKind::hardBomb, 4, v, 0)
                                 : single(CombinationKind::softBomb, 4, v, wild);
            }
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

struct RunShape {
    CombinationKind kind;
    int groupSize;
    int highestRank;
};

constexpr RunShape kTripleShape{CombinationKind::triple, 3, kTwo};
constexpr RunShape kPairRunShape{CombinationKind::pairRun, 2, kAce};
constexpr RunShape kStraightShape{CombinationKind::straight, 1, kAce};

bool shapeFits(const RunShape& shape, int n, int wild) {
    switch (shape.kind) {
    case CombinationKind::triple:
        return n == 3 && wild != 3;
    case CombinationKind::pairRun:
        return n % 2 == 0 && n >= 4 && wild != n;
    default:
        return n >= 3 && n <= 12 && wild != n;
    }
}

} // namespace

bool findRuns(Readings& table, CombinationKind kind, int groupSize, int groups, int highestRank,
              const RankCounts& counts) {
    if (groupSize < 1 || groups < 1 || groupSize * groups > kReadingCards ||
        highestRank > kBigJoker) {
        return false;
    }
    bool added = false;
    for (int start = 3; start <= highestRank - groups + 1; ++start) {
        if (table.readingCount >= kReadingCapacity) break;
        RankCounts left = counts;
        Reading reading;
        int p = 0;
        int u = 0;
        bool filled = true;
        for (int k = 0; k < groups && filled; ++k) {
            const auto r = static_cast<std::size_t>(start + k);
            left[r] -= groupSize;
            if (left[r] > 0) {
                filled = false; // more natural cards of this rank than the group takes
            } else if (left[r] < 0) {
                const int deficit = -left[r];
                left[0] -= deficit;
                if (left[0] < 0) {
                    filled = false;
                } else {
                    std::fill_n(reading.stoodFor.begin() + u, deficit,
                                static_cast<std::int16_t>(r));
                    u += deficit;
                    left[r] = 0;
                }
            }
            std::fill_n(reading.values.begin() + p, groupSize, static_cast<std::int16_t>(r));
            p += groupSize;
        }
        // Natural cards outside the window leave a deficit no wild card covers, so a filled
        // start has used every card of the selection.
        if (!filled) continue;
        reading.kind = kind;
        reading.cardCount = static_cast<std::int16_t>(p);
        reading.wildCount = static_cast<std::int16_t>(u);
        table.readings[static_cast<std::size_t>(table.readingCount++)] = reading;
        added = true;
    }
    return added;
}

Readings classifySelection(CombinationKind tableKind, std::span<const CardCode> selection,
                           int ownCardCount) {
    const int n = static_cast<int>(selection.size());
    if (n < 1 || n > kReadingCards) return Readings{};
    const std::optional<RankCounts> counts = countSelection(selection);
    if (!counts) return Readings{};
    if (std::optional<Readings> early = shortReading(tableKind, selection, ownCardCount, *counts)) {
        return *early;
    }

    Readings table;
    const int wild = (*counts)[0];
    auto attempt = [&](const RunShape& shape) {
        if (shapeFits(shape, n, wild)) {
            findRuns(table, shape.kind, shape.groupSize, n / shape.groupSize, shape.highestRank,
                     *counts);
        }
    };
    switch (tableKind) {
    case CombinationKind::none:
        attempt(kTripleShape);
        attempt(kPairRunShape);
        attempt(kStraightShape);
        break;
    case CombinationKind::triple:
        attempt(kTripleShape);
        break;
    case CombinationKind::pairRun:
        attempt(kPairRunShape);
        break;
    case CombinationKind::straight:
        attempt(kStraightShape);
        break;
    default:
        break;
    }
    return table;
}

bool beats(const Reading& reading, const TablePlay& table) {
    const auto kind = static_cast<int>(reading.kind);
    const auto tableKind = static_cast<int>(table.tablePlayKind);
    if (kind != tableKind)
        return kind >= static_cast<int>(CombinationKind::softBomb) && kind > tableKind;
    if (reading.cardCount != table.tablePlayCount) return false;
    const int r = rankOf(table.tablePlayCards[0]);
    const int v = reading.values[0];
    switch (reading.kind) {
    case CombinationKind::single:
    case CombinationKind::pair:
    case CombinationKind::triple:
        return v == r + 1 || (v == kTwo && r != kTwo);
    case CombinationKind::straight:
    case CombinationKind::pairRun:
        return v == r + 1;
    case CombinationKind::softBomb:
    case CombinationKind::hardBomb:
        return v > r;
    default:
        return false;
    }
}

bool accepts(const Reading& reading, const TablePlay& table) {
    return table.tablePlayKind == CombinationKind::none || beats(reading, table);
}

AcceptedReadings acceptedReadings(const Readings& readings, const TablePlay& table) {
    AcceptedReadings list;
    for (int i = 0; i < readings.readingCount; ++i) {
        if (accepts(readings.readings[static_cast<std::size_t>(i)], table)) {
            list.index[static_cast<std::size_t>(list.count++)] = static_cast<std::int16_t>(i);
        }
    }
    return list;
}

std::string readingText(const Reading& reading) {
    return cardText(reading.cardValues());
}

} // namespace vantrel::rules
