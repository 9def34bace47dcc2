// The network edge of the server: a standalone-Asio acceptor on one io_context thread that
// cuts the byte stream into 272-byte frames, limits connections and frames per second, and
// feeds the hall. Password hashing runs on one worker thread and comes back to the io thread.
#pragma once

#include "hall.h"

#include <cstdint>
#include <functional>
#include <string>

namespace vantrel::server {

// The highest port a client can be sent to: the launch line holds it as a signed 16-bit number.
inline constexpr std::uint16_t kLastUsablePort = 32767;

struct NetConfig {
    std::string bindAddress = "127.0.0.1";
    std::uint16_t port = 0; // 0: a free port from 1024 to kLastUsablePort
    int maxConnections = 8192;
    int maxFramesPerSecond = 40;
    int idleSeconds = 180;
};

// Serves until SIGINT or SIGTERM. `onListening` receives the
// bound port once the acceptor is up. Returns the process exit status.
int runServer(const NetConfig& net, Hall& hall,
              const std::function<void(std::uint16_t)>& onListening);

} // namespace vantrel::server
