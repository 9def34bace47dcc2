#include "rules/refusal.h"

#include "rules/classify.h"

#include <algorithm>
#include <vector>

namespace vantrel::rules {

namespace {

// `count` card values from `first` up, `groupSize` of each rank; a count no reading can hold
// gives a reading that beats nothing.
Reading candidate(CombinationKind kind, int count, int first, int groupSize) {
    Reading reading;
    reading.kind = kind;
    reading.cardCount = static_cast<std::int16_t>(std::clamp(count, 0, kReadingCards));
    for (int j = 0; j < reading.cardCount; ++j)
        reading.values[static_cast<std::size_t>(j)] =
            static_cast<std::int16_t>(first + j / groupSize);
    return reading;
}

// One rank for the whole play: every rank up to `highest` whose play of the table's kind and
// count beats it.
std::string neededOfOneRank(const char* name, int highest, const TablePlay& table) {
    std::vector<int> ranks;
    for (int v = 3; v <= highest; ++v)
        if (beats(candidate(table.tablePlayKind, table.tablePlayCount, v, table.tablePlayCount),
                  table))
            ranks.push_back(v);
    if (ranks.empty()) return "需要 炸弹";
    std::string text = std::string("需要 ") + name;
    for (std::size_t k = 0; k < ranks.size(); ++k)
        text += (k == 0 ? "" : " 或") + cardText(ranks[k]);
    return text;
}

// A run is beaten only by the run of the same length one rank higher.
std::string neededRun(const char* name, int groupSize, const TablePlay& table) {
    const Reading next = candidate(table.tablePlayKind, table.tablePlayCount,
                                   rankOf(table.tablePlayCards[0]) + 1, groupSize);
    const int last = next.values[static_cast<std::size_t>(std::max(next.cardCount - 1, 0))];
    if (last > kAce || !beats(next, table)) return "需要 炸弹";
    return std::string("需要 ") + name + cardText(next.cardValues());
}

std::string needed(const TablePlay& table) {
    switch (table.tablePlayKind) {
    case CombinationKind::single:
        return neededOfOneRank("一张", kBigJoker, table);
    case CombinationKind::pair:
        return neededOfOneRank("一对", kBigJoker, table);
    case CombinationKind::triple:
        return neededOfOneRank("三张", kTwo, table);
    case CombinationKind::straight:
        return neededRun("顺子", 1, table);
    case CombinationKind::pairRun:
        return neededRun("连对", 2, table);
    case CombinationKind::rocket:
        return "火箭最大";
    default:
        return "需要 更大的炸弹";
    }
}

} // namespace

std::string refusalReason(std::span<const CardCode> selection, int ownCardCount,
                          const TablePlay& table) {
    const Readings readings = classifySelection(table.tablePlayKind, selection, ownCardCount);
    if (acceptedReadings(readings, table).count > 0) return {};
    // Following, the classifier looks only for the table's kind; whether the cards form any
    // combination at all is what a lead would make of them.
    const bool combination =
        readings.readingCount > 0 ||
        classifySelection(CombinationKind::none, selection, ownCardCount).readingCount > 0;
    if (!combination || table.tablePlayKind == CombinationKind::none) return "牌型不符";
    return needed(table);
}

} // namespace vantrel::rules
