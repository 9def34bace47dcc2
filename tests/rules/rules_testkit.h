// Dealt hands, table plays and whole games of the pure rules, for the property tests and the
// benchmarks. Which cards are wild is the server's choice; here a seeded share of the cards.
#pragma once

#include "rules/rules.h"

#include <algorithm>
#include <array>
#include <random>
#include <span>
#include <vector>

namespace vantrel::rules::testkit {

// Two packs of 54 cards.
inline std::vector<CardCode> doubleDeck() {
    std::vector<CardCode> deck;
    for (int pack = 0; pack < 2; ++pack) {
        for (int rank = 3; rank <= kTwo; ++rank) {
            for (int suit : {1, 2, 4, 8})
                deck.push_back(makeCard(rank, suit));
        }
        deck.push_back(makeCard(kSmallJoker, 1 << pack));
        deck.push_back(makeCard(kBigJoker, 4 << pack));
    }
    return deck;
}

// A shuffled double deck with about one card in `wildOneIn` marked wild.
inline std::vector<CardCode> shuffledDeck(std::mt19937& rng, int wildOneIn = 7) {
    std::vector<CardCode> deck = doubleDeck();
    std::shuffle(deck.begin(), deck.end(), rng);
    std::uniform_int_distribution<int> draw(0, wildOneIn - 1);
    for (CardCode& code : deck) {
        if (draw(rng) == 0) code |= kWildFlag;
    }
    return deck;
}

// Cards `from` .. `from + count - 1` of the deck as a hand in the deal arrangement; entry j
// shows picture j and carries server slot j.
inline HandCards dealHand(const std::vector<CardCode>& deck, std::size_t from, int count) {
    HandCards hand{};
    for (int j = 0; j < count; ++j) {
        hand[static_cast<std::size_t>(j)] = {deck[from + static_cast<std::size_t>(j)] | (j << 24),
                                             static_cast<std::int16_t>(j)};
    }
    arrangeHand(hand, count);
    return hand;
}

inline TablePlay tablePlay(CombinationKind kind, std::initializer_list<int> ranks) {
    TablePlay table;
    table.tablePlayKind = kind;
    for (int rank : ranks) {
        table.tablePlayCards[static_cast<std::size_t>(table.tablePlayCount++)] = rank * 256 + 2;
    }
    return table;
}

inline TablePlay runPlay(CombinationKind kind, int first, int groups, int groupSize) {
    TablePlay table;
    table.tablePlayKind = kind;
    for (int k = 0; k < groups; ++k) {
        for (int g = 0; g < groupSize; ++g) {
            table.tablePlayCards[static_cast<std::size_t>(table.tablePlayCount++)] =
                (first + k) * 256 + 1;
        }
    }
    return table;
}

// Every well-formed play that can lie on the table.
inline std::vector<TablePlay> everyTablePlay() {
    using K = CombinationKind;
    std::vector<TablePlay> plays;
    for (int rank = 3; rank <= kBigJoker; ++rank) {
        plays.push_back(runPlay(K::single, rank, 1, 1));
        plays.push_back(runPlay(K::pair, rank, 1, 2));
    }
    for (int rank = 3; rank <= kTwo; ++rank) {
        plays.push_back(runPlay(K::triple, rank, 1, 3));
        plays.push_back(runPlay(K::softBomb, rank, 1, 4));
        plays.push_back(runPlay(K::hardBomb, rank, 1, 4));
    }
    for (int length = 3; length <= 12; ++length) {
        for (int first = 3; first + length - 1 <= kAce; ++first) {
            plays.push_back(runPlay(K::straight, first, length, 1));
        }
    }
    for (int pairs = 2; pairs <= 12; ++pairs) {
        for (int first = 3; first + pairs - 1 <= kAce; ++first) {
            plays.push_back(runPlay(K::pairRun, first, pairs, 2));
        }
    }
    plays.push_back(tablePlay(K::rocket, {1, 2}));
    return plays;
}

struct GameStats {
    int turns = 0;
    int refused = 0; // raised cards that the submission refused (must stay 0)
};

// Four seats of thirteen cards and whose turn it is: a play takes its cards out of the hand and
// lies on the table; three passes give the lead back to the last player.
struct FourSeatGame {
    static constexpr int kDealt = 13;
    std::array<HandCards, 4> hands{};
    std::array<int, 4> counts{};
    TablePlay table;
    std::size_t seat = 0;
    std::size_t lastPlayer = 0;
    int passes = 0;

