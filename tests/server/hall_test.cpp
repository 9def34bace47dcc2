// The hall without sockets: the login deadline, the bounded password-check queue, the
// throttle on failed logins, spectators and the bot tables, with time passed in and the checks
// run by the test.
#include "hall.h"
#include "protocol/wire/wire.h"
#include "scripted_client.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>

namespace vantrel::server {
namespace {

// The reply expected for a wrong password and for an unknown account alike; startFailed is the
// other refusal and means come back later.
constexpr std::uint8_t kVerificationFailed = 3;

// Drives a Hall by direct calls in place of sockets and threads. The methods feed it connections
// and frames, runChecks plays the hashing thread, and the answers are read from hall.out and
// hall.closing, which this struct itself never empties.
struct HallHarness {
    // The members are destroyed in reverse order: the hall goes before the store it was made with,
    // and the directory goes last.
    testing::TempDir dir;
    std::unique_ptr<StoreThread> store;
    Hall hall;
    // Ids are not reused, so a reply still lying in hall.out cannot be taken for that of a later
    // connection.
    ConnId next = 1;

    explicit HallHarness(HallConfig config = {}) {
        Store accounts = openStore(dir.path + "/server.db");
        // Has to come before accounts is moved into the StoreThread below.
        config.runId = beginRun(accounts);
        // One pass over 64 KiB, the same cost the accounts below are hashed with, keeps the many
        // password checks of these tests quick.
        config.hashOps = 1;
        config.hashMemoryKiB = 64;
        // These accounts share the password "right"; tests use the name "nobody" for an account
        // that does not exist.
        for (const char* name : {"bob", "cat", "a1", "a2", "a3", "a4", "a5", "a6"})
            createAccount(accounts, newProfile(name, 10000), hashPassword("right", 1, 64));
        store = std::make_unique<StoreThread>(std::move(accounts));
        hall = makeHall(config, *store);
    }
    // Sends no frame, so the connection's wait for a login starts at now.
    ConnId open(const std::string& address, Millis now) {
        const ConnId c = next++;
        hallOpened(hall, c, address, now);
        return c;
    }
    // A fresh connection from `address` that sends a login at once.
    ConnId login(const std::string& address, const std::string& account,
                 const std::string& password, Millis now) {
        const ConnId c = open(address, now);
        wire::Login l;
        l.account = account;
        l.password = password;
        hallFrame(hall, c, wire::Encode(l), now);
        return c;
    }
    // A fresh connection from `address` that asks to watch a table.
    ConnId watch(const std::string& address, const std::string& account,
                 const std::string& password, std::uint32_t table, Millis now) {
        const ConnId c = open(address, now);
        hallFrame(hall, c, wire::Encode(wire::Watch{account, password, table}), now);
        return c;
    }
    // Runs the checks handed to the worker, in order, as the hashing thread does; with
    // `untilNoneLeft`, also those handed out meanwhile.
    void runChecks(Millis now, bool untilNoneLeft = true) {
        // The jobs are swapped out first because hallAuthDone can hand new ones to hall.authJobs,
        // and growing a vector while looping over it would invalidate the loop. With untilNoneLeft
        // false, exactly one batch runs and the new jobs stay for the next call.
        do {
            std::vector<AuthJob> jobs;
            jobs.swap(hall.authJobs);
            for (AuthJob& job : jobs) {
                runAuth(job);
                hallAuthDone(hall, std::move(job), now);
            }
        } while (untilNoneLeft && !hall.authJobs.empty());
    }
    // The result of the LoginReply queued for the connection; -1 when none is.
    int reply(ConnId c) const {
        // Searches from the front and sees only what is still in hall.out. WatchedRoom clears that
        // list in collect(), so its tests look into got instead.
        for (const Outbound& o : hall.out)
            if (o.conn == c && o.frame[wire::offset::command] ==
                                   static_cast<std::uint8_t>(wire::ServerCommand::LoginReply))
                return wire::Decode<wire::LoginReply>(o.frame)->result;
        return -1;
    }
    // True once the check is in the worker's hands; a login still waiting its turn inside the hall
    // gives false.
    bool queued(ConnId c) const {
        return std::any_of(hall.authJobs.begin(), hall.authJobs.end(),
                           [c](const AuthJob& j) { return j.conn == c; });
    }
    // Tells that the hall asked for the connection to be closed. The tests call hallClosed
    // themselves where the actual end matters.
    bool closing(ConnId c) const {
        return std::find(hall.closing.begin(), hall.closing.end(), c) != hall.closing.end();
    }
};

// Client frames keep their command in the same byte with an enum of their own, so only frames sent
// by the server belong here.
bool isCommand(const wire::Frame& f, wire::ServerCommand command) {
    return f[wire::offset::command] == static_cast<std::uint8_t>(command);
}

// The size of every hand as a client's frames tell it: the first deal gives five, later deal
// steps add to their receivers, and a play report tells the actor's cards left (a table shown
// again after a rejoin or to a new spectator repeats the running trick's reports).
struct HandSizes {
    // Indexed by seat number, while the frames name seats by one-bit codes; hence seatCode and
    // bitIndex below.
    std::array<int, kSeats> counts{};
    void see(const wire::Frame& f) {
        if (isCommand(f, wire::ServerCommand::Deal)) {
            const auto d = wire::Decode<wire::Deal>(f);
            ASSERT_TRUE(d);
            // A first deal overwrites the counts, which also starts a new game afresh. A later
            // step of one card for seats 0 and 2 turns 5, 5, 5, 5 into 6, 5, 6, 5.
            if (d->cardsPerSeat == wire::layout::deal::firstDeal) {
                counts.fill(5);
                return;
            }
            for (int s = 0; s < kSeats; ++s)
                if (d->receivers & seatCode(s))
                    counts[static_cast<std::size_t>(s)] += d->cardsPerSeat;
        }
        if (isCommand(f, wire::ServerCommand::PlayReport)) {
            const auto r = wire::Decode<wire::PlayReport>(f);
            ASSERT_TRUE(r);
            // The count is set from cardsLeft and not reduced by the cards played, so a report
            // that is repeated changes nothing. Reports without played cards are skipped.
            if (r->playedCount != 0)
                counts[static_cast<std::size_t>(rules::bitIndex(r->actor))] = r->cardsLeft;
        }
    }
};

// Covers count bytes starting at first, which must lie inside the frame; a count of zero gives
// true.
bool blankBytes(const wire::Frame& f, std::size_t first, std::size_t count) {
    return std::all_of(f.begin() + static_cast<std::ptrdiff_t>(first),
                       f.begin() + static_cast<std::ptrdiff_t>(first + count),
                       [](std::uint8_t b) { return b == 0; });
}

// Whether the frame shows a card of a hand: only a game's result may.
bool showsHeldCards(const wire::Frame& f) {
    namespace deal = wire::layout::deal;
    namespace report = wire::layout::play_report;
    // Checks the whole capacity of the card fields, four bytes a card, so a card left behind in an
    // otherwise unused place is found too. Commands other than Deal and PlayReport give false,
    // GameResult among them.
    if (isCommand(f, wire::ServerCommand::Deal))
        return !blankBytes(f, deal::firstCards, 4 * deal::firstCardsCapacity) ||
               !blankBytes(f, deal::dealtCards, 4 * deal::dealtCardsCapacity);
    if (isCommand(f, wire::ServerCommand::PlayReport))
        return !blankBytes(f, report::dealt, 4 * report::dealtCapacity);
    return false;
}

// A room with bob seated at table 1, seat 0, the seat spectators watch from; bots take the
// other seats at once and act a tenth of a second after their turn comes. Settled games are
// taken as on disk at once, and every frame the hall lets go is kept per connection.
struct WatchedRoom : HallHarness {
    // The room's own clock, moved by stepTo alone; frames sent by the tests carry this time.
    Millis now = 0;
    ConnId bob = 0;
    // A map keeps references to its vectors valid while entries for other connections are added,
    // so a test may hold got[c] by reference and watch it grow as the game goes on.
    std::map<ConnId, std::vector<wire::Frame>> got;
    // Ids are only added, so a test can ask at its end whether a connection was closed at some
    // earlier point.
    std::set<ConnId> closed;

