// Writes screenshots of a game in progress, at 1024 x 768 and 800 x 600:
//   game_screenshots <folder>
// The table starts the way the lobby starts it, and the frames of a game (seats, deal, plays, a
// pass, the own turn) go through the real dispatcher, so the pictures show what a player sees.
#include <QApplication>
#include <string>
#include <vector>

#include "app/app.h"
#include "protocol/dispatch/dispatch.h"
#include "protocol/dispatch/handlers.h"
#include "protocol/wire/wire.h"
#include "rules/card.h"
#include "table/play_display.h"
#include "screenshot_run.h"

namespace {

using namespace vantrel;

constexpr int kDiamond = 1, kClub = 2, kHeart = 4, kSpade = 8;
constexpr std::uint8_t kOwn = 1, kLeft = 2, kTop = 4, kRight = 8;
constexpr std::uint8_t kEveryone = kOwn | kLeft | kTop | kRight;

template <class Message> void send(const Message& message) {
    dispatch::Dispatch(wire::Encode(message));
}

rules::CardCode card(int rank, int suit, bool wild = false) {
    return rules::makeCard(rank, suit, wild);
}

// A played card: a wild one carries the rank it stands for in the high four bits of byte 0.
rules::CardCode played(int rank, int suit, bool wild = false, int stoodFor = 0) {
    return rules::makeCard(rank, suit, wild) | (stoodFor << 4);
}

struct SamplePlayer {
    std::uint8_t seat;
    const char* account;
    const char* nickname;
    const char* tag;
    const char* level;
    const char* avatar;
    double coins;
};

const std::vector<SamplePlayer> kPlayers = {
    {kOwn, "fengqy", "风清扬", "青龙", "牌坛高手", "m4", 128450},
    {kLeft, "xiaotao", "小桃红", "白虎", "初露锋芒", "w5", 56200},
    {kTop, "tiesuan", "铁算盘", "朱雀", "一代宗师", "m8", 302900},
    {kRight, "yunzhong", "云中月", "玄武", "新手上路", "w3", 9800},
};

void seatPlayers() {
    for (const SamplePlayer& sample : kPlayers) {
        wire::PlayerInfo info;
        info.ownSeat = kOwn;
        info.seat = sample.seat;
        info.account = sample.account;
        info.nickname = sample.nickname;
        info.tag = sample.tag;
        info.levelTitle = sample.level;
        info.avatarCode = sample.avatar;
        info.coins = sample.coins;
        info.wins = 120;
        info.losses = 96;
        send(info);
    }
}

// Five cards each, then three, three and two: thirteen in every hand, two of the own wild.
void deal() {
    wire::Deal first;
    first.cardsPerSeat = 5;
    first.cards = {card(9, kDiamond), card(3, kClub), card(14, kSpade), card(7, kHeart, true),
                   card(12, kHeart)};
    first.caption = "第一局";
    first.rejoinKey = 4711;
    send(first);
    const std::vector<std::vector<rules::CardCode>> draws = {
        {card(10, kClub), card(15, kSpade), card(6, kDiamond)},
        {card(13, kClub), card(11, kHeart), card(17, 0)},
        {card(8, kSpade), card(4, kHeart, true)},
    };
    for (const auto& cards : draws) {
        wire::Deal step;
        step.cardsPerSeat = static_cast<std::uint8_t>(cards.size());
        step.receivers = kEveryone;
        step.cards = cards;
        send(step);
    }
}

wire::PlayReport report(std::uint8_t actor, std::uint8_t next, std::uint8_t turnKind,
                        std::uint8_t kind, std::vector<rules::CardCode> cards, std::uint8_t left,
                        std::int32_t multiplier) {
    wire::PlayReport play;
    play.actor = actor;
    play.next = next;
    play.turnKind = turnKind;
    play.playedCount = static_cast<std::uint8_t>(cards.size());
    play.kind = kind;
    play.cardsLeft = left;
    play.played = std::move(cards);
    play.multiplier = multiplier;
    play.stockCount = 20;
    play.turnSeconds = 20;
    return play;
}

// The left seat leads a straight, the top seat beats it with a wild card, the right seat passes
// and the turn comes to the own seat.
void playRound() {
    constexpr std::uint8_t kStraight = 3, kFollow = 2;
    send(report(kLeft, kTop, wire::sub::firstPlay, kStraight,
                {played(3, kSpade), played(4, kClub), played(5, kHeart), played(6, kDiamond),
                 played(7, kSpade)},
                8, 1));
    send(report(kTop, kRight, kFollow, kStraight,
                {played(5, kClub), played(6, kSpade), played(7, kClub),
                 played(4, kHeart, true, 8), played(9, kHeart)},
                8, 2));
    send(report(kRight, kOwn, kFollow, 0, {}, 13, 2));
}

} // namespace

int main(int argc, char** argv) {
    return vantrel::testing::RunScreenshots(argc, argv, "game", [] {
        dispatch::InstallTableHandlers();
        table::ResetPlayDisplay();
        seatPlayers();
        deal();
        playRound();
    });
}
