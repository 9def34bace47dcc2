// The network edge of the server: one standalone-Asio acceptor per room, all on one io_context
// thread, that cuts the byte streams into 272-byte frames, limits connections and frames per
// second, and feeds each room's hall. Password hashing runs on one worker thread shared by the
// rooms and comes back to the io thread.
#pragma once

#include "hall.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vantrel::server {

// The highest port a client can be sent to: the launch line holds it as a signed 16-bit number.
inline constexpr std::uint16_t kLastUsablePort = 32767;

struct NetConfig {
    std::string bindAddress = "127.0.0.1";
    int maxConnections = 8192; // in each room
    int maxFramesPerSecond = 40;
    int idleSeconds = 180;
};

// A room as the network sees it: the hall it feeds and the port it listens on.
struct RoomEndpoint {
    Hall& hall;
    std::uint16_t port = 0; // 0: a free port from 1024 to kLastUsablePort
};

struct ServerEvents {
    // Every room's bound port, in the rooms' order, once all of them listen.
    std::function<void(const std::vector<std::uint16_t>&)> onListening;
    // A room's counters whenever they change, on the io thread.
    std::function<void(std::size_t room, const HallCounts&)> onCounts;
    // A room's table list whenever it changes, on the io thread.
    std::function<void(std::size_t room, std::vector<TableListing>)> onTables;
};

// Serves every room until SIGINT or SIGTERM. Returns the process exit status. `store` is the
// rooms' store: what waits for its commits is sent when they are done.
int runServer(const NetConfig& net, const std::vector<RoomEndpoint>& rooms,
              const ServerEvents& events, StoreThread& store);

} // namespace vantrel::server
