// Where a dialog of the table opens: over the table when the table is on the screen's work area,
// over the work area otherwise, and never past the work area's edges.
#include "ui/window/dialog_place.h"

#include <QRect>
#include <gtest/gtest.h>
#include <optional>

namespace {

using vantrel::table::centredPlace;

struct PlaceRow {
    const char* name;
    QSize dialog;
    std::optional<QRect> table;
    QRect area;
    QRect expected;
};

class DialogPlace : public testing::TestWithParam<PlaceRow> {};

TEST_P(DialogPlace, CentresOverTheTableAndKeepsInsideTheWorkArea) {
    const PlaceRow& row = GetParam();
    EXPECT_EQ(centredPlace(row.dialog, row.table, row.area), row.expected);
}

const QRect kFull{0, 0, 1024, 768};
const QRect kSmall{0, 0, 800, 600};

INSTANTIATE_TEST_SUITE_P(
    Cases, DialogPlace,
    testing::Values(
        PlaceRow{"OverTheTable", {280, 132}, QRect(0, 0, 1024, 768), kFull, {372, 318, 280, 132}},
        PlaceRow{
            "OverAMovedTable", {280, 132}, QRect(100, 50, 600, 400), kFull, {260, 184, 280, 132}},
        PlaceRow{"TableNotShown", {600, 430}, std::nullopt, kSmall, {100, 85, 600, 430}},
        // A table measured before it was mapped: a sliver at the origin.
        PlaceRow{"TableNotMeasuredYet", {600, 430}, QRect(0, 0, 2, 2), kSmall, {0, 0, 600, 430}},
        PlaceRow{"TableOffTheScreen",
                 {600, 430},
                 QRect(-2000, -2000, 1024, 768),
                 kSmall,
                 {100, 85, 600, 430}},
        PlaceRow{"TableLargerThanTheScreen",
                 {600, 430},
                 QRect(0, 0, 1024, 768),
                 kSmall,
                 {200, 169, 600, 430}},
        PlaceRow{"TablePartlyOffTheRight",
                 {600, 430},
                 QRect(500, 0, 1024, 768),
                 kFull,
                 {424, 169, 600, 430}},
        PlaceRow{"WorkAreaBelowAPanel",
                 {280, 132},
                 QRect(0, 0, 800, 600),
                 QRect(0, 30, 800, 570),
                 {260, 234, 280, 132}},
        PlaceRow{"DialogLargerThanTheArea",
                 {900, 700},
                 QRect(0, 0, 800, 600),
                 kSmall,
                 {0, 0, 900, 700}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
