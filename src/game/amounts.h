// Amounts of money as the table writes them.
#pragma once

#include <string>
#include <string_view>

namespace vantrel::game {

// Up to fifteen significant digits, no trailing zeros, an exponent only for very large or small
// amounts: 1250, 0.5, 1E+20.
std::string FormatAmount(double amount);

// The number a text starts with (spaces, a sign, digits with a point, an exponent), 0 when it
// starts with none: " 12abc" is 12.
double LeadingNumber(std::string_view text);

} // namespace vantrel::game
