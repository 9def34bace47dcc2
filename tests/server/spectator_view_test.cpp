/*
 * Checks what spectatorCopy lets a watcher see of the frames meant for a seat. Answers and private
 * chat must give no copy, while other frames come back with the seat's secrets set to zero. The
 * frames are filled with a non-zero byte first, so a zero in the copy shows that it was blanked.
 */
#include "protocol/wire/server_messages.h"
#include "spectator_view.h"

#include <gtest/gtest.h>

namespace vantrel::server {
namespace {

// The command is written after the fill, which reaches the other fields too: a fill of 2 makes a
// ChatLine addressed to seat 2.
wire::Frame Filled(wire::ServerCommand command, std::uint8_t fill) {
    wire::Frame frame;
    frame.fill(fill);
    frame[wire::offset::command] = static_cast<std::uint8_t>(command);
    return frame;
}

bool Blank(const wire::Frame& frame, std::size_t first, std::size_t end) {
    for (std::size_t k = first; k < end; ++k)
        if (frame[k] != 0) return false;
    return true;
}

TEST(SpectatorView, AnswersAndPrivateChatAreNotShown) {
    using wire::ServerCommand;
    EXPECT_FALSE(spectatorCopy(Filled(ServerCommand::LoginReply, 1)));
    EXPECT_FALSE(spectatorCopy(Filled(ServerCommand::RejoinReply, 1)));
    EXPECT_FALSE(spectatorCopy(Filled(ServerCommand::ChatLine, 2))); // addressed to a seat
    wire::Frame toAll = Filled(ServerCommand::ChatLine, 2);
    // Only the addressee differs from the refused frame above.
    toAll[wire::layout::chat_line::addressee] = 0;
    EXPECT_TRUE(spectatorCopy(toAll));
}

TEST(SpectatorView, TheSeatsOwnCardsKeyAndTokenAreBlankedAndNothingElse) {
    using wire::ServerCommand;
    struct Row {
        ServerCommand command;
        std::vector<std::pair<std::size_t, std::size_t>> blanked;
    };
    for (const Row& row : {
             // Ranges exclude their end: {16, 36} covers bytes 16 to 35.
             Row{ServerCommand::Deal, {{16, 36}, {84, 260}, {260, 262}, {268, 272}}},
             Row{ServerCommand::PlayReport, {{84, 252}, {260, 262}}},
             Row{ServerCommand::GameResult, {{260, 262}}},
             Row{ServerCommand::PlayerInfo, {{260, 262}}},
         }) {
        const wire::Frame frame = Filled(row.command, 0x5A);
        const auto copy = spectatorCopy(frame);
        ASSERT_TRUE(copy);
        wire::Frame expected = frame;
        for (const auto& [first, end] : row.blanked) {
            EXPECT_TRUE(Blank(*copy, first, end)) << int(row.command) << " at " << first;
            std::fill(expected.begin() + long(first), expected.begin() + long(end), 0);
        }
        // Comparing the whole frame also catches bytes blanked by mistake.
        EXPECT_EQ(*copy, expected) << int(row.command);
    }
}

} // namespace
} // namespace vantrel::server
