// The web pages of the server as plain functions of what they show: the room list as JSON for
// the lobby, the welcome page, the advertisements and the rule book. Every text that comes from
// outside (room names, host names) is escaped here.
#pragma once

#include "store.h"
#include "table_listing.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::server {

struct RoomListing {
    std::string name;
    std::uint16_t port = 0;
    int stake = 0;
    int turnSeconds = 0;
    std::size_t seatedHumans = 0;
    std::size_t tables = 0;
    std::vector<TableListing> tableList;
};

// A JSON string literal, quotes included. The text must be UTF-8.
std::string jsonString(std::string_view text);
// Text for an HTML element or attribute value.
std::string htmlText(std::string_view text);

// The host of a Host header ("name", "name:port", "[v6]:port") when it is a plain host name or
// address; empty otherwise, so that odd headers never reach a page.
std::string hostOfHostHeader(std::string_view header);
// "http://HOST:PORT", with an IPv6 address in brackets.
std::string siteAddress(std::string_view host, std::uint16_t port);

// {"rooms":[{"name":..,"host":..,"port":..,"stake":..,"turnSeconds":..,"seatedHumans":..,
// "tables":..,"tableList":[{"id":3,"playing":true,"spectators":1,"players":["阿福",null,..]},
// ...]}, ...]}
std::string roomsJson(const std::vector<RoomListing>& rooms, std::string_view host);
std::string welcomePage(const std::vector<RoomListing>& rooms, std::string_view host,
                        std::string_view site);
// Shown at the table over the bird picture: a few words.
std::string advertPage();
// Shown while the seats are shuffled, in a pane of about 200 x 150 pixels.
std::string shuffleAdvertPage();
// {"games":[{"id":17,"room":"新手房","table":3,"ended":"2026-12-15 02:10:33","players":[..4
// nicknames by seat..],"won":true,"coins":-40}, ...]}, `ended` in UTC.
std::string gamesJson(const std::vector<RecentGame>& games);
// The rule book's Markdown as an HTML 4 page: tables kept, raw HTML left out, no scripts.
std::string ruleBookPage(std::string_view markdown);

} // namespace vantrel::server