    // Static because it prepares the config before HallHarness is constructed.
    static HallConfig configured(HallConfig config) {
        config.table.botWaitMs = 0;
        config.table.botDelayMs = 100;
        return config;
    }
    explicit WatchedRoom(HallConfig config = {}) : HallHarness(configured(config)) {
        bob = login("10.0.0.1", "bob", "right", now);
        runChecks(now);
        collect();
    }
    // Throws once table 1 has closed, so tests that end the table look at hall.tables directly.
    Table& table() { return hall.tables.at(1).table; }
    void collect() {
        // Confirming the last write comes first, so that frames the hall held back for it are in
        // hall.out before the loop below gathers them.
        hallRecorded(hall, hall.lastWrite);
        for (const Outbound& o : hall.out)
            got[o.conn].push_back(o.frame);
        hall.out.clear();
        closed.insert(hall.closing.begin(), hall.closing.end());
        hall.closing.clear();
    }
    // The next thing the clock brings.
    void step() { stepTo(std::max(now, hallDeadline(hall))); }
    // The time must not lie before now; step() and WatchingChangesNoGame take a maximum for that
    // reason.
    void stepTo(Millis time) {
        now = time;
        hallTimer(hall, now);
        collect();
    }
    // Finishes the password check before it returns, so the reply and the first frames of the
    // table are already in got[c].
    ConnId watcher(const std::string& account, std::uint32_t tableId = 1,
                   const std::string& password = "right") {
        const ConnId c = watch("10.0.0.9", account, password, tableId, now);
        runChecks(now);
        collect();
        return c;
    }
    void send(ConnId c, const wire::Frame& f) {
        hallFrame(hall, c, f, now);
        collect();
    }
    std::size_t results(ConnId c) {
        // A finished game sends a connection four results, one for each seat, so 4 means that one
        // whole game has been seen.
        return static_cast<std::size_t>(
            std::count_if(got[c].begin(), got[c].end(), [](const auto& f) {
                return isCommand(f, wire::ServerCommand::GameResult);
            }));
    }
};

TEST(Spectators, AWatchIsAnsweredAsItsPasswordItsTableAndTheRoomForSpectatorsAllow) {
    HallConfig config;
    config.open = true; // even so, a watch never creates an account
    // The first watcher below takes the only place, which is what the a3 row then runs into.
    config.maxSpectators = 1;
    config.table.botWaitMs = 600000;
    WatchedRoom room(config);
    const ConnId first = room.watcher("cat");
    ASSERT_FALSE(room.closed.contains(first));
    struct Row {
        const char* account;
        const char* password;
        std::uint32_t table;
        int reply;
        const char* notice; // nullptr: none
    };
    // A wrong password and an unknown account get the same reply, and nothing tells them apart.
    // With the right password the login is accepted first, and a notice then says why there is
    // nothing to watch: table 7 does not exist, and table 1 has its one spectator.
    for (const Row& row : {
             Row{"a1", "wrong", 1, kVerificationFailed, nullptr},
             Row{"nobody", "right", 1, kVerificationFailed, nullptr},
             Row{"a2", "right", 7, wire::sub::loginAccepted, "这张桌子已经不在了，旁观结束！"},
             Row{"a3", "right", 1, wire::sub::loginAccepted, "这张桌子的旁观者已满，请稍后再来！"},
         }) {
        SCOPED_TRACE(row.account);
        const ConnId c = room.watcher(row.account, row.table, row.password);
        const std::vector<wire::Frame>& frames = room.got[c];
        ASSERT_FALSE(frames.empty());
        ASSERT_TRUE(isCommand(frames[0], wire::ServerCommand::LoginReply));
        EXPECT_EQ(wire::Decode<wire::LoginReply>(frames[0])->result, row.reply);
        if (row.notice != nullptr) {
            ASSERT_EQ(frames.size(), 2u);
            ASSERT_TRUE(isCommand(frames[1], wire::ServerCommand::ServerNotice));
            EXPECT_EQ(wire::Decode<wire::ServerNotice>(frames[1])->text, row.notice);
        } else {
            EXPECT_EQ(frames.size(), 1u);
        }
        // All four rows end in a close, the accepted logins included.
        EXPECT_TRUE(room.closed.contains(c));
    }
    EXPECT_FALSE(room.store->ask([](Store& s) { return passwordHash(s, "nobody"); }))
        << "a watch creates no account";
    // Those turned away must not stay behind in the table's list.
    EXPECT_EQ(room.hall.tables.at(1).spectators, std::vector<ConnId>{first});
    EXPECT_EQ(hallCounts(room.hall), (HallCounts{1, 1})) << "a spectator is no seated player";
    // Each watch, refused or not, has to give back its place among the pending logins.
    EXPECT_EQ(room.hall.pendingLogins, 0u);
}

// Watching from the middle of a game: the table as it stands, then every frame, add up to the
// hand sizes the player at the table is shown, and no frame shows a held card before the result.
TEST(Spectators, AWatcherFromTheMiddleOfAGameSeesTheHandSizesThePlayersSeeAndNoHeldCard) {
    WatchedRoom room;
    // Takes at least eight steps and goes on until plays lie on the table, so the watcher joins in
    // the middle of a trick and depends on the repeated reports.
    for (int i = 0; i < 8 || room.table().trickReports.empty(); ++i)
        room.step();
    ASSERT_EQ(room.table().phase, Phase::playing);
    ASSERT_FALSE(room.table().trickReports.empty()) << "plays lie on the table";
    const ConnId cat = room.watcher("cat");
    const std::vector<wire::Frame>& seen = room.got[cat];
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(isCommand(seen[0], wire::ServerCommand::LoginReply));
    EXPECT_EQ(room.hall.conns.at(cat).state, ConnState::watching);
    HandSizes player;
    // Brings the player's counts up to the moment the watcher joins; from here on only new frames
    // are added.
    for (const wire::Frame& f : room.got[room.bob])
        player.see(f);
    HandSizes spectator;
    std::size_t read = 0;
    // Each round reads the watcher's new frames, compares the hand sizes, and then steps the game
    // and feeds bob's new frames to player. The test for four results follows the comparison, so
    // the final frames are compared as well.
    for (int guard = 0; guard < 5000; ++guard) {
        for (; read < seen.size(); ++read) {
            spectator.see(seen[read]);
            EXPECT_FALSE(showsHeldCards(seen[read])) << "frame " << read;
        }
        EXPECT_EQ(spectator.counts, player.counts) << "after frame " << read;
        if (room.results(cat) == 4) break;
        // Noted before the step, because collect() appends the step's frames to the same vector.
        const std::size_t before = room.got[room.bob].size();
        room.step();
        for (std::size_t k = before; k < room.got[room.bob].size(); ++k)
            player.see(room.got[room.bob][k]);
    }
    ASSERT_EQ(room.results(cat), 4u);
    for (const wire::Frame& f : seen) {
        if (!isCommand(f, wire::ServerCommand::GameResult)) continue;
        const auto g = wire::Decode<wire::GameResult>(f);
        ASSERT_TRUE(g);
        // The result states the cards left in each hand, an independent check on the sizes added
        // up from deals and reports.
        EXPECT_EQ(g->remainingCount,
                  spectator.counts[static_cast<std::size_t>(rules::bitIndex(g->seat))]);
    }
    const std::vector<TableListing> list = hallTableList(room.hall);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].spectators, 1u);
    EXPECT_EQ(list[0].players[0], std::optional<std::string>("bob"));
}

