// The real vantrel-server program over 127.0.0.1: logins, a whole game, judged plays,
// rejoins, chat relay, bad input, and money that survives restarts and crashes.
#include "scripted_client.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <signal.h>
#include <sys/stat.h>
#include <thread>

namespace vantrel::server::testing {
namespace {

using namespace std::chrono_literals;
using wire::ServerCommand;

// Each test gets a fresh directory and one server slot. db() gives the same path for the whole
// test, so a second start() after a stop reopens the database the first run left behind; the
// restart and crash tests rest on that. The server is declared after the directory and is
// therefore destroyed first.
struct ServerTest : ::testing::Test {
    TempDir dir;
    ServerProcess server;
    std::string db() const { return dir.path + "/server.db"; }
    // With bots that answer at once a scripted client sends faster than the table client's
    // twenty frames a second, so the flood limit is raised unless a test sets it.
    void start(std::vector<std::string> options, const ServerLaunch& launch = {}) {
        // The flag is looked up by its exact spelling. start({"--open"}) launches with --open,
        // --max-frames-per-second 2000 and --db with the fixture's path, while a list that already
        // names the flag keeps its own value.
        if (std::find(options.begin(), options.end(), "--max-frames-per-second") == options.end())
            options.insert(options.end(), {"--max-frames-per-second", "2000"});
        // The fixture's database path is added to whatever the test passed, so a test that needs
        // another path has to call startServer itself.
        options.insert(options.end(), {"--db", db()});
        startServer(server, options, launch);
    }
};

// A missing reply is recorded as a non-fatal failure and a default LoginReply is returned, because
// gtest's ASSERT macros cannot be used in a function that returns a value. The caller's own check
// of the result then still runs.
wire::LoginReply loginReply(Client& c) {
    auto f = c.awaitCommand(ServerCommand::LoginReply, 10s);
    EXPECT_TRUE(f);
    return f ? *wire::Decode<wire::LoginReply>(*f) : wire::LoginReply{};
}

// Opens its own read-only connection on each call, so it sees committed data and can be used while
// the server is still running. -1 means that there is no row for the account.
std::int64_t dbCoins(const std::string& path, const std::string& account) {
    SQLite::Database db(path, SQLite::OPEN_READONLY);
    SQLite::Statement st(db, "SELECT coins FROM accounts WHERE name = ?");
    st.bind(1, account);
    return st.executeStep() ? st.getColumn(0).getInt64() : -1;
}

// Nobody creates alice beforehand: with --open her first login is accepted and fixes her password,
// which is what makes the later guess wrong. The turn settings are passed with distinct values, 20
// and 4, so that swapped fields in the reply would show.
TEST_F(ServerTest, LoginIsAcceptedWithTheRightPasswordAndRefusedWithAWrongOne) {
    start({"--open", "--turn-seconds", "20", "--auto-turn-limit", "4", "--advert",
           "http://127.0.0.1/ad"});
    {
        Client alice(server.port);
        alice.login("alice", "secret");
        const wire::LoginReply r = loginReply(alice);
        EXPECT_EQ(r.result, wire::sub::loginAccepted);
        EXPECT_EQ(r.turnSeconds, 20);
        EXPECT_EQ(r.autoTurnLimit, 4);
        EXPECT_EQ(r.advertAddress, "http://127.0.0.1/ad");
        auto info = alice.awaitCommand(ServerCommand::PlayerInfo, 10s);
        ASSERT_TRUE(info);
        const auto p = *wire::Decode<wire::PlayerInfo>(*info);
        EXPECT_EQ(p.account, "alice");
        EXPECT_EQ(p.ownSeat, p.seat) << "the first PlayerInfo describes the receiver";
        EXPECT_EQ(p.coins, 10000);
    }
    std::this_thread::sleep_for(200ms); // alice's seat is given up when she is gone
    Client wrong(server.port);
    wrong.login("alice", "guess");
    const wire::LoginReply r = loginReply(wrong);
    EXPECT_NE(r.result, wire::sub::loginAccepted);
    // A reply of startFailed also differs from loginAccepted, so without this check a server that
    // could not start would pass as one that refused the password.
    EXPECT_NE(r.result, wire::sub::startFailed);
    EXPECT_TRUE(wrong.closedByPeer());
}

// Accounts are made by running the server program itself on the same database file before the
// server is started. The low hash settings keep these runs cheap.
TEST_F(ServerTest, CreatedAccountsNeedTheirPasswordAndUnknownOnesAreRefused) {
    const std::vector<std::string> create = {
        VANTREL_SERVER_BIN, "--db", db(), "--hash-ops", "1", "--hash-memory-kib", "64",
        "--create-account", "bob"};
    // The password is handed over as input, not as an argument. The second attempt uses another
    // password on purpose: it must fail and leave the first one in force, which the bob/hunter2
    // row confirms later.
    EXPECT_EQ(runProgram(create, "hunter2\n"), 0);
    EXPECT_NE(runProgram(create, "again\n"), 0) << "the name is taken";
    // The name contains a space, which is what has to be refused here; the password is acceptable
    // input.
    EXPECT_NE(runProgram({VANTREL_SERVER_BIN, "--db", db(), "--create-account", "bad name"}, "x\n"),
              0);
    // Started without --open, so a name that is not in the database, such as carol, is refused
    // instead of being accepted on first use.
    start({});
    struct Row {
        const char* account;
        const char* password;
        bool accepted;
    };
    for (const Row& row :
         {Row{"bob", "hunter2", true}, Row{"bob", "hunter3", false}, Row{"carol", "x", false}}) {
        Client c(server.port);
        c.login(row.account, row.password);
        EXPECT_EQ(loginReply(c).result == wire::sub::loginAccepted, row.accepted)
            << row.account << "/" << row.password;
    }
}

// Follows one account through login, a whole game against bots, settlement, leaving, a clean stop
// and a second server on the same file. The balance is checked at three points: in the database
// while the server runs, after the stop, and in the PlayerInfo of the next login.
TEST_F(ServerTest, ScriptedClientPlaysAWholeGameAndTheCoinsSurviveARestart) {
    start({"--open", "--bot-wait", "0", "--bot-delay", "0", "--seed", "5"});
    std::vector<wire::GameResult> results;
    std::array<int, 4> counts{};
    {
        Client c(server.port);
        c.login("dora", "pw");
        ASSERT_EQ(loginReply(c).result, wire::sub::loginAccepted);
        // The client has to have seen PlayerInfo before it answers, since the ready message below
        // carries its own seat.
        ASSERT_TRUE(c.awaitCommand(ServerCommand::PlayerInfo, 10s));
        c.send(wire::Encode(wire::ReadyOrLeave{c.ownSeat, wire::sub::ready}));
        results = c.playGame(60s);
        // Copied next to the results so that both describe the same finished game.
        counts = c.counts;
        ASSERT_EQ(results.size(), 4u);
        double won = 0;
        double lost = 0;
        for (const auto& g : results) {
            // What was dealt, drawn and played adds up to what each hand still holds.
            EXPECT_EQ(g.remainingCount, counts[rules::bitIndex(g.seat)]);
            (g.outcome == 1 ? won : lost) += g.finalScore;
        }
        EXPECT_EQ(won, lost);
        const auto own = std::find_if(results.begin(), results.end(),
                                      [&](const auto& g) { return g.seat == c.ownSeat; });
        ASSERT_NE(own, results.end());
        // 10000 is the balance a new account starts with. A finalScore of 30 must leave 10030
        // after a win and 9970 after a loss.
        const double expected = 10000 + (own->outcome == 1 ? own->finalScore : -own->finalScore);
        // Read before the server is stopped, so the coins must have been committed by the time the
        // results were sent and not merely at shutdown.
        EXPECT_EQ(static_cast<double>(dbCoins(db(), "dora")), expected)
            << "the database holds the settled coins";
        c.send(wire::Encode(wire::ReadyOrLeave{c.ownSeat, wire::sub::leave}));
        EXPECT_TRUE(c.closedByPeer());
        EXPECT_EQ(server.stop(SIGTERM), 0) << "a clean shutdown on SIGTERM";
    }
    // Read again once the process has ended, to compare the next login with what is really in the
    // file.
    const std::int64_t coins = dbCoins(db(), "dora");
    start({"--open"});
    Client again(server.port);
    again.login("dora", "pw");
    ASSERT_EQ(loginReply(again).result, wire::sub::loginAccepted);
    auto info = again.awaitCommand(ServerCommand::PlayerInfo, 10s);
    ASSERT_TRUE(info);
    const auto p = *wire::Decode<wire::PlayerInfo>(*info);
    EXPECT_EQ(p.coins, static_cast<double>(coins));
    // The seed decides whether dora won, so just the sum is checked: one game, counted once. The
    // two logins are the one before the restart and the one after it.
    EXPECT_EQ(p.wins + p.losses, 1);
    EXPECT_EQ(p.logins, 2);
}

// Sends a refused play at the right moment, then a play and a junk frame that the server has to
// ignore, and finally lets the client finish the same game.
TEST_F(ServerTest, IllegalPlaysAreRefusedAndTheGameGoesOn) {
    start({"--open", "--bot-wait", "0", "--bot-delay", "0", "--seed", "11"});
    Client c(server.port);
    c.login("eve", "pw");
    ASSERT_EQ(loginReply(c).result, wire::sub::loginAccepted);
    ASSERT_TRUE(c.awaitCommand(ServerCommand::PlayerInfo, 10s));
    c.send(wire::Encode(wire::ReadyOrLeave{c.ownSeat, wire::sub::ready}));
    // Wait for the own turn, answering nothing.
    bool ownTurn = false;
    // Frames are passed to observe() to keep the client's picture of the table current, and it
    // returns true when the own seat has to play. The limit on receive() turns a stalled game into
    // a failure instead of an endless loop.
    while (!ownTurn) {
        auto f = c.receive(20s);
        ASSERT_TRUE(f);
        ownTurn = c.observe(*f);
    }
    // Has to be read before the play is sent, because observing the report that follows can change
    // the table's state.
    const bool leading = c.table.tablePlayKind == rules::CombinationKind::none;
    // A card the hand does not hold (slot 15 is never used by a hand of five or six).
    wire::PlayCards bogus;
    bogus.seat = c.ownSeat;
    bogus.subCode = wire::sub::play;
    bogus.cardCount = 1;
    bogus.kind = 1;
    bogus.slots = {15};
    c.send(wire::Encode(bogus));
    std::optional<wire::PlayReport> report;
    // Frames in between are still observed, since playGame() continues from this client state
    // below. It is the client's own turn, so the first PlayReport to arrive must be the answer to
    // the refused play.
    while (!report) {
        auto f = c.receive(10s);
        ASSERT_TRUE(f);
        c.observe(*f);
        if ((*f)[3] == static_cast<std::uint8_t>(ServerCommand::PlayReport))
            report = wire::Decode<wire::PlayReport>(*f);
    }
    EXPECT_EQ(report->actor, c.ownSeat);
    if (leading) {
        EXPECT_GT(report->playedCount, 0) << "a leader's refused play is replaced by the hint";
    } else {
        EXPECT_EQ(report->playedCount, 0) << "a refused play counts as a pass";
    }
    // Out of turn and malformed frames change nothing; the game still ends.
    c.send(wire::Encode(bogus));
    wire::Frame junk{};
    // Byte 3 of a frame holds the command, as the comparisons with ServerCommand show. The own
    // seat is filled in so that the frame is not refused merely for naming another player.
    junk[3] = 77;
    junk[6] = c.ownSeat;
    c.send(junk);
    // Picks the game up in the middle; four results mean that it still reached its end for the
    // whole table.
    EXPECT_EQ(c.playGame(60s).size(), 4u);
}

// Goes through three attempts for one seat: a wrong key, the right key within the grace period,
// and the right key after it. The bot delay of 400 keeps the game running across the first gap.
// The pauses are chosen around the grace of 2 seconds: 300 ms lies well inside it and 3 s beyond
// it.
TEST_F(ServerTest, RejoinWithinTheGracePeriodIsAcceptedAndRefusedAfterIt) {
    start(
        {"--open", "--bot-wait", "0", "--bot-delay", "400", "--rejoin-grace", "2", "--seed", "3"});
    std::int32_t key = 0;
    wire::EchoToken token = 0;
    {
        Client c(server.port);
        c.login("fay", "pw");
        ASSERT_EQ(loginReply(c).result, wire::sub::loginAccepted);
        ASSERT_TRUE(c.awaitCommand(ServerCommand::PlayerInfo, 10s));
        c.send(wire::Encode(wire::ReadyOrLeave{c.ownSeat, wire::sub::ready}));
        ASSERT_TRUE(c.awaitCommand(ServerCommand::PlayReport, 20s));
        // Key and token have to be copied out here, because the client that collected them is
        // destroyed at the end of the block.
        key = c.rejoinKey;
        token = c.echoToken;
    } // the connection drops in the middle of the game
    std::this_thread::sleep_for(300ms);
    {
        Client back(server.port);
        // Account, password and token are right and the key alone is off by one, so the refusal
        // can be put down to the key. The attempt must not use up the seat either: the next client
        // still gets it.
        wire::Rejoin bad{"fay", "pw", token, key + 1};
        back.sendRaw(wire::Encode(bad).data(), wire::kFrameSize);
        auto reply = back.awaitCommand(ServerCommand::RejoinReply, 10s);
        ASSERT_TRUE(reply);
        EXPECT_NE(wire::Decode<wire::RejoinReply>(*reply)->result, wire::sub::accepted)
            << "wrong key";
    }
    Client back(server.port);
    back.sendRaw(wire::Encode(wire::Rejoin{"fay", "pw", token, key}).data(), wire::kFrameSize);
    // Takes the very next frame instead of waiting for a command, so the test fails if anything is
    // sent ahead of the RejoinReply.
    auto reply = back.receive(10s);
    ASSERT_TRUE(reply);
    ASSERT_EQ((*reply)[3], static_cast<std::uint8_t>(ServerCommand::RejoinReply));
    EXPECT_EQ(wire::Decode<wire::RejoinReply>(*reply)->result, wire::sub::accepted);
    auto info = back.awaitCommand(ServerCommand::PlayerInfo, 10s);
    ASSERT_TRUE(info);
    EXPECT_EQ(wire::Decode<wire::PlayerInfo>(*info)->account, "fay");
    key = back.rejoinKey;
    ASSERT_TRUE(back.awaitCommand(ServerCommand::PlayReport, 10s));
    token = back.echoToken;
    // Continues with the newest key and token of the second connection. A rejoinKey of zero counts
    // as no key, and the value read before is kept. The late attempt is thus refused for its
    // lateness and not for stale credentials.
    key = back.rejoinKey != 0 ? back.rejoinKey : key;
    back.close();
    std::this_thread::sleep_for(3s); // longer than the grace period
    Client late(server.port);
    late.sendRaw(wire::Encode(wire::Rejoin{"fay", "pw", token, key}).data(), wire::kFrameSize);
    auto refused = late.awaitCommand(ServerCommand::RejoinReply, 10s);
    ASSERT_TRUE(refused);
    EXPECT_NE(wire::Decode<wire::RejoinReply>(*refused)->result, wire::sub::accepted);
    EXPECT_TRUE(late.closedByPeer());
}

// The very long bot wait leaves three people at a table with an empty seat, so no game starts and
// chat is the traffic that matters.
TEST_F(ServerTest, ChatReachesTheWholeTableOrOneSeat) {
    start({"--open", "--bot-wait", "600000"});
    // The clients are held by pointer, so the references taken below stay valid and the vector can
    // grow without moving a client.
    std::vector<std::unique_ptr<Client>> players;
    for (const char* name : {"gus", "hal", "ivy"}) {
        players.push_back(std::make_unique<Client>(server.port));
        players.back()->login(name, "pw");
        ASSERT_EQ(loginReply(*players.back()).result, wire::sub::loginAccepted);
        ASSERT_TRUE(players.back()->awaitCommand(ServerCommand::PlayerInfo, 10s));
    }
    Client& gus = *players[0];
    Client& hal = *players[1];
    Client& ivy = *players[2];
    // Addressee 0 means the whole table. The sender is in the loop below because the line comes
    // back to gus as well.
    gus.send(wire::Encode(wire::ChatSend{gus.ownSeat, 0, "gus说道： 大家好"}));
    for (Client* c : {&gus, &hal, &ivy}) {
        auto line = c->awaitCommand(ServerCommand::ChatLine, 10s);
        ASSERT_TRUE(line);
        const auto l = *wire::Decode<wire::ChatLine>(*line);
        EXPECT_EQ(l.sender, gus.ownSeat);
        EXPECT_EQ(l.addressee, 0);
        EXPECT_EQ(l.text, "gus说道： 大家好");
    }
    gus.send(wire::Encode(wire::ChatSend{gus.ownSeat, hal.ownSeat, "快点吧，我等到花儿也谢了！"}));
    // A private line goes to the seat it names and is echoed to its sender. The text is a known
    // phrase, and the server adds the voice fields, which the sender did not supply.
    for (Client* c : {&gus, &hal}) {
        auto line = c->awaitCommand(ServerCommand::ChatLine, 10s);
        ASSERT_TRUE(line);
        const auto l = *wire::Decode<wire::ChatLine>(*line);
        EXPECT_EQ(l.addressee, hal.ownSeat);
        EXPECT_EQ(l.quickPhrase, 1) << "a known quick phrase carries its voice";
        EXPECT_EQ(l.voicePart1, 'p');
        EXPECT_EQ(l.voicePart2, 1);
    }
    // Absence can only be shown by waiting. The loop above has already taken the public line off
    // ivy's connection, so a line arriving here would have to be the private one, and both
    // rightful receivers already have theirs.
    EXPECT_FALSE(ivy.awaitCommand(ServerCommand::ChatLine, 500ms))
        << "a private line reaches only its addressee";
}

// The limit of 20 is given explicitly, so start() does not raise it to 2000. A hundred frames sent
// in one go are five times what is allowed in a second.
TEST_F(ServerTest, FloodsAndBadFramesAreSurvived) {
    start({"--open", "--max-frames-per-second", "20"});
    {
        Client flood(server.port);
        wire::Frame keepAlive{};
        keepAlive[3] = 24;
        for (int i = 0; i < 100; ++i)
            flood.send(keepAlive);
        EXPECT_TRUE(flood.closedByPeer())
            << "more frames a second than allowed closes the connection";
    }
    {
        Client junk(server.port);
        const std::uint8_t half[100] = {1, 2, 3};
        junk.sendRaw(half, sizeof half); // a partial frame, then gone
    }
    // A fresh connection must still be served after one client was cut off and another left half a
    // frame behind.
    Client ok(server.port);
    ok.login("jim", "pw");
    EXPECT_EQ(loginReply(ok).result, wire::sub::loginAccepted) << "the server still serves";
}

// Uses two servers in turn: the first has its connection limit filled by clients that do not log
// in, the second has a short login wait that keep-alives must not extend.
TEST_F(ServerTest, ConnectionsThatNeverLogInNeitherStayNorKeepPlayersOut) {
    wire::Frame keepAlive{};
    keepAlive[3] = static_cast<std::uint8_t>(wire::ClientCommand::KeepAlive);
    start({"--open", "--max-connections", "20"});
    {
        std::vector<std::unique_ptr<Client>> idle;
        // Twenty idle clients match the limit of 20 exactly, so the player below is the
        // twenty-first connection. They each send a frame, so they are not silent, merely not
        // logged in.
        for (int i = 0; i < 20; ++i) {
            idle.push_back(std::make_unique<Client>(server.port));
            idle.back()->send(keepAlive);
        }
        Client player(server.port);
        player.login("max", "pw");
        EXPECT_EQ(loginReply(player).result, wire::sub::loginAccepted)
            << "idle connections do not take every slot";
    }
    ASSERT_EQ(server.stop(SIGTERM), 0);
    start({"--open", "--login-wait", "300"});
    Client idle(server.port);
    bool closed = false;
    // Each round sends another keep-alive and waits up to 100 ms for the close, so the loop gives
    // up after about 10 seconds. A server that restarted the login wait with every frame would
    // hold the connection open until then.
    for (int i = 0; i < 100 && !closed; ++i) {
        idle.send(keepAlive);
        closed = idle.closedByPeer(100ms);
    }
    EXPECT_TRUE(closed) << "keep-alives do not stand in for a login";
}

// More clients than the server has descriptors: refusals and accept failures are logged a few
// times, not once per attempt, and the server serves again when the clients are gone.
TEST_F(ServerTest, RunningOutOfDescriptorsNeitherFloodsTheLogNorStopsTheServer) {
    struct Row {
        const char* name;
        std::vector<std::string> options;
    };
    const std::vector<Row> rows = {
        {"the connection limit taken from the descriptor limit", {}},
        {"a connection limit above what the descriptors allow", {"--max-connections", "1000"}},
    };
    int run = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
#ifdef __SANITIZE_ADDRESS__
        // With no descriptor left, the undefined-behaviour checker cannot open the pipe it probes
        // memory through and reports every virtual call as a fault: the sanitizer build runs only
        // the row that stays within the descriptors.
        if (!row.options.empty()) continue;
#endif
        // Each run writes its own log, so the line count below covers a single server.
        const std::string log = dir.path + "/server-" + std::to_string(run++) + ".log";
        std::vector<std::string> options = row.options;
        options.push_back("--open");
        // The server is held to 64 descriptors, against the 150 clients opened below.
        start(options, ServerLaunch{log, 64, {}});
        {
            std::vector<std::unique_ptr<Client>> clients;
            for (int i = 0; i < 150; ++i)
                clients.push_back(std::make_unique<Client>(server.port));
            // Keeps the clients connected for a while, so that a server retrying a failed accept
            // in a tight loop would fill the log. They are all gone when the block ends, before
            // the player connects.
            std::this_thread::sleep_for(1s);
        }
        Client player(server.port);
        player.login("nat", "pw");
        EXPECT_EQ(loginReply(player).result, wire::sub::loginAccepted) << "the server serves again";
        player.close();
        ASSERT_EQ(server.stop(SIGTERM), 0);
        std::ifstream in(log);
        const auto lines =
            std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n');
        // With 64 descriptors at least 86 of the 150 connections cannot be held, so one line per
        // refusal would go far beyond 20. The log is read after the stop, when it is complete.
        EXPECT_LT(lines, 20);
    }
}

// The port is taken from the running server each time. 32767 is the largest signed 16-bit value,
// so 32768 is the first port that has to be refused.
TEST_F(ServerTest, PortZeroPicksAPortTheClientCanReadAndLargerPortsAreRefused) {
    for (int i = 0; i < 3; ++i) {
        start({"--open"});
        EXPECT_GE(server.port, 1024);
        EXPECT_LE(server.port, 32767) << "the launch line holds the port as a signed 16-bit number";
        Client c(server.port);
        c.login("oz", "pw");
        EXPECT_EQ(loginReply(c).result, wire::sub::loginAccepted);
        c.close();
        ASSERT_EQ(server.stop(SIGTERM), 0);
    }
    // An address that cannot be bound, so that a server taking the port ends instead of serving.
    const std::string errors = dir.path + "/errors.txt";
    EXPECT_NE(
        runProgram({VANTREL_SERVER_BIN, "--db", db(), "--bind", "192.0.2.1", "--port", "32768"}, "",
                   errors),
        0);
    std::ifstream in(errors);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A failed bind would also end the program with a non-zero code. Finding the limit in the
    // message shows that the port was what it objected to.
    EXPECT_NE(text.find("32767"), std::string::npos) << text;
}

// The first login finds 100 coins and adds 50, which makes 150 and is still below 200. The second
// finds 150 and gets no more relief, so it goes straight to the refusal.
TEST_F(ServerTest, APlayerShortOfCoinsGetsTheDailyReliefOnceAndIsToldWhenStillShort) {
    // The minimum for a game is 20 x 10 = 200 coins.
    start({"--open", "--start-coins", "100", "--relief", "50"});
    for (int login = 0; login < 2; ++login) {
        Client c(server.port);
        c.login("lou", "pw");
        ASSERT_EQ(loginReply(c).result, wire::sub::loginAccepted);
        ASSERT_TRUE(c.awaitCommand(ServerCommand::PlayerInfo, 10s));
        // The frames are taken strictly in order after PlayerInfo: the first login must bring the
        // coin change and then the status, the second the status at once.
        auto next = c.receive(10s);
        ASSERT_TRUE(next);
        if (login == 0) {
            ASSERT_EQ((*next)[3], static_cast<std::uint8_t>(ServerCommand::OwnCoinsChange));
            const auto change = *wire::Decode<wire::OwnCoinsChange>(*next);
            EXPECT_EQ(change.subtract, 0);
            EXPECT_EQ(change.amount, 50);
            next = c.receive(10s);
            ASSERT_TRUE(next);
        }
        ASSERT_EQ((*next)[3], static_cast<std::uint8_t>(ServerCommand::TableStatus))
            << "login " << login;
        const auto status = *wire::Decode<wire::TableStatus>(*next);
        EXPECT_EQ(status.subCode, 3);
        EXPECT_EQ(status.seats, c.ownSeat);
        EXPECT_TRUE(c.closedByPeer());
    }
    // 150 and not 200: the relief was stored, and it was paid once over two logins.
    EXPECT_EQ(dbCoins(db(), "lou"), 150);
}

// With so long a bot wait, the fourth login is what can start the game within the 10 seconds
// allowed. No client sends ready, so the first game must not depend on it.
TEST_F(ServerTest, FourPlayersStartTheirFirstGameWithoutWaitingForBots) {
    start({"--open", "--bot-wait", "600000", "--bot-delay", "0"});
    std::vector<std::unique_ptr<Client>> players;
    for (const char* name : {"ned", "ola", "pam", "quy"}) {
        players.push_back(std::make_unique<Client>(server.port));
        players.back()->login(name, "pw");
        ASSERT_EQ(loginReply(*players.back()).result, wire::sub::loginAccepted) << name;
    }
    // Checked after all four have logged in, since the deal is due when the last seat is filled.
    for (auto& p : players)
        ASSERT_TRUE(p->awaitCommand(ServerCommand::Deal, 10s))
            << "the game starts when the fourth player sits, long before the bot wait";
}

// gil stays connected while others try to take the seat with the right name and password. The
// refusals must cost the intruders their connection and leave gil's alone.
TEST_F(ServerTest, ARefusedRejoinLeavesTheSeatedPlayerPlaying) {
    start({"--open", "--bot-wait", "0", "--bot-delay", "30", "--seed", "7"});
    Client gil(server.port);
    gil.login("gil", "pw");
    ASSERT_EQ(loginReply(gil).result, wire::sub::loginAccepted);
    ASSERT_TRUE(gil.awaitCommand(ServerCommand::Deal, 10s));
    struct Row {
        const char* name;
        std::int32_t key;
        wire::EchoToken token;
    };
    // Each row spoils one value and keeps the other valid. Flipping the lowest bit gives a key
    // that is certain to differ. The rows are built after the deal because they need gil's key and
    // token.
    const Row rows[] = {{"wrong key", gil.rejoinKey ^ 1, gil.echoToken},
                        {"token never sent", gil.rejoinKey, 0}};
    for (const Row& row : rows) {
        Client intruder(server.port);
        const wire::Rejoin rejoin{"gil", "pw", row.token, row.key};
        intruder.sendRaw(wire::Encode(rejoin).data(), wire::kFrameSize);
        auto reply = intruder.awaitCommand(ServerCommand::RejoinReply, 10s);
        ASSERT_TRUE(reply) << row.name;
        EXPECT_NE(wire::Decode<wire::RejoinReply>(*reply)->result, wire::sub::accepted) << row.name;
        EXPECT_TRUE(intruder.closedByPeer()) << row.name;
    }
    EXPECT_EQ(gil.playGame(60s).size(), 4u) << "the seated player's connection plays on";
}

TEST_F(ServerTest, TheDatabaseAndTheFoldersMadeForItAreForTheServersUserOnly) {
    const std::string folder = dir.path + "/made/for/it";
    // The mask is set before the launch because a child process inherits it. With 022 plain
    // creation would give folders 0755 and files 0644, so the modes expected below have to come
    // from the server itself. The test's own mask is put back right after.
    const mode_t before = ::umask(022);
    startServer(server, {"--open", "--db", folder + "/server.db"});
    ::umask(before);
    Client c(server.port);
    c.login("ria", "pw");
    ASSERT_EQ(loginReply(c).result, wire::sub::loginAccepted);
    struct Row {
        std::string path;
        mode_t mode;
    };
    // SQLite keeps the -wal and -shm files beside a database in WAL mode while it is in use, so
    // the modes are read with the server still running. The folders in between count too, since
    // the server had to create them.
    const Row rows[] = {{dir.path + "/made", 0700},
                        {dir.path + "/made/for", 0700},
                        {folder, 0700},
                        {folder + "/server.db", 0600},
                        {folder + "/server.db-wal", 0600},
                        {folder + "/server.db-shm", 0600}};
    for (const Row& row : rows) {
        struct stat st {};
        ASSERT_EQ(::stat(row.path.c_str(), &st), 0) << row.path;
        // The mask drops the file type and keeps the permission and special bits: 040700 for a
        // folder becomes 0700.
        EXPECT_EQ(st.st_mode & 07777, row.mode) << row.path;
    }
}

// Both runs use the same database, seed and account, so table and game numbers repeat and only the
// run id can tell the two games apart.
TEST_F(ServerTest, GamesOfSeparateRunsAreToldApart) {
    for (int run = 0; run < 2; ++run) {
        start({"--open", "--bot-wait", "0", "--bot-delay", "0", "--seed", "5"});
        Client c(server.port);
        c.login("sid", "pw");
        ASSERT_EQ(loginReply(c).result, wire::sub::loginAccepted);
        ASSERT_EQ(c.playGame(60s).size(), 4u);
        EXPECT_EQ(server.stop(SIGTERM), 0);
    }
    // this-> is needed because the local variable hides the method of the same name, even inside
    // its own initializer.
    SQLite::Database db(this->db(), SQLite::OPEN_READONLY);
    EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM games").getInt(), 2);
    EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM (SELECT DISTINCT run_id, table_id, game_number"
                            " FROM games WHERE run_id IS NOT NULL)")
                  .getInt(),
              2)
        << "the same table and game number of two runs are two games";
}

