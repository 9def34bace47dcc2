// Test helper: a seat's turn played as the table client plays it.
#pragma once

#include "table.h"

namespace vantrel::server {

// Plays like a client: the suggested play with its threes marked, or a pass.
Verdict playAsClient(Table& t, int seat, Millis now);

} // namespace vantrel::server
