/*
 * Converts between amounts and their display text by passing QString through std::string to the
 * game's own routines.
 */
#include "game/amounts.h"

#include "ui/results/results.h"

#include <array>

namespace vantrel::results {

QString FormatAmount(double amount) {
    return QString::fromStdString(game::FormatAmount(amount));
}

double NumberValue(const QString& text) {
    return game::LeadingNumber(text.toStdString());
}

} // namespace vantrel::results
