// The real vantrel-server program with several rooms and its web pages: each room's port seats
// players at that room's stake and turn, the room list follows the logins, the pages are there
// and safe, and room options that cannot be served are refused.
#include "scripted_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <fstream>
#include <gtest/gtest.h>
#include <httplib.h>
#include <iterator>
#include <signal.h>
#include <thread>

namespace vantrel::server::testing {
namespace {

using namespace std::chrono_literals;
using wire::ServerCommand;

// `dir` is declared before `server`, so it is destroyed after it and the database's directory
// outlasts the server object. start() must come first in each test, since the ports are known only
// once the server has started.
struct RoomsTest : ::testing::Test {
    TempDir dir;
    ServerProcess server;
    // Takes the options by value because it adds to them; every server here gets its database in
    // the test's own directory.
    void start(std::vector<std::string> options) {
        options.insert(options.end(), {"--open", "--db", dir.path + "/server.db"});
        startServer(server, options);
    }
    // Uses a fresh connection each time. The result is false when no response came, so it needs
    // checking before it is dereferenced.
    httplib::Result get(const std::string& path, const httplib::Headers& headers = {}) const {
        httplib::Client client("127.0.0.1", server.webPort);
        client.set_read_timeout(10);
        return client.Get(path.c_str(), headers);
    }
    // The rooms of /api/rooms, parsed as any JSON reader would.
    QJsonArray rooms(const httplib::Headers& headers = {}) const {
        const auto response = get("/api/rooms", headers);
        EXPECT_TRUE(response);
        // The expectation above only records the failure; without this return the missing response
        // would be dereferenced.
        if (!response) return {};
        EXPECT_EQ(response->status, 200);
        EXPECT_EQ(response->get_header_value("Content-Type"), "application/json; charset=utf-8");
        QJsonParseError error{};
        const QJsonDocument json =
            QJsonDocument::fromJson(QByteArray::fromStdString(response->body), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << response->body;
        return json.object().value("rooms").toArray();
    }
    // The room list once `seated` holds (the counters follow the io thread's events).
    QJsonArray roomsOnceSeated(const std::vector<int>& seated) const {
        // Asks up to 200 times, 20 ms apart, so it waits for about four seconds at least before
        // giving up. It then returns the last list even if the counts never matched, and the
        // caller's own checks must report that.
        QJsonArray list;
        for (int attempt = 0; attempt < 200; ++attempt) {
            list = rooms();
            // The sizes are compared first, and the loop below runs only while `all` holds, so a
            // list of another length is never indexed.
            bool all = list.size() == static_cast<qsizetype>(seated.size());
            for (std::size_t i = 0; all && i < seated.size(); ++i)
                all = list.at(static_cast<qsizetype>(i))["seatedHumans"].toInt() == seated[i];
            if (all) break;
            std::this_thread::sleep_for(20ms);
        }
        return list;
    }
};

// Waits up to ten seconds. If no reply comes, the failure is recorded and a default reply is
// returned, so the test goes on to its own checks.
wire::LoginReply loginReply(Client& c) {
    auto f = c.awaitCommand(ServerCommand::LoginReply, 10s);
    EXPECT_TRUE(f);
    return f ? *wire::Decode<wire::LoginReply>(*f) : wire::LoginReply{};
}

TEST_F(RoomsTest, EachRoomsPortSeatsPlayersAtItsOwnStakeAndTurnAndTheListCountsThem) {
    // 500 coins afford the cheap room (20 cards of 10) but not the dear one (20 cards of 100).
    start({"--room", "新手房:0:10:15", "--room", "高手房:0:100:20", "--web-port", "0",
           "--start-coins", "500", "--relief", "0", "--bot-wait", "600000"});
    // Both rooms ask for port 0 and so get free ports picked at start; the tests take the real
    // ones from here.
    ASSERT_EQ(server.roomPorts.size(), 2u);
    EXPECT_NE(server.roomPorts[0], server.roomPorts[1]);
    EXPECT_EQ(server.startupLines[1], "vantrel-server room 新手房 on port " +
                                          std::to_string(server.roomPorts[0]) +
                                          " stake 10 turn 15");
    struct Expected {
        const char* name;
        int stake;
        int turnSeconds;
    };
    const Expected expected[] = {{"新手房", 10, 15}, {"高手房", 100, 20}};
    // The count starts from zero in both rooms, so the changes below come from the logins.
    QJsonArray list = roomsOnceSeated({0, 0});
    ASSERT_EQ(list.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QJsonObject room = list[i].toObject();
        // QJsonObject gives its keys in sorted order, so the expected list is alphabetical. The
        // comparison is exact: a field added to a room has to be added here too.
        EXPECT_EQ(room.keys(), QStringList({"host", "name", "port", "seatedHumans", "stake",
                                            "tableList", "tables", "turnSeconds"}));
        EXPECT_EQ(room["tableList"].toArray(), QJsonArray());
        EXPECT_EQ(room["name"].toString().toStdString(), expected[i].name);
        EXPECT_EQ(room["host"].toString(), "127.0.0.1");
        EXPECT_EQ(room["port"].toInt(), server.roomPorts[static_cast<std::size_t>(i)]);
        EXPECT_EQ(room["stake"].toInt(), expected[i].stake);
        EXPECT_EQ(room["turnSeconds"].toInt(), expected[i].turnSeconds);
        EXPECT_EQ(room["tables"].toInt(), 0);
    }

    // The cheap room asks for 20 times 10, or 200 coins, which 500 cover. The dear one asks for 20
    // times 100, or 2000.
    Client cheap(server.roomPorts[0]);
    cheap.login("una", "pw");
    EXPECT_EQ(loginReply(cheap).turnSeconds, 15);
    list = roomsOnceSeated({1, 0});
    EXPECT_EQ(list.at(0)["seatedHumans"].toInt(), 1);
    EXPECT_EQ(list.at(0)["tables"].toInt(), 1);

    Client dear(server.roomPorts[1]);
    dear.login("vic", "pw");
    EXPECT_EQ(loginReply(dear).turnSeconds, 20);
    // The login itself is answered, with the room's turn length; the refusal follows in a table
    // status, and then the server closes the connection.
    auto status = dear.awaitCommand(ServerCommand::TableStatus, 10s);
    ASSERT_TRUE(status);
    EXPECT_GT(wire::Decode<wire::TableStatus>(*status)->subCode, wire::sub::nothingToDo)
        << "500 coins are short of the dear room's minimum";
    EXPECT_TRUE(dear.closedByPeer());
    // The first room must still count its player, so the refusal in one room leaves the other's
    // count alone.
    list = roomsOnceSeated({1, 0});
    EXPECT_EQ(list.at(1)["seatedHumans"].toInt(), 0) << "a player sent away holds no seat";

    // The connection is closed without a leave being sent, and the seat must be freed all the
    // same.
    cheap.close();
    list = roomsOnceSeated({0, 0});
    EXPECT_EQ(list.at(0)["seatedHumans"].toInt(), 0);
    EXPECT_EQ(server.stop(SIGTERM), 0) << "the rooms and the web pages stop cleanly";
}

// A room with a bot table: a visitor watches it from the table list until a game's result
// arrives, shown the players' hand sizes but never a held card, and is counted in the list.
TEST_F(RoomsTest, AVisitorWatchesABotTableFromTheListUntilAGameEnds) {
    start({"--bot-tables", "1", "--bot-delay", "20", "--web-port", "0"});
    // The account is made by a second run of the program on the same database while the server is
    // running, with the password on its standard input. The low hash settings keep that run short.
    ASSERT_EQ(runProgram({VANTREL_SERVER_BIN, "--db", dir.path + "/server.db", "--hash-ops", "1",
                          "--hash-memory-kib", "64", "--create-account", "vic"},
                         "pw\n"),
              0);
    // The id to watch is taken from the list, as a visitor would find it.
    QJsonArray tables = rooms().at(0)["tableList"].toArray();
    ASSERT_EQ(tables.size(), 1);
    const int id = tables.at(0)["id"].toInt();
    Client vic(server.port);
    vic.watch("vic", "pw", static_cast<std::uint32_t>(id));
    ASSERT_EQ(loginReply(vic).result, wire::sub::loginAccepted);
    // A game ends with one result for each of the four seats. The visitor may come in the middle
    // of a game, so these can belong to one that was already under way.
    int results = 0;
    while (results < 4) {
        // The 30 seconds apply to each frame, not to the whole game.
        const auto f = vic.receive(30s);
        ASSERT_TRUE(f) << "the game goes on";
        const auto command = static_cast<ServerCommand>((*f)[wire::offset::command]);
        if (command == ServerCommand::GameResult) ++results;
        // Every frame is tried as a deal, but the body runs only for the Deal command; there a
        // failed decode ends the test before `deal` is used.
        if (const auto deal = wire::Decode<wire::Deal>(*f); command == ServerCommand::Deal) {
            ASSERT_TRUE(deal);
            // A spectator has no seat to come back to, so the key is 0, and every card is sent as
            // 0 in place of its value.
            EXPECT_EQ(deal->rejoinKey, 0);
            for (const std::int32_t card : deal->cards)
                EXPECT_EQ(card, 0) << "a held card";
        }
    }
    // Read while the visitor is still connected, so the count of spectators must be 1.
    tables = rooms().at(0)["tableList"].toArray();
    ASSERT_EQ(tables.size(), 1);
    const QJsonObject table = tables.at(0).toObject();
    EXPECT_EQ(table["id"].toInt(), id);
    EXPECT_EQ(table["spectators"].toInt(), 1);
    // The table may be between games or in the next one by now, so only the type is checked, not
    // the value.
    EXPECT_TRUE(table["playing"].isBool());
    const QJsonArray players = table["players"].toArray();
    ASSERT_EQ(players.size(), 4);
    for (const auto& player : players)
        EXPECT_FALSE(player.toString().isEmpty()) << "four bots";
    vic.send(wire::Encode(wire::ReadyOrLeave{0, wire::sub::leave}));
    EXPECT_TRUE(vic.closedByPeer());
}

TEST_F(RoomsTest, AnAccountSitsInOneRoomAtATime) {
    start({"--room", "甲:0:10:15", "--room", "乙:0:10:15", "--bot-wait", "600000"});
    Client first(server.roomPorts[0]);
    first.login("abe", "pw");
    ASSERT_EQ(loginReply(first).result, wire::sub::loginAccepted);
    // The player frame is awaited before the second login, so that the account is already seated
    // in the first room when the other is tried.
    ASSERT_TRUE(first.awaitCommand(ServerCommand::PlayerInfo, 10s));
    {
        // The second client lives only in this block; its connection is gone before the account
        // logs in again.
        Client second(server.roomPorts[1]);
        second.login("abe", "pw");
        EXPECT_EQ(loginReply(second).result, wire::sub::startFailed);
        EXPECT_TRUE(second.closedByPeer());
    }
    first.send(wire::Encode(wire::ReadyOrLeave{first.ownSeat, wire::sub::leave}));
    // Waiting for the server to close the connection lets it handle the leave before the next
    // login asks for a seat.
    EXPECT_TRUE(first.closedByPeer());
    Client again(server.roomPorts[1]);
    again.login("abe", "pw");
    EXPECT_EQ(loginReply(again).result, wire::sub::loginAccepted) << "once the first seat is left";
}

TEST_F(RoomsTest, TheWebPagesAreThereWithoutScriptsAndOtherPathsAndMethodsAreRefused) {
    // The name holds quotes, a backslash and a Chinese character, so it has to be escaped in one
    // way for the HTML page and in another for the JSON list.
    start({"--room", "say \"hi\" \\ 房:0:30:15", "--web-port", "0"});
    struct Row {
        std::string path;
        int status;
        const char* contains; // in the body; nullptr: nothing asked
    };
    // Paths must match as a whole and to the letter: an X in place of the dot, something added
    // after a known path, or a trailing slash all give 404.
    const Row rows[] = {
        {"/", 200, "欢迎进入"},
        {"/gameinfo/vantrel/index.php", 200, "<h1>The game as vantrel-server runs it</h1>"},
        {"/advert", 200, "Halvorn"},
        {"/advert.gamead", 200, "Halvorn"},
        {"/gameinfo/vantrel/indexXphp", 404, nullptr},
        {"/advert.gamead/x", 404, nullptr},
        {"/nothing/here", 404, nullptr},
        {"/api/rooms/", 404, nullptr},
    };
    for (const Row& row : rows) {
        const auto response = get(row.path);
        ASSERT_TRUE(response) << row.path;
        EXPECT_EQ(response->status, row.status) << row.path;
        // For the refused paths only the status is checked.
        if (row.contains == nullptr) continue;
        EXPECT_EQ(response->get_header_value("Content-Type"), "text/html; charset=utf-8");
        EXPECT_NE(response->body.find(row.contains), std::string::npos) << row.path;
        EXPECT_EQ(response->body.find("<script"), std::string::npos) << row.path;
    }
    // In HTML the quotes become entities, while the backslash and the Chinese character stay as
    // they are.
    EXPECT_NE(get("/")->body.find("say &quot;hi&quot; \\ 房"), std::string::npos)
        << "the room name is escaped in the welcome page";
    // Parsing the JSON must give back the very name that was passed in.
    const QJsonArray list = rooms();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.at(0)["name"].toString().toStdString(), "say \"hi\" \\ 房");
    // The port in the Host header is cut off, since each room states its own.
    EXPECT_EQ(rooms({{"Host", "games.example.org:8080"}}).at(0)["host"].toString(),
              "games.example.org")
        << "the host the lobby reached the pages by";
    EXPECT_EQ(rooms({{"Host", "x\"><script>"}}).at(0)["host"].toString(), "127.0.0.1")
        << "an odd Host header falls back to the bind address";