// A spectator's plays, ready marks and logins change nothing at the table, even on the turn of
// the seat it watches from; its chat reaches the table only when the room allows it; its leave
// closes its connection and the table stops feeding spectators.
TEST(Spectators, WhatASpectatorSendsChangesNothingButItsAllowedChatAndItsLeave) {
    for (const bool chatAllowed : {false, true}) {
        SCOPED_TRACE(chatAllowed ? "chat allowed" : "chat refused");
        HallConfig config;
        config.spectatorChat = chatAllowed;
        WatchedRoom room(config);
        // Steps until it is bob's turn, when a move accepted from the watcher by mistake would
        // have the most effect.
        for (int guard = 0; guard < 200 && room.table().turn != 0; ++guard)
            room.step();
        ASSERT_EQ(room.table().turn, 0) << "bob's turn";
        const ConnId cat = room.watcher("cat");
        // Counted after the watch was answered, so the frames that show cat the table are not
        // mistaken for reactions to what cat sends.
        const std::size_t bobHad = room.got[room.bob].size();
        const std::size_t catHad = room.got[cat].size();
        const int cards = room.table().seats[0].cardCount;
        wire::PlayCards pass;
        // Names bob's seat, whose turn it is, so that only the sender's state as a spectator
        // speaks against the pass.
        pass.seat = seatCode(0);
        pass.subCode = wire::sub::pass;
        wire::Frame keepAlive{};
        keepAlive[wire::offset::command] =
            static_cast<std::uint8_t>(wire::ClientCommand::KeepAlive);
        for (const wire::Frame& f :
             {wire::Encode(pass), wire::Encode(wire::ReadyOrLeave{seatCode(0), wire::sub::ready}),
              keepAlive, wire::Encode(wire::Login{"cat", "right"}),
              wire::Encode(wire::Watch{"cat", "right", 1})})
            room.send(cat, f);
        EXPECT_EQ(room.table().turn, 0);
        EXPECT_EQ(room.table().seats[0].cardCount, cards);
        EXPECT_EQ(room.got[room.bob].size(), bobHad) << "the players are told nothing";
        EXPECT_EQ(room.got[cat].size(), catHad);
        // A second login or watch on a connection that is already watching starts no password
        // check.
        EXPECT_TRUE(room.hall.authJobs.empty());

        room.send(cat, wire::Encode(wire::ChatSend{0, 0, "加油"}));
        // Looks at the newest frame alone, so an older chat line cannot stand in for a missing
        // one.
        const auto lastLine = [&](ConnId c) {
            const auto& frames = room.got[c];
            return frames.empty() || !isCommand(frames.back(), wire::ServerCommand::ChatLine)
                       ? std::optional<wire::ChatLine>()
                       : wire::Decode<wire::ChatLine>(frames.back());
        };
        const auto toCat = lastLine(cat);
        ASSERT_TRUE(toCat);
        // Seat codes are single bits, so a sender of 0 names no seat; the line's text says who
        // spoke.
        EXPECT_EQ(toCat->sender, 0);
        if (chatAllowed) {
            const auto toBob = lastLine(room.bob);
            ASSERT_TRUE(toBob);
            EXPECT_EQ(toBob->sender, 0);
            EXPECT_EQ(toBob->text, "cat（旁观）说道： 加油");
            EXPECT_EQ(toCat->text, toBob->text);
        } else {
            // A refused line is answered to its sender alone, and bob's frame count stays as it
            // was.
            EXPECT_EQ(room.got[room.bob].size(), bobHad);
            EXPECT_EQ(toCat->text, "本房间不允许旁观者聊天");
        }
        EXPECT_FALSE(room.closed.contains(cat));
        room.send(cat, wire::Encode(wire::ReadyOrLeave{seatCode(0), wire::sub::leave}));
        EXPECT_TRUE(room.closed.contains(cat));
        // The hall's list, the table's feed flag and the public listing each record the spectator,
        // and all three have to change together.
        EXPECT_TRUE(room.hall.tables.at(1).spectators.empty());
        EXPECT_FALSE(room.table().feedSpectators);
        EXPECT_EQ(hallTableList(room.hall)[0].spectators, 0u);
        // The test reports the closed connection itself, after which only bob's is left.
        hallClosed(room.hall, cat, room.now);
        EXPECT_EQ(room.hall.conns.size(), 1u);
    }
}

