// Whether a frame cut from the game server's stream can be one the server sent. The stream is cut
// by counting alone, so one byte lost or added shifts every later frame; such a frame shows it.
#pragma once

#include "protocol/wire/frame.h"

namespace vantrel::transport {

// False for a command code the server never sends, or a seat code byte that names no single seat
// (or names none where the command must name one).
bool InStep(const wire::Frame& frame);

} // namespace vantrel::transport