    explicit FourSeatGame(std::mt19937& rng) {
        const std::vector<CardCode> deck = shuffledDeck(rng);
        for (std::size_t s = 0; s < 4; ++s) {
            hands[s] = dealHand(deck, s * kDealt, kDealt);
            counts[s] = kDealt;
        }
    }

    HandCards& hand() { return hands[seat]; }
    int& count() { return counts[seat]; }
    bool leads() const { return table.tablePlayKind == CombinationKind::none; }

    // The seat plays the raised cards, leaving `played` on the table; true when its hand is empty.
    bool play(RaisedMask raised, const TablePlay& played) {
        table = played;
        int kept = 0;
        for (int j = 0; j < count(); ++j) {
            if ((raised >> j & 1) == 0)
                hand()[static_cast<std::size_t>(kept++)] = hand()[static_cast<std::size_t>(j)];
        }
        count() = kept;
        if (kept == 0) return true;
        lastPlayer = seat;
        passes = 0;
        seat = (seat + 1) % 4;
        return false;
    }

    void pass() {
        if (++passes == 3) {
            table = TablePlay{};
            passes = 0;
            seat = lastPlayer;
        } else {
            seat = (seat + 1) % 4;
        }
    }
};

// One game of four seats: lead hint when leading, else the first hint candidate, else pass,
// until a hand is empty.
inline GameStats playGame(std::mt19937& rng) {
    FourSeatGame game(rng);
    GameStats stats;
    while (true) {
        ++stats.turns;
        HandCards& hand = game.hand();
        const int count = game.count();
        Raise raise;
        if (game.leads()) {
            raise = leadHint(hand, count);
        } else {
            const HintList hints = buildHintList(hand, count, game.table);
            if (hints.hintCount > 0) raise = raiseCandidate(hints.candidates[0], hand, count);
        }
        if (raise.count > 0) {
            const Selection selection = selectionOf(hand, count, raise.mask());
            const Readings readings =
                classifySelection(game.table.tablePlayKind, selection.inUse(), count);
            const AcceptedReadings accepted = acceptedReadings(readings, game.table);
            if (accepted.count > 0) {
                const Reading& reading =
                    readings.readings[static_cast<std::size_t>(accepted.index[0])];
                if (const auto placement = placeReading(reading, selection.inUse())) {
                    if (game.play(raise.mask(),
                                  tablePlayOf(reading, selection.inUse(), *placement)))
                        return stats;
                    continue;
                }
            }
            ++stats.refused;
        }
        if (game.leads()) {
            ++stats.refused; // a leader with nothing to play: only a broken lead hint gets here
            return stats;
        }
        game.pass();
    }
}

// The way to list plays before legalPlays: every selection of the hand, classified against a
// table of `tableKind`, with each of its readings (accepts() still to be asked).
struct SelectionReading {
    RaisedMask cards = 0;
    Reading reading;
};
inline void everySelectionReading(const HandCards& hand, int count, CombinationKind tableKind,
                                  std::vector<SelectionReading>& out) {
    out.clear();
    for (unsigned mask = 1; mask < (1u << count); ++mask) {
        const Selection selection = selectionOf(hand, count, static_cast<RaisedMask>(mask));
        const Readings readings = classifySelection(tableKind, selection.inUse(), count);
        for (const Reading& reading : readings.inUse())
            out.push_back({static_cast<RaisedMask>(mask), reading});
    }
}

// One game of four seats of thirteen cards where every turn lists the plays with
// `listPlays(hand, table, plays)` and picks one at random; a follower may also pass. Plays are
// applied as listed (no placing), so the game measures and checks the listing alone.
template <typename ListPlays> GameStats playRandomGame(std::mt19937& rng, ListPlays listPlays) {
    FourSeatGame game(rng);
    GameStats stats;
    std::vector<LegalPlay> plays;
    while (true) {
        ++stats.turns;
        listPlays(
            std::span<const HandCard>(game.hand().data(), static_cast<std::size_t>(game.count())),
            game.table, plays);
        const bool leads = game.leads();
        if (leads && plays.empty()) {
            ++stats.refused; // every hand with a card has a lead
            return stats;
        }
        // The last choice of a follower is the pass.
        const auto choices = plays.size() + (leads ? 0 : 1);
        const auto choice = std::uniform_int_distribution<std::size_t>(0, choices - 1)(rng);
        if (choice < plays.size()) {
            const LegalPlay& play = plays[choice];
            if (game.play(play.cards, tablePlayOf(play))) return stats;
        } else {
            game.pass();
        }
    }
}

} // namespace vantrel::rules::testkit