    // A HEAD request gets the status of the page without its body.
    httplib::Client client("127.0.0.1", server.webPort);
    const auto head = client.Head("/gameinfo/vantrel/index.php");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_TRUE(head->body.empty());
    // The paths asked for here exist, so the answer is 405 for the method and not 404 for the
    // path.
    for (const auto& post : {client.Post("/api/rooms", "{}", "application/json"),
                             client.Delete("/"), client.Put("/advert", "x", "text/plain")}) {
        ASSERT_TRUE(post);
        EXPECT_EQ(post->status, 405);
    }
    // The server may either drop the connection or answer with an error status; both count as not
    // served.
    const auto large = client.Get("/", {{"X-Padding", std::string(20000, 'a')}});
    EXPECT_TRUE(!large || large->status >= 400) << "an oversized request is not served";
    EXPECT_EQ(get("/")->status, 200) << "and the pages are still served";
}

TEST_F(RoomsTest, WithoutRoomOptionsOneRoomRunsFromThePortOptionsAndTheAdvertIsServed) {
    // With no --room the stake and turn length come from their own options, and the single room
    // listens on server.port.
    start({"--stake", "30", "--turn-seconds", "25", "--web-port", "0"});
    const QJsonArray list = rooms();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.at(0)["name"].toString().toStdString(), "新手房");
    EXPECT_EQ(list.at(0)["port"].toInt(), server.port);
    EXPECT_EQ(list.at(0)["stake"].toInt(), 30);
    EXPECT_EQ(list.at(0)["turnSeconds"].toInt(), 25);
    Client c(server.port);
    c.login("wes", "pw");
    const wire::LoginReply reply = loginReply(c);
    EXPECT_EQ(reply.turnSeconds, 25);
    const std::string site = "http://127.0.0.1:" + std::to_string(server.webPort);
    // Must hold before the loop below, which cuts `site` off the front of each address to get the
    // path, leaving /advert and /advert.gamead.
    ASSERT_EQ(reply.advertAddress, site + "/advert");
    for (const std::string& page : {reply.advertAddress, reply.advertAddress + ".gamead"}) {
        const auto response = get(page.substr(site.size()));
        ASSERT_TRUE(response) << page;
        EXPECT_EQ(response->status, 200) << page;
    }
}

TEST_F(RoomsTest, ThePublicHostIsNamedInTheRoomsTheLinksAndTheAdvertWhateverTheRequest) {
    // The requests below still go to the loopback address, so the public name can only come from
    // this option. It must win over the Host header, which otherwise names the host in the list.
    start({"--web-port", "0", "--public-host", "games.example.org"});
    EXPECT_EQ(rooms().at(0)["host"].toString(), "games.example.org");
    const std::string site = "http://games.example.org:" + std::to_string(server.webPort);
    EXPECT_NE(get("/")->body.find(site + "/gameinfo/vantrel/index.php"), std::string::npos);
    Client c(server.port);
    c.login("zed", "pw");
    EXPECT_EQ(loginReply(c).advertAddress, site + "/advert");
}

TEST_F(RoomsTest, RoomsCanBeReadFromAFileOfOptions) {
    const std::string file = dir.path + "/rooms.conf";
    // The temporary stream is closed at the end of this statement, so the whole file is written
    // before the server reads it. The repeated `room` key adds a second room instead of replacing
    // the first, and the order is kept.
    std::ofstream(file) << "room = \"甲:0:10:15\"\nroom = \"乙:0:20:30\"\nstart-coins = 700\n";
    start({"--config", file, "--web-port", "0"});
    ASSERT_EQ(server.roomPorts.size(), 2u);
    const QJsonArray list = rooms();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.at(1)["name"].toString().toStdString(), "乙");
    EXPECT_EQ(list.at(1)["stake"].toInt(), 20);
    EXPECT_EQ(list.at(1)["turnSeconds"].toInt(), 30);
    Client c(server.roomPorts[1]);
    c.login("yan", "pw");
    EXPECT_EQ(loginReply(c).turnSeconds, 30);
    // A new account starts with the coins set in the file, which shows that options other than the
    // rooms are read from it too.
    auto info = c.awaitCommand(ServerCommand::PlayerInfo, 10s);
    ASSERT_TRUE(info);
    EXPECT_EQ(wire::Decode<wire::PlayerInfo>(*info)->coins, 700) << "other options from the file";
}