// The same seeded room played with and without spectators sends the player the same frames.
TEST(Spectators, WatchingChangesNoGame) {
    // Both rooms are built from the same default config, so a difference in bob's frames can come
    // only from the spectators.
    WatchedRoom quiet;
    WatchedRoom watched;
    std::vector<ConnId> spectators;
    for (int guard = 0; guard < 5000 && quiet.results(quiet.bob) < 4; ++guard) {
        // Three spectators, a1 to a3, join at different moments of the game, and each tries to
        // chat as soon as it is in.
        if (guard == 0 || guard == 10 || guard == 20) {
            spectators.push_back(watched.watcher("a" + std::to_string(spectators.size() + 1)));
            watched.send(spectators.back(), wire::Encode(wire::ChatSend{0, 0, "你好"}));
        }
        // The first one drops its connection without sending a leave, the other way a spectator
        // can go.
        if (guard == 25) hallClosed(watched.hall, spectators.front(), watched.now);
        // The spectators' login deadlines are events of their own: both rooms see them.
        const Millis next = std::min(hallDeadline(quiet.hall), hallDeadline(watched.hall));
        // The second room is stepped to the first one's new time, which keeps the two clocks
        // equal. The maximum keeps them from going back.
        quiet.stepTo(std::max(quiet.now, next));
        watched.stepTo(quiet.now);
    }
    ASSERT_EQ(quiet.results(quiet.bob), 4u);
    EXPECT_EQ(quiet.got[quiet.bob], watched.got[watched.bob]);
    // The last spectator must have seen the game to its end, or the comparison would prove little.
    EXPECT_GE(watched.results(spectators.back()), 4u);
}

