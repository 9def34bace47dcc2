// Helpers shared by the table's source files; not for other modules.
#pragma once

#include "protocol/wire/server_messages.h"
#include "spectator_view.h"
#include "table.h"

#include <span>

namespace vantrel::server::detail {

inline constexpr int kTurnSlackMs = 3000;      // the client acts itself when its clock runs out
inline constexpr int kMaxPlayCards = 12;       // the report holds twelve played cards
inline constexpr std::uint8_t kCoinsShort = 3; // TableStatus: players without enough money

// Stamps a fresh echo token and queues the frame for a connected human; others get nothing.
// What goes to the seat spectators watch from goes to the spectator feed too, whoever sits there.
void send(Table& t, int seat, wire::Frame frame);
// The spectator feed alone: what a spectator's table must show although the seat spectators
// watch from is not sent it (its own ready mark, or a seat it would be told of were it taken).
void showSpectators(Table& t, const wire::Frame& frame);
// The same for the seat alone, never for spectators: what only this seat's client must be told.
void sendToSeat(Table& t, int seat, wire::Frame frame);
// The same frame, freshly stamped, to every connected human except `except`.
void sendAll(Table& t, const wire::Frame& frame, int except = -1);

// `ready` is the mark the client shows; between games it is the seat's readiness.
wire::Frame playerInfoFrame(const Table& t, int described, int receiver, bool ready);
bool shownReady(const Table& t, int seat);
void introduce(Table& t, int seat); // the seat's profile to the others, theirs to it
void removeSeat(Table& t, int seat, Millis now);
void maybeStart(Table& t, Millis now);
void startGame(Table& t, Millis now);
void autoAct(Table& t, int seat, Millis now);
Millis turnTime(const Table& t, int seat);
std::int32_t tableWealth(const Table& t);
std::int32_t seatWealth(const Table& t, int seat);
std::string dealCaption(const Table& t);

int nextSeat(int seat);

// The seat's action of this kind, for the caller to complete.
RecordedAction actionOf(RecordedEvent event, int seat);
// Adds the action to the running game's record, timed from its deal; between games nothing.
void recordAction(Table& t, RecordedAction action, Millis now);

} // namespace vantrel::server::detail
