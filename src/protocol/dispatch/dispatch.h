// The single entry through which every server frame reaches the table: it keeps the server's echo
// token and runs the handler of the frame's command. Handlers are registered by the modules that
// own them; the order in which command codes are tested is fixed here.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "protocol/wire/frame.h"

namespace vantrel::dispatch {

using Handler = std::function<void(const wire::Frame&)>;

// Command codes in the order they are tested.
inline constexpr std::array<std::uint8_t, 13> kDispatchOrder = {1,  6,  9,  16, 18, 19, 20,
                                                                21, 22, 23, 29, 91, 92};

// Installs the handler of one command code of kDispatchOrder (others are ignored); an empty
// handler removes it.
void SetHandler(std::uint8_t command, Handler handler);

// Takes the echo token (except from a RejoinReply, command 29) and runs the first handler whose
// code matches byte 3. Handlers may not keep the frame.
void Dispatch(const wire::Frame& frame);

}  // namespace vantrel::dispatch
