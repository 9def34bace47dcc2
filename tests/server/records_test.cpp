// Game records and replays: seeded games watched live and then played again from their records
// must show a spectator the same frames at the same times; records survive their encoding and
// damaged ones are refused.
#include "client_play.h"
#include "game_record.h"
#include "game_replay.h"
#include "protocol/wire/wire.h"
#include "table.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <random>
#include <set>

namespace vantrel::server {
namespace {

using wire::Frame;

// Looks at the command byte alone, so a frame whose body would not decode still counts as that
// command.
bool isCommand(const Frame& f, wire::ServerCommand c) {
    return f[wire::offset::command] == static_cast<std::uint8_t>(c);
}

// Deal frames can carry other values of cardsPerSeat; only this one marks the start of a game, and
// liveGame() counts games by it. A Deal that does not decode counts as no first deal.
bool isFirstDeal(const Frame& f) {
    if (!isCommand(f, wire::ServerCommand::Deal)) return false;
    const auto d = wire::Decode<wire::Deal>(f);
    return d && d->cardsPerSeat == wire::layout::deal::firstDeal;
}

// A spectator frame with the table clock at the moment it was sent. The time is absolute;
// liveGame() turns it into time since the deal.
struct Fed {
    Millis at = 0;
    Frame frame{};
};

// A table fed to spectators and played by seeded choices: humans play, pass, send refused
// plays, let their turns run out, chat, drop and come back, and leave mid-game; bots of the
// table's level fill the other seats.
struct WatchedTable {
    Table t;
    // The clock only moves forward. As it starts at 7000, a time since the deal can't be mistaken
    // for a clock reading: the first frame of a game has 0 in one and at least 7000 in the other.
    Millis now = 7000;
    // The one source of every choice made here. Adding, dropping or reordering a draw changes the
    // rest of the game for that seed, and with it which events the records reach.
    std::mt19937 choose;
    // The frames of all games in the order sent; those sent by one step share one time.
    std::vector<Fed> feed;
    // What a spectator arriving right after each deal is shown of the players.
    std::vector<std::vector<Frame>> playersAtDeals;
    std::set<std::pair<RecordedEvent, ActedBy>> seen; // what the records hold, for coverage

    // The seed also serves as the table's number, which the replay test expects to find again in
    // record.table.
    WatchedTable(std::uint64_t seed, const std::vector<int>& humans, const TableConfig& config)
        : t(makeTable(seed, config, seed * 7919)), choose(static_cast<unsigned>(seed)) {
        // Set before anyone sits down, because step() gathers the feed from t.spectatorOut from
        // the first seating on.
        t.feedSpectators = true;
        for (int s : humans) {
            // Coins, nickname and points differ by seat, so frames that mix up two players can't
            // compare equal: seat 2 has 52000 coins and 74 points, seat 3 has 53000 and 111.
            Profile p = newProfile("p" + std::to_string(s), 50000 + 1000 * s);
            p.nickname = "玩家" + std::to_string(s);
            p.points = 37 * s;
            p.level = levelForPoints(p.points);
            step([&] { seatHuman(t, s, p, now); });
        }
    }

    // Every event reaches the table through here, with the clock already set, since the frames it
    // causes are stamped with `now`. A direct call to the table would leave its frames to be
    // stamped with the time of a later step, and could miss the snapshot taken at a deal.
    template <class Event> void step(Event event) {
        const bool wasPlaying = t.phase == Phase::playing;
        event();
        for (const Frame& f : t.spectatorOut)
            feed.push_back(Fed{now, f});
        // Without this the same frames would be fed again at the next step. The other three are
        // emptied because nothing here reads them.
        t.spectatorOut.clear();
        t.out.clear();
        t.log.clear();
        t.removed.clear();
        // The event has just started a game. One snapshot is added per deal, so playersAtDeals[n]
        // belongs to the same game as settled[n].
        if (!wasPlaying && t.phase == Phase::playing) {
            std::vector<Frame> players;
            // The catch-up may hold other frames too; only the player frames are kept, because a
            // replay opens with those.
            for (const Frame& f : spectatorCatchUp(t, now))
                if (isCommand(f, wire::ServerCommand::PlayerInfo)) players.push_back(f);
            playersAtDeals.push_back(players);
        }
    }

