/*
 * Turns a one-bit mask into its bit position, and rank values into captions that the span overload
 * joins by calling the single-value one.
 */
#include "rules/card.h"

#include <array>
#include <string_view>

namespace vantrel::rules {

std::uint8_t bitIndex(std::int16_t mask) {
    std::uint8_t index = 0;
    // Each halving moves the set bit down one place: 8 goes to 4, 2, 1 and gives 3. Zero and
    // negative masks skip the loop.
    while (mask > 1) {
        mask = static_cast<std::int16_t>(mask / 2);
        ++index;
    }
    return index;
}

std::string cardText(int value) {
    static constexpr std::array<std::string_view, 15> texts = {" 3", " 4", " 5",  " 6",    " 7",
                                                               " 8", " 9", " 10", " J",    " Q",
                                                               " K", " A", " 2",  " 小王", " 大王"};
    if (value < 3 || value > kBigJoker) return {};
    return std::string(texts[static_cast<std::size_t>(value - 3)]);
}

std::string cardText(std::span<const std::int16_t> values) {
    std::string text;
    for (std::int16_t value : values)
        text += cardText(value);
    return text;
}

} // namespace vantrel::rules
