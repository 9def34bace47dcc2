/*
 * Plays the suggested play for a seat after marking each wild three in its wild records, or passes
 * when nothing is suggested.
 */
#include "client_play.h"

namespace vantrel::server {

Verdict playAsClient(Table& t, int seat, Millis now) {
    std::optional<PlayRequest> play = suggestPlay(t, seat);
    if (!play) return onPass(t, seat, now);
    const auto& hand = t.seats[static_cast<std::size_t>(seat)].hand;
    std::size_t wild = 0;
    for (int j = 0; j < play->cardCount; ++j) {
        for (const rules::HandCard& c : hand) {
            if (rules::serverSlot(c.code) != play->slots[static_cast<std::size_t>(j)] ||
                c.code == 0)
                continue;
            // Marked before wild moves on, since records are indexed by the wild cards met in play
            // order.
            if (rules::isWild(c.code) && rules::rankOf(c.code) == 3)
                play->wildRecords[wild][2] |= 0x20;
            if (rules::isWild(c.code)) ++wild;
        }
    }
    return onPlay(t, seat, *play, now);
}

} // namespace vantrel::server