    // Moves the clock on, letting the table's own deadlines fire on the way.
    void advanceTo(Millis when) {
        // A negative deadline means that none is pending. It is asked for again after each timer,
        // since firing one may set another: with the clock at 7000, deadlines at 7500 and 8000 and
        // `when` at 7800, the first fires at 7500 and the clock then stops at 7800.
        for (Millis next = nextDeadline(t); next >= 0 && next <= when; next = nextDeadline(t)) {
            // A deadline that has already passed fires at the present time instead of turning the
            // clock back.
            now = std::max(now, next);
            step([&] { onTimer(t, now); });
        }
        // Callers may pass a moment already gone by; the clock then stays where it is.
        now = std::max(now, when);
    }

    // Such seats are acted for directly; bots and dropped players are moved on by the table's
    // deadlines.
    bool connectedHuman(int s) const {
        const Seat& seat = t.seats[static_cast<std::size_t>(s)];
        return seat.kind == SeatKind::human && seat.connected;
    }

    // Waits up to 3999 ms, then makes one draw from 0 to 99 to pick what the player does: out of
    // 100, 55 play, 13 pass, 10 send an empty play, 9 let the turn run out, 8 disconnect and 5
    // leave. A draw of 80, for example, falls in 78 to 86 and lets the turn run out.
    void humanTurn(int s, bool& leftThisGame) {
        advanceTo(now + static_cast<Millis>(choose() % 4000));
        // Deadlines may have fired during the wait, ending the game or passing the turn on, so the
        // state is checked again before acting for this seat.
        if (t.phase != Phase::playing || t.turn != s || !connectedHuman(s)) return;
        const unsigned r = choose() % 100;
        if (r < 55) {
            step([&] { playAsClient(t, s, now); });
        } else if (r < 68) {
            step([&] { onPass(t, s, now); });
        } else if (r < 78) {
            step([&] { onPlay(t, s, PlayRequest{}, now); }); // no card at all: refused
        } else if (r < 87) {
            // advanceTo() includes the moment it is given, so the turn's own deadline fires here.
            advanceTo(t.turnDeadline);
        } else if (r < 95) {
            step([&] { onDisconnect(t, s, now); });
        } else if (!leftThisGame) {
            // At most one human leaves in a game; after that the same draws, 95 to 99, play cards
            // instead. play() clears the flag between games.
            leftThisGame = true;
            step([&] { onLeave(t, s, now); });
        } else {
            step([&] { playAsClient(t, s, now); });
        }
    }

