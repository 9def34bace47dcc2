// The table state machine without sockets: seeded whole games with invariants after every
// event, a golden frame sequence, judged plays and chat relay.
#include "client_play.h"
#include "protocol/wire/wire.h"
#include "table.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>

namespace vantrel::server {
namespace {

using wire::Frame;

// The nickname differs from the account and holds non-ASCII text, so a test that prints or
// compares profiles can tell the two apart.
Profile human(const std::string& account, std::int64_t coins = 100000) {
    Profile p = newProfile(account, coins);
    p.nickname = "玩家" + account;
    return p;
}

// Folds a card code into one number made of its second byte and its low four bits. 0x0803 gives 8
// * 16 + 3 = 131. The low part stays below 16, so two different pairs cannot collide, while codes
// that differ only in the dropped bits count as the same card.
int identity(std::int32_t code) {
    return ((code >> 8) & 0xFF) * 16 + (code & 0x0F);
}

// A table with humans at the given seats (bots elsewhere), all ready.
struct Harness {
    Table t;
    // The clock of the test. It moves only when a test assigns it, so a whole game runs without
    // waiting.
    Millis now = 0;
    std::map<int, std::vector<Frame>> frames; // per human seat, in order

    // Humans sit before the bots, which then take the seats left over. The bot delay is
    // overwritten with 0 whatever the caller's config says; its other settings are kept. The last
    // drain stores the frames of the start, so the first take() of a seat returns them too.
    Harness(std::uint64_t seed, std::vector<int> humanSeats, TableConfig config = {}) {
        config.botDelayMs = 0;
        t = makeTable(1, config, seed);
        for (int s : humanSeats)
            seatHuman(t, s, human("p" + std::to_string(s)), now);
        fillWithBots(t, now);
        for (int s : humanSeats)
            onReady(t, s, now);
        drain();
    }
    // Sorts what the table has sent into one list per seat, keeping the order. Without the clear,
    // the next drain would record the same frames a second time.
    void drain() {
        for (const Delivery& d : t.out)
            frames[d.seat].push_back(d.frame);
        t.out.clear();
    }
    // Hands over the seat's frames and leaves its list empty, so a second call returns just what
    // was drained in between. Call drain() first, or the latest frames are still in the table.
    std::vector<Frame> take(int seat) {
        std::vector<Frame> f;
        f.swap(frames[seat]);
        return f;
    }
};

// Follows one game through the frames seat 0 receives and checks them after every event.
struct Tracker {
    // Cards each seat should hold, worked out from the frames alone and later compared with the
    // table's own hands.
    std::array<int, kSeats> counts{};
    // Identities played since the last opening deal. A multiset keeps a card that is played twice,
    // which a set would hide.
    std::multiset<int> played;
    std::vector<wire::GameResult> results;
    double coinsDeltaBots = 0;

