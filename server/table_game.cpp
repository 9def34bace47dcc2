// The game itself: shuffle and deal, turns, judged plays, passes, draws from the stock, the
// bots' choices and the end of the game with its settlement.
#include "settlement.h"
#include "table_internal.h"

#include <algorithm>

namespace vantrel::server {

using namespace detail;

namespace {

// Runs a game on the shared Table, from the seeded deal to the settlement. startGameFromSeed deals
// and opens the first turn; after that moves arrive through onPlay, onPass or autoAct and normally
// end in applyPlay or applyPass. These record the action, update the trick, broadcast a report and
// then begin the next turn, or call endGame once a hand is empty. tablePlay, lastPlayer and passes
// together describe the running trick, and an empty tablePlay means that the seat to move has to
// lead. endGame pays out, returns the table to waiting and removes seats that cannot go on.
constexpr std::uint8_t kOrdinaryTurn = 0;
constexpr int kSuits[4] = {1, 2, 4, 8};

// Threes are wild as well as the jokers, so freshDeck marks all four of them and the search for
// the first leader skips them.
bool wildRank(int rank) {
    return rank == 3 || rank >= rules::kSmallJoker;
}

// The order built here is part of what a seed means: the shuffle permutes this exact sequence, so
// reordering the loops would change the deal of every seed.
std::vector<rules::CardCode> freshDeck() {
    std::vector<rules::CardCode> deck;
    deck.reserve(54);
    for (int rank = 3; rank <= rules::kTwo; ++rank)
        for (int suit : kSuits)
            deck.push_back(rules::makeCard(rank, suit, wildRank(rank)));
    // The jokers carry the diamond bit: their pictures are 16 and 17.
    deck.push_back(rules::makeCard(rules::kSmallJoker, 1, true));
    deck.push_back(rules::makeCard(rules::kBigJoker, 1, true));
    return deck;
}

// Fisher-Yates with a plain modulo, so a seed gives the same deal with every standard library.
void shuffle(std::vector<rules::CardCode>& cards, std::mt19937_64& random) {
    // Position i - 1 is swapped with one of the positions 0 to i - 1, itself included, and is then
    // final. The loop stops at 2 because a single remaining card has nowhere to go. Each step
    // takes exactly one random number, which keeps later draws from the same generator in place.
    for (std::size_t i = cards.size(); i > 1; --i)
        std::swap(cards[i - 1], cards[random() % i]);
}

// Orders the used part of the hand from the highest sort key down. A card's slot is part of its
// code and moves with it, so sorting never changes the number by which a play names the card.
void sortHand(Seat& s) {
    std::sort(s.hand.begin(), s.hand.begin() + s.cardCount,
              [](const rules::HandCard& a, const rules::HandCard& b) {
                  return rules::sortKey(a.code) > rules::sortKey(b.code);
              });
}

// Gives the card the lowest slot the hand does not use (a hand holds at most 14 of 16).
rules::CardCode addCard(Seat& s, rules::CardCode card) {
    // One bit for each slot in use. With slots 0, 1 and 3 taken the mask is binary 1011, and the
    // search below stops at slot 2.
    std::uint16_t used = 0;
    for (int i = 0; i < s.cardCount; ++i)
        used |= static_cast<std::uint16_t>(
            1u << rules::serverSlot(s.hand[static_cast<std::size_t>(i)].code));
    int slot = 0;
    // The search has no upper bound of its own; it relies on the hand having a free slot among the
    // 16.
    while (used & (1u << slot))
        ++slot;
    // The top byte is replaced by the slot and the lower three bytes stay as they were in the
    // deck. The caller sorts afterwards, since the card is appended at the end.
    const rules::CardCode code = (card & 0x00FFFFFF) | (slot << 24);
    s.hand[static_cast<std::size_t>(s.cardCount)] = rules::HandCard{code, -1};
    ++s.cardCount;
    return code;
}

// Translates the slot a request names into the current position in the hand, which changes with
// sorting and removal. The result is -1 if no held card has that slot.
int handIndexOfSlot(const Seat& s, int slot) {
    for (int i = 0; i < s.cardCount; ++i)
        if (rules::serverSlot(s.hand[static_cast<std::size_t>(i)].code) == slot) return i;
    return -1;
}

// Moves the kept cards forward in their existing order, so a sorted hand stays sorted. Removing
// slots 1 and 4 from five cards leaves three at the front and two blank entries behind them. Slots
// that are not in the hand are ignored.
void removeCards(Seat& s, const std::vector<int>& slots) {
    int kept = 0;
    for (int i = 0; i < s.cardCount; ++i) {
        const rules::HandCard c = s.hand[static_cast<std::size_t>(i)];
        if (std::find(slots.begin(), slots.end(), rules::serverSlot(c.code)) == slots.end())
            s.hand[static_cast<std::size_t>(kept++)] = c;
    }
    for (int i = kept; i < s.cardCount; ++i)
        s.hand[static_cast<std::size_t>(i)] = rules::HandCard{};
    s.cardCount = kept;
}

std::vector<rules::CardCode> codesOf(const Seat& s) {
    std::vector<rules::CardCode> codes;
    for (int i = 0; i < s.cardCount; ++i)
        codes.push_back(s.hand[static_cast<std::size_t>(i)].code);
    return codes;
}

// A play ready to be applied: its cards in the order of the reading's positions (wild cards
// as the player holds them) and the records of its wild cards in that order.
struct Judged {
    std::vector<rules::CardCode> byPosition;
    std::vector<rules::WildRecord> wildRecords;
    rules::Reading reading;
};

// Replaces bits 16 to 23 and nothing else: 0x05010042 with byte 0x21 becomes 0x05210042.
rules::CardCode withByte2(rules::CardCode code, std::uint8_t byte2) {
    return (code & ~0x00FF0000) | (static_cast<rules::CardCode>(byte2) << 16);
}

// The played cards as the report lists them: a wild card carries the rank it stands for in
// bits 4-7, that is its record's first byte.
std::vector<wire::CardWord> playedWords(const Judged& j) {
    std::vector<wire::CardWord> words;
    std::size_t wild = 0;
    for (rules::CardCode code : j.byPosition) {
        // Records are used up in the order the wild cards appear, so byPosition and wildRecords
        // must run in parallel. A wild card whose low byte is 0x31 and whose record starts with
        // 0x74 is listed with 0x74. Without a record left, the card keeps its own byte.
        if (rules::isWild(code) && wild < j.wildRecords.size())
            code = (code & ~0xFF) | j.wildRecords[wild++][0];
        words.push_back(code);
    }
    return words;
}

// Judges a play against the hand and the table. Nothing is trusted: every slot must be a
// distinct card of the hand, the wild records must describe those cards, the reading must be
// one the rules give for them, and it must beat the table (or lead).
std::optional<Judged> judge(const Table& t, int seat, const PlayRequest& p) {
    const Seat& s = t.seats[static_cast<std::size_t>(seat)];
    const int n = p.cardCount;
    const int w = p.wildCount;
    // The counts are checked before they drive any indexing. A play needs at least one card, no
    // more than the hand or the report holds, and no more wild records than cards or than the
    // request has room for.
    if (n < 1 || n > s.cardCount || n > kMaxPlayCards || w > n ||
        w > static_cast<int>(p.wildRecords.size()))
        return std::nullopt;
    Judged out;
    std::vector<int> used;
    for (int j = 0; j < n; ++j) {
        const int slot = p.slots[static_cast<std::size_t>(j)];
        // Slots of 16 and above count as missing without a lookup. The list of used positions
        // refuses a card named twice, so slots 4, 4 fail on the second one.
        const int idx = slot < 16 ? handIndexOfSlot(s, slot) : -1;
        if (idx < 0 || std::find(used.begin(), used.end(), idx) != used.end()) return std::nullopt;
        used.push_back(idx);
        rules::CardCode code = s.hand[static_cast<std::size_t>(idx)].code;
        if (rules::isWild(code)) {
            // The number of records accepted so far is also the index of the next one, which pairs
            // the first wild card with record 0, the second with record 1, and so on.
            const std::size_t i = out.wildRecords.size();
            if (static_cast<int>(i) >= w) return std::nullopt;
            const rules::WildRecord& r = p.wildRecords[i];
            // The client marks its threes (bit 0x20 of byte 2) when it arranges its hand.
            if ((r[2] & 0xDF) != ((code >> 16) & 0xFF)) return std::nullopt;
            // The card takes over the client's byte, mark included, so that the rules compare
            // cards and records in the same form.
            code = withByte2(code, r[2]);
            out.wildRecords.push_back(r);
        }
        out.byPosition.push_back(code);
    }
    // More records announced than wild cards played also refuses the request; too few was caught
    // inside the loop.
    if (static_cast<int>(out.wildRecords.size()) != w) return std::nullopt;
    // The same cards can have several readings, so the rules list them first and the announced
    // kind and records then pick one. The hand size passed here is the size before the play.
    const rules::Readings readings =
        rules::classifySelection(t.tablePlay.tablePlayKind, out.byPosition, s.cardCount);
    const std::optional<int> k = rules::findSentReading(
        readings, static_cast<rules::CombinationKind>(p.kind), out.byPosition, out.wildRecords);
    if (!k) return std::nullopt;
    out.reading = readings.readings[static_cast<std::size_t>(*k)];
    if (!rules::accepts(out.reading, t.tablePlay)) return std::nullopt;
    return out;
}

Judged judgedOf(const BotPlay& play) {
    Judged j;
    // The placement lists indexes into the selection, one for each position. If taken is 2, 0, 1,
    // the third selected card comes first in byPosition.
    j.reading = play.reading;
    for (int p = 0; p < play.placement.cardCount; ++p)
        j.byPosition.push_back(play.selection.codes[static_cast<std::size_t>(
            play.placement.taken[static_cast<std::size_t>(p)])]);
    for (int i = 0; i < play.placement.wildCount; ++i)
        j.wildRecords.push_back(play.placement.wildRecords[static_cast<std::size_t>(i)]);
    return j;
}

// The play as a client would send it: what the record keeps and a replay judges again.
PlayRequest requestOf(const Judged& j) {
    PlayRequest r;
    r.kind = static_cast<std::uint8_t>(j.reading.kind);
    r.cardCount = static_cast<std::uint8_t>(j.byPosition.size());
    r.wildCount = static_cast<std::uint8_t>(j.wildRecords.size());
    // Slots are read back from the card codes, so this works for plays chosen by the server as
    // well as for those a client sent. The second bound keeps the copy inside the request's fixed
    // array.
    for (std::size_t i = 0; i < j.byPosition.size() && i < r.slots.size(); ++i)
        r.slots[i] = static_cast<std::uint8_t>(rules::serverSlot(j.byPosition[i]) & 0x0F);
    for (std::size_t i = 0; i < j.wildRecords.size() && i < r.wildRecords.size(); ++i)
        r.wildRecords[i] = j.wildRecords[i];
    return r;
}

void recordPass(Table& t, int seat, ActedBy by, Millis now) {
    RecordedAction pass = actionOf(RecordedEvent::pass, seat);
    pass.by = by;
    recordAction(t, std::move(pass), now);
}

// Covers only the cards held, not the blank entries after them. The span points into the seat, so
// it must not be used once the hand has been changed.
std::span<const rules::HandCard> handOf(const Seat& s) {
    return {s.hand.data(), static_cast<std::size_t>(s.cardCount)};
}

// The play a bot of the hint level (or the server for an absent player) makes; nothing means
// a pass.
std::optional<Judged> botChoice(const Table& t, int seat) {
    // The search is limited to twelve cards, the same limit judge sets for clients, so its choice
    // fits into a report.
    const auto play =
        hintPlay(handOf(t.seats[static_cast<std::size_t>(seat)]), t.tablePlay, kMaxPlayCards);
    if (!play) return std::nullopt;
    return judgedOf(*play);
}

// A strong bot sees its hand, the table and the sizes of the other hands; the cards it cannot
// see are pooled, so that their places tell it nothing.
SeatView viewOf(const Table& t, int seat) {
    SeatView view;
    view.seat = seat;
    view.hand = handOf(t.seats[static_cast<std::size_t>(seat)]);
    view.table = t.tablePlay;
    view.lastPlayer = t.lastPlayer;
    view.passes = t.passes;
    for (int s = 0; s < kSeats; ++s) {
        const Seat& other = t.seats[static_cast<std::size_t>(s)];
        // The size is filled in before the seat's own hand is skipped, so handSizes covers all
        // seats while unseen leaves out the bot's own cards.
        view.handSizes[static_cast<std::size_t>(s)] = other.cardCount;
        if (s == seat) continue;
        for (const rules::HandCard& card : handOf(other))
            view.unseen.push_back(card.code);
    }
    view.unseen.insert(view.unseen.end(), t.stock.begin(), t.stock.end());
    return view;
}

wire::PlayReport reportFor(const Table& t, int actor, int next, std::uint8_t turnKind) {
    wire::PlayReport r;
    // A negative seat means that there is none and is sent as 0. applyPlay uses this for next when
    // the hand has been emptied.
    r.actor = actor >= 0 ? seatCode(actor) : 0;
    r.next = next >= 0 ? seatCode(next) : 0;
    r.turnKind = turnKind;
    // Counts the hand as it is now, so a play must already have been taken out of it.
    r.cardsLeft =
        actor >= 0 ? static_cast<std::uint8_t>(t.seats[static_cast<std::size_t>(actor)].cardCount)
                   : 0;
    // The table keeps a 64-bit multiplier but the field has 32 bits; larger values are sent as
    // 0x7FFFFFFF instead of wrapping to a negative number.
    r.multiplier = static_cast<std::int32_t>(std::min<std::int64_t>(t.multiplier, 0x7FFFFFFF));
    r.stockCount = static_cast<std::uint8_t>(t.stock.size());
    r.turnSeconds = static_cast<std::uint8_t>(t.config.turnSeconds);
    return r;
}

// Every human gets the report; the running trick's reports are kept so that a rejoining
// client can be shown the plays lying on the table.
void broadcastReport(Table& t, const wire::PlayReport& report) {
    const wire::Frame frame = wire::Encode(report);
    // The report that opens a trick replaces the stored opening of every seat and drops the plays
    // of the trick before. Later reports, passes included, are added in order.
    if (report.turnKind == wire::sub::newTrick) {
        t.trickOpening.fill(frame);
        t.trickReports.clear();
    } else {
        t.trickReports.push_back(frame);
    }
    for (int s = 0; s < kSeats; ++s)
        send(t, s, frame);
}

// The deadline is an absolute time, computed once from now. Callers broadcast their report first
// and call this last.
void beginTurn(Table& t, int seat, Millis now) {
    t.turn = seat;
    t.turnDeadline = now + turnTime(t, seat);
}

void endGame(Table& t, int winner, Millis now);

// A new trick: before the report that opens it, every seat with room draws one card from
// the stock, the new leader first. The draw travels as a later deal step (byte 11 = 1).
void drawForNewTrick(Table& t, int leader) {
    // One bit for each seat that drew. It is sent to everybody, while the card itself goes only to
    // its owner.
    std::uint8_t receivers = 0;
    std::array<rules::CardCode, kSeats> drawn{};
    // The order matters when the stock runs low: with four seats, leader 2 and two cards left,
    // seats 2 and 3 draw and seats 0 and 1 get nothing.
    for (int k = 0; k < kSeats && !t.stock.empty(); ++k) {
        const int s = (leader + k) % kSeats;
        Seat& seat = t.seats[static_cast<std::size_t>(s)];
        // A full hand is passed over without using up a card, so the next seat gets the one it
        // would have drawn.
        if (seat.cardCount >= rules::kHandCapacity) continue;
        drawn[static_cast<std::size_t>(s)] = addCard(seat, t.stock.back());
        t.stock.pop_back();
        sortHand(seat);
        receivers |= seatCode(s);
    }
    if (receivers == 0) return;
    for (int s = 0; s < kSeats; ++s) {
        wire::Deal deal;
        deal.cardsPerSeat = 1;
        if (receivers & seatCode(s)) deal.cards.push_back(drawn[static_cast<std::size_t>(s)]);
        deal.caption = dealCaption(t);
        deal.receivers = receivers;
        deal.rejoinKey = t.seats[static_cast<std::size_t>(s)].rejoinKey;
        send(t, s, wire::Encode(deal));
    }
}

void applyPlay(Table& t, int seat, const Judged& j, ActedBy by, Millis now) {
    // The action is recorded before the table changes, and for every kind of actor, so the record
    // holds the moves in the order they were applied.
    RecordedAction taken = actionOf(RecordedEvent::play, seat);
    taken.by = by;
    taken.play = requestOf(j);
    recordAction(t, std::move(taken), now);
    Seat& s = t.seats[static_cast<std::size_t>(seat)];
    // The size before removal is needed further down to recognise a last card.
    const int before = s.cardCount;
    std::vector<int> slots;
    for (rules::CardCode c : j.byPosition)
        slots.push_back(rules::serverSlot(c));
    const std::vector<wire::CardWord> words = playedWords(j);
    removeCards(s, slots);
    s.playedAny = true;
    if (!j.wildRecords.empty()) s.usedWild = true;
    const auto kind = j.reading.kind;
    if (kind == rules::CombinationKind::softBomb) ++s.softBombs;
    if (kind == rules::CombinationKind::hardBomb) ++s.hardBombs;
    if (kind == rules::CombinationKind::rocket) ++s.rockets;
    // The multiplier is raised before the report and before endGame, so a bomb that empties the
    // hand still counts in the settlement.
    t.multiplier = multiplierAfter(t.multiplier, static_cast<int>(kind));
    // Feeding a single to a player with one card left, who then goes out on it: pay for all.
    if (before == 1 && s.cardCount == 0 && kind == rules::CombinationKind::single &&
        t.tablePlay.tablePlayKind == rules::CombinationKind::single && t.lastPlayer >= 0)
        t.payForAll = t.lastPlayer;
    const std::optional<rules::Placement> placed = rules::placeReading(j.reading, j.byPosition);
    // This overwrites the play that was just beaten, and lastPlayer follows, so the pay-for-all
    // check above has to come first.
    t.tablePlay =
        placed ? rules::tablePlayOf(j.reading, j.byPosition, *placed) : rules::TablePlay{};
    t.lastPlayer = seat;
    t.passes = 0;
    const bool emptied = s.cardCount == 0;
    // A play that empties the hand names no next seat and has its own turn kind; otherwise the
    // turn passes to the neighbour.
    wire::PlayReport r = reportFor(t, seat, emptied ? -1 : nextSeat(seat),
                                   emptied ? wire::sub::handEmptied : kOrdinaryTurn);
    r.playedCount = static_cast<std::uint8_t>(words.size());
    r.kind = static_cast<std::uint8_t>(kind);
    r.played = words;
    broadcastReport(t, r);
    // The report has gone out already, so clients see the last cards before the result. endGame
    // clears the turn, hence no beginTurn after it.
    if (emptied) {
        endGame(t, seat, now);
        return;
    }
    beginTurn(t, nextSeat(seat), now);
}

void applyPass(Table& t, int seat, ActedBy by, Millis now) {
    recordPass(t, seat, by, now);
    ++t.passes;
    // A trick ends when everyone except the last player has passed in a row: with four seats, on
    // the third pass. Any play sets the count back to 0.
    if (t.passes < kSeats - 1) {
        broadcastReport(t, reportFor(t, seat, nextSeat(seat), kOrdinaryTurn));
        beginTurn(t, nextSeat(seat), now);
        return;
    }
    // The seat whose play nobody beat leads next. The table is cleared and the draw is sent before
    // the report, so the new leader's turn opens with its new card in hand.
    const int leader = t.lastPlayer;
    t.tablePlay = rules::TablePlay{};
    t.passes = 0;
    drawForNewTrick(t, leader);
    broadcastReport(t, reportFor(t, seat, leader, wire::sub::newTrick));
    beginTurn(t, leader, now);
}

// A leader cannot pass: a refused or missing lead is played for it as a bot would.
Verdict passOrLead(Table& t, int seat, ActedBy by, Millis now) {
    // With a play on the table passing is allowed, and no hint is searched for, even if the hand
    // could beat it.
    if (t.tablePlay.tablePlayKind != rules::CombinationKind::none) {
        applyPass(t, seat, by, now);
        return Verdict::passed;
    }
    if (auto j = botChoice(t, seat)) {
        applyPlay(t, seat, *j, by, now);
        return Verdict::played;
    }
    // No card of the hand leads (cannot happen with a real deck): the lead moves on.
    t.log.push_back("table " + std::to_string(t.id) + ": seat " + std::to_string(seatCode(seat)) +
                    " cannot lead; the lead moves on");
    recordPass(t, seat, by, now);
    // tablePlay stays empty, so the next seat has to lead in turn. No pass is counted and no card
    // is drawn.
    t.lastPlayer = nextSeat(seat);
    broadcastReport(t, reportFor(t, seat, nextSeat(seat), wire::sub::newTrick));
    beginTurn(t, nextSeat(seat), now);
    return Verdict::passed;
}

void endGame(Table& t, int winner, Millis now) {
    // The remaining cards are copied because the seats are wiped later in this function while the
    // result frames still list them.
    std::array<std::vector<rules::CardCode>, kSeats> hands;
    SettlementInput in;
    in.winner = winner;
    for (int s = 0; s < kSeats; ++s) {
        const Seat& seat = t.seats[static_cast<std::size_t>(s)];
        hands[static_cast<std::size_t>(s)] = codesOf(seat);
        in.hands[static_cast<std::size_t>(s)] = hands[static_cast<std::size_t>(s)];
        in.playedAny[static_cast<std::size_t>(s)] = seat.playedAny;
        in.coins[static_cast<std::size_t>(s)] = seat.profile.coins;
    }
    in.winnerUsedWild = t.seats[static_cast<std::size_t>(winner)].usedWild;
    in.payForAll = t.payForAll;
    in.multiplier = t.multiplier;
    in.stake = t.config.stake;
    // With wealth doubling switched off the factor is 1 and leaves the amounts alone.
    in.wealth = t.config.wealthDoubling ? tableWealth(t) : 1;
    const Settlement result = settle(in);

    SettledGame record;
    record.tableId = t.id;
    record.gameNumber = t.gameNumber;
    // Encoded after the winning play was recorded and before a next game can replace the record.
    record.record = encodeGameRecord(t.record);
    std::array<wire::Frame, kSeats> frames;
    for (int s = 0; s < kSeats; ++s) {
        Seat& seat = t.seats[static_cast<std::size_t>(s)];
        const SeatOutcome& o = result.seats[static_cast<std::size_t>(s)];
        // finalScore is an amount without direction, and won gives the sign. The balance stops at
        // zero: 500 coins and a loss of 800 would leave 0, not -300.
        const std::int64_t delta = o.won ? o.finalScore : -o.finalScore;
        seat.profile.coins = std::max<std::int64_t>(0, seat.profile.coins + delta);
        // Losing still earns a point. The level is derived from the new total, so the result frame
        // below already shows a level gained in this game.
        const std::int64_t points = o.won ? 3 : 1;
        seat.profile.points += points;
        seat.profile.level = levelForPoints(seat.profile.points);
        (o.won ? seat.profile.wins : seat.profile.losses) += 1;
        // Bots are paid at the table like anyone else but do not appear in the settled record.
        if (seat.kind == SeatKind::human)
            record.seats.push_back(SettledSeat{seat.profile.account, delta, o.won ? 1 : 0, points});

        wire::GameResult g;
        g.seat = seatCode(s);
        g.roomAmount = static_cast<std::uint32_t>(t.config.stake);
        g.remainingCount = static_cast<std::uint8_t>(o.cardsLeft);
        g.remaining.assign(hands[static_cast<std::size_t>(s)].begin(),
                           hands[static_cast<std::size_t>(s)].end());
        g.subtotalGain = o.won ? 1 : 0;
        g.subtotal = static_cast<double>(o.subtotal);
        g.outcome = o.won ? 1 : 0;
        g.finalScore = static_cast<double>(o.finalScore);
        g.level = static_cast<std::uint8_t>(seat.profile.level);
        g.softBombs = static_cast<std::uint8_t>(seat.softBombs);
        g.hardBombs = static_cast<std::uint8_t>(seat.hardBombs);
        g.rockets = static_cast<std::uint8_t>(seat.rockets);
        g.twosLeft = static_cast<std::uint8_t>(o.twosLeft);
        g.spring = o.spring ? 1 : 0;
        g.cardsLeft = static_cast<std::uint8_t>(o.cardsLeft);
        g.hardTi = result.hardTi ? 1 : 0;
        g.payForAll = t.payForAll >= 0 ? 1 : 0;
        g.payingSeat = t.payForAll >= 0 ? seatCode(t.payForAll) : 0;
        frames[static_cast<std::size_t>(s)] = wire::Encode(g);
    }
    // Sent only after all seats are settled; each client receives one result for every seat, not
    // just its own.
    for (const wire::Frame& f : frames)
        sendAll(t, f);
    t.settled.push_back(record);
    std::string line = "table " + std::to_string(t.id) + ": game " + std::to_string(t.gameNumber) +
                       " won by " + t.seats[static_cast<std::size_t>(winner)].profile.account;
    for (int s = 0; s < kSeats; ++s) {
        const SeatOutcome& o = result.seats[static_cast<std::size_t>(s)];
        const Profile& profile = t.seats[static_cast<std::size_t>(s)].profile;
        line += " " + profile.account + (o.won ? " +" : " -") + std::to_string(o.finalScore) +
                " =" + std::to_string(profile.coins);
    }
    t.log.push_back(line);

    // The table counts as waiting before anyone is removed or told to wait, and with turn at -1 a
    // late play or pass is ignored.
    t.phase = Phase::waiting;
    t.turn = -1;
    t.turnDeadline = -1;
    // The winner leads the next game if the seat is still occupied then.
    t.lastWinner = winner;
    t.stock.clear();
    for (Seat& seat : t.seats) {
        seat.hand = rules::HandCards{};
        seat.cardCount = 0;
        // Bots are ready at once; humans have to say so again for the next game.
        seat.ready = seat.kind == SeatKind::bot;
    }
    for (int s = 0; s < kSeats; ++s) {
        const Seat& seat = t.seats[static_cast<std::size_t>(s)];
        // Seats are held during the game and given up only here. A human who asked to leave goes
        // at once; one who lost the connection goes only after the grace time, which is converted
        // from seconds to milliseconds.
        if (seat.kind == SeatKind::human && (seat.leaving || !seat.connected) &&
            (seat.leaving || now - seat.awaySince >= Millis{t.config.rejoinGraceSeconds} * 1000))
            removeSeat(t, s, now);
    }
    // Money shortage: humans without the coins for another game leave the table; bots are
    // given their starting coins again.
    std::uint8_t shortSeats = 0;
    for (int s = 0; s < kSeats; ++s) {
        const Seat& seat = t.seats[static_cast<std::size_t>(s)];
        if (seat.kind == SeatKind::human && seat.profile.coins < minimumCoins(t.config))
            shortSeats |= seatCode(s);
    }
    // The notice goes out before the removals so that the players concerned still receive it. The
    // mask remembers who they are, since the seats change while the loop runs.
    if (shortSeats != 0) {
        wire::TableStatus status;
        status.subCode = kCoinsShort;
        status.seats = shortSeats;
        sendAll(t, wire::Encode(status));
        for (int s = 0; s < kSeats; ++s)
            if (shortSeats & seatCode(s)) removeSeat(t, s, now);
    }
    for (int s = 0; s < kSeats; ++s) {
        Seat& seat = t.seats[static_cast<std::size_t>(s)];
        if (seat.kind != SeatKind::bot || seat.profile.coins >= minimumCoins(t.config)) continue;
        wire::OtherCoinsChange change;
        // The client is told the difference, not the new balance, so it must be computed before
        // the coins are set. With 200 left and botCoins at 5000 the change is 4800.
        change.amount = static_cast<double>(t.config.botCoins - seat.profile.coins);
        change.account = seat.profile.account;
        seat.profile.coins = t.config.botCoins;
        sendAll(t, wire::Encode(change));
    }
    // The wealth factor is taken after the removals and the bots' refill, so it reflects the table
    // as it now stands.
    wire::TableStatus wait;
    wait.subCode = wire::sub::tableWait;
    wait.wealthDoubling = tableWealth(t);
    sendAll(t, wire::Encode(wait));
    for (int s = 0; s < kSeats; ++s) {
        const Seat& seat = t.seats[static_cast<std::size_t>(s)];
        // The bots' flags were set above without telling anyone; these marks show them to the
        // clients.
        if (seat.kind != SeatKind::bot) continue;
        wire::ReadyMark mark;
        mark.ready = wire::sub::ready;
        mark.account = seat.profile.account;
        sendAll(t, wire::Encode(mark));
    }
}

} // namespace

namespace detail {

std::string dealCaption(const Table& t) {
    return "第" + std::to_string(t.gameNumber) + "局";
}

void startGame(Table& t, Millis now) {
    // The table's general generator supplies only the seed. The game runs on gameRandom, so the
    // seed alone fixes the shuffle.
    startGameFromSeed(t, t.random(), now);
}

void autoAct(Table& t, int seat, Millis now) {
    const Seat& s = t.seats[static_cast<std::size_t>(seat)];
    // A present human whose clock ran out passes (or leads the hint); bots and absent
    // players play their first hint.
    if (s.kind == SeatKind::human && s.connected) {
        passOrLead(t, seat, ActedBy::turnRanOut, now);
        return;
    }
    const ActedBy by = s.kind == SeatKind::bot ? ActedBy::bot : ActedBy::turnRanOut;
    // A strong bot that finds no play skips the hint search here and goes to passOrLead, which
    // passes or, if the bot must lead, plays the hint.
    if (s.kind == SeatKind::bot && s.botLevel == BotLevel::strong) {
        const ThinkBudget budget{t.config.botPlayouts, t.config.botThinkMs, t.thinkClock};
        if (auto play = strongPlay(viewOf(t, seat), kMaxPlayCards, t.gameRandom, budget)) {
            applyPlay(t, seat, judgedOf(*play), by, now);
            return;
        }
    } else if (auto j = botChoice(t, seat)) {
        applyPlay(t, seat, *j, by, now);
        return;
    }
    passOrLead(t, seat, by, now);
}

} // namespace detail

void startGameFromSeed(Table& t, std::uint64_t seed, Millis now) {
    ++t.gameNumber;
    t.phase = Phase::playing;
    // Cancels a pending bot fill, as the game is starting with the seats as they are.
    t.botFillAt = -1;
    t.multiplier = 1;
    t.payForAll = -1;
    t.tablePlay = rules::TablePlay{};
    t.lastPlayer = -1;
    t.passes = 0;
    t.gameRandom.seed(seed);
    t.record = GameRecord{};
    t.record.seed = seed;
    t.record.room = t.config.room;
    t.record.table = t.id;
    t.record.gameNumber = t.gameNumber;
    // lastWinner is recorded because it can decide who leads, which the seed alone does not
    // determine.
    t.record.lastWinner = t.lastWinner;
    t.record.stake = t.config.stake;
    t.record.turnSeconds = t.config.turnSeconds;
    t.record.wealthDoubling = t.config.wealthDoubling;
    t.record.dealtAt = now;
    for (int s = 0; s < kSeats; ++s) {
        const Seat& seat = t.seats[static_cast<std::size_t>(s)];
        // The profiles are copied before any coins or points move, so the record holds the values
        // the game started with.
        t.record.seats[static_cast<std::size_t>(s)] =
            RecordedSeat{seat.kind == SeatKind::bot, seat.botLevel, seat.profile};
    }
    t.stock = freshDeck();
    // From here the order of random draws is fixed: first the whole shuffle, then one rejoin key
    // for each seat. A draw added before the shuffle would change the deal for a given seed.
    shuffle(t.stock, t.gameRandom);
    for (int s = 0; s < kSeats; ++s) {
        Seat& seat = t.seats[static_cast<std::size_t>(s)];
        seat.hand = rules::HandCards{};
        seat.cardCount = 0;
        seat.softBombs = seat.hardBombs = seat.rockets = 0;
        seat.playedAny = seat.usedWild = false;
        // The mask keeps the key non-negative in its 32-bit field.
        seat.rejoinKey = static_cast<std::int32_t>(t.gameRandom() & 0x7FFFFFFF);
        // Each seat takes five cards in a row from the back of the stock; drawForNewTrick later
        // continues from the same end.
        for (int k = 0; k < 5; ++k) {
            addCard(seat, t.stock.back());
            t.stock.pop_back();
        }
        sortHand(seat);
    }
    int leader = t.lastWinner;
    if (leader < 0 || t.seats[static_cast<std::size_t>(leader)].kind == SeatKind::empty) {
        // The first game: the holder of the lowest natural card leads.
        int best = 1 << 30;
        for (int s = 0; s < kSeats; ++s) {
            const Seat& seat = t.seats[static_cast<std::size_t>(s)];
            for (int i = 0; i < seat.cardCount; ++i) {
                const rules::CardCode c = seat.hand[static_cast<std::size_t>(i)].code;
                // The suit bit is at most 8, so multiplying by 16 lets the rank decide first and
                // the suit break ties: rank 4 with suit 8 gives 72, below rank 5 with suit 1 at
                // 81.
                const int key = rules::rankOf(c) * 16 + rules::suitBit(c);
                if (!rules::isWild(c) && key < best) {
                    best = key;
                    leader = s;
                }
            }
        }
        // Seat 0 leads if the search found no natural card at all.
        if (leader < 0) leader = 0;
    }
    t.log.push_back("table " + std::to_string(t.id) + ": game " + std::to_string(t.gameNumber) +
                    " starts, seat " + std::to_string(seatCode(leader)) + " leads");
    for (int s = 0; s < kSeats; ++s) {
        const Seat& seat = t.seats[static_cast<std::size_t>(s)];
        wire::Deal deal;
        deal.cardsPerSeat = wire::layout::deal::firstDeal;
        // Each client gets only its own hand, in sorted order and with the slots it must name when
        // playing.
        for (int i = 0; i < seat.cardCount; ++i)
            deal.cards.push_back(seat.hand[static_cast<std::size_t>(i)].code);
        deal.caption = dealCaption(t);
        deal.rejoinKey = seat.rejoinKey;
        send(t, s, wire::Encode(deal));
    }
    // The opening report: no cards, the leader's turn. Each client is named as its actor so
    // that it takes the stock count (the client reads byte 72 only from such a report).
    for (int s = 0; s < kSeats; ++s) {
        wire::PlayReport r = reportFor(t, s, leader, wire::sub::firstPlay);
        r.receivers = 0x0F;
        const wire::Frame frame = wire::Encode(r);
        // Stored separately for each seat because these openings differ in their actor, unlike
        // those of later tricks.
        t.trickOpening[static_cast<std::size_t>(s)] = frame;
        send(t, s, frame);
    }
    t.trickReports.clear();
    beginTurn(t, leader, now);
}

Verdict onPlay(Table& t, int seat, const PlayRequest& play, Millis now) {
    // A message outside the seat's own turn changes nothing and is not logged, such as one that
    // arrives after the clock has already acted.
    if (t.phase != Phase::playing || t.turn != seat) return Verdict::ignored;
    if (auto j = judge(t, seat, play)) {
        applyPlay(t, seat, *j, ActedBy::human, now);
        return Verdict::played;
    }
    t.log.push_back("table " + std::to_string(t.id) + ": refused play of " +
                    t.seats[static_cast<std::size_t>(seat)].profile.account + ", taken as a pass");
    // The turn is used up even by a refused play: the seat passes, or the hint is played if it had
    // to lead. The verdict stays refused in both cases, so the caller can tell this from an
    // accepted play.
    passOrLead(t, seat, ActedBy::human, now);
    return Verdict::refused;
}

std::optional<PlayRequest> suggestPlay(const Table& t, int seat) {
    // Answers only for the seat whose turn it is. The table is left untouched, and an empty result
    // means either that it is not this seat's turn or that the hint is to pass.
    if (t.phase != Phase::playing || t.turn != seat) return std::nullopt;
    const std::optional<Judged> j = botChoice(t, seat);
    if (!j) return std::nullopt;
    return requestOf(*j);
}

Verdict onPass(Table& t, int seat, Millis now) {
    if (t.phase != Phase::playing || t.turn != seat) return Verdict::ignored;
    // This only writes the log line; passOrLead makes the same check and chooses the lead, so the
    // verdict is then normally played.
    if (t.tablePlay.tablePlayKind == rules::CombinationKind::none)
        t.log.push_back("table " + std::to_string(t.id) + ": a leader may not pass; played for it");
    return passOrLead(t, seat, ActedBy::human, now);
}

} // namespace vantrel::server
