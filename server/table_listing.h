// One table as the room's table list shows it to visitors choosing a game to watch.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace vantrel::server {

struct TableListing {
    std::uint64_t id = 0;
    bool playing = false;
    std::size_t spectators = 0;
    std::array<std::optional<std::string>, 4> players{}; // nicknames by seat; none: empty seat
    bool operator==(const TableListing&) const = default;
};

} // namespace vantrel::server