// A table closes with its last player: its spectators get what it sent last and go.
TEST(Spectators, WhenTheTableClosesItsSpectatorsGetItsLastFrameAndGo) {
    HallConfig config;
    config.table.botWaitMs = 600000;
    WatchedRoom room(config);
    const ConnId cat = room.watcher("cat");
    // Bob is the only human player at the table, so his leave closes it.
    room.send(room.bob, wire::Encode(wire::ReadyOrLeave{seatCode(0), wire::sub::leave}));
    EXPECT_TRUE(room.hall.tables.empty());
    ASSERT_FALSE(room.got[cat].empty());
    // The frame about bob's leave has to be queued for the spectators before the table lets them
    // go.
    EXPECT_TRUE(isCommand(room.got[cat].back(), wire::ServerCommand::PlayerLeft));
    EXPECT_TRUE(room.closed.contains(cat));
    EXPECT_TRUE(hallTableList(room.hall).empty());
}

// Bot tables are open from the start, play game after game without writing to the store, and
// never close; players get tables of their own after them.
TEST(BotTables, PlayGameAfterGameForVisitorsToWatch) {
    HallConfig config;
    config.botTables = 2;
    config.table.botDelayMs = 100;
    HallHarness h(config);
    const std::vector<TableListing> list = hallTableList(h.hall);
    ASSERT_EQ(list.size(), 2u);
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Table ids count from 1 in the order the tables are opened.
        EXPECT_EQ(list[i].id, i + 1);
        EXPECT_TRUE(list[i].playing);
        for (const auto& player : list[i].players)
            EXPECT_TRUE(player.has_value());
    }
    Millis now = 0;
    // Nobody is connected, so the hall's own deadlines alone drive both tables. The guard ends the
    // loop if the third game never starts.
    for (int guard = 0; guard < 20000 && h.hall.tables.at(1).table.gameNumber < 3; ++guard) {
        now = hallDeadline(h.hall);
        hallTimer(h.hall, now);
    }
    EXPECT_EQ(h.hall.tables.at(1).table.gameNumber, 3u);
    EXPECT_EQ(h.hall.lastWrite, 0u) << "bots' games are not recorded";
    // Two open tables and no seated player: bots are not counted.
    EXPECT_EQ(hallCounts(h.hall), (HallCounts{0, 2}));
    const ConnId bob = h.login("10.0.0.1", "bob", "right", now);
    h.runChecks(now);
    // Tables 1 and 2 belong to the bots, so bob's own table gets the next id.
    EXPECT_EQ(h.hall.conns.at(bob).table, 3u);
}