    // Must be given each frame once and in order, since the counts are running totals. A failed
    // ASSERT here leaves only this function; the calling test goes on.
    void see(const Frame& f) {
        switch (static_cast<wire::ServerCommand>(f[wire::offset::command])) {
        case wire::ServerCommand::Deal: {
            const auto d = wire::Decode<wire::Deal>(f);
            ASSERT_TRUE(d);
            // Five cards per seat mark the opening deal of a game: old counts and played cards are
            // dropped. Later deals add to the seats named in the receivers mask, so after a step
            // of 2 for one seat that seat has 7 and the others still 5. The results are not reset
            // here; the test does that between games.
            if (d->cardsPerSeat == 5) {
                counts.fill(5);
                played.clear();
            } else {
                for (int s = 0; s < kSeats; ++s)
                    if (d->receivers & seatCode(s))
                        counts[static_cast<std::size_t>(s)] += d->cardsPerSeat;
            }
            break;
        }
        case wire::ServerCommand::PlayReport: {
            const auto r = wire::Decode<wire::PlayReport>(f);
            ASSERT_TRUE(r);
            // This kind of report is not a play, so it must not change the counts.
            if (r->turnKind == wire::sub::firstPlay) break;
            // The actor arrives as a seat bit and is turned into an index. A pass has a played
            // count of 0 and runs through the same checks without changing anything.
            const int actor = rules::bitIndex(r->actor);
            // Subtracted before the comparison because cardsLeft is the number after the play: 17
            // held and 5 played must be reported as 12.
            counts[static_cast<std::size_t>(actor)] -= r->playedCount;
            EXPECT_EQ(r->cardsLeft, counts[static_cast<std::size_t>(actor)]);
            EXPECT_EQ(r->played.size(), r->playedCount);
            for (auto c : r->played)
                played.insert(identity(c));
            // Checked in both directions: the report must say handEmptied when the last card goes,
            // and must not say it earlier.
            EXPECT_EQ(r->turnKind == wire::sub::handEmptied,
                      counts[static_cast<std::size_t>(actor)] == 0);
            break;
        }
        case wire::ServerCommand::GameResult: {
            const auto g = wire::Decode<wire::GameResult>(f);
            ASSERT_TRUE(g);
            results.push_back(*g);
            break;
        }
        default:
            break;
        }
    }
};

// Adds up the played cards, the four hands and the stock, which together must be the whole pack of
// 54. The tracker must have seen all drained frames first, or its counts lag behind the table.
// Outside a running game nothing is checked.
void checkTable(const Table& t, const Tracker& tr) {
    if (t.phase != Phase::playing) return;
    std::multiset<int> all = tr.played;
    for (int s = 0; s < kSeats; ++s) {
        const Seat& seat = t.seats[static_cast<std::size_t>(s)];
        // Stops here if the count is too large, before the loop below uses it to index the hand.
        ASSERT_LE(seat.cardCount, rules::kHandCapacity);
        EXPECT_EQ(seat.cardCount, tr.counts[static_cast<std::size_t>(s)]) << "seat " << s;
        for (int i = 0; i < seat.cardCount; ++i)
            all.insert(identity(seat.hand[static_cast<std::size_t>(i)].code));
    }
    for (auto c : t.stock)
        all.insert(identity(c));
    // The total alone is not enough: if one card were lost and another doubled there would still
    // be 54 entries, but only 53 different ones, which the next check catches.
    ASSERT_EQ(all.size(), 54u);
    EXPECT_EQ(std::set<int>(all.begin(), all.end()).size(), 54u) << "a card is in two places";
}

// Expects the results of exactly one game and the coins noted before it ended. It has to run
// before the next game is dealt, because it compares with the table's present coins and the
// tracker's present counts.
void checkResults(const Tracker& tr, const std::array<std::int64_t, kSeats>& coinsBefore,
                  const Table& t) {
    ASSERT_EQ(tr.results.size(), 4u);
    int winners = 0;
    double won = 0;
    double lost = 0;
    for (const wire::GameResult& g : tr.results) {
        const int s = rules::bitIndex(g.seat);
        EXPECT_EQ(g.remainingCount, tr.counts[static_cast<std::size_t>(s)]);
        EXPECT_EQ(g.cardsLeft, g.remainingCount);
        EXPECT_EQ(g.remaining.size(), g.remainingCount);
        const auto twos = std::count_if(g.remaining.begin(), g.remaining.end(), [](std::int32_t c) {
            return rules::rankOf(c) == rules::kTwo;
        });
        EXPECT_EQ(g.twosLeft, twos);
        EXPECT_GE(g.level, 1);
        EXPECT_LE(g.level, 40);
        if (g.outcome == 1) {
            ++winners;
            won += g.finalScore;
            EXPECT_EQ(g.remainingCount, 0);
            EXPECT_EQ(g.subtotalGain, 1);
        } else {
            EXPECT_EQ(g.outcome, 0);
            lost += g.finalScore;
            EXPECT_GT(g.remainingCount, 0);
            // A loser pays at most the coins held before the game.
            EXPECT_LE(g.finalScore, static_cast<double>(coinsBefore[static_cast<std::size_t>(s)]));
        }
        // Coins after the game are the coins before plus or minus the final score (a bot
        // short of money is refilled afterwards and told through OtherCoinsChange).
        const Seat& seat = t.seats[static_cast<std::size_t>(s)];
        if (seat.kind == SeatKind::human) {
            const double expected = static_cast<double>(coinsBefore[static_cast<std::size_t>(s)]) +
                                    (g.outcome == 1 ? g.finalScore : -g.finalScore);
            // Compared without a tolerance, so a single coin too many or too few fails.
            EXPECT_EQ(static_cast<double>(seat.profile.coins), expected);
        }
    }
    EXPECT_EQ(winners, 1);
    // The one winner gets what the three losers pay together: losses of 10, 5 and 15 must make a
    // win of 30.
    EXPECT_EQ(won, lost) << "money is conserved among the four";
}

class SeededGames : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(SeededGames, WholeGamesKeepEveryInvariant) {
    // Seat 0 is the only human; the same table and tracker serve three games in a row, so
    // leftovers of one game would show in the next.
    Harness h(GetParam(), {0});
    Tracker tr;
    for (int game = 0; game < 3; ++game) {
        ASSERT_EQ(h.t.phase, Phase::playing);
        // Noted before the first event is played, as the result check needs the coins from before
        // the settlement.
        std::array<std::int64_t, kSeats> coins{};
        for (int s = 0; s < kSeats; ++s)
            coins[static_cast<std::size_t>(s)] =
                h.t.seats[static_cast<std::size_t>(s)].profile.coins;
        tr.results.clear();
        int events = 0;
        for (const Frame& f : h.take(0))
            tr.see(f);
        checkTable(h.t, tr);
        while (h.t.phase == Phase::playing) {
            // Bounds the loop, so a table that stops making progress fails the test instead of
            // hanging it.
            ASSERT_LT(++events, 2000) << "the game does not end";
            if (h.t.turn == 0) {
                // Seat 0 plays through the client helper; a refusal would mean that the hint and
                // the judge disagree.
                EXPECT_NE(playAsClient(h.t, 0, h.now), Verdict::refused)
                    << "the server refused its own hint";
            } else {
                // Jumps straight to the deadline of the turn. The max keeps the clock from running
                // backwards when that deadline has already passed.
                h.now = std::max(h.now, h.t.turnDeadline);
                onTimer(h.t, h.now);
            }
            // Drain, track, then check: the tracker must have caught up with the event before it
            // is compared with the table.
            h.drain();
            for (const Frame& f : h.take(0))
                tr.see(f);
            checkTable(h.t, tr);
        }
        checkResults(tr, coins, h.t);
        ASSERT_EQ(h.t.settled.size(), static_cast<std::size_t>(game + 1));
        // The bots need no call of their own: this one ready starts the next game, which the
        // assertion at the top of the loop confirms. The new deal waits in the frames until it is
        // taken there.
        onReady(h.t, 0, h.now);
        h.drain();
    }
}

// The end of the range is excluded: seeds 1 to 40, three games each, 120 games in all.
INSTANTIATE_TEST_SUITE_P(Seeds, SeededGames, ::testing::Range<std::uint64_t>(1, 41));

// The judge: each row spoils a valid play in one way; the table must refuse it.
struct Spoil {
    const char* name;
    // Changes the request in place. A plain function pointer is enough because the lambdas in the
    // table capture nothing.
    void (*apply)(PlayRequest&);
};

TEST(JudgedPlays, SpoiledPlaysAreRefusedAndTakenAsAPass) {
    const Spoil rows[] = {
        {"a slot the hand does not hold", [](PlayRequest& p) { p.slots[0] = 15; }},
        {"a slot beyond four bits", [](PlayRequest& p) { p.slots[0] = 200; }},
        {"the same card twice",
         [](PlayRequest& p) {
             // Writes the copy just behind the last used slot and then counts it: slots {3} with
             // count 1 become {3, 3} with count 2.
             p.slots[p.cardCount] = p.slots[0];
             ++p.cardCount;
         }},
        {"a kind the cards are not", [](PlayRequest& p) { p.kind = p.kind == 3 ? 4 : 3; }},
        {"one wild card too many", [](PlayRequest& p) { ++p.wildCount; }},
        {"no card at all", [](PlayRequest& p) { p.cardCount = 0; }},
        {"more cards than a report holds", [](PlayRequest& p) { p.cardCount = 13; }},
    };
    for (const Spoil& row : rows) {
        SCOPED_TRACE(row.name);
        // Seed 9 gives seat 0 a turn that follows a play, so a refusal is a pass.
        Harness h(9, {0});
        // Plays on until seat 0 must answer a play on the table. Each row starts again from the
        // same seed, so all rows spoil a play in the same position. If the game ended first, the
        // assertion inside stops the test.
        while (!(h.t.turn == 0 && h.t.tablePlay.tablePlayKind != rules::CombinationKind::none)) {
            ASSERT_EQ(h.t.phase, Phase::playing);
            if (h.t.turn == 0)
                playAsClient(h.t, 0, h.now);
            else
                onTimer(h.t, h.now = std::max(h.now, h.t.turnDeadline));
            h.drain();
        }
        // There may be no suggestion for this turn. Then a request for the first card of the hand,
        // put into the server's slot numbering, is spoiled instead.
        std::optional<PlayRequest> play = suggestPlay(h.t, 0);
        if (!play) {
            play = PlayRequest{};
            play->kind = 1;
            play->cardCount = 1;
            play->slots[0] =
                static_cast<std::uint8_t>(rules::serverSlot(h.t.seats[0].hand[0].code));
        }
        row.apply(*play);
        const int before = h.t.seats[0].cardCount;
        // Throws away the frames so far, so that the search below cannot find a report of an
        // earlier play.
        h.take(0);
        EXPECT_EQ(onPlay(h.t, 0, *play, h.now), Verdict::refused);
        h.drain();
        EXPECT_EQ(h.t.seats[0].cardCount, before) << "no card leaves the hand";
        const std::vector<Frame> sent = h.take(0);
        const auto report = std::find_if(sent.begin(), sent.end(), [](const Frame& f) {
            return f[wire::offset::command] ==
                   static_cast<std::uint8_t>(wire::ServerCommand::PlayReport);
        });
        ASSERT_NE(report, sent.end());
        const auto r = *wire::Decode<wire::PlayReport>(*report);
        EXPECT_EQ(r.actor, seatCode(0));
        EXPECT_EQ(r.playedCount, 0) << "the report shows a pass";
        // The refusal has used up the turn, so sending the same request again is ignored rather
        // than judged a second time.
        EXPECT_EQ(onPlay(h.t, 0, *play, h.now), Verdict::ignored) << "now out of turn";
    }
}

TEST(JudgedPlays, ALeaderWhoPassesHasTheLeadHintPlayed) {
    Harness h(4, {0});
    // Here seat 0 has the turn with no play on the table, the case in which a pass is not accepted
    // as such.
    while (!(h.t.turn == 0 && h.t.tablePlay.tablePlayKind == rules::CombinationKind::none)) {
        ASSERT_EQ(h.t.phase, Phase::playing);
        if (h.t.turn == 0)
            playAsClient(h.t, 0, h.now);
        else
            onTimer(h.t, h.now = std::max(h.now, h.t.turnDeadline));
        h.drain();
    }
    const int before = h.t.seats[0].cardCount;
    // The verdict is played, not a pass. The hand must only shrink, since the number of cards
    // depends on the hint.
    EXPECT_EQ(onPass(h.t, 0, h.now), Verdict::played);
    EXPECT_LT(h.t.seats[0].cardCount, before);
}

// Bots sit after a second; the first game still waits until every seated player has had the
// start wait since sitting down. Four players need no bots and no press of ready: the game starts
// as soon as the last of them has had the wait.
TEST(StartWait, TheFirstGameStartsNoSoonerThanTheWaitAfterEachPlayerSits) {
    struct Row {
        const char* name;
        int startWaitMs;
        std::vector<Millis> seatedAt; // humans at seats 0, 1, ...
        Millis startsAt;
    };
    // The game starts at the last sitting time plus the wait, but not before all seats are taken.
    // With players at 0 and 500 and a wait of 15000 that is 15500; with no wait and one player it
    // is 1000, when the bots sit; with four players and a wait of 400 it is 300 + 400 = 700.
    const Row rows[] = {
        {"no wait: when the bots sit", 0, {0}, 1000},
        {"one player", 15000, {0}, 15000},
        {"a second player restarts the wait", 15000, {0, 500}, 15500},
        {"four players, no wait: when the fourth sits", 0, {0, 100, 200, 300}, 300},
        {"four players: the wait after the fourth", 400, {0, 100, 200, 300}, 700},
    };
    for (const Row& row : rows) {
        TableConfig config;
        config.startWaitMs = row.startWaitMs;
        config.botWaitMs = 1000;
        config.botDelayMs = 0;
        Table t = makeTable(1, config, 3);
        Millis startedAt = -1;
        auto note = [&](Millis now) {
            // Keeps the first moment only; -1 stands for not started.
            if (startedAt < 0 && t.phase == Phase::playing) startedAt = now;
        };
        for (std::size_t s = 0; s < row.seatedAt.size(); ++s) {
            // Runs what is due at this moment before the next player sits, as a server with a
            // running timer would.
            onTimer(t, row.seatedAt[s]);
            note(row.seatedAt[s]);
            seatHuman(t, static_cast<int>(s), human("p" + std::to_string(s)), row.seatedAt[s]);
            // Noted again because the fourth player's sitting can start the game by itself.
            note(row.seatedAt[s]);
        }
        // Every moment the table asks to be woken at, up to the start.
        for (Millis now = nextDeadline(t); startedAt < 0 && now >= 0; now = nextDeadline(t)) {
            // A negative deadline means nothing is scheduled. The loop then ends with startedAt
            // still -1, and the comparison below fails.
            onTimer(t, now);
            note(now);
        }
        EXPECT_EQ(startedAt, row.startsAt) << row.name;
        EXPECT_EQ(freeSeat(t), -1) << row.name;
        EXPECT_EQ(humanCount(t), static_cast<int>(row.seatedAt.size())) << row.name;
    }
}

TEST(Chat, LinesReachTheTableOrOnlyTheAddressee) {
    Harness h(1, {0, 1, 2});
    // Addressee 0 means the whole table; otherwise it is the code of one seat.
    onChat(h.t, 0, 0, "都来了", h.now);
    onChat(h.t, 0, seatCode(2), "悄悄话", h.now);
    h.drain();
    auto lines = [&](int seat) {
        std::vector<std::string> texts;
        // Frames that do not decode as a chat line are skipped. Taking them empties the seat's
        // list, so each seat can be asked only once.
        for (const Frame& f : h.take(seat))
            if (auto l = wire::Decode<wire::ChatLine>(f)) texts.push_back(l->text);
        return texts;
    };
    // The sender gets the private line back as well; only seat 1 is left out of it.
    EXPECT_EQ(lines(0), (std::vector<std::string>{"都来了", "悄悄话"}));
    EXPECT_EQ(lines(1), (std::vector<std::string>{"都来了"}));
    EXPECT_EQ(lines(2), (std::vector<std::string>{"都来了", "悄悄话"}));
}

// Spectators watch from seat 0 whoever sits there, or nobody: they are shown every player once
// before the deal, and a player's ready mark once, the mark of seat 0 itself included, but
// nothing of a player's rejoin.
TEST(SpectatorFeed, ShowsEveryPlayerAndEveryReadyMarkOnce) {
    for (const int humanSeat : {0, 1, 3}) {
        SCOPED_TRACE("human at seat " + std::to_string(humanSeat));
        TableConfig config;
        config.botDelayMs = 0;
        Table t = makeTable(1, config, 7);
        // Switched on before anyone sits, so the feed holds the descriptions from the first player
        // on.
        t.feedSpectators = true;
        seatHuman(t, humanSeat, human("p"), 0);
        fillWithBots(t, 0);
        ASSERT_EQ(t.phase, Phase::playing);
        std::array<int, kSeats> described{};
        for (const Frame& f : t.spectatorOut) {
            // Only descriptions ahead of the first deal count.
            if (f[wire::offset::command] == static_cast<std::uint8_t>(wire::ServerCommand::Deal))
                break;
            if (const auto info = wire::Decode<wire::PlayerInfo>(f);
                info && f[wire::offset::command] ==
                            static_cast<std::uint8_t>(wire::ServerCommand::PlayerInfo)) {
                // The feed names seat 0 as its own seat, even when the human sits at 1 or 3.
                EXPECT_EQ(info->ownSeat, seatCode(0));
                ++described[static_cast<std::size_t>(rules::bitIndex(info->seat))];
            }
        }
        EXPECT_EQ(described, (std::array<int, kSeats>{1, 1, 1, 1}));
        Millis now = 0;
        while (t.phase == Phase::playing) {
            // Lets each turn run out, the human's too, so the game ends without a request from a
            // player.
            now = std::max(now, t.turnDeadline);
            onTimer(t, now);
        }
        // Emptied after the game, so that what follows is due to the disconnect, the rejoin or the
        // ready mark alone.
        t.spectatorOut.clear();
        onDisconnect(t, humanSeat, now);
        onRejoin(t, humanSeat, now);
        EXPECT_TRUE(t.spectatorOut.empty()) << "a rejoin's rebuild is the player's alone";
        onReady(t, humanSeat, now);
        const auto marks =
            std::count_if(t.spectatorOut.begin(), t.spectatorOut.end(), [](const Frame& f) {
                const auto mark = wire::Decode<wire::ReadyMark>(f);
                // Only marks for the human's account are counted; marks of bots would not disturb
                // the result.
                return f[wire::offset::command] ==
                           static_cast<std::uint8_t>(wire::ServerCommand::ReadyMark) &&
                       mark && mark->account == "p";
            });
        EXPECT_EQ(marks, 1);
    }
}

TEST(Rejoin, OnlyTheKeyAndARecentTokenWithinTheGracePeriodLetAPlayerBack) {
    TableConfig config;
    config.rejoinGraceSeconds = 10;
    Harness h(2, {0}, config);
    const std::vector<Frame> sent = h.take(0);
    ASSERT_FALSE(sent.empty());
    // The token of the newest frame, the one a client would have seen last.
    const wire::EchoToken token = wire::ReadEchoToken(sent.back());
    const std::int32_t key = h.t.seats[0].rejoinKey;
    // A connection that is still attached may be dead without the server knowing yet: the
    // owner's rejoin may replace it, and only with the right key.
    EXPECT_TRUE(mayRejoin(h.t, 0, key, token, 500)) << "still connected";
    // Flipping the lowest bit gives a key that is certain to differ.
    EXPECT_FALSE(mayRejoin(h.t, 0, key ^ 1, token, 500)) << "still connected, wrong key";
    // Asking whether a rejoin is allowed must not change the seat.
    EXPECT_TRUE(h.t.seats[0].connected);
    onDisconnect(h.t, 0, 1000);
    struct Row {
        const char* name;
        std::int32_t key;
        wire::EchoToken token;
        Millis at;
        bool accepted;
    };
    // Ten seconds of grace from the disconnect at 1000 end at 11000, so 11001 is the first moment
    // too late.
    const Row rows[] = {
        {"right key and token in time", key, token, 5000, true},
        {"wrong key", key ^ 1, token, 5000, false},
        {"token never sent", key, static_cast<wire::EchoToken>(token + 1), 5000, false},
        {"after the grace period", key, token, 11001, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(mayRejoin(h.t, 0, row.key, row.token, row.at), row.accepted) << row.name;
    onRejoin(h.t, 0, 5000);
    h.drain();
    const std::vector<Frame> back = h.take(0);
    // One reply, four players and the last report make 6 frames, which the fixed indexes below
    // rely on.
    ASSERT_GE(back.size(), 6u);
    EXPECT_EQ(back[0][wire::offset::command],
              static_cast<std::uint8_t>(wire::ServerCommand::RejoinReply));
    EXPECT_EQ(wire::Decode<wire::RejoinReply>(back[0])->result, wire::sub::accepted);
    // The four players, all marked ready (which makes the client clear its table) ...
    for (std::size_t i = 1; i <= 4; ++i) {
        const auto info = wire::Decode<wire::PlayerInfo>(back[i]);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->ownSeat, seatCode(0));
        EXPECT_EQ(info->ready, 1);
        if (i == 1) {
            EXPECT_EQ(info->seat, seatCode(0)) << "the own profile comes first";
        }
    }
    // ... then every hand again as later deal steps, then the last report.
    std::array<int, kSeats> dealt{};
    std::vector<rules::CardCode> own;
    // Starts behind the four players and leaves out the last frame, which is the report and not a
    // deal.
    for (std::size_t i = 5; i + 1 < back.size(); ++i) {
        const auto deal = wire::Decode<wire::Deal>(back[i]);
        ASSERT_TRUE(deal);
        // An opening deal would look like a new game; Tracker above resets its counts on one.
        EXPECT_NE(deal->cardsPerSeat, wire::layout::deal::firstDeal);
        for (int s = 0; s < kSeats; ++s)
            if (deal->receivers & seatCode(s))
                dealt[static_cast<std::size_t>(s)] += deal->cardsPerSeat;
        if (deal->receivers & seatCode(0))
            own.insert(own.end(), deal->cards.begin(), deal->cards.end());
    }
    for (int s = 0; s < kSeats; ++s)
        EXPECT_EQ(dealt[static_cast<std::size_t>(s)],
                  h.t.seats[static_cast<std::size_t>(s)].cardCount);
    // Sizes first, so the loop below cannot read past the collected cards. It then compares
    // position by position: the order of the hand must survive the rejoin too.
    ASSERT_EQ(own.size(), static_cast<std::size_t>(h.t.seats[0].cardCount));
    for (int i = 0; i < h.t.seats[0].cardCount; ++i)
        EXPECT_EQ(own[static_cast<std::size_t>(i)],
                  h.t.seats[0].hand[static_cast<std::size_t>(i)].code);
    EXPECT_EQ(back.back()[wire::offset::command],
              static_cast<std::uint8_t>(wire::ServerCommand::PlayReport))
        << "the last report shows whose turn it is";
}

// One line of text per frame. The token is printed with the content, so the golden file also pins
// the sequence of tokens. A command without a case below would print its token only.
std::string describe(const Frame& f) {
    std::ostringstream os;
    os << "token " << wire::ReadEchoToken(f) << " ";
    switch (static_cast<wire::ServerCommand>(f[wire::offset::command])) {
// Relies on each message type having the same name as its command, so one word gives both the case
// and the type to decode.
#define VANTREL_DESCRIBE(T)                                                                        \
    case wire::ServerCommand::T:                                                                   \
        os << *wire::Decode<wire::T>(f);                                                           \
        break;
        VANTREL_DESCRIBE(Deal)
        VANTREL_DESCRIBE(PlayReport)
        VANTREL_DESCRIBE(GameResult)
        VANTREL_DESCRIBE(TableStatus)
        VANTREL_DESCRIBE(LoginReply)
        VANTREL_DESCRIBE(ChatLine)
        VANTREL_DESCRIBE(PlayerInfo)
        VANTREL_DESCRIBE(PlayerLeft)
        VANTREL_DESCRIBE(ServerNotice)
        VANTREL_DESCRIBE(ReadyMark)
        VANTREL_DESCRIBE(RejoinReply)
        VANTREL_DESCRIBE(OwnCoinsChange)
        VANTREL_DESCRIBE(OtherCoinsChange)
#undef VANTREL_DESCRIBE
    }
    return os.str();
}

// One seeded game as seat 1 sees it, pinned down line by line. Set VANTREL_UPDATE_GOLDEN=1 to
// write the file again after an intended change.
TEST(GoldenGame, SeededGameSendsTheRecordedFrames) {
    Harness h(20261213, {1});
    while (h.t.phase == Phase::playing) {
        if (h.t.turn == 1) {
            playAsClient(h.t, 1, h.now);
        } else {
            h.now = std::max(h.now, h.t.turnDeadline);
            onTimer(h.t, h.now);
        }
        h.drain();
    }
    std::ostringstream text;
    for (const Frame& f : h.take(1))
        text << describe(f) << "\n";
    const std::string path = std::string(VANTREL_SERVER_TEST_DATA) + "/golden_game.txt";
    // Only the presence of the variable counts: a value of 0 rewrites the file as well. The
    // comparison below still runs, then against the new text.
    if (std::getenv("VANTREL_UPDATE_GOLDEN") != nullptr) {
        // The temporary stream is closed at the end of this statement, so the text is on file
        // before it is opened for reading.
        std::ofstream(path) << text.str();
    }
    std::ifstream in(path);
    ASSERT_TRUE(in) << "missing " << path;
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(text.str(), expected.str());
}

} // namespace
} // namespace vantrel::server