// No server is started through the fixture: each run of the program has to end by itself, with
// exit code 2 and a message holding the reason.
TEST(RoomOptions, RoomsThatCannotBeServedAreRefusedWithTheReason) {
    TempDir dir;
    struct Row {
        std::vector<std::string> options;
        const char* reason; // in the message
    };
    // The numbers lie just outside or well outside the limits: 32768 is one more than the highest
    // port, and turns of 1 and 121 seconds are both refused. Two rooms may both ask for port 0, as
    // the tests above do, but not for the same fixed port. A room states its own stake, so --stake
    // can't be given beside it.
    const Row rows[] = {
        {{"--room", "新手房"}, "NAME:PORT:STAKE:TURNSECONDS"},
        {{"--room", "新手房:7400:10"}, "NAME:PORT:STAKE:TURNSECONDS"},
        {{"--room", ":7400:10:15"}, "room name"},
        {{"--room", "a\tb:7400:10:15"}, "room name"},
        {{"--room", "\xff\xfe:7400:10:15"}, "room name"},
        {{"--room", "新手房:32768:10:15"}, "32767"},
        {{"--room", "新手房:port:10:15"}, "32767"},
        {{"--room", "新手房:-1:10:15"}, "32767"},
        {{"--room", "新手房:7400:0:15"}, "stake"},
        {{"--room", "新手房:7400:ten:15"}, "stake"},
        {{"--room", "新手房:7400:10:1"}, "turn"},
        {{"--room", "新手房:7400:10:121"}, "turn"},
        {{"--room", "甲:7400:10:15", "--room", "甲:7401:10:15"}, "two rooms are named 甲"},
        {{"--room", "甲:7400:10:15", "--room", "乙:7400:10:15"}, "two rooms listen on port 7400"},
        {{"--room", "甲:7400:10:15", "--stake", "20"}, "leave out"},
    };
    for (const Row& row : rows) {
        const std::string errors = dir.path + "/errors.txt";
        std::vector<std::string> args = {VANTREL_SERVER_BIN, "--db", dir.path + "/server.db"};
        args.insert(args.end(), row.options.begin(), row.options.end());
        // The second option is the value of the first --room, which names the row in a failure.
        EXPECT_EQ(runProgram(args, "", errors), 2) << row.options[1];
        std::ifstream in(errors);
        // Reads the whole error output, since the reason may stand anywhere in it.
        const std::string text{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
        EXPECT_NE(text.find(row.reason), std::string::npos) << text;
    }
}

} // namespace
} // namespace vantrel::server::testing
