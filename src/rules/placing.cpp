/*
 * Lays selected cards out in the order of a reading's values and records what each wild card
 * stands for. placeReading makes the layout; tablePlayOf must then get that Placement with the
 * same reading and selection, since its taken entries are indexes into the selection.
 * findSentReading goes the other way: from cards in value order and their wild records it finds
 * the reading that was meant, building the expected records with the same wildRecord.
 */
#include "rules/placing.h"

namespace vantrel::rules {

namespace {

// The rank stood for goes into the high four bits of byte 0, where ranks above 15 wrap: the big
// joker, 17, gives 272, which is cut to 16, so those bits read 1. standsFor undoes this.
WildRecord wildRecord(CardCode code, int stoodFor) {
    const auto byte = [code](int k) { return static_cast<std::uint8_t>((code >> (8 * k)) & 0xFF); };
    return {static_cast<std::uint8_t>((stoodFor * 16 + suitBit(code)) & 0xFF), byte(1), byte(2),
            byte(3)};
}

// The three mark is the client's own bookkeeping and only the low four bits of the slot
// travel, so a record is compared on what both sides know of the card.
bool sameRecord(const WildRecord& sent, const WildRecord& expected) {
    return sent[0] == expected[0] && sent[1] == expected[1] &&
           (sent[2] & 0x0F) == (expected[2] & 0x0F) && (sent[3] & 0x0F) == (expected[3] & 0x0F);
}

} // namespace

std::optional<Placement> placeReading(const Reading& reading, std::span<const CardCode> selected) {
    const int n = reading.cardCount;
    // With equal counts and no card used twice, a successful placement covers every selected card.
    if (n < 0 || n > kReadingCards || static_cast<std::size_t>(n) != selected.size()) {
        return std::nullopt;
    }
    Placement placement;
    placement.kind = reading.kind;
    placement.cardCount = static_cast<std::int16_t>(n);
    std::array<bool, kReadingCards> used{};
    auto takeFirst = [&](auto wanted) -> int {
        for (int k = 0; k < n; ++k) {
            if (!used[static_cast<std::size_t>(k)] &&
                wanted(selected[static_cast<std::size_t>(k)])) {
                used[static_cast<std::size_t>(k)] = true;
                return k;
            }
        }
        return -1;
    };
    for (int j = 0; j < n; ++j) {
        const int v = reading.values[static_cast<std::size_t>(j)];
        // A wild card of rank v matches here too and still gets a record below, standing for its
        // own rank. For 5-6-7 from the selection 7, 5, wild joker, taken becomes 1, 2, 0.
        int k = takeFirst([v](CardCode code) { return rankOf(code) == v; });
        // The first wild card not yet used: the one at "list position n - w + i" can be one
        // that an earlier position already took by its own rank.
        if (k < 0) k = takeFirst([](CardCode code) { return isWild(code); });
        if (k < 0) return std::nullopt;
        const CardCode code = selected[static_cast<std::size_t>(k)];
        placement.taken[static_cast<std::size_t>(j)] = static_cast<std::int8_t>(k);
        placement.slots[static_cast<std::size_t>(j)] =
            static_cast<std::uint8_t>(serverSlot(code) & 0x0F);
        if (isWild(code)) {
            placement.wildRecords[static_cast<std::size_t>(placement.wildCount++)] =
                wildRecord(code, v);
        }
    }
    return placement;
}

std::optional<int> findSentReading(const Readings& readings, CombinationKind kind,
                                   std::span<const CardCode> cardsByPosition,
                                   std::span<const WildRecord> wildRecords) {
    auto names = [&](const Reading& reading) {
        if (reading.kind != kind ||
            static_cast<std::size_t>(reading.cardCount) != cardsByPosition.size()) {
            return false;
        }
        // i advances only on wild cards, so the records must follow the order of the wild cards'
        // positions; the final comparison refuses surplus records.
        std::size_t i = 0;
        for (std::size_t j = 0; j < cardsByPosition.size(); ++j) {
            const CardCode code = cardsByPosition[j];
            const int v = reading.values[j];
            if (!isWild(code)) {
                if (rankOf(code) != v) return false;
                continue;
            }
            if (i >= wildRecords.size() || !sameRecord(wildRecords[i], wildRecord(code, v))) {
                return false;
            }
            ++i;
        }
        return i == wildRecords.size();
    };
    for (int k = 0; k < readings.readingCount; ++k) {
        if (names(readings.readings[static_cast<std::size_t>(k)])) return k;
    }
    return std::nullopt;
}

int standsFor(int stoodForBits, CombinationKind kind) {
    const int bits = stoodForBits & 0x0F;
    if (kind == CombinationKind::rocket) return 0;
    if (bits >= 3) return bits;
    // In a pair a wild card can stand for a joker, whose rank does not fit in four bits: 0 is read
    // as the small joker and 1 as the big one.
    return kind == CombinationKind::pair && bits <= 1 ? kSmallJoker + bits : 0;
}

TablePlay tablePlayOf(const Reading& reading, std::span<const CardCode> selected,
                      const Placement& placement) {
    TablePlay table;
    if (placement.cardCount < 0 ||
        static_cast<std::size_t>(placement.cardCount) != selected.size()) {
        return table;
    }
    table.tablePlayKind = reading.kind;
    table.tablePlayCount = placement.cardCount;
    for (int j = 0; j < placement.cardCount; ++j) {
        const CardCode code =
            selected[static_cast<std::size_t>(placement.taken[static_cast<std::size_t>(j)])];
        const int v = reading.values[static_cast<std::size_t>(j)];
        // A wild card is stored with the rank it stands for and no suit: standing for a 6 it
        // becomes 1536.
        table.tablePlayCards[static_cast<std::size_t>(j)] =
            v * 256 + (isWild(code) ? 0 : suitBit(code));
    }
    return table;
}

} // namespace vantrel::rules
