// The real table window on the offscreen platform with the table's handlers installed; frames are
// built with the wire encoders and go through the real dispatcher.
#pragma once

#include "protocol/wire/wire.h"
#include "rules/card.h"
#include "table_window.h"

#include <QLabel>
#include <QVariant>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace vantrel::testing {

inline constexpr QSize kFullScreen{1024, 768};
inline constexpr QSize kSmallScreen{800, 600};

// Seat codes of the four seats; the own seat is 1 unless a test says otherwise, so that every
// position equals its seat index.
inline constexpr std::uint8_t kOwn = 1;
inline constexpr std::uint8_t kLeft = 2;
inline constexpr std::uint8_t kTop = 4;
inline constexpr std::uint8_t kRight = 8;

class TableTest : public ::testing::Test {
protected:
    void SetUp() override { Start(kFullScreen); }
    void TearDown() override;

    void Start(QSize screen);

    // The profile of the player at `seat`; `ownSeat` is byte 6.
    static wire::PlayerInfo Player(std::uint8_t seat, const std::string& account,
                                   std::uint8_t ownSeat = kOwn);
    // Four players seated through PlayerInfo, the own one first.
    void SeatEveryone();

    static void Send(const wire::Frame& frame);
    template <class Message> static void Send(const Message& message) {
        Send(wire::Encode(message));
    }

    static int PictureId(const QWidget* control) { return control->property("pictureId").toInt(); }

    std::unique_ptr<TableWindow> window;
};

// A card as the server sends it.
rules::CardCode Card(int rank, int suit, bool wild = false);
// A card of a play report: the rank a wild card stands for in the high four bits of byte 0.
rules::CardCode Played(int rank, int suit, bool wild = false, int stoodFor = 0);

} // namespace vantrel::testing