    // Plays until `games` games are settled or nothing more can happen.
    void play(std::size_t games) {
        bool leftThisGame = false;
        // The guard bounds the rounds, so a table that stops making progress ends the loop instead
        // of hanging the test. The caller must therefore check how many games were settled.
        for (int guard = 0; guard < 20000 && t.settled.size() < games; ++guard) {
            if (t.phase == Phase::waiting) {
                leftThisGame = false;
                for (int s = 0; s < kSeats; ++s)
                    if (connectedHuman(s) && !t.seats[static_cast<std::size_t>(s)].ready) {
                        // Moves the clock by 300 to 2299 ms without going through advanceTo(), so
                        // no deadline fires between two players getting ready. One that falls due
                        // meanwhile fires at a later advanceTo(), at the clock's time by then.
                        now += 300 + static_cast<Millis>(choose() % 2000);
                        step([&] { onReady(t, s, now); });
                    }
                // The last player to get ready may have started the game, and then there is no
                // wait to sit through.
                if (t.phase == Phase::playing) continue;
                const Millis next = nextDeadline(t);
                // Nobody is left to get ready and no deadline is pending, so no further game can
                // start.
                if (next < 0) return;
                advanceTo(next);
                continue;
            }
            for (int s = 0; s < kSeats; ++s) {
                const Seat& seat = t.seats[static_cast<std::size_t>(s)];
                // The draw comes last in the condition and is made only for a dropped human who is
                // not leaving. Each round gives that player one chance in four to come back.
                if (seat.kind == SeatKind::human && !seat.connected && !seat.leaving &&
                    choose() % 4 == 0) {
                    advanceTo(now + 200);
                    // The 200 ms just passed may have ended the game or made this seat a leaving
                    // one, so both are checked again.
                    if (t.phase == Phase::playing && !t.seats[static_cast<std::size_t>(s)].leaving)
                        step([&] { onRejoin(t, s, now); });
                }
            }
            // Time passed in the loop above, and t.turn is used below only while a game is on.
            if (t.phase != Phase::playing) continue;
            if (choose() % 12 == 0) {
                // The talker is drawn from all four seats, and a bot or dropped player says
                // nothing. About one line in three names the next seat as its target, with seat 3
                // naming seat 0; the others carry 0.
                const int talker = static_cast<int>(choose() % kSeats);
                if (connectedHuman(talker)) {
                    const std::uint8_t target = choose() % 3 == 0 ? seatCode((talker + 1) % 4) : 0;
                    step(
                        [&] { onChat(t, talker, target, "第" + std::to_string(now) + "手", now); });
                }
            }
            if (choose() % 20 == 0)
                step([&] { onSpectatorChat(t, "看客", "加油 " + std::to_string(now), now); });
            if (connectedHuman(t.turn)) {
                humanTurn(t.turn, leftThisGame);
            } else {
                // The deadline is passed by value, so everything due up to that moment fires, even
                // when the turn has meanwhile moved on to other seats.
                advanceTo(t.turnDeadline);
            }
        }
    }
};

// Where the first difference lies, for a readable failure.
std::string firstDifference(const std::vector<replay::TimedFrame>& live,
                            const std::vector<replay::TimedFrame>& replayed) {
    // Compares the part both have. If the message shows equal commands and times, the difference
    // lies elsewhere in the frame.
    for (std::size_t i = 0; i < std::min(live.size(), replayed.size()); ++i)
        if (!(live[i] == replayed[i]))
            return "frame " + std::to_string(i) + ": live command " +
                   std::to_string(live[i].frame[wire::offset::command]) + " at " +
                   std::to_string(live[i].atMs) + " ms, replayed command " +
                   std::to_string(replayed[i].frame[wire::offset::command]) + " at " +
                   std::to_string(replayed[i].atMs) + " ms";
    // Reached when one side is the beginning of the other, so only the lengths tell them apart.
    return "live " + std::to_string(live.size()) + " frames, replayed " +
           std::to_string(replayed.size());
}

// The live feed of the game dealt at the n-th deal, from the deal to the fourth result, timed
// from the deal.
std::vector<replay::TimedFrame> liveGame(const std::vector<Fed>& feed, std::size_t n) {
    // `n` counts from 0, and deals++ runs only for a first deal, so other frames don't shift the
    // count. With no such deal the result is empty.
    std::vector<replay::TimedFrame> game;
    std::size_t deals = 0;
    auto at = feed.begin();
    for (; at != feed.end(); ++at)
        if (isFirstDeal(at->frame) && deals++ == n) break;
    if (at == feed.end()) return game;
    // Times become relative to the deal: a deal at 9300 and a play at 11800 give 0 and 2500, as a
    // replay states them.
    const Millis dealtAt = at->at;
    int results = 0;
    // Stops right after the fourth result, so frames sent later, even at the same time, are not
    // part of the game.
    for (; at != feed.end() && results < kSeats; ++at) {
        game.push_back(replay::TimedFrame{static_cast<std::uint32_t>(at->at - dealtAt), at->frame});
        if (isCommand(at->frame, wire::ServerCommand::GameResult)) ++results;
    }
    return game;
}

// `humans` lists the seats taken by people; bots take the rest, so a list of all four seats starts
// with no bot.
struct TableSetup {
    std::vector<int> humans;
    BotLevel botLevel = BotLevel::hint;
    bool wealthDoubling = false;
    std::int64_t stake = 10;
};

TEST(Replays, EveryWatchedGameReplaysFrameForFrameFromItsRecord) {
    const std::vector<TableSetup> setups = {
        {{0}, BotLevel::hint, false, 10},           {{2}, BotLevel::strong, false, 10},
        {{0, 3}, BotLevel::hint, true, 100},        {{1, 2}, BotLevel::strong, true, 10},
        {{0, 1, 2}, BotLevel::hint, false, 50},     {{0, 1, 2, 3}, BotLevel::strong, false, 10},
        {{1, 2, 3}, BotLevel::strong, false, 1000},
    };
    std::size_t compared = 0;
    std::set<std::pair<RecordedEvent, ActedBy>> seen;
    for (std::uint64_t seed = 1; seed <= 30; ++seed) {
        // Thirty seeds over seven setups use each at least four times; seed 7 takes the first one
        // and seed 8 the second.
        const TableSetup& setup = setups[seed % setups.size()];
        SCOPED_TRACE("seed " + std::to_string(seed));
        TableConfig config;
        // The timings vary with the seed as well: bot delays of 500 to 1250 ms and turns of 8 to
        // 12 seconds. Seed 3 gets 1250 ms and 11 seconds.
        config.botDelayMs = 500 + static_cast<int>(seed % 4) * 250;
        config.botWaitMs = 1500;
        config.turnSeconds = 8 + static_cast<int>(seed % 5);
        config.botLevel = setup.botLevel;
        config.botPlayouts = 30;
        config.wealthDoubling = setup.wealthDoubling;
        config.stake = setup.stake;
        config.room = "新手房";
        WatchedTable w(seed, setup.humans, config);
        w.play(3);
        ASSERT_GE(w.t.settled.size(), 1u);
        // A game still being played has had its deal but has no record yet, hence the one extra
        // snapshot.
        ASSERT_EQ(w.playersAtDeals.size(),
                  w.t.phase == Phase::playing ? w.t.settled.size() + 1 : w.t.settled.size());
        for (std::size_t g = 0; g < w.t.settled.size(); ++g) {
            SCOPED_TRACE("game " + std::to_string(g + 1));
            const DecodedGameRecord decoded = decodeGameRecord(w.t.settled[g].record);
            ASSERT_EQ(decoded.problem, "");
            const GameRecord& record = decoded.record;
            EXPECT_EQ(record.room, "新手房");
            EXPECT_EQ(record.table, seed);
            EXPECT_EQ(record.gameNumber, g + 1);
            // `by` is kept for plays and passes only. All other events are filed under human,
            // which is how the list of wanted pairs below names them.
            for (const RecordedAction& a : record.actions)
                seen.insert(
                    {a.event, a.event == RecordedEvent::play || a.event == RecordedEvent::pass
                                  ? a.by
                                  : ActedBy::human});

            // The id differs from the game number, 40 against 1 for the first game, so a replay
            // that took one for the other would be caught.
            const replay::Replay replayed = replayGame(record, 40 + g);
            EXPECT_EQ(replayed.roomTitle, "新手房");
            EXPECT_EQ(replayed.gameId, 40 + g);
            // A replay opens with the four player frames at 0 ms, which the live feed from the
            // deal on does not include. They are compared with the snapshot and then cut off, so
            // that both sides start at the deal.
            const std::size_t players = w.playersAtDeals[g].size();
            ASSERT_EQ(players, 4u);
            ASSERT_GE(replayed.frames.size(), players);
            for (std::size_t i = 0; i < players; ++i) {
                EXPECT_EQ(replayed.frames[i].atMs, 0u);
                EXPECT_EQ(replayed.frames[i].frame, w.playersAtDeals[g][i]) << "player " << i;
            }
            const std::vector<replay::TimedFrame> game(replayed.frames.begin() +
                                                           static_cast<std::ptrdiff_t>(players),
                                                       replayed.frames.end());
            const std::vector<replay::TimedFrame> live = liveGame(w.feed, g);
            // Makes sure that liveGame() picked out a whole game before the two are compared.
            ASSERT_EQ(std::count_if(live.begin(), live.end(),
                                    [](const replay::TimedFrame& f) {
                                        return isCommand(f.frame, wire::ServerCommand::GameResult);
                                    }),
                      4);
            EXPECT_TRUE(live == game) << firstDifference(live, game);
            // The file a client reads holds the same.
            EXPECT_EQ(replay::Parse(replay::Serialize(replayed)).replay, replayed);
            ++compared;
        }
    }
    EXPECT_GE(compared, 50u);
    // The seeded choices reached every kind of action the records hold.
    for (const auto& wanted : std::vector<std::pair<RecordedEvent, ActedBy>>{
             {RecordedEvent::play, ActedBy::human},
             {RecordedEvent::play, ActedBy::bot},
             {RecordedEvent::play, ActedBy::turnRanOut},
             {RecordedEvent::pass, ActedBy::human},
             {RecordedEvent::pass, ActedBy::bot},
             {RecordedEvent::pass, ActedBy::turnRanOut},
             {RecordedEvent::leave, ActedBy::human},
             {RecordedEvent::disconnect, ActedBy::human},
             {RecordedEvent::rejoin, ActedBy::human},
             {RecordedEvent::chat, ActedBy::human},
             {RecordedEvent::spectatorChat, ActedBy::human}})
        EXPECT_TRUE(seen.count(wanted)) << "event " << static_cast<int>(wanted.first) << " by "
                                        << static_cast<int>(wanted.second);
}

// A record with one of everything, to take apart.
GameRecord sampleRecord() {
    // The tests below rely on this shape: people in seats 0 and 2, bots in 1 and 3, and a list of
    // actions that ends with the play that finished the game followed by two chat lines.
    TableConfig config;
    config.botDelayMs = 400;
    config.room = "高手房";
    config.stake = 100;
    config.wealthDoubling = true;
    WatchedTable w(5, {0, 2}, config);
    w.play(1);
    const DecodedGameRecord decoded = decodeGameRecord(w.t.settled.at(0).record);
    EXPECT_EQ(decoded.problem, "");
    GameRecord record = decoded.record;
    RecordedAction chat;
    // Takes the time of the last action, because a record whose times go back is refused.
    chat.atMs = record.actions.back().atMs;
    chat.event = RecordedEvent::chat;
    chat.seat = 2;
    chat.text = "大家好，很高兴见到各位！";
    record.actions.push_back(chat);
    chat.event = RecordedEvent::spectatorChat;
    chat.seat = 0;
    chat.text = "看客（旁观）说道： 好牌";
    record.actions.push_back(chat);
    return record;
}

TEST(GameRecords, EncodingRoundTrips) {
    const GameRecord record = sampleRecord();
    ASSERT_FALSE(record.actions.empty());
    EXPECT_EQ(record.room, "高手房");
    EXPECT_TRUE(record.seats[0].profile.account == "p0" && !record.seats[0].bot);
    EXPECT_TRUE(record.seats[1].bot);
    const std::string bytes = encodeGameRecord(record);
    // The version is the first byte, which the damaged records below make use of.
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[0]), kGameRecordVersion);
    const DecodedGameRecord back = decodeGameRecord(bytes);
    EXPECT_EQ(back.problem, "");
    EXPECT_EQ(back.record, record);
}

