// The web server inside vantrel-server: the room list for the lobby, the welcome page, the
// advertisements and the rule book, served by cpp-httplib on threads of its own. It reads the
// rooms only through the board, which the io thread updates, never the halls themselves.
#pragma once

#include "game_archive.h"
#include "hall.h"
#include "web_pages.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vantrel::server {

// What the web pages know of the rooms: settings from the start, ports once they listen, and
// counters the io thread writes whenever they change.
class RoomBoard {
public:
    explicit RoomBoard(std::vector<RoomListing> rooms) : rooms_(std::move(rooms)) {}
    void setPorts(const std::vector<std::uint16_t>& ports);
    void setCounts(std::size_t room, const HallCounts& counts);
    void setTables(std::size_t room, std::vector<TableListing> tables);
    std::vector<RoomListing> listings() const;

private:
    mutable std::mutex mutex_;
    std::vector<RoomListing> rooms_;
};

struct WebConfig {
    std::string bindAddress = "127.0.0.1";
    std::uint16_t port = 0; // 0: a free port
    std::string publicHost; // empty: the host a request came to, else the bind address
};

class WebServer {
public:
    // Two workers and a short queue of connections; past it the listening thread serves one
    // itself and accepts nothing meanwhile.
    static constexpr std::size_t kWorkers = 2;
    static constexpr std::size_t kLongestQueue = 4;
    // The listening socket and the connections being served or waiting.
    static constexpr std::size_t kMostDescriptors = 1 + kWorkers + kLongestQueue + 1;

    // Binds the port at once; throws std::runtime_error when it cannot.
    WebServer(const WebConfig& config, const RoomBoard& board);
    ~WebServer(); // stops serving
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    std::uint16_t port() const;
    // Adds the recorded games: /api/games?account=NAME and /api/games/ID/replay. Call before
    // start(); the archive must outlive the server.
    void serveGames(GameArchive& archive);
    // Serves on a thread of its own until stop().
    void start();
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace vantrel::server
