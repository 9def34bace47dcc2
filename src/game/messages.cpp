/*
 * Carries data between the wire messages and the game's own records. A profile and a game result
 * go into a PlayerRecord, and a placed reading goes out as an encoded frame. No state is kept
 * between calls, so the caller must pick the record that belongs to the message.
 */
#include "game/messages.h"

#include "protocol/wire/client_messages.h"

#include <algorithm>

namespace vantrel::game {

void CopyProfile(const wire::PlayerInfo& info, PlayerRecord& player) {
    player.nickname = info.nickname;
    player.avatarCode = info.avatarCode;
    player.sex = info.sex;
    player.location = info.location;
    player.scorePoints = info.scorePoints;
    player.credit = info.credit;
    player.coins = info.coins;
    player.keptAmounts = info.keptAmounts;
    player.levelTitle = info.levelTitle;
    player.logins = info.logins;
    player.disconnects = info.disconnects;
    player.wins = info.wins;
    player.losses = info.losses;
    player.account = info.account;
    player.tag = info.tag;
    player.voicePart1 = info.voicePart1;
    player.voicePart2 = info.voicePart2;
    player.seatValue = info.seatValue;
}

void ApplyResult(const wire::GameResult& result, PlayerRecord& player) {
    if (result.outcome == 1) {
        player.wins += 1;
        player.coins += result.finalScore;
    } else if (result.outcome == 0) {
        player.losses += 1;
        player.coins -= result.finalScore;
    }
    // A loss of 50 from 30 coins gives -20, which is stored as 0.
    player.coins = std::max(player.coins, 0.0);
}

wire::Frame PlayMessage(std::uint8_t ownSeat, const rules::Placement& placement) {
    wire::PlayCards message;
    message.seat = ownSeat;
    message.subCode = wire::sub::play;
    message.wildCount = static_cast<std::uint8_t>(placement.wildCount);
    message.cardCount = static_cast<std::uint8_t>(placement.cardCount);
    message.kind = static_cast<std::uint8_t>(placement.kind);
    // Only the first cardCount slots belong to the play; cardCount must not exceed the size of
    // placement.slots.
    message.slots.assign(placement.slots.begin(), placement.slots.begin() + placement.cardCount);
    for (int i = 0; i < placement.wildCount; ++i) {
        const rules::WildRecord& record = placement.wildRecords[std::size_t(i)];
        // The record's bytes are packed lowest first: 0x12, 0x34, 0, 0 becomes 0x3412. Each is
        // widened to unsigned before its shift, so the top byte cannot run into a sign bit.
        message.wildCards.push_back(static_cast<wire::CardWord>(
            std::uint32_t(record[0]) | std::uint32_t(record[1]) << 8 |
            std::uint32_t(record[2]) << 16 | std::uint32_t(record[3]) << 24));
    }
    return wire::Encode(message);
}

} // namespace vantrel::game
