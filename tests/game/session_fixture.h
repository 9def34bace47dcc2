// A session at a table of four: frames built with the wire encoders go in with the time, events
// and frames come out. The own seat is 2; positions 1, 2 and 3 are seats 4, 8 and 1.
#pragma once

#include "game/session.h"
#include "protocol/wire/client_messages.h"
#include "protocol/wire/server_messages.h"
#include "rules/card.h"

#include <array>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::game {

inline constexpr std::uint8_t kOwn = 2;
inline constexpr std::array<std::uint8_t, 4> kSeatAt = {2, 4, 8, 1};
inline constexpr int kDiamonds = 1, kClubs = 2, kHearts = 4, kSpades = 8;

inline wire::PlayerInfo Player(std::uint8_t seat, const std::string& account, double coins = 1000) {
    wire::PlayerInfo info;
    info.ownSeat = kOwn;
    info.seat = seat;
    info.account = account;
    info.nickname = account + "昵称";
    info.avatarCode = "w3";
    info.coins = coins;
    return info;
}

// A card as the server deals it; `slot` is its server slot.
inline rules::CardCode Card(int rank, int suit, int slot = 0, bool wild = false) {
    return rules::makeCard(rank, suit, wild, slot);
}
// A card of a play report: a wild card carries the rank it stands for in bits 4 to 7.
inline wire::CardWord Played(int rank, int suit, bool wild = false, int standsFor = 0) {
    return static_cast<wire::CardWord>(rules::makeCard(rank, suit, wild) | (standsFor << 4));
}

template <class T> bool Contains(const std::vector<Event>& events, const T& event) {
    for (const Event& e : events)
        if (const T* same = std::get_if<T>(&e); same != nullptr && *same == event) return true;
    return false;
}
// Every event of one kind, in order.
template <class T> std::vector<T> All(const std::vector<Event>& events) {
    std::vector<T> found;
    for (const Event& e : events)
        if (const T* one = std::get_if<T>(&e)) found.push_back(*one);
    return found;
}

// The session and the helpers that drive it; tests that need a second table make one of these.
struct SessionDriver {
    Session session{SessionConfig{"me", false, false, "http://127.0.0.1"}};
    Millis now = 0;

    template <class Message> std::vector<Event> Send(const Message& message) {
        session.receive(wire::Encode(message), now);
        return session.takeEvents();
    }

    std::vector<Event> Advance(Millis by) {
        now += by;
        session.advance(now);
        return session.takeEvents();
    }

    void LogIn(std::int16_t autoTurnLimit = 0) {
        wire::LoginReply reply;
        reply.result = wire::sub::loginAccepted;
        reply.turnSeconds = 15;
        reply.autoTurnLimit = autoTurnLimit;
        Send(reply);
    }

    // The own seat and the three others, seated; the events of the last one.
    std::vector<Event> SeatFour() {
        Send(Player(kSeatAt[0], "me"));
        Send(Player(kSeatAt[1], "right"));
        Send(Player(kSeatAt[2], "across"));
        return Send(Player(kSeatAt[3], "left"));
    }

    // A game opened with these own cards (any number but the first deal step's five) and as
    // many for every other seat; the session arranges the own hand.
    std::vector<Event> DealHand(const std::vector<rules::CardCode>& cards) {
        wire::Deal deal;
        deal.cardsPerSeat = static_cast<std::uint8_t>(cards.size());
        deal.receivers = 0x0F;
        deal.cards.assign(cards.begin(), cards.end());
        deal.caption = "本局底分：100";
        return Send(deal);
    }

    // The hand entry that holds this card as dealt (the arrangement marks threes in byte 2).
    int Entry(rules::CardCode card) const {
        const SeatRecord& own = session.table().seats[0];
        for (int j = 0; j < own.cardCount; ++j)
            if ((own.cards[std::size_t(j)].code & ~0x00F00000) == card) return j;
        ADD_FAILURE() << "no such card in the own hand";
        return 0;
    }
    void Raise(std::initializer_list<rules::CardCode> cards) {
        for (rules::CardCode card : cards)
            session.toggleCard(Entry(card));
    }
    rules::RaisedMask MaskOf(std::initializer_list<rules::CardCode> cards) const {
        rules::RaisedMask mask = 0;
        for (rules::CardCode card : cards)
            mask |= rules::RaisedMask(1U << Entry(card));
        return mask;
    }
    std::vector<rules::CardCode> HandCodes() const {
        const SeatRecord& own = session.table().seats[0];
        std::vector<rules::CardCode> codes;
        for (int j = 0; j < own.cardCount; ++j)
            codes.push_back(own.cards[std::size_t(j)].code);
        return codes;
    }

    // The report that hands the own seat its turn: after position 3 played `kind` with these
    // cards, or, without cards, as the lead of a new trick.
    std::vector<Event> OpenTurn(rules::CombinationKind kind = rules::CombinationKind::none,
                                const std::vector<wire::CardWord>& played = {}) {
        wire::PlayReport report;
        report.actor = kSeatAt[3];
        report.next = kOwn;
        report.turnKind = played.empty() ? wire::sub::newTrick : 2;
        report.kind = static_cast<std::uint8_t>(kind);
        report.playedCount = static_cast<std::uint8_t>(played.size());
        report.played = played;
        report.cardsLeft = 10;
        report.multiplier = 1;
        report.turnSeconds = 20;
        return Send(report);
    }

    // The one play frame sent since the last look, if any.
    std::optional<wire::PlayCards> SentPlay() {
        std::optional<wire::PlayCards> sent;
        for (const wire::Frame& frame : session.takeFrames())
            if (auto play = wire::Decode<wire::PlayCards>(frame)) {
                EXPECT_FALSE(sent) << "more than one play frame";
                sent = *play;
            }
        return sent;
    }

    // The turn clock run out.
    std::vector<Event> ExpireTurn() {
        std::vector<Event> events;
        for (int second = 0; second < 300 && session.turnCountdown(); ++second)
            for (Event& event : Advance(kClockStepMs))
                events.push_back(event);
        return events;
    }
};

class SessionTest : public ::testing::Test, public SessionDriver {};

} // namespace vantrel::game
