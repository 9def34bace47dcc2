/*
 * Builds a table from the record's settings and seats, deals from the recorded seed and puts the
 * recorded actions through the table's event functions, gathering the spectator feed into timed
 * frames. The order matters: the players' frames are taken before the deal, the feed is switched
 * on before startGameFromSeed, and the feed is emptied after the deal and after each action, so
 * that a frame carries the time of the event that made it.
 */
#include "game_replay.h"

#include "table.h"

#include <algorithm>
#include <limits>

namespace vantrel::server {

namespace {

bool isCommand(const wire::Frame& frame, wire::ServerCommand command) {
    return frame[wire::offset::command] == static_cast<std::uint8_t>(command);
}

// The table as it stood just before the deal: everybody seated, ready and (humans) connected.
Table tableAtDeal(const GameRecord& record) {
    TableConfig config;
    config.room = record.room;
    config.stake = record.stake;
    config.turnSeconds = record.turnSeconds;
    config.wealthDoubling = record.wealthDoubling;
    Table t = makeTable(record.table, config, 0);
    t.gameNumber = record.gameNumber - 1; // the deal counts it
    t.lastWinner = record.lastWinner;
    for (std::size_t s = 0; s < record.seats.size(); ++s) {
        const RecordedSeat& recorded = record.seats[s];
        Seat& seat = t.seats[s];
        seat.kind = recorded.bot ? SeatKind::bot : SeatKind::human;
        seat.botLevel = recorded.botLevel;
        seat.profile = recorded.profile;
        seat.connected = !recorded.bot;
        seat.ready = true;
    }
    return t;
}

// The verdicts of onPlay and onPass are not looked at: a refused action changes nothing here, and
// the loop in replayGame goes on to the next one.
void apply(Table& t, const RecordedAction& a, Millis now) {
    const int seat = a.seat;
    switch (a.event) {
    case RecordedEvent::play:
        onPlay(t, seat, a.play, now);
        break;
    case RecordedEvent::pass:
        onPass(t, seat, now);
        break;
    case RecordedEvent::leave:
        onLeave(t, seat, now);
        break;
    case RecordedEvent::disconnect:
        onDisconnect(t, seat, now);
        break;
    case RecordedEvent::rejoin:
        onRejoin(t, seat, now);
        break;
    case RecordedEvent::chat:
        // Recorded chat lines went to the whole table, hence target 0.
        onChat(t, seat, 0, a.text, now);
        break;
    case RecordedEvent::spectatorChat:
        sendSpectatorLine(t, a.text);
        break;
    }
}

} // namespace

replay::Replay replayGame(const GameRecord& record, std::uint64_t gameId) {
    replay::Replay out;
    out.roomTitle = record.room;
    out.gameId = gameId;
    Table t = tableAtDeal(record);
    // The catch-up may hold other frames as well; what the deal shows comes from the feed below.
    for (const wire::Frame& frame : spectatorCatchUp(t, record.dealtAt))
        if (isCommand(frame, wire::ServerCommand::PlayerInfo))
            out.frames.push_back(replay::TimedFrame{0, frame});
    t.feedSpectators = true;
    int results = 0;
    // Takes what the spectator was shown at this time, up to the fourth result.
    auto collect = [&](std::uint32_t atMs) {
        for (const wire::Frame& frame : t.spectatorOut) {
            // One action can produce several results at once, so the count is checked per frame:
            // whatever follows the fourth GameResult in the same batch is dropped.
            if (results == kSeats) break;
            out.frames.push_back(replay::TimedFrame{atMs, frame});
            if (isCommand(frame, wire::ServerCommand::GameResult)) ++results;
        }
        t.spectatorOut.clear();
        // Nobody receives the players' frames here.
        t.out.clear();
        t.log.clear();
    };
    startGameFromSeed(t, record.seed, record.dealtAt);
    collect(0);
    for (const RecordedAction& a : record.actions) {
        if (results == kSeats || t.phase != Phase::playing) break;
        apply(t, a, record.dealtAt + a.atMs);
        collect(a.atMs);
    }
    return out;
}

} // namespace vantrel::server
