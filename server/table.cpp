// Seating, readiness, departures, rejoins, chat and the clock of a table.
#include "table_internal.h"

#include <algorithm>
#include <limits>

namespace vantrel::server {

using namespace detail;

namespace {

constexpr std::array<std::string_view, 8> kBotNames = {"阿福", "小虎", "金花", "老周",
                                                       "大勇", "小美", "春生", "秋菊"};

// Quick phrases the server knows: a line ending in one of them is spoken with voice code
// 'p' and the phrase's number (see docs/rules.md).
constexpr std::array<std::string_view, 8> kQuickPhrases = {
    "快点吧，我等到花儿也谢了！", "你的牌打得太好了！",      "不要走，决战到天亮！",
    "大家好，很高兴见到各位！",   "和你合作真是太愉快了！",  "又断线了，网络怎么这么差啊！",
    "再见了，我会想念大家的！",   "不要吵了，专心玩游戏吧！"};

Profile botProfile(Table& t, int seat) {
    Profile p;
    p.account = "bot" + std::to_string(t.id % 1000000) + "_" + std::to_string(seat + 1);
    // A name nobody at the table has yet.
    auto pick = static_cast<std::size_t>(t.random() % kBotNames.size());
    auto taken = [&t](std::string_view name) {
        return std::any_of(t.seats.begin(), t.seats.end(), [name](const Seat& s) {
            return s.kind != SeatKind::empty && s.profile.nickname == name;
        });
    };
    while (taken(kBotNames[pick]))
        pick = (pick + 1) % kBotNames.size();
    p.nickname = std::string(kBotNames[pick]);
    p.sex = pick % 2 == 0 ? 1 : 0;
    p.avatar = avatarCode(p.sex, static_cast<unsigned>(t.random() % 10));
    p.coins = t.config.botCoins;
    return p;
}

} // namespace

void fillWithBots(Table& t, Millis now) {
    t.botFillAt = -1;
    for (int s = 0; s < kSeats; ++s) {
        Seat& seat = t.seats[static_cast<std::size_t>(s)];
        if (seat.kind != SeatKind::empty) continue;
        seat = Seat{};
        seat.kind = SeatKind::bot;
        seat.botLevel = t.config.botLevel;
        seat.profile = botProfile(t, s);
        seat.ready = true;
        t.log.push_back("table " + std::to_string(t.id) + ": bot " + seat.profile.account + " (" +
                        seat.profile.nickname + ") takes seat " + std::to_string(seatCode(s)));
        for (int to = 0; to < kSeats; ++to)
            if (to != s) send(t, to, playerInfoFrame(t, s, to, true));
        if (s == kSpectatorViewSeat)
            showSpectators(t, playerInfoFrame(t, s, kSpectatorViewSeat, true));
    }
    detail::maybeStart(t, now);
}

namespace {

void armBotFill(Table& t, Millis now) {
    if (t.phase == Phase::waiting && humanCount(t) > 0 && freeSeat(t) >= 0 && t.botFillAt < 0)
        t.botFillAt = now + t.config.botWaitMs;
}

bool graceOver(const Table& t, const Seat& s, Millis now) {
    return s.kind == SeatKind::human && !s.connected && !s.leaving &&
           now - s.awaySince >= Millis{t.config.rejoinGraceSeconds} * 1000;
}

} // namespace

namespace detail {

int nextSeat(int seat) {
    return (seat + 1) % kSeats;
}

void showSpectators(Table& t, const wire::Frame& frame) {
    if (!t.feedSpectators) return;
    if (auto copy = spectatorCopy(frame)) t.spectatorOut.push_back(*copy);
}

RecordedAction actionOf(RecordedEvent event, int seat) {
    RecordedAction action;
    action.event = event;
    action.seat = static_cast<std::uint8_t>(seat);
    return action;
}

void recordAction(Table& t, RecordedAction action, Millis now) {
    if (t.phase != Phase::playing) return;
    action.atMs = static_cast<std::uint32_t>(
        std::clamp<Millis>(now - t.record.dealtAt, 0, std::numeric_limits<std::uint32_t>::max()));
    t.record.actions.push_back(std::move(action));
}

void send(Table& t, int seat, wire::Frame frame) {
    if (seat == kSpectatorViewSeat) showSpectators(t, frame);
    sendToSeat(t, seat, frame);
}

void sendToSeat(Table& t, int seat, wire::Frame frame) {
    Seat& s = t.seats[static_cast<std::size_t>(seat)];
    if (s.kind != SeatKind::human || !s.connected) return;
    const auto token = static_cast<wire::EchoToken>(1 + t.random() % 65535);
    wire::WriteEchoToken(frame, token);
    s.tokens[s.tokenCount % kTokenMemory] = token;
    ++s.tokenCount;
    t.out.push_back(Delivery{seat, frame});
}

void sendAll(Table& t, const wire::Frame& frame, int except) {
    for (int s = 0; s < kSeats; ++s)
        if (s != except) send(t, s, frame);
}

void introduce(Table& t, int seat) {
    send(t, seat, playerInfoFrame(t, seat, seat, shownReady(t, seat)));
    // Spectators are told of every player, even while nobody sits where they watch from.
    if (seat != kSpectatorViewSeat &&
        t.seats[static_cast<std::size_t>(kSpectatorViewSeat)].kind == SeatKind::empty)
        showSpectators(t, playerInfoFrame(t, seat, kSpectatorViewSeat, shownReady(t, seat)));
    for (int other = 0; other < kSeats; ++other) {
        if (other == seat || t.seats[static_cast<std::size_t>(other)].kind == SeatKind::empty)
            continue;
        send(t, seat, playerInfoFrame(t, other, seat, shownReady(t, other)));
        send(t, other, playerInfoFrame(t, seat, other, shownReady(t, seat)));
    }
}

void removeSeat(Table& t, int seat, Millis now) {
    Seat& s = t.seats[static_cast<std::size_t>(seat)];
    if (s.kind == SeatKind::empty) return;
    t.log.push_back("table " + std::to_string(t.id) + ": " + s.profile.account + " leaves seat " +
                    std::to_string(seatCode(seat)));
    wire::PlayerLeft left;
    left.account = s.profile.account;
    const bool wasHuman = s.kind == SeatKind::human;
    s = Seat{};
    sendAll(t, wire::Encode(left));
    if (wasHuman) t.removed.push_back(seat);
    armBotFill(t, now);
}

void maybeStart(Table& t, Millis now) {
    if (t.phase != Phase::waiting) return;
    if (t.startNotBefore >= 0) {
        if (now < t.startNotBefore) return;
        t.startNotBefore = -1;
    }
    for (const Seat& s : t.seats) {
        if (s.kind == SeatKind::empty || !s.ready) return;
        if (s.kind == SeatKind::human && !s.connected) return;
    }
    startGame(t, now);
}

Millis turnTime(const Table& t, int seat) {
    const Seat& s = t.seats[static_cast<std::size_t>(seat)];
    if (s.kind == SeatKind::human && s.connected)
        return Millis{t.config.turnSeconds} * 1000 + kTurnSlackMs;
    return t.config.botDelayMs;
}

std::int32_t seatWealth(const Table& t, int seat) {
    if (!t.config.wealthDoubling) return 0;
    const std::int64_t coins = t.seats[static_cast<std::size_t>(seat)].profile.coins;
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(coins / (t.config.stake * 1000), 1, 99));
}

std::int32_t tableWealth(const Table& t) {
    if (!t.config.wealthDoubling) return 0;
    std::int32_t least = 99;
    for (int s = 0; s < kSeats; ++s)
        if (t.seats[static_cast<std::size_t>(s)].kind != SeatKind::empty)
            least = std::min(least, seatWealth(t, s));
    return least;
}

} // namespace detail