TEST(GameRecords, DamagedRecordsAreRefused) {
    const GameRecord good = sampleRecord();
    const std::string bytes = encodeGameRecord(good);
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::vector<Case> cases = {
        {"nothing", ""},
        {"a later version", std::string(1, '\x02') + bytes.substr(1)},
        {"a byte after the last action", bytes + '\0'},
    };
    // Encodes the good record with one thing changed. The encoder has to write bad values as they
    // are, so that it is the decoder that refuses them. `change` is a plain function pointer, so
    // the lambdas given to it can't capture.
    const auto altered = [&good](void (*change)(GameRecord&)) {
        GameRecord r = good;
        change(r);
        return encodeGameRecord(r);
    };
    // Seats run from 0 to 3, so 4 is the first value out of range.
    cases.push_back(
        {"a last winner that is no seat", altered([](GameRecord& r) { r.lastWinner = 4; })});
    cases.push_back({"no stake", altered([](GameRecord& r) { r.stake = 0; })});
    cases.push_back(
        {"an action of a fifth seat", altered([](GameRecord& r) { r.actions.back().seat = 4; })});
    cases.push_back({"an unknown event", altered([](GameRecord& r) {
                         r.actions.front().event = static_cast<RecordedEvent>(9);
                     })});
    cases.push_back({"an action back in time", altered([](GameRecord& r) {
                         r.actions.back().atMs = 0;
                         r.actions.front().atMs = 5;
                     })});
    cases.push_back({"coins beyond any account", altered([](GameRecord& r) {
                         r.seats[2].profile.coins = std::numeric_limits<std::int64_t>::max();
                     })});
    // Seat 1 is a bot in the sample record, so its level is one that is in use.
    cases.push_back({"an unknown bot level", altered([](GameRecord& r) {
                         r.seats[1].botLevel = static_cast<BotLevel>(7);
                     })});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(decodeGameRecord(c.bytes).problem, "");
    }
    // Every shorter piece is refused.
    for (std::size_t size = 0; size < bytes.size(); ++size)
        ASSERT_NE(decodeGameRecord(bytes.substr(0, size)).problem, "") << size << " bytes";
}