TEST(Hall, AConnectionThatDoesNotLogInIsClosedAtTheDeadlineWhateverItSends) {
    HallHarness h;
    // Read from the config, so the test follows the configured wait instead of a copy of it.
    const Millis wait = h.hall.config.loginWaitMs;
    const ConnId idle = h.open("10.0.0.1", 0);
    const ConnId player = h.login("10.0.0.2", "bob", "right", 0);
    h.runChecks(0);
    ASSERT_EQ(h.reply(player), wire::sub::loginAccepted);
    wire::Frame keepAlive{};
    keepAlive[wire::offset::command] = static_cast<std::uint8_t>(wire::ClientCommand::KeepAlive);
    // Frames arrive every three seconds right up to the deadline, and none of them may push it
    // back.
    for (Millis t = 1000; t < wait; t += 3000)
        hallFrame(h.hall, idle, keepAlive, t);
    // Checked first because a negative deadline would also pass the comparison on the next line.
    ASSERT_GE(hallDeadline(h.hall), 0);
    EXPECT_LE(hallDeadline(h.hall), wait);
    // One millisecond before the deadline the connection stays; at the deadline itself it is
    // closed.
    hallTimer(h.hall, wait - 1);
    EXPECT_FALSE(h.closing(idle));
    hallTimer(h.hall, wait);
    EXPECT_TRUE(h.closing(idle));
    EXPECT_FALSE(h.closing(player)) << "a player who logged in stays";
}

