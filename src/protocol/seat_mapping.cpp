/*
 * Translates seat codes into table positions counted from the own seat, and searches the shared
 * table by account or wealth. The own seat code is kept in seats[0], so it must be set before the
 * one-argument position gives meaningful results.
 */
#include <algorithm>

#include "protocol/table_state.h"

namespace vantrel::protocol {

std::uint8_t seatIndex(std::uint8_t seatCode) {
    std::uint8_t code = seatCode & 0x0F;
    std::uint8_t index = 0;
    // Counts the halvings down to 1, so codes 1, 2, 4 and 8 give 0, 1, 2 and 3; code 0 gives 0.
    while (code > 1) {
        code /= 2;
        ++index;
    }
    return index;
}

int position(std::uint8_t seatCode, std::uint8_t ownCode) {
    // Adding 4 keeps the remainder from going negative: code 1 seen from own code 4 is (0 + 4 - 2)
    // % 4 = 2.
    return (seatIndex(seatCode) + 4 - seatIndex(ownCode)) % 4;
}

int position(std::uint8_t seatCode) { return position(seatCode, ownSeatCode()); }

std::uint8_t ownSeatCode() { return table.seats[0].seatCode; }

void SetOwnSeatCode(std::uint8_t seatCode) { table.seats[0].seatCode = seatCode; }

std::vector<int> FindPositionByAccount(std::string_view name, int first, int last) {
    std::vector<int> found;
    // An empty name would otherwise match every seat without an account.
    if (name.empty()) return found;
    for (int p = std::max(first, 0); p <= std::min(last, kPositions - 1); ++p) {
        if (table.seats[p].account == name) found.push_back(p);
    }
    return found;
}

std::int32_t SmallestSeatWealth(const std::array<std::int32_t, kPositions>& wealth) {
    // Zero means none found yet, and is also the result when no value is positive.
    std::int32_t smallest = 0;
    for (std::int32_t value : wealth) {
        if (value > 0 && (smallest == 0 || value < smallest)) smallest = value;
    }
    return smallest;
}

std::int32_t SmallestSeatWealth() { return SmallestSeatWealth(table.seatWealth); }

}  // namespace vantrel::protocol
