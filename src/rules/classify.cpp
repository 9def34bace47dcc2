#include "rules/classify.h"

#include <algorithm>
#include <optional>

namespace vantrel::rules {

namespace {

constexpr bool validRank(int rank) {
    return rank >= 3 && rank <= kBigJoker;
}

// The counters and where the natural cards lie, which rules out most runs before any start
// rank is tried.
struct SelectionCounts {
    RankCounts counts{};
    int lowestNatural = kBigJoker + 1;
    int highestNatural = 0;
    int mostOfOneRank = 0;
};

std::optional<SelectionCounts> countSelection(std::span<const CardCode> selection) {
    SelectionCounts c;
    for (CardCode code : selection) {
        const int rank = rankOf(code);
        if (!validRank(rank)) return std::nullopt;
        if (isWild(code)) {
            ++c.counts[0];
            ++c.counts[rank == 3 ? 2 : 1];
        } else {
            const int held = ++c.counts[static_cast<std::size_t>(rank)];
            c.lowestNatural = std::min(c.lowestNatural, rank);
            c.highestNatural = std::max(c.highestNatural, rank);
            c.mostOfOneRank = std::max(c.mostOfOneRank, held);
        }
    }
    return c;
}

// The readings are written into the caller's table, which is then returned as it stands:
// a table of ten readings is a kilobyte, and copying it per selection was most of the time
// of classifying small selections.

// Sets the only reading: `count` equal values, `wild` of them stood for by wild cards.
void setEqual(Readings& table, CombinationKind kind, int count, int value, int wild) {
    Reading& reading = table.readings[0];
    reading.kind = kind;
    reading.cardCount = static_cast<std::int16_t>(count);
    reading.wildCount = static_cast<std::int16_t>(wild);
    std::fill_n(reading.values.begin(), count, static_cast<std::int16_t>(value));
    std::fill_n(reading.stoodFor.begin(), wild, static_cast<std::int16_t>(value));
    table.readingCount = 1;
}

void setRocket(Readings& table) {
    Reading& reading = table.readings[0];
    reading.kind = CombinationKind::rocket;
    reading.cardCount = 2;
    reading.wildCount = 2;
    reading.values[0] = reading.stoodFor[0] = 1;
    reading.values[1] = reading.stoodFor[1] = 2;
    table.readingCount = 1;
}

// The readings of one to four cards that stop before the runs are tried. True when the
// selection is decided (`table`, empty or not, is its classification); false: try the runs.
bool shortReading(Readings& table, CombinationKind tableKind, std::span<const CardCode> selection,
                  int ownCardCount, const RankCounts& counts) {
    const int n = static_cast<int>(selection.size());
    const int wild = counts[0];
    switch (n) {
    case 1: {
        const CardCode card = selection[0];
        if (!isWild(card)) {
            setEqual(table, CombinationKind::single, 1, rankOf(card), 0);
        } else if (counts[2] == 1 || (ownCardCount <= 1 && tableKind == CombinationKind::none)) {
            setEqual(table, CombinationKind::single, 1, 3, 1);
        }
        return true;
    }
    case 2: {
        if (wild == 2) {
            if (counts[2] == 0) {
                setRocket(table);
            } else {
                setEqual(table, CombinationKind::pair, 2, 3, 2);
            }
            return true;
        }
        const int first = rankOf(selection[0]);
        const int second = rankOf(selection[1]);
        // A natural and a wild card of one rank: the wild card stands for nothing.
        if (first == second) {
            setEqual(table, CombinationKind::pair, 2, first, 0);
        } else if (wild == 1) {
            const int natural = isWild(selection[0]) ? second : first;
            setEqual(table, CombinationKind::pair, 2, natural, 1);
        }
        return true;
    }
    case 3:
        if (wild != 3) return false;
        setEqual(table, CombinationKind::triple, 3, 3, 3);
        return true;
    case 4:
        if (wild == 4) {
            setEqual(table, counts[2] == 4 ? CombinationKind::hardBomb : CombinationKind::softBomb,
                     4, 3, 4);
            return true;
        }
        for (int v = 3; v <= kTwo; ++v) {
            if (wild + counts[static_cast<std::size_t>(v)] == 4) {
                setEqual(table, wild == 0 ? CombinationKind::hardBomb : CombinationKind::softBomb,
                         4, v, wild);
                return true;
            }
        }
        return false;
    default:
        return false;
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
    // A start fits when no rank of its window holds more natural cards than a group takes and
    // the wild cards cover the missing ones. The window slides one rank at a time, so each
    // start costs two counter updates instead of a walk over the window; the reading is only
    // written for a start that fits.
    const int lastStart = highestRank - groups + 1;
    if (lastStart < 3) return false;
    auto missingAt = [&](int rank) { return groupSize - counts[static_cast<std::size_t>(rank)]; };
    int missing = 0;
    int crowded = 0; // ranks of the window with more natural cards than a group
    for (int r = 3; r < 3 + groups - 1; ++r) {
        missing += missingAt(r);
        crowded += missingAt(r) < 0;
    }
    bool added = false;
    for (int start = 3; start <= lastStart; ++start) {
        const int entering = start + groups - 1;
        missing += missingAt(entering);
        crowded += missingAt(entering) < 0;
        if (start > 3) {
            missing -= missingAt(start - 1);
            crowded -= missingAt(start - 1) < 0;
        }
        if (table.readingCount >= kReadingCapacity) break;
        // Natural cards outside the window leave a deficit no wild card covers, so a fitting
        // start uses every card of the selection.
        if (crowded > 0 || (missing > 0 && missing > counts[0])) continue;
        Reading& reading = table.readings[static_cast<std::size_t>(table.readingCount++)];
        reading = Reading{};
        int p = 0;
        int u = 0;
        for (int r = start; r <= entering; ++r) {
            const int deficit = missingAt(r);
            std::fill_n(reading.stoodFor.begin() + u, deficit, static_cast<std::int16_t>(r));
            u += deficit;
            std::fill_n(reading.values.begin() + p, groupSize, static_cast<std::int16_t>(r));
            p += groupSize;
        }
        reading.kind = kind;
        reading.cardCount = static_cast<std::int16_t>(p);
        reading.wildCount = static_cast<std::int16_t>(u);
        added = true;
    }
    return added;
}

Readings classifySelection(CombinationKind tableKind, std::span<const CardCode> selection,
                           int ownCardCount) {
    // One table for every way out, so that it is built in the caller's place.
    Readings table;
    const int n = static_cast<int>(selection.size());
    if (n < 1 || n > kReadingCards) return table;
    const std::optional<SelectionCounts> selected = countSelection(selection);
    if (!selected) return table;
    const RankCounts& counts = selected->counts;
    if (shortReading(table, tableKind, selection, ownCardCount, counts)) return table;

    const int wild = counts[0];
    auto attempt = [&](const RunShape& shape) {
        const int groups = n / shape.groupSize;
        // Natural cards spread wider than the run, or more of one rank than a group takes,
        // fit no start; findRuns would try every start to find that out.
        const bool mayFit = selected->highestNatural - selected->lowestNatural < groups &&
                            selected->mostOfOneRank <= shape.groupSize;
        if (mayFit && shapeFits(shape, n, wild)) {
            findRuns(table, shape.kind, shape.groupSize, groups, shape.highestRank, counts);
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
    return beatsTable(reading.kind, reading.cardCount, reading.values[0], table);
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
