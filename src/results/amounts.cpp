/*
 * Turns amounts into display text and text into numbers through the game code, and keeps the
 * titles of levels 1 to 40, built once on the first call and shared afterwards.
 */
#include "results/results.h"

#include "game/amounts.h"

#include <array>

namespace vantrel::results {

QString FormatAmount(double amount) {
    return QString::fromStdString(game::FormatAmount(amount));
}

double NumberValue(const QString& text) {
    return game::LeadingNumber(text.toStdString());
}

const std::array<QString, 40>& levelNames() {
    static const std::array<QString, 40> names = [] {
        static const std::array<const char*, 10> numerals = {"",   "一", "二", "三", "四",
                                                             "五", "六", "七", "八", "九"};
        std::array<QString, 40> built;
        // Level n lies at index n - 1. The digit one is not spelled before ten: 10 gives 第十级, 23
        // gives 第二十三级 and 40 gives 第四十级.
        for (int level = 1; level <= 40; ++level) {
            const int tens = level / 10;
            const int units = level % 10;
            QString numeral;
            if (tens > 1) numeral += QString::fromUtf8(numerals[std::size_t(tens)]);
            if (tens > 0) numeral += QStringLiteral("十");
            numeral += QString::fromUtf8(numerals[std::size_t(units)]);
            built[std::size_t(level - 1)] = QStringLiteral("第") + numeral + QStringLiteral("级");
        }
        return built;
    }();
    return names;
}

} // namespace vantrel::results
