// A started table window with four seated players (own seat code 1, so seat codes 1, 2, 4, 8 are
// positions 0..3), the end-of-play handlers installed and the notice window's calls recorded.
#pragma once

#include "protocol/wire/server_messages.h"
#include "table_window.h"

#include <QString>
#include <QStringList>
#include <array>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Failures show the text, not its code units.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

class SeatedTable : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static QStringList Lines(const class QListWidget* list);
    static QStringList Sysmsg(int list);

    std::unique_ptr<TableWindow> window_;
    QStringList noticeTexts_; // SetOtherExitText
    int noticesShown_ = 0;    // ShowOtherExit
    int noticeFontSize_ = 0;  // SetOtherExitFontSize
    QStringList sounds_;      // file names the sound device was asked to play
};

// One result frame; the rest of its fields zero.
vantrel::wire::Frame ResultFrame(const vantrel::wire::GameResult& result);

// The four results of the golden game, in the order they arrive: the own seat won with spring,
// a soft bomb and hard "ti"; seat 2 lost paying for all with 16 cards left (14 shown), two hard
// bombs, a rocket, three 2s and a hard "ti" byte of 2; seat 4 lost nothing at level 41; seat 8
// lost more than its money at level 40, in the fourth frame with the room amount.
std::array<vantrel::wire::Frame, 4> GoldenFrames();
