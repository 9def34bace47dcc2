// Server frames through the client's session, with the user's actions between them. The input is
// whole frames of 272 bytes, as the stream is cut, followed by one action byte per frame (a
// missing byte is no action); half a second passes after each frame and every clock that falls
// due in it runs. The session must take anything without leaving its table in a state the
// screen cannot show. An odd number of action bytes makes it a spectator's session.
#include "game/session.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace game = vantrel::game;
namespace wire = vantrel::wire;

namespace {

constexpr game::Millis kPerFrame = 500;

void Act(game::Session& session, std::uint8_t action, game::Millis now) {
    using Button = game::Session::OperationButton;
    const int detail = action >> 4;
    switch (action & 15) {
    case 1:
        return session.toggleCard(detail);
    case 2:
        return session.operationClicked(Button::play);
    case 3:
        return session.operationClicked(Button::hint);
    case 4:
        return session.operationClicked(Button::pass);
    case 5:
        return session.operationClicked(Button::arrange);
    case 6:
        return session.operationClicked(Button::restore);
    case 7:
        return session.chooseListedReading(detail % 5);
    case 8:
        return session.turnChooserPage();
    case 9:
        return session.declareReady();
    case 10:
        return session.rightClicked();
    case 11:
        return session.chatEntered(detail % 2 == 0 ? "你好" : "", now);
    case 12:
        return session.avatarClicked(detail % 4, "x");
    case 13:
        return session.hideTable();
    case 14:
        return session.leave();
    case 15:
        return session.enableStart();
    default:
        return;
    }
}

// What the screen relies on: hands within their capacity, the selection within the own hand.
void Check(const game::Session& session) {
    const game::TableState& table = session.table();
    for (const game::SeatRecord& seat : table.seats)
        if (seat.cardCount < 0 || seat.cardCount > game::kHandCapacity) __builtin_trap();
    if (session.raised() >> table.seats[0].cardCount != 0) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::size_t frames = size / wire::kFrameSize;
    const std::uint8_t* actions = data + frames * wire::kFrameSize;
    const std::size_t actionCount = size - frames * wire::kFrameSize;
    // An odd number of action bytes watches the table: position 0 is then another seat's.
    const bool watching = actionCount % 2 == 1;
    game::Session session{game::SessionConfig{"fuzzer", watching, false, "http://127.0.0.1"}};
    game::Millis now = 0;
    for (std::size_t i = 0; i < frames && !session.ended(); ++i) {
        wire::Frame frame;
        std::memcpy(frame.data(), data + i * wire::kFrameSize, wire::kFrameSize);
        session.receive(frame, now);
        if (i < actionCount) Act(session, actions[i], now);
        now += kPerFrame;
        for (auto due = session.nextDeadline(); due && *due <= now; due = session.nextDeadline())
            session.advance(*due);
        Check(session);
        session.takeEvents();
        session.takeFrames();
    }
    return 0;
}
