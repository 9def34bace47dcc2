// Players seated, ready marks, the wait before a game and chat lines handed on.
#include "app/app.h"
#include "game/session.h"
#include "protocol/dispatch/handlers.h"
#include "protocol/table_state.h"
#include "table/play_display.h"
#include "table/table.h"
#include "table_fixture.h"

#include <QTimer>
#include <vector>

namespace vantrel::testing {
namespace {

using protocol::table;

using SeatTest = TableTest;

// Positions count on from the own seat: with own seat code 2 (bit 1), seat 4 (bit 2) is position 2
// - 1 = 1. The second profile names 4 as the own seat, but the first one's value must hold, or the
// players already seated would change position.
TEST_F(SeatTest, FirstPlayerInfoFixesTheOwnSeatAndALaterOneDoesNot) {
    wire::PlayerInfo own = Player(2, "me", 2);
    own.coins = 25000;
    Send(own);
    EXPECT_EQ(protocol::ownSeatCode(), 2);
    EXPECT_EQ(table.seats[0].account, "me");
    EXPECT_EQ(table.players[0].account, "me");
    EXPECT_EQ(table::Nid[0]->text(), QStringLiteral("[青龙] me昵称"));
    EXPECT_EQ(table::Cash[0]->text(), QStringLiteral("25000金币"));
    EXPECT_EQ(table::Level[0]->text(), QStringLiteral("新手上路"));

    // Seat 4 follows the own seat 2: position 1. Byte 6 no longer counts.
    Send(Player(4, "next", 4));
    EXPECT_EQ(protocol::ownSeatCode(), 2);
    EXPECT_EQ(table.seats[1].account, "next");
    EXPECT_EQ(table.seats[1].seatCode, 4);
    EXPECT_EQ(table::Nid[1]->text(), QStringLiteral("[青龙] next昵称"));
    EXPECT_EQ(table.seatedCount, 2);
    EXPECT_EQ(table.infoCount, 2);
}

struct AvatarRow {
    const char* name;
    const char* code;
    int number;
};

// Men are numbered from 0 and women from 10: m10 gives 10 - 1 = 9 and w3 gives 9 + 3 = 12. A code
// that can't be read gives 0, which is also the number of m1, so it shows picture 240 like an
// ordinary first man.
TEST_F(SeatTest, AvatarCodesPickTheirPictures) {
    const std::vector<AvatarRow> rows = {
        {"woman 3", "w3", 12},
        {"man 10", "m10", 9},
        {"man 12 is past the men", "m12", 0},
        {"woman 12 is the first woman", "w12", 10},
        {"empty reads as m1", "", 0},
        {"four characters", "m101", 0},
        {"man 0 has no picture", "m0", 0},
        {"a letter for a digit", "mx", 0},
    };
    std::vector<int> shownOnBoards;
    // The hook holds shownOnBoards by reference, so it must not be called after this test;
    // TearDown empties it.
    dispatch::ShowBoardPlayer = [&](int, int avatar) { shownOnBoards.push_back(avatar); };
    for (const AvatarRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(game::AvatarNumber(row.code == std::string() ? "m1" : row.code), row.number);
        wire::PlayerInfo info = Player(kLeft, "left");
        info.avatarCode = row.code;
        Send(info);
        EXPECT_EQ(PictureId(table::Tou[1]), 240 + row.number);
        EXPECT_EQ(table.boardPlayers[1].avatar, std::to_string(row.number));
        ASSERT_FALSE(shownOnBoards.empty());
        EXPECT_EQ(shownOnBoards.back(), row.number);
    }
}

struct ReadyRow {
    const char* name;
    double coins;
    int picture;
};

// The rows put 19999 in the lowest band, 25000 in the middle one and 60000 already in the highest.
// The picture is chosen even while the mark is hidden; ready only decides whether it shows.
TEST_F(SeatTest, ReadyMarkPictureFollowsTheMoney) {
    const std::vector<ReadyRow> rows = {
        {"poor", 19999, 280}, {"middle", 25000, 281}, {"at 60000", 60000, 282}, {"rich", 1e9, 282}};
    for (const ReadyRow& row : rows) {
        SCOPED_TRACE(row.name);
        wire::PlayerInfo info = Player(kTop, "top");
        info.coins = row.coins;
        info.ready = 0;
        Send(info);
        EXPECT_EQ(PictureId(table::OK[2]), row.picture);
        // isHidden reads the widget's own hidden flag, so the answer does not depend on the window
        // around it being on screen.
        EXPECT_TRUE(table::OK[2]->isHidden());
        info.ready = 1;
        Send(info);
        EXPECT_FALSE(table::OK[2]->isHidden());
        table::OK[2]->hide();
    }
}

// The four profiles take infoCount through 1, 2, 4 and 5, as the third moves it on by two, while
// seatedCount is simply the number of players. The two must not be used in place of each other.
TEST_F(SeatTest, FourthPlayerStartsTheWaitNotice) {
    SeatEveryone();
    EXPECT_EQ(table.seatedCount, 4);
    EXPECT_TRUE(table.roundResetDone);
    // item(0) gives null on an empty list, so the test has to stop here when no line was written.
    ASSERT_GT(app::mainForm->Sysmsg[0]->count(), 0);
    EXPECT_EQ(app::mainForm->Sysmsg[0]->item(0)->text(), QStringLiteral("游戏将在15秒内开始"));
    // The third PlayerInfo since the reset turned the count to 4.
    EXPECT_EQ(table.infoCount, 5);
}

TEST_F(SeatTest, ThreeOthersReadyBeforeAnyGameSpendTheStartButton) {
    SeatEveryone();
    // SeatEveryone has already set this flag; clearing it lets the last check show that the third
    // ready mark sets it again.
    table.roundResetDone = false;
    for (const char* account : {"left", "top"})
        Send(wire::ReadyMark{wire::sub::ready, account});
    EXPECT_FALSE(table::buttonPressed[2]);
    // Not ready, or not at the table: no mark, but the check still runs.
    Send(wire::ReadyMark{0, "right"});
    // The button needs three others with a mark. Left and top are two, and neither this stranger
    // nor the right seat's not-ready message may pass for the third.
    Send(wire::ReadyMark{wire::sub::ready, "stranger"});
    EXPECT_TRUE(table::OK[3]->isHidden());
    EXPECT_FALSE(table.roundResetDone);
    Send(wire::ReadyMark{wire::sub::ready, "right"});
    EXPECT_FALSE(table::OK[3]->isHidden());
    EXPECT_TRUE(table::buttonPressed[2]);
    EXPECT_EQ(PictureId(table::AnNiu[2]), 156);
    EXPECT_TRUE(table.roundResetDone);
}

struct WealthRow {
    const char* name;
    QSize screen;
    std::int32_t left; // wealth of position 0; position 2 has `top`
    std::int32_t top;
    QString shown;
    int pointSize;
    QPoint place;
};

// Of 150 and 90 the label shows 90, in 18 points. Of 150 and 120 it shows 120, where the third
// digit brings the smaller 13 points and a place further left and lower, (52, 522) instead of (56,
// 518).
TEST_F(SeatTest, WealthLabelShowsTheSmallestSeatWealthByTheRule) {
    const std::vector<WealthRow> rows = {
        {"two digits", kFullScreen, 150, 90, QStringLiteral("90"), 18, {56, 518}},
        {"three digits", kFullScreen, 150, 120, QStringLiteral("120"), 13, {52, 522}},
        {"two digits, small screen", kSmallScreen, 150, 90, QStringLiteral("90"), 18, {52, 406}},
        {"three digits, small screen",
         kSmallScreen,
         150,
         120,
         QStringLiteral("120"),
         13,
         {51, 407}},
    };
    for (const WealthRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The row before ended with a player seated who has no wealth doubling, so each row begins
        // with a new window of its own size.
        Start(row.screen);
        wire::PlayerInfo own = Player(kOwn, "me");
        own.wealthDoubling = row.left;
        Send(own);
        wire::PlayerInfo top = Player(kTop, "top");
        top.wealthDoubling = row.top;
        Send(top);
        EXPECT_EQ(table::lbwealth->text(), row.shown);
        EXPECT_EQ(table::lbwealth->font().pointSize(), row.pointSize);
        EXPECT_EQ(table::lbwealth->pos(), row.place);
        EXPECT_FALSE(table::lbwealth->isHidden());
        EXPECT_FALSE(table::Imgwealth->isHidden());
        EXPECT_FALSE(table::lbfont[1]->isHidden());
        // A player without wealth doubling takes the label away.
        Send(Player(kLeft, "left"));
        EXPECT_TRUE(table::lbwealth->isHidden());
    }
}

// The own wealth of 300 puts the label on show first, so finding it hidden proves that the wait
// message took it away. The message carries 1, 1 where the next test sends 0, 0 and gets no
// shuffle.
TEST_F(SeatTest, WaitWithASeatShuffleShowsTheShuffleInsteadOfTheWealth) {
    wire::PlayerInfo own = Player(kOwn, "me");
    own.wealthDoubling = 300;
    Send(own);
    table.nextGameArmed = true;
    table.shuffleAdvertAddress = "http://127.0.0.1/ad.gamead";
    Send(wire::TableStatus{wire::sub::tableWait, 0, 1, 1, 500});
    EXPECT_TRUE(table::lbwealth->isHidden());
    EXPECT_TRUE(table.shuffleOn);
    EXPECT_TRUE(table.shufflePending);
    EXPECT_TRUE(table.shuffleShown);
    EXPECT_FALSE(table::ImgShuffle->isHidden());
    EXPECT_EQ(table::LblShuffle->text(), QStringLiteral("正在随机换座中.."));
    EXPECT_TRUE(table::TimerShuffle->isActive());
    EXPECT_FALSE(table::WebBrowser2()->isHidden());
    EXPECT_EQ(table::WebBrowser2()->Address(),
              QStringLiteral("http://127.0.0.1/ad.gamead"));
    // Beside the wealth mark: the clock 50 left of its right edge and 120 above it.
    EXPECT_EQ(table::Time_Img->x(), table::Imgwealth->x() + table::Imgwealth->width() - 50);
    EXPECT_EQ(table::Time_Img->y(), table::Imgwealth->y() - 120);

    // The animation grows the points to five and starts again.
    QStringList captions;
    // timeout is a private signal that can't be emitted from here, so it is invoked by name, which
    // also avoids waiting for the interval. The caption begins with two points and the first tick
    // shows two again, so five ticks give 2, 3, 4, 5 and 2.
    for (int tick = 0; tick < 5; ++tick) {
        QMetaObject::invokeMethod(table::TimerShuffle, "timeout", Qt::DirectConnection);
        captions << table::LblShuffle->text();
    }
    EXPECT_EQ(
        captions,
        QStringList({QStringLiteral("正在随机换座中.."), QStringLiteral("正在随机换座中..."),
                     QStringLiteral("正在随机换座中...."), QStringLiteral("正在随机换座中....."),
                     QStringLiteral("正在随机换座中..")}));

    // The next player seated ends the shuffle display.
    Send(Player(kLeft, "left"));
    EXPECT_FALSE(table::TimerShuffle->isActive());
    EXPECT_TRUE(table::LblShuffle->isHidden());
    EXPECT_TRUE(table::WebBrowser2()->isHidden());
    EXPECT_FALSE(table.shufflePending);
    EXPECT_FALSE(table.shuffleShown);
}

// The 1500 in the wait message replaces the 300 from the profile, with no new PlayerInfo needed.
TEST_F(SeatTest, WaitWithoutShuffleShowsTheNewWealthValue) {
    wire::PlayerInfo own = Player(kOwn, "me");
    own.wealthDoubling = 300;
    Send(own);
    Send(wire::TableStatus{wire::sub::tableWait, 0, 0, 0, 1500});
    EXPECT_EQ(table.wealthDoubling, 1500);
    EXPECT_EQ(table::lbwealth->text(), QStringLiteral("1500"));
    EXPECT_FALSE(table::lbwealth->isHidden());
    EXPECT_TRUE(table::ImgShuffle->isHidden());
}

TEST_F(SeatTest, ChatLinesGoToTheChatDisplay) {
    std::vector<std::string> lines;
    // The hook receives the whole frame and decodes it itself. The frame was encoded from a
    // ChatLine just below, which is why the result is dereferenced unchecked.
    dispatch::ShowChatLine = [&](const wire::Frame& frame) {
        lines.push_back(wire::Decode<wire::ChatLine>(frame)->text);
    };
    Send(wire::ChatLine{kLeft, 0, 0, 0, 0, "你好"});
    EXPECT_EQ(lines, std::vector<std::string>{"你好"});
}

} // namespace
} // namespace vantrel::testing
