#include "protocol/dispatch/dispatch.h"

#include <algorithm>

#include "net/net.h"
#include "protocol/dispatch/handlers.h"

namespace vantrel::dispatch {

namespace {

std::array<Handler, kDispatchOrder.size()>& Handlers() {
    static std::array<Handler, kDispatchOrder.size()> handlers;
    return handlers;
}

}  // namespace

void SetHandler(wire::ServerCommand command, Handler handler) {
    const auto* it = std::find(kDispatchOrder.begin(), kDispatchOrder.end(), command);
    if (it != kDispatchOrder.end()) Handlers()[it - kDispatchOrder.begin()] = std::move(handler);
}

void Dispatch(const wire::Frame& frame) {
    const auto command = static_cast<wire::ServerCommand>(frame[wire::offset::command]);
    // The rejoin reply carries no fresh token; the one from before the loss stays valid.
    if (command != wire::ServerCommand::RejoinReply) {
        net::echoToken[0] = frame[wire::offset::echoToken];
        net::echoToken[1] = frame[wire::offset::echoToken + 1];
    }
    for (std::size_t i = 0; i < kDispatchOrder.size(); ++i) {
        if (kDispatchOrder[i] != command) continue;
        if (!Handlers()[i]) return;
        // Handlers check their frames and call FaultExit themselves; anything a library
        // throws on the way takes the same path.
        try {
            Handlers()[i](frame);
        } catch (...) {
            FaultExit();
        }
        return;
    }
}

}  // namespace vantrel::dispatch
