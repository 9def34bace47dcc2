// The two orders of the arrange button: by rank and suit, and by colour groups of four. Neither
// touches the wild flag the server put in a card: clearing it on every 5, 10 and king, as an
// older arrangement did, made the client judge such a card natural while the server still holds
// it wild, and the server then refused the play. Only the codes move.
#pragma once

#include "rules/card.h"

#include <vector>

namespace vantrel::game {

// Largest rank and suit first.
void ArrangeByRank(std::vector<rules::CardCode>& codes);
// Two of each joker first when the hand holds both pairs, then every rank from the two down whose
// four black or four red cards are all held, then the rest largest first.
void ArrangeByColour(std::vector<rules::CardCode>& codes);

} // namespace vantrel::game