Table makeTable(std::uint64_t id, const TableConfig& config, std::uint64_t seed) {
    Table t;
    t.id = id;
    t.config = config;
    t.random.seed(seed);
    return t;
}

int freeSeat(const Table& t) {
    for (int s = 0; s < kSeats; ++s)
        if (t.seats[static_cast<std::size_t>(s)].kind == SeatKind::empty) return s;
    return -1;
}

int humanCount(const Table& t) {
    return static_cast<int>(std::count_if(t.seats.begin(), t.seats.end(),
                                          [](const Seat& s) { return s.kind == SeatKind::human; }));
}

int seatOfAccount(const Table& t, std::string_view account) {
    for (int s = 0; s < kSeats; ++s) {
        const Seat& seat = t.seats[static_cast<std::size_t>(s)];
        if (seat.kind == SeatKind::human && seat.profile.account == account) return s;
    }
    return -1;
}

void seatHuman(Table& t, int seat, const Profile& profile, Millis now, std::int64_t relief) {
    Seat& s = t.seats[static_cast<std::size_t>(seat)];
    s = Seat{};
    s.kind = SeatKind::human;
    s.profile = profile;
    s.connected = true;
    // Sitting down is the ready for the first game; later games wait for the client's ready.
    s.ready = true;
    t.log.push_back("table " + std::to_string(t.id) + ": " + profile.account + " takes seat " +
                    std::to_string(seatCode(seat)));
    introduce(t, seat);
    if (t.config.startWaitMs > 0)
        t.startNotBefore = std::max(t.startNotBefore, now + t.config.startWaitMs);
    if (relief > 0) {
        s.profile.coins += relief;
        wire::OwnCoinsChange own;
        own.amount = static_cast<double>(relief);
        send(t, seat, wire::Encode(own));
        wire::OtherCoinsChange other;
        other.amount = static_cast<double>(relief);
        other.account = profile.account;
        sendAll(t, wire::Encode(other), seat);
    }
    if (s.profile.coins < minimumCoins(t.config)) {
        // Told why at once (the money-shortage status names its own seat), then let go.
        wire::TableStatus status;
        status.subCode = kCoinsShort;
        status.seats = seatCode(seat);
        send(t, seat, wire::Encode(status));
        removeSeat(t, seat, now);
        return;
    }
    armBotFill(t, now);
    // The fourth player completes the table: no bots to wait for.
    maybeStart(t, now);
}

