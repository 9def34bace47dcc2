/*
 * Builds the pages and JSON answers by appending to a string. Names and hosts go through
 * jsonString() or htmlText() before they are inserted, while markup and numbers go in as they are.
 * The HTML functions compose a body and hand it to page(), which adds the head and closes the
 * document. hostOfHostHeader() and siteAddress() are two ends of one path: the first reduces a
 * request's header to a bare host, the second makes a host into the base of a link.
 */
#include "web_pages.h"

#include <cctype>
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <stdexcept>

namespace vantrel::server {

namespace {

constexpr std::string_view kPlatformName = "Halvorn 游戏平台";
constexpr std::string_view kPageHead =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n<html><head>"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">";
constexpr std::size_t kLongestHost = 253;

// Only the title is escaped here. Style and body are inserted as they stand, so callers must
// escape outside text in them first.
std::string page(std::string_view title, std::string_view style, std::string_view body) {
    std::string out(kPageHead);
    out += "<title>";
    out += htmlText(title);
    out += "</title>";
    if (!style.empty()) {
        out += "<style type=\"text/css\">";
        out += style;
        out += "</style>";
    }
    out += "</head>\n<body>\n";
    out += body;
    out += "</body></html>\n";
    return out;
}

// The cast matters: passing a negative char, such as a byte of a UTF-8 name where char is signed,
// to the ctype functions is undefined.
bool hostNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-';
}

// Filters characters and does not prove the address well formed, but nothing it lets through has a
// special meaning in HTML text or a JSON string.
bool addressChar(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == ':' || c == '.';
}

// Empty text fails, unlike with std::all_of; that is how an empty host and the missing digits of
// "name:" are refused.
template <typename Accept> bool allOf(std::string_view text, Accept accept) {
    for (char c : text)
        if (!accept(c)) return false;
    return !text.empty();
}

// One to five digits. The value is not looked at, so 99999 passes; the header's port is only
// checked for form and then dropped.
bool portText(std::string_view text) {
    return text.size() <= 5 &&
           allOf(text, [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

std::string tableListJson(const std::vector<TableListing>& tables) {
    std::string out = "[";
    for (const TableListing& t : tables) {
        // The opening bracket alone is one character, so anything longer means that a table
        // precedes this one.
        if (out.size() > 1) out += ',';
        out += "{\"id\":" + std::to_string(t.id) +
               ",\"playing\":" + (t.playing ? "true" : "false") +
               ",\"spectators\":" + std::to_string(t.spectators) + ",\"players\":[";
        for (std::size_t s = 0; s < t.players.size(); ++s) {
            if (s > 0) out += ',';
            // A seat is known by its position in the array, so an empty one must leave a null
            // rather than be skipped.
            out += t.players[s] ? jsonString(*t.players[s]) : "null";
        }
        out += "]}";
    }
    return out + "]";
}

// The room's tables for a visitor choosing one to watch: number, state, players, spectators.
std::string tableListHtml(const RoomListing& room) {
    std::string out = "<h3>" + htmlText(room.name) +
                      " 的牌桌</h3>\n"
                      "<table border=\"1\" cellpadding=\"4\" cellspacing=\"0\">\n"
                      "<tr><th>桌号</th><th>状态</th><th>玩家</th><th>旁观</th></tr>\n";
    for (const TableListing& t : room.tableList) {
        std::string players;
        for (const auto& name : t.players) {
            if (!players.empty()) players += "、";
            players += name ? htmlText(*name) : "空位";
        }
        out += "<tr><td>" + std::to_string(t.id) + "</td><td>" +
               (t.playing ? "对局中" : "等待开局") + "</td><td>" + players + "</td><td>" +
               std::to_string(t.spectators) + "</td></tr>\n";
    }
    return out + "</table>\n";
}

} // namespace

std::string jsonString(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                out += "\\u00";
                out += kHex[(c >> 4) & 0xF];
                out += kHex[c & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

// Both kinds of quote are replaced too, so the result fits an attribute whichever quote encloses
// it. Apply it once only: a second pass would escape the ampersands the first one wrote.
std::string htmlText(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string hostOfHostHeader(std::string_view header) {
    // Eight more than the host: two brackets, a colon and five port digits. This bounds the text
    // before it is scanned.
    if (header.size() > kLongestHost + 8) return {};
    if (header.starts_with('[')) {
        const std::size_t close = header.find(']');
        if (close == std::string_view::npos) return {};
        const std::string_view rest = header.substr(close + 1);
        // After the bracket comes either nothing or a port: "[abc]:80" gives "abc", while
        // "[abc]80" gives nothing.
        if (!rest.empty() && !(rest.starts_with(':') && portText(rest.substr(1)))) return {};
        const std::string_view address = header.substr(1, close - 1);
        return allOf(address, addressChar) ? std::string(address) : std::string{};
    }
    // Without a colon find() returns npos, and substr(0, npos) is the whole header. With one, all
    // that follows must be a port, so "a:b:80" is refused because "b:80" is not all digits.
    const std::size_t colon = header.find(':');
    const std::string_view host = header.substr(0, colon);
    if (colon != std::string_view::npos && !portText(header.substr(colon + 1))) return {};
    return host.size() <= kLongestHost && allOf(host, hostNameChar) ? std::string(host)
                                                                    : std::string{};
}

std::string siteAddress(std::string_view host, std::uint16_t port) {
    // The host comes without a port, so a colon in it can only mean IPv6: "a:b" with port 80 ends
    // as "[a:b]:80".
    const bool v6 = host.find(':') != std::string_view::npos;
    return "http://" + std::string(v6 ? "[" : "") + std::string(host) + (v6 ? "]" : "") + ":" +
           std::to_string(port);
}

std::string roomsJson(const std::vector<RoomListing>& rooms, std::string_view host) {
    std::string out = "{\"rooms\":[";
    const std::string hostText = jsonString(host);
    for (std::size_t i = 0; i < rooms.size(); ++i) {
        const RoomListing& r = rooms[i];
        if (i > 0) out += ',';
        out += "{\"name\":" + jsonString(r.name) + ",\"host\":" + hostText +
               ",\"port\":" + std::to_string(r.port) + ",\"stake\":" + std::to_string(r.stake) +
               ",\"turnSeconds\":" + std::to_string(r.turnSeconds) +
               ",\"seatedHumans\":" + std::to_string(r.seatedHumans) +
               ",\"tables\":" + std::to_string(r.tables) +
               ",\"tableList\":" + tableListJson(r.tableList) + "}";
    }
    out += "]}";
    return out;
}

std::string welcomePage(const std::vector<RoomListing>& rooms, std::string_view host,
                        std::string_view site) {
    std::string body = "<h1>欢迎进入 " + htmlText(kPlatformName) + "</h1>\n";
    body += "<p>Vantrel：四人爬牌，百搭牌，金币结算。选一个房间坐下吧。</p>\n";
    body += "<table border=\"1\" cellpadding=\"4\" cellspacing=\"0\">\n"
            "<tr><th>房间</th><th>地址</th><th>每张牌金币</th><th>每步秒数</th>"
            "<th>在座玩家</th><th>开桌数</th></tr>\n";
    const std::string hostText = htmlText(host);
    for (const RoomListing& r : rooms)
        body += "<tr><td>" + htmlText(r.name) + "</td><td>" + hostText + ":" +
                std::to_string(r.port) + "</td><td>" + std::to_string(r.stake) + "</td><td>" +
                std::to_string(r.turnSeconds) + "</td><td>" + std::to_string(r.seatedHumans) +
                "</td><td>" + std::to_string(r.tables) + "</td></tr>\n";
    body += "</table>\n";
    // The lists of tables follow the overview of rooms, and a room without tables gets no heading.
    for (const RoomListing& r : rooms)
        if (!r.tableList.empty()) body += tableListHtml(r);
    const std::string siteText = htmlText(site);
    body += "<p><a href=\"" + siteText + "/gameinfo/vantrel/index.php\">游戏规则</a> | <a href=\"" +
            siteText + "/api/rooms\">房间列表 (JSON)</a></p>\n";
    return page(kPlatformName, {}, body);
}

std::string advertPage() {
    // Short enough for the table's pane over the bird picture, which neither scrolls nor follows
    // links.
    return page("广告", {},
                "<h3>" + htmlText(kPlatformName) + "</h3>\n<p>好友同桌，天天有奖！</p>\n");
}

std::string shuffleAdvertPage() {
    return page("换座", {},
                "<p><b>" + htmlText(kPlatformName) +
                    "</b></p>\n<p>正在为您安排座位，请稍候……</p>\n<p>祝您牌运亨通！</p>\n");
}

std::string ruleBookPage(std::string_view markdown) {
    // The lookup below finds the table extension only after this registration; repeated calls do
    // no harm.
    cmark_gfm_core_extensions_ensure_registered();
    // Without CMARK_OPT_UNSAFE raw HTML and dangerous links are left out of the output.
    constexpr int options = CMARK_OPT_DEFAULT;
    const std::unique_ptr<cmark_parser, decltype(&cmark_parser_free)> parser(
        cmark_parser_new(options), &cmark_parser_free);
    cmark_syntax_extension* tables = cmark_find_syntax_extension("table");
    // Attaching must come before feeding, as the parser recognises tables while it reads.
    if (parser == nullptr || tables == nullptr ||
        cmark_parser_attach_syntax_extension(parser.get(), tables) == 0)
        throw std::runtime_error("the Markdown table extension is missing");
    cmark_parser_feed(parser.get(), markdown.data(), markdown.size());
    const std::unique_ptr<cmark_node, decltype(&cmark_node_free)> document(
        cmark_parser_finish(parser.get()), &cmark_node_free);
    // The extension list belongs to the parser, which must therefore live until rendering is done.
    // The rendered text is a separate allocation from cmark's default allocator, released with
    // free().
    const std::unique_ptr<char, decltype(&std::free)> html(
        cmark_render_html(document.get(), options,
                          cmark_parser_get_syntax_extensions(parser.get())),
        &std::free);
    return page("Vantrel 游戏规则",
                "table { border-collapse: collapse } th, td { border: 1px solid #999999; "
                "padding: 2px 6px }",
                html.get());
}

std::string gamesJson(const std::vector<RecentGame>& games) {
    std::string out = "{\"games\":[";
    for (std::size_t i = 0; i < games.size(); ++i) {
        const RecentGame& g = games[i];
        const auto seconds = static_cast<std::time_t>(g.endedAt);
        std::tm utc{};
        // Stays empty, and is sent as an empty string, when the time cannot be converted. gmtime_r
        // fills the local tm, where gmtime could share one result between the worker threads.
        char ended[32] = "";
        if (::gmtime_r(&seconds, &utc) != nullptr)
            std::strftime(ended, sizeof ended, "%Y-%m-%d %H:%M:%S", &utc);
        out += i == 0 ? "{" : ",{";
        out += "\"id\":" + std::to_string(g.id) + ",\"room\":" + jsonString(g.room) +
               ",\"table\":" + std::to_string(g.table) + ",\"ended\":" + jsonString(ended) +
               ",\"players\":[";
        for (std::size_t s = 0; s < g.players.size(); ++s)
            out += (s == 0 ? "" : ",") + jsonString(g.players[s]);
        out += "],\"won\":" + std::string(g.won ? "true" : "false") +
               ",\"coins\":" + std::to_string(g.coins) + "}";
    }
    return out + "]}";
}

} // namespace vantrel::server