// What the money ledger must show at any moment: an intact file, and every account's coins its
// start plus the changes of the games recorded for it.
void expectConsistentLedger(const std::string& path, std::int64_t startCoins) {
    SQLite::Database db(path, SQLite::OPEN_READONLY);
    EXPECT_EQ(db.execAndGet("PRAGMA integrity_check").getString(), "ok");
    // The left join keeps accounts without a game, for which the sum becomes 0 and the count is 0.
    // An account that started with 10000 and has games of +30 and -10 must show 10020 coins and
    // two wins and losses together. A database without accounts passes.
    SQLite::Statement st(db, "SELECT a.name, a.coins, a.wins + a.losses,"
                             " COALESCE(SUM(g.coins_delta), 0), COUNT(g.game_id) FROM accounts a"
                             " LEFT JOIN game_seats g ON g.account = a.name GROUP BY a.name");
    while (st.executeStep()) {
        const std::string account = st.getColumn(0).getString();
        EXPECT_EQ(st.getColumn(1).getInt64(), startCoins + st.getColumn(3).getInt64()) << account;
        EXPECT_EQ(st.getColumn(2).getInt64(), st.getColumn(4).getInt64()) << account;
    }
}

// A result a player has seen is on disk: kill -9 the moment the results arrive, with each commit
// held open long enough that results sent ahead of it would arrive first.
TEST_F(ServerTest, AGameWhoseResultWasSeenSurvivesKillNine) {
    // The two rounds share a database, so each plays under its own account and starts from 10000
    // again.
    for (const int seed : {3, 4}) {
        start({"--open", "--bot-wait", "0", "--bot-delay", "0", "--commit-delay-ms", "300",
               "--seed", std::to_string(seed)});
        const std::string account = "eve" + std::to_string(seed);
        Client c(server.port);
        c.login(account, "pw");
        ASSERT_EQ(loginReply(c).result, wire::sub::loginAccepted);
        ASSERT_TRUE(c.awaitCommand(ServerCommand::PlayerInfo, 10s));
        c.send(wire::Encode(wire::ReadyOrLeave{c.ownSeat, wire::sub::ready}));
        const std::vector<wire::GameResult> results = c.playGame(60s);
        ASSERT_EQ(results.size(), 4u);
        // SIGKILL cannot be caught, so the server has no chance to write anything more. The
        // expected exit value is 128 + 9 = 137.
        EXPECT_EQ(server.stop(SIGKILL), 128 + SIGKILL);
        const auto own = std::find_if(results.begin(), results.end(),
                                      [&](const auto& g) { return g.seat == c.ownSeat; });
        ASSERT_NE(own, results.end());
        const double expected = 10000 + (own->outcome == 1 ? own->finalScore : -own->finalScore);
        EXPECT_EQ(static_cast<double>(dbCoins(db(), account)), expected) << "seed " << seed;
    }
}

