/*
 * Drives the real dispatcher against a new table window for each test. Start builds the window,
 * then installs the handlers and resets the play display; Send passes frames to Dispatch, and the
 * tests read the global table state and the widgets afterwards. TearDown empties hooks whose
 * lambdas may refer to locals of the finished test.
 */
#include "table_fixture.h"

#include "app/app.h"
#include "app/forward.h"
#include "protocol/dispatch/dispatch.h"
#include "protocol/dispatch/handlers.h"
#include "protocol/table_state.h"
#include "rules/card.h"
#include "table/play_display.h"
#include "table/table.h"

namespace vantrel::testing {

void TableTest::Start(QSize screen) {
    // The old window has to go first: the assignment alone would build the new one while the old
    // one still lived.
    window.reset();
    window = std::make_unique<TableWindow>(screen);
    ASSERT_TRUE(window->started());
    dispatch::InstallTableHandlers();
    table::ResetPlayDisplay();
}

void TableTest::TearDown() {
    dispatch::ShowChatLine = {};
    dispatch::ShowBoardPlayer = {};
    dispatch::CloseExitQuestion = {};
    app::windowHidden = false;
    window.reset();
}

wire::PlayerInfo TableTest::Player(std::uint8_t seat, const std::string& account,
                                   std::uint8_t ownSeat) {
    wire::PlayerInfo info;
    info.ownSeat = ownSeat;
    info.seat = seat;
    info.account = account;
    info.nickname = account + "昵称";
    info.tag = "青龙";
    info.levelTitle = "新手上路";
    info.avatarCode = "m1";
    info.coins = 1000;
    return info;
}

void TableTest::SeatEveryone() {
    Send(Player(kOwn, "me"));
    Send(Player(kLeft, "left"));
    Send(Player(kTop, "top"));
    Send(Player(kRight, "right"));
}

void TableTest::Send(const wire::Frame& frame) {
    dispatch::Dispatch(frame);
}

rules::CardCode Card(int rank, int suit, bool wild) {
    return rules::makeCard(rank, suit, wild);
}

rules::CardCode Played(int rank, int suit, bool wild, int stoodFor) {
    return rules::makeCard(rank, suit, wild) | (stoodFor << 4);
}

} // namespace vantrel::testing