TEST(GameRecords, RecordsTheTableDoesNotTakeGiveWhatTheyCanWithoutFailing) {
    const GameRecord record = sampleRecord();
    const replay::Replay whole = replayGame(record, 1);
    const auto results = [](const replay::Replay& r) {
        return std::count_if(r.frames.begin(), r.frames.end(), [](const auto& f) {
            return isCommand(f.frame, wire::ServerCommand::GameResult);
        });
    };
    EXPECT_EQ(results(whole), 4);
    // Without the play that ended the game no result can follow, yet the replay must hold
    // everything up to that point, exactly as the whole one begins.
    GameRecord cut = record;
    // The two chat lines and the last play.
    cut.actions.erase(cut.actions.end() - 3, cut.actions.end());
    const replay::Replay unfinished = replayGame(cut, 1);
    EXPECT_EQ(results(unfinished), 0);
    EXPECT_TRUE(
        std::equal(unfinished.frames.begin(), unfinished.frames.end(), whole.frames.begin()));
    // Every action is moved on by one seat, with seat 3 becoming 0, so the table is given actions
    // from the wrong players. The replay must still return, with other frames than the true one.
    GameRecord moved = record;
    for (RecordedAction& a : moved.actions)
        a.seat = static_cast<std::uint8_t>((a.seat + 1) % kSeats);
    EXPECT_NE(replayGame(moved, 1).frames, whole.frames);
}

} // namespace
} // namespace vantrel::server