TEST(Hall, AWrongPasswordFloodFromOneAddressDoesNotDelayALoginFromAnother) {
    HallHarness h;
    const HallConfig& config = h.hall.config;
    std::vector<ConnId> flood;
    // All 40 arrive at the same moment, before a single password is checked, so there are no
    // failed logins yet for the throttle to count. What limits them here is the queue's share per
    // address.
    for (int i = 0; i < 40; ++i)
        flood.push_back(h.login("10.0.0.1", "bob", "wrong" + std::to_string(i), 0));
    const ConnId good = h.login("10.0.0.2", "cat", "right", 0);
    EXPECT_LE(h.hall.authJobs.size(), config.authsAtOnce);
    const auto busy = std::count_if(flood.begin(), flood.end(), [&](ConnId c) {
        return h.reply(c) == wire::sub::startFailed && h.closing(c);
    });
    // With a share of 4, for example, 36 of the 40 would have to be refused.
    EXPECT_EQ(busy, 40 - static_cast<std::ptrdiff_t>(config.maxPendingAuthPerAddress))
        << "what one address sends past its share of the queue is told to come back";
    h.runChecks(0, false); // the checks the worker holds already
    EXPECT_TRUE(h.queued(good)) << "the other address's turn comes next";
    EXPECT_LE(h.hall.authJobs.size(), config.authsAtOnce);
    // The second batch holds cat's check, so cat waited for one batch and not for the whole flood.
    h.runChecks(0, false);
    EXPECT_EQ(h.reply(good), wire::sub::loginAccepted);
}