void onReady(Table& t, int seat, Millis now) {
    Seat& s = t.seats[static_cast<std::size_t>(seat)];
    if (t.phase != Phase::waiting || s.kind != SeatKind::human || s.ready) return;
    s.ready = true;
    wire::ReadyMark mark;
    mark.ready = wire::sub::ready;
    mark.account = s.profile.account;
    sendAll(t, wire::Encode(mark), seat);
    // The player's own client shows its mark itself; spectators are told it.
    if (seat == kSpectatorViewSeat) showSpectators(t, wire::Encode(mark));
    maybeStart(t, now);
}

void onLeave(Table& t, int seat, Millis now) {
    Seat& s = t.seats[static_cast<std::size_t>(seat)];
    if (s.kind != SeatKind::human) return;
    if (t.phase == Phase::waiting) {
        removeSeat(t, seat, now);
        return;
    }
    // A running game goes on: the server plays the seat to the end and settles it.
    recordAction(t, actionOf(RecordedEvent::leave, seat), now);
    s.leaving = true;
    s.connected = false;
    s.awaySince = now;
    if (t.turn == seat) t.turnDeadline = std::min(t.turnDeadline, now + turnTime(t, seat));
}

void onDisconnect(Table& t, int seat, Millis now) {
    Seat& s = t.seats[static_cast<std::size_t>(seat)];
    if (s.kind != SeatKind::human || !s.connected) return;
    recordAction(t, actionOf(RecordedEvent::disconnect, seat), now);
    s.connected = false;
    s.awaySince = now;
    if (t.phase == Phase::playing && t.turn == seat)
        t.turnDeadline = std::min(t.turnDeadline, now + turnTime(t, seat));
}

PlayRequest requestOf(const wire::PlayCards& p) {
    PlayRequest r;
    r.kind = p.kind;
    r.cardCount = p.cardCount;
    r.wildCount = p.wildCount;
    for (std::size_t i = 0; i < p.slots.size() && i < r.slots.size(); ++i)
        r.slots[i] = p.slots[i];
    for (std::size_t i = 0; i < p.wildCards.size() && i < r.wildRecords.size(); ++i) {
        const auto w = static_cast<std::uint32_t>(p.wildCards[i]);
        r.wildRecords[i] = {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8),
                            static_cast<std::uint8_t>(w >> 16), static_cast<std::uint8_t>(w >> 24)};
    }
    // More wild cards than the records carried can never be judged as a play.
    if (p.wildCount > r.wildRecords.size()) r.wildCount = 0xFF;
    return r;
}

