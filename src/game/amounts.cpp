/*
 * Writes amounts as text and reads the number at the start of a text, with no state kept between
 * calls.
 */
#include "game/amounts.h"

#include <array>
#include <cstdio>
#include <cstdlib>

namespace vantrel::game {

std::string FormatAmount(double amount) {
    std::array<char, 32> text{};
    // The longest results, such as -1.23456789012345E-100, have 22 characters, so the buffer holds
    // them with their closing null.
    std::snprintf(text.data(), text.size(), "%.15G", amount);
    return text.data();
}

// Scans the number itself and hands strtod only that part, so forms strtod would accept, such as
// "inf" or "0x1F", give 0.
double LeadingNumber(std::string_view text) {
    std::size_t at = 0;
    const auto digitAt = [&](std::size_t i) {
        return i < text.size() && text[i] >= '0' && text[i] <= '9';
    };
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    const std::size_t start = at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    const std::size_t digits = at;
    while (digitAt(at))
        ++at;
    bool any = at > digits;
    if (at < text.size() && text[at] == '.') {
        ++at;
        const std::size_t fraction = at;
        while (digitAt(at))
            ++at;
        any = any || at > fraction;
    }
    if (!any) return 0;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        std::size_t exponent = at + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
        // An exponent counts only with a digit behind it: "12e+" reads as 12.
        if (digitAt(exponent)) {
            at = exponent;
            while (digitAt(at))
                ++at;
        }
    }
    // The copy gives strtod the closing null that a string_view may lack.
    return std::strtod(std::string(text.substr(start, at - start)).c_str(), nullptr);
}

} // namespace vantrel::game
