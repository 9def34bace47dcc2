// The events a session hands out as one line of text each, for logs a person reads and compares:
// the event's name, then every field as name=value. Enums read by name, cards compactly (rank and
// suit, then marks for a wild card, the rank it stands for, its picture slot and the three mark).
#pragma once

#include "game/events.h"

#include <string>

namespace vantrel::game {

std::string EventText(const Event& event);

// "10H", "AS", "sj" and "bj" for the jokers; "*" marks a wild card, "=K" the rank a played wild
// card stands for, "@12" the server's slot, "'" the three mark of the own arrangement; bits of
// no known field follow as "+0x...". A number that names no rank reads "#1" (a wild joker of a
// pair or a rocket carries one where a rank would stand).
std::string CardText(rules::CardCode code);

} // namespace vantrel::game