bool mayRejoin(const Table& t, int seat, std::int32_t rejoinKey, wire::EchoToken token,
               Millis now) {
    const Seat& s = t.seats[static_cast<std::size_t>(seat)];
    if (s.kind != SeatKind::human || s.leaving) return false;
    if (!s.connected && now - s.awaySince > Millis{t.config.rejoinGraceSeconds} * 1000)
        return false;
    if (rejoinKey != s.rejoinKey) return false;
    const std::size_t known = std::min(s.tokenCount, kTokenMemory);
    return std::find(s.tokens.begin(), s.tokens.begin() + static_cast<std::ptrdiff_t>(known),
                     token) != s.tokens.begin() + static_cast<std::ptrdiff_t>(known);
}

std::vector<wire::Frame> tableAsItStands(const Table& t, int receiver, Millis now) {
    const Seat& s = t.seats[static_cast<std::size_t>(receiver)];
    const bool playing = t.phase == Phase::playing;
    std::vector<wire::Frame> frames;
    // During a game every mark is sent up: a client that sees the other three ready after a
    // deal clears its table and all four hands, which the deal steps below then fill again.
    if (s.kind != SeatKind::empty)
        frames.push_back(
            playerInfoFrame(t, receiver, receiver, playing || shownReady(t, receiver)));
    for (int other = 0; other < kSeats; ++other)
        if (other != receiver && t.seats[static_cast<std::size_t>(other)].kind != SeatKind::empty)
            frames.push_back(playerInfoFrame(t, other, receiver, playing || shownReady(t, other)));
    if (!playing) {
        wire::TableStatus wait;
        wait.subCode = wire::sub::tableWait;
        wait.wealthDoubling = tableWealth(t);
        frames.push_back(wire::Encode(wait));
        return frames;
    }
    // Every hand as it is now, dealt again one card a step to every seat still holding more,
    // the own card with it: seats share the client's picture slots step by step, so the slots
    // stay as few as in a dealt game and later draws still have pictures.
    int most = 0;
    for (const Seat& h : t.seats)
        most = std::max(most, h.cardCount);
    for (int j = 0; j < most; ++j) {
        wire::Deal deal;
        deal.cardsPerSeat = 1;
        for (int holder = 0; holder < kSeats; ++holder)
            if (t.seats[static_cast<std::size_t>(holder)].cardCount > j)
                deal.receivers |= seatCode(holder);
        if (s.cardCount > j) deal.cards.push_back(s.hand[static_cast<std::size_t>(j)].code);
        deal.caption = dealCaption(t);
        deal.rejoinKey = s.rejoinKey;
        frames.push_back(wire::Encode(deal));
    }
    // The running trick again, so the plays lying on the table come back; the last report
    // opens the turn, and its clock shows the seconds that turn has left.
    frames.push_back(t.trickOpening[static_cast<std::size_t>(receiver)]);
    frames.insert(frames.end(), t.trickReports.begin(), t.trickReports.end());
    if (auto last = wire::Decode<wire::PlayReport>(frames.back()); last && t.turn >= 0) {
        // A present human's deadline holds the slack for the client's own automatic action.
        const Seat& turnSeat = t.seats[static_cast<std::size_t>(t.turn)];
        const Millis slack =
            turnSeat.kind == SeatKind::human && turnSeat.connected ? kTurnSlackMs : 0;
        const Millis left = (t.turnDeadline - slack - now + 999) / 1000;
        last->turnSeconds = static_cast<std::uint8_t>(std::clamp<Millis>(left, 2, 255));
        frames.back() = wire::Encode(*last);
    }
    return frames;
}

void onRejoin(Table& t, int seat, Millis now) {
    Seat& s = t.seats[static_cast<std::size_t>(seat)];
    recordAction(t, actionOf(RecordedEvent::rejoin, seat), now);
    s.connected = true;
    wire::RejoinReply reply;
    reply.result = wire::sub::accepted;
    // Its bytes 260-261 are not read as a token, so none is spent on it.
    t.out.push_back(Delivery{seat, wire::Encode(reply)});
    t.log.push_back("table " + std::to_string(t.id) + ": " + s.profile.account + " rejoins");
    if (t.phase == Phase::playing && t.turn == seat) t.turnDeadline = now + turnTime(t, seat);
    // The seat's own picture of the table again; spectators have theirs already.
    for (const wire::Frame& frame : tableAsItStands(t, seat, now))
        sendToSeat(t, seat, frame);
}

