// The web pages as functions: escaping, the Host header, the rule book's Markdown, and the room
// options they list.
#include "options.h"
#include "rule_book_text.h"
#include "web_pages.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace vantrel::server {
namespace {

TEST(WebPages, JsonStringsEscapeWhatWouldEndOrBreakThem) {
    struct Row {
        std::string text;
        std::string json;
    };
    const Row rows[] = {
        {"新手房", "\"新手房\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"a\\b", "\"a\\\\b\""},
        {"line\nnext\ttab", "\"line\\nnext\\ttab\""},
        {std::string("bell\x07", 5), "\"bell\\u0007\""},
        {"", "\"\""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(jsonString(row.text), row.json) << row.text;
}

TEST(WebPages, TheTableListNamesEachSeatsPlayerOrNullAndEscapesNicknames) {
    RoomListing room{"新手房", 7400, 10, 15, 1, 2, {}};
    // A seat without a name is null in the JSON, not an empty string, so it cannot be confused
    // with a nickname. The second table gives no names at all and must still list four seats.
    room.tableList.push_back(TableListing{3, true, 1, {"阿福", "<b>\"x\"", std::nullopt, "小虎"}});
    room.tableList.push_back(TableListing{4, false, 0, {}});
    // The whole text is compared, so the order of the keys is fixed too. The nickname keeps its
    // angle brackets here, as JSON needs only the quotes escaped; the page below has to escape
    // both.
    EXPECT_EQ(
        roomsJson({room}, "h"),
        "{\"rooms\":[{\"name\":\"新手房\",\"host\":\"h\",\"port\":7400,\"stake\":10,"
        "\"turnSeconds\":15,\"seatedHumans\":1,\"tables\":2,\"tableList\":["
        "{\"id\":3,\"playing\":true,\"spectators\":1,\"players\":[\"阿福\",\"<b>\\\"x\\\"\","
        "null,\"小虎\"]},"
        "{\"id\":4,\"playing\":false,\"spectators\":0,\"players\":[null,null,null,null]}]}]}");
    const std::string page = welcomePage({room}, "h", "http://h:80");
    EXPECT_NE(page.find("&lt;b&gt;&quot;x&quot;"), std::string::npos) << page;
    // Searches for the tag together with the quote of the nickname, so a bold tag of the page
    // itself would not count.
    EXPECT_EQ(page.find("<b>\""), std::string::npos) << page;
    EXPECT_NE(page.find("<td>3</td><td>对局中</td>"), std::string::npos) << page;
}

TEST(WebPages, HtmlTextEscapesMarkup) {
    // Each character is replaced once: the ampersand of a new &lt; must not become &amp; in turn.
    EXPECT_EQ(htmlText("<b>\"A&B's\"</b>"), "&lt;b&gt;&quot;A&amp;B&#39;s&quot;&lt;/b&gt;");
}

TEST(WebPages, OnlyPlainHostsAreTakenFromTheHostHeader) {
    struct Row {
        const char* header;
        const char* host; // empty: not taken
    };
    // A port is dropped and the brackets of an IPv6 address are removed. A port that is not a
    // number or has six digits, an open bracket or text behind a closed one makes the whole header
    // unusable.
    const Row rows[] = {
        {"games.example.org", "games.example.org"},
        {"games.example.org:8080", "games.example.org"},
        {"127.0.0.1:80", "127.0.0.1"},
        {"[::1]:8080", "::1"},
        {"[::1]", "::1"},
        {"", ""},
        {"evil\"><script>", ""},
        {"host:port", ""},
        {"host:123456", ""},
        {"[::1", ""},
        {"[::1]x", ""},
        {"a b", ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(hostOfHostHeader(row.header), row.host) << row.header;
    // The brackets removed above come back here, since the colons of the address would otherwise
    // run into the port.
    EXPECT_EQ(siteAddress("::1", 80), "http://[::1]:80");
    EXPECT_EQ(siteAddress("127.0.0.1", 8080), "http://127.0.0.1:8080");
}

TEST(WebPages, TheRuleBookKeepsTablesAndLeavesOutRawHtmlAndScriptLinks) {
    const std::string html = ruleBookPage("# Rules\n\n<script>alert(1)</script>\n\n"
                                          "<div onclick=\"x()\">raw</div>\n\n"
                                          "[click](javascript:alert(2))\n\n"
                                          "| Kind | Cards |\n|---|---|\n| pair | 2 |\n");
    EXPECT_NE(html.find("<h1>Rules</h1>"), std::string::npos) << html;
    EXPECT_NE(html.find("<td>pair</td>"), std::string::npos) << html;
    EXPECT_NE(html.find("charset=utf-8"), std::string::npos);
    // The whole page is searched, so its own frame must do without these words as well.
    for (const char* banned : {"<script", "onclick", "javascript:", "<div"})
        EXPECT_EQ(html.find(banned), std::string::npos) << banned << " in\n" << html;
}

TEST(WebPages, TheServerCarriesTheRuleBookAsTheSourceTreeHasIt) {
    // Binary mode keeps line ends as they are, for a byte by byte comparison.
    std::ifstream in(VANTREL_RULE_BOOK, std::ios::binary);
    const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A file that cannot be opened reads as empty and must not pass for a match.
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(ruleBookMarkdown(), file);
}

TEST(RoomSpecs, TheNameIsEverythingBeforeTheLastThreeFields) {
    struct Row {
        const char* text;
        RoomSpec room;
    };
    // Fields are split off from the right, so "a:b:32767:1000000:120" has the name "a:b". Quotes
    // and backslashes in a name are ordinary characters.
    const Row rows[] = {
        {"新手房:7400:10:15", {"新手房", 7400, 10, 15}},
        {"高手房:0:100:30", {"高手房", 0, 100, 30}},
        {"a:b:32767:1000000:120", {"a:b", 32767, 1000000, 120}},
        {"say \"hi\" \\:1:1:2", {"say \"hi\" \\", 1, 1, 2}},
    };
    for (const Row& row : rows) {
        const ParsedRoom parsed = parseRoomSpec(row.text);
        ASSERT_TRUE(parsed.room) << row.text << ": " << parsed.error;
        EXPECT_EQ(*parsed.room, row.room) << row.text;
    }
}

} // namespace
} // namespace vantrel::server