// Kill -9 at seeded random moments of games, some of them while a settlement's transaction is
// open (the commit delay holds it open, and the table goes silent meanwhile): after every restart
// the database is intact and no coins were made or lost.
TEST_F(ServerTest, KillNineAtRandomMomentsLeavesTheDatabaseConsistent) {
    // Twenty kills take twenty-one starts: the last pass of the loop merely opens the database
    // after the final kill, checks it and leaves.
    constexpr int kKills = 20;
    constexpr auto kCommitDelay = 600ms;
    constexpr auto kSilence = 150ms; // far longer than any answer outside a commit
    std::mt19937 random(13);
    for (int kill = 0; kill <= kKills; ++kill) {
        start({"--open", "--bot-wait", "0", "--bot-delay", "10", "--commit-delay-ms",
               std::to_string(kCommitDelay.count()), "--seed", std::to_string(kill + 1)});
        // Runs after each start and before the next login, so it judges what the previous kill
        // left once the server has reopened the file. The first pass sees a new database.
        expectConsistentLedger(db(), 10000);
        if (kill == kKills) break;
        Client c(server.port);
        // Three accounts take turns, so their balances build up over several kills instead of
        // starting afresh.
        c.login("kim" + std::to_string(kill % 3), "pw");
        ASSERT_EQ(loginReply(c).result, wire::sub::loginAccepted);
        if (kill == 0) {
            // One whole game first, so that there are settled games to keep.
            ASSERT_EQ(c.playGame(30s).size(), 4u);
            c.send(wire::Encode(wire::ReadyOrLeave{c.ownSeat, wire::sub::ready}));
        }
        // Chooses between two kinds of kill: about one run in three waits for a settlement, the
        // others stop at a moment 0 to 1499 ms from now. The fixed seed repeats these choices,
        // though not the exact timing of the games.
        const bool inSettlement = random() % 3 == 0;
        const auto killAt =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(random() % 1500);
        int results = 0;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                killAt - std::chrono::steady_clock::now());
            if (!inSettlement && left.count() <= 0) break;
            // In the settlement case 150 ms of silence is taken as a commit in progress; the delay
            // of 600 ms leaves roughly 450 ms in which to kill inside it. Otherwise the wait is
            // cut to the time left, so the kill is not late, and a timeout just leads back to the
            // clock.
            auto f = c.receive(inSettlement ? kSilence
                                            : std::min<std::chrono::milliseconds>(left, kSilence));
            if (!f) {
                if (inSettlement) break; // the table is silent: its settlement is being written
                continue;
            }
            // The client keeps playing hints so that games move on towards a settlement. Four
            // results end a game, so every fourth one is answered with ready to start the next.
            if (c.observe(*f)) c.send(c.hintPlay());
            if ((*f)[3] == static_cast<std::uint8_t>(ServerCommand::GameResult) &&
                ++results % 4 == 0)
                c.send(wire::Encode(wire::ReadyOrLeave{c.ownSeat, wire::sub::ready}));
        }
        EXPECT_EQ(server.stop(SIGKILL), 128 + SIGKILL);
    }
    SQLite::Database db(this->db(), SQLite::OPEN_READONLY);
    // Guards against a hollow pass: the ledger checks would also succeed if no game had ever been
    // settled.
    EXPECT_GT(db.execAndGet("SELECT COUNT(*) FROM games").getInt(), 0) << "settlements happened";
}

} // namespace
} // namespace vantrel::server::testing