TEST(Hall, AFullPasswordCheckQueueAnswersBusy) {
    HallConfig config;
    config.maxPendingAuth = 4;
    HallHarness h(config);
    std::vector<ConnId> conns;
    // Each login has an address of its own, so the total limit of 4 is reached and not the share
    // of one address.
    for (int i = 0; i < 5; ++i)
        conns.push_back(
            h.login("10.0.1." + std::to_string(i), "a" + std::to_string(i + 1), "right", 0));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(h.reply(conns[i]), -1) << "waits for its check";
    EXPECT_EQ(h.reply(conns[4]), wire::sub::startFailed);
    EXPECT_TRUE(h.closing(conns[4]));
    h.runChecks(0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(h.reply(conns[i]), wire::sub::loginAccepted);
    // The same address and account as the refused login, now on a new connection: being told busy
    // does not hold them back.
    const ConnId later = h.login("10.0.1.4", "a5", "right", 0);
    h.runChecks(0);
    EXPECT_EQ(h.reply(later), wire::sub::loginAccepted) << "room again once the checks are done";
}

TEST(Hall, TheDelayAfterFailedLoginsGrowsUpToItsCap) {
    const LoginThrottle t;
    EXPECT_EQ(loginDelay(t, 0), 0);
    EXPECT_EQ(loginDelay(t, t.freeFailures - 1), 0);
    // The delay starts once the free failures are used up and doubles with the next one. After
    // 1000 more, plain doubling would overflow a 64-bit number, so the cap must hold before that.
    EXPECT_EQ(loginDelay(t, t.freeFailures), t.firstDelayMs);
    EXPECT_EQ(loginDelay(t, t.freeFailures + 1), 2 * t.firstDelayMs);
    EXPECT_EQ(loginDelay(t, t.freeFailures + 1000), t.maxDelayMs);
}

// Failed logins from one address (each to another account) or to one account (each from
// another address) hold that address or account back, even with the right password, until
// the delay has passed; others are not held back.
TEST(Hall, RepeatedFailuresHoldBackTheAddressOrTheAccountForAGrowingDelay) {
    struct Row {
        const char* name;
        bool byAddress;
    };
    for (const Row& row : {Row{"one address", true}, Row{"one account", false}}) {
        SCOPED_TRACE(row.name);
        HallHarness h;
        const LoginThrottle& t = h.hall.config.throttle;
        // The two helpers keep one side fixed and vary the other. The accounts run from a1 to a6
        // and start again, so i = 6 gives a1.
        const auto address = [&](int i) {
            return row.byAddress ? std::string("10.0.0.1") : "10.0.2." + std::to_string(i);
        };
        const auto account = [&](int i) {
            return row.byAddress ? "a" + std::to_string(i % 6 + 1) : std::string("bob");
        };
        Millis now = 0;
        // Two beyond the free failures, so the delay has already grown past its first step.
        const int failures = t.freeFailures + 2;
        for (int i = 0; i < failures; ++i) {
            const ConnId c = h.login(address(i), account(i), "wrong", now);
            h.runChecks(now);
            ASSERT_EQ(h.reply(c), kVerificationFailed) << "failure " << i;
            // Waits out exactly the delay of this failure, so the next attempt is checked and can
            // fail in turn. After the loop, now is the moment the last delay ends.
            now += loginDelay(t, i + 1);
        }
        // One millisecond too early: the right password does not help yet.
        const ConnId held = h.login(address(failures), account(failures), "right", now - 1);
        EXPECT_FALSE(h.queued(held)) << "no password is checked while held back";
        EXPECT_EQ(h.reply(held), wire::sub::startFailed);
        // Shares neither the address nor the account with the failures, in both rows.
        const ConnId other = h.login("10.0.3.1", "cat", "right", now - 1);
        h.runChecks(now - 1);
        EXPECT_EQ(h.reply(other), wire::sub::loginAccepted);
        // Accepted at the very end of the delay, which also shows that the attempt held back above
        // did not lengthen it.
        const ConnId after = h.login(address(failures), account(failures), "right", now);
        h.runChecks(now);
        EXPECT_EQ(h.reply(after), wire::sub::loginAccepted);
    }
}

TEST(Hall, TheCountersFollowSeatsTakenAndGivenUpButNotRefusedLogins) {
    HallHarness h;
    EXPECT_EQ(hallCounts(h.hall), (HallCounts{0, 0}));
    const ConnId bob = h.login("10.0.0.1", "bob", "right", 0);
    h.login("10.0.0.2", "cat", "wrong", 0);
    const ConnId a1 = h.login("10.0.0.3", "a1", "right", 0);
    h.runChecks(0);
    // Bob and a1 sit at one table; cat's wrong password counts for neither number.
    EXPECT_EQ(hallCounts(h.hall), (HallCounts{2, 1}));
    hallClosed(h.hall, a1, 10);
    EXPECT_EQ(hallCounts(h.hall), (HallCounts{1, 1})) << "a dropped player's seat waits, unheld";
    // Looked up and not assumed, since the leave below has to name the seat the hall gave to bob.
    const int seat = h.hall.conns.at(bob).seat;
    hallFrame(h.hall, bob, wire::Encode(wire::ReadyOrLeave{seatCode(seat), wire::sub::leave}), 20);
    EXPECT_EQ(hallCounts(h.hall), (HallCounts{0, 1}))
        << "the dropped player's seat keeps the table";
    hallClosed(h.hall, bob, 30);
    EXPECT_EQ(hallCounts(h.hall), (HallCounts{0, 1}))
        << "a closing connection is not counted twice";
}

TEST(Hall, AnAccountSeatedInAnotherRoomIsToldToComeBackLater) {
    HallConfig config;
    // The hall asks this function about an account; here it answers as if bob sat in another room.
    config.seatedElsewhere = [](const std::string& account) { return account == "bob"; };
    HallHarness h(config);
    const ConnId bob = h.login("10.0.0.1", "bob", "right", 0);
    const ConnId cat = h.login("10.0.0.2", "cat", "right", 0);
    h.runChecks(0);
    // The password is right, but the answer is the one for coming back later, and not a failed
    // verification.
    EXPECT_EQ(h.reply(bob), wire::sub::startFailed);
    EXPECT_TRUE(h.closing(bob));
    // Bob must not have been given a seat here before the refusal; cat, who is seated nowhere
    // else, gets one as usual.
    EXPECT_FALSE(hallSeats(h.hall, "bob"));
    EXPECT_EQ(h.reply(cat), wire::sub::loginAccepted);
    EXPECT_TRUE(hallSeats(h.hall, "cat"));
}

} // namespace
} // namespace vantrel::server