std::vector<wire::Frame> spectatorCatchUp(const Table& t, Millis now) {
    std::vector<wire::Frame> frames;
    for (const wire::Frame& frame : tableAsItStands(t, kSpectatorViewSeat, now))
        if (auto copy = spectatorCopy(frame)) frames.push_back(*copy);
    return frames;
}

void onChat(Table& t, int seat, std::uint8_t target, std::string_view text, Millis now) {
    if (text.empty()) return;
    // Spectators see the lines to the whole table, so a replay shows them; private lines are
    // the players' own and are not kept.
    if (target == 0) {
        RecordedAction line = actionOf(RecordedEvent::chat, seat);
        line.text = std::string(text);
        recordAction(t, std::move(line), now);
    }
    wire::ChatLine line;
    line.sender = seatCode(seat);
    line.addressee = target;
    line.text = std::string(text);
    for (std::size_t i = 0; i < kQuickPhrases.size(); ++i) {
        if (text.ends_with(kQuickPhrases[i])) {
            line.quickPhrase = 1;
            line.voicePart1 = 'p';
            line.voicePart2 = static_cast<std::uint8_t>(i + 1);
        }
    }
    const wire::Frame frame = wire::Encode(line);
    if (target == 0) {
        sendAll(t, frame);
        return;
    }
    for (int to = 0; to < kSeats; ++to) {
        if (seatCode(to) != target || to == seat) continue;
        if (t.seats[static_cast<std::size_t>(to)].kind == SeatKind::empty) return;
        send(t, seat, frame);
        send(t, to, frame);
    }
}

void onSpectatorChat(Table& t, std::string_view nickname, std::string_view text, Millis now) {
    if (text.empty()) return;
    const std::string line = std::string(nickname) + "（旁观）说道： " + std::string(text);
    RecordedAction recorded = actionOf(RecordedEvent::spectatorChat, 0);
    recorded.text = line;
    recordAction(t, std::move(recorded), now);
    sendSpectatorLine(t, line);
}

void sendSpectatorLine(Table& t, std::string_view text) {
    wire::ChatLine line;
    line.text = std::string(text);
    sendAll(t, wire::Encode(line));
}

void noticeAll(Table& t, std::string_view text) {
    wire::ServerNotice notice;
    notice.text = std::string(text);
    sendAll(t, wire::Encode(notice));
}

void onTimer(Table& t, Millis now) {
    // Bots with no delay play a whole game in one call; the bound only guards against a loop.
    for (int guard = 0;
         guard < 10000 && t.phase == Phase::playing && t.turnDeadline >= 0 && now >= t.turnDeadline;
         ++guard)
        autoAct(t, t.turn, now);
    for (int s = 0; s < kSeats; ++s) {
        Seat& seat = t.seats[static_cast<std::size_t>(s)];
        if (!graceOver(t, seat, now)) continue;
        if (t.phase == Phase::waiting) {
            removeSeat(t, s, now);
        } else {
            seat.leaving = true;
        }
    }
    if (t.phase == Phase::waiting && t.botFillAt >= 0 && now >= t.botFillAt) fillWithBots(t, now);
    maybeStart(t, now);
}

Millis nextDeadline(const Table& t) {
    Millis next = -1;
    auto consider = [&next](Millis m) {
        if (m >= 0 && (next < 0 || m < next)) next = m;
    };
    if (t.phase == Phase::playing) consider(t.turnDeadline);
    if (t.phase == Phase::waiting) {
        consider(t.botFillAt);
        consider(t.startNotBefore);
    }
    for (const Seat& s : t.seats)
        if (s.kind == SeatKind::human && !s.connected && !s.leaving)
            consider(s.awaySince + Millis{t.config.rejoinGraceSeconds} * 1000);
    return next;
}

} // namespace vantrel::server
