// Little-endian throughout:
//
//   u8   version
//   u64  seed, text room, u64 table, u64 game number, i8 last winner (-1: none)
//   i64  stake, u8 turn seconds, u8 wealth doubling (0/1), i64 deal time
//   4 seats: u8 bot (0/1), u8 bot level, text account, text nickname, text avatar, u8 sex,
//            text voice 1, text voice 2, i64 coins, i64 points, i32 level, u32 wins,
//            u32 losses, u32 logins, u32 disconnects
//   u32  action count, then each: u32 ms since the deal, u8 event, u8 seat, and
//        play: u8 by, u8 kind, u8 card count n, u8 wild count w, n slots, w records of 4 bytes
//        pass: u8 by; chat and spectator chat: text; the rest nothing
//
// A text is a u16 byte count and the bytes. Times never go backwards; nothing follows.
#include "game_record.h"

#include <algorithm>
#include <stdexcept>

namespace vantrel::server {

namespace {

constexpr std::size_t kLongestText = 0xFFFF;
// The fewest bytes an action takes: time, event, seat.
constexpr std::size_t kSmallestAction = 6;

class Writer {
public:
    void u8(std::uint8_t v) { bytes_.push_back(static_cast<char>(v)); }
    void number(std::uint64_t v, int size) {
        for (int i = 0; i < size; ++i)
            u8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void text(std::string_view t) {
        t = t.substr(0, kLongestText);
        number(t.size(), 2);
        bytes_.append(t);
    }
    std::string take() { return std::move(bytes_); }

private:
    std::string bytes_;
};

struct Damaged : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    std::uint8_t u8() { return static_cast<std::uint8_t>(number(1)); }
    std::uint64_t number(int size) {
        need(static_cast<std::size_t>(size));
        std::uint64_t v = 0;
        for (int i = 0; i < size; ++i)
            v |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(bytes_[at_ + i])) << (8 * i);
        at_ += static_cast<std::size_t>(size);
        return v;
    }
    std::int64_t i64() { return static_cast<std::int64_t>(number(8)); }
    std::string text() {
        const auto size = static_cast<std::size_t>(number(2));
        need(size);
        std::string t(bytes_.substr(at_, size));
        at_ += size;
        return t;
    }
    // A value in [0, last]; anything else means the bytes are not a record.
    std::uint8_t choice(std::uint8_t last, const char* what) {
        const std::uint8_t v = u8();
        if (v > last) throw Damaged(std::string("unknown ") + what + " " + std::to_string(v));
        return v;
    }
    std::size_t left() const { return bytes_.size() - at_; }

private:
    void need(std::size_t size) const {
        if (left() < size) throw Damaged("the record ends too early");
    }
    std::string_view bytes_;
    std::size_t at_ = 0;
};

void writeProfile(Writer& w, const Profile& p) {
    w.text(p.account);
    w.text(p.nickname);
    w.text(p.avatar);
    w.u8(p.sex == 0 ? 0 : 1);
    w.text(p.voice1);
    w.text(p.voice2);
    w.number(static_cast<std::uint64_t>(p.coins), 8);
    w.number(static_cast<std::uint64_t>(p.points), 8);
    w.number(static_cast<std::uint32_t>(p.level), 4);
    w.number(p.wins, 4);
    w.number(p.losses, 4);
    w.number(p.logins, 4);
    w.number(p.disconnects, 4);
}

Profile readProfile(Reader& r) {
    Profile p;
    p.account = r.text();
    p.nickname = r.text();
    p.avatar = r.text();
    p.sex = r.choice(1, "sex");
    p.voice1 = r.text();
    p.voice2 = r.text();
    p.coins = r.i64();
    p.points = r.i64();
    // A replay settles the game with them: amounts no account holds are not played.
    constexpr std::int64_t kMostAmount = std::int64_t{1} << 53;
    if (p.coins < 0 || p.coins > kMostAmount || p.points < 0 || p.points > kMostAmount)
        throw Damaged("coins or points out of range");
    p.level = static_cast<std::int32_t>(static_cast<std::uint32_t>(r.number(4)));
    p.wins = static_cast<std::uint32_t>(r.number(4));
    p.losses = static_cast<std::uint32_t>(r.number(4));
    p.logins = static_cast<std::uint32_t>(r.number(4));
    p.disconnects = static_cast<std::uint32_t>(r.number(4));
    return p;
}

void writeAction(Writer& w, const RecordedAction& a) {
    w.number(a.atMs, 4);
    w.u8(static_cast<std::uint8_t>(a.event));
    w.u8(a.seat);
    switch (a.event) {
    case RecordedEvent::play: {
        const PlayRequest& p = a.play;
        const auto cards = std::min<std::size_t>(p.cardCount, p.slots.size());
        const auto wilds = std::min<std::size_t>(p.wildCount, p.wildRecords.size());
        w.u8(static_cast<std::uint8_t>(a.by));
        w.u8(p.kind);
        w.u8(static_cast<std::uint8_t>(cards));
        w.u8(static_cast<std::uint8_t>(wilds));
        for (std::size_t i = 0; i < cards; ++i)
            w.u8(p.slots[i]);
        for (std::size_t i = 0; i < wilds; ++i)
            for (std::uint8_t b : p.wildRecords[i])
                w.u8(b);
        break;
    }
    case RecordedEvent::pass:
        w.u8(static_cast<std::uint8_t>(a.by));
        break;
    case RecordedEvent::chat:
    case RecordedEvent::spectatorChat:
        w.text(a.text);
        break;
    case RecordedEvent::leave:
    case RecordedEvent::disconnect:
    case RecordedEvent::rejoin:
        break;
    }
}

RecordedAction readAction(Reader& r) {
    RecordedAction a;
    a.atMs = static_cast<std::uint32_t>(r.number(4));
    a.event = static_cast<RecordedEvent>(r.choice(kLastRecordedEvent, "event"));
    a.seat = r.choice(3, "seat");
    switch (a.event) {
    case RecordedEvent::play: {
        a.by = static_cast<ActedBy>(r.choice(kLastActedBy, "actor"));
        PlayRequest& p = a.play;
        p.kind = r.u8();
        p.cardCount = r.choice(static_cast<std::uint8_t>(p.slots.size()), "card count");
        p.wildCount = r.choice(static_cast<std::uint8_t>(p.wildRecords.size()), "wild count");
        for (std::size_t i = 0; i < p.cardCount; ++i)
            p.slots[i] = r.u8();
        for (std::size_t i = 0; i < p.wildCount; ++i)
            for (std::uint8_t& b : p.wildRecords[i])
                b = r.u8();
        break;
    }
    case RecordedEvent::pass:
        a.by = static_cast<ActedBy>(r.choice(kLastActedBy, "actor"));
        break;
    case RecordedEvent::chat:
    case RecordedEvent::spectatorChat:
        a.text = r.text();
        break;
    case RecordedEvent::leave:
    case RecordedEvent::disconnect:
    case RecordedEvent::rejoin:
        break;
    }
    return a;
}

GameRecord readRecord(Reader& r) {
    if (const std::uint8_t version = r.u8(); version != kGameRecordVersion)
        throw Damaged("unknown record version " + std::to_string(version));
    GameRecord g;
    g.seed = r.number(8);
    g.room = r.text();
    g.table = r.number(8);
    g.gameNumber = r.number(8);
    g.lastWinner = static_cast<std::int8_t>(r.u8());
    if (g.lastWinner < -1 || g.lastWinner > 3)
        throw Damaged("last winner " + std::to_string(g.lastWinner) + " is no seat");
    g.stake = r.i64();
    // The stake divides the coins for the wealth multiple: it must be a sane positive amount.
    if (g.stake < 1 || g.stake > 1'000'000'000) throw Damaged("stake out of range");
    g.turnSeconds = r.u8();
    if (g.turnSeconds < 1) throw Damaged("a turn of no seconds");
    g.wealthDoubling = r.choice(1, "wealth doubling") == 1;
    g.dealtAt = r.i64();
    // A table's clock counts from its start; the replay adds the actions' times to it.
    if (g.dealtAt < 0 || g.dealtAt > (std::int64_t{1} << 53))
        throw Damaged("deal time out of range");
    for (RecordedSeat& s : g.seats) {
        s.bot = r.choice(1, "seat kind") == 1;
        s.botLevel = static_cast<BotLevel>(
            r.choice(static_cast<std::uint8_t>(BotLevel::strong), "bot level"));
        s.profile = readProfile(r);
    }
    const auto count = static_cast<std::size_t>(r.number(4));
    if (count > r.left() / kSmallestAction) throw Damaged("more actions than bytes");
    g.actions.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        g.actions.push_back(readAction(r));
        if (i > 0 && g.actions[i].atMs < g.actions[i - 1].atMs)
            throw Damaged("action " + std::to_string(i) + " goes back in time");
    }
    if (r.left() != 0) throw Damaged("bytes follow the last action");
    return g;
}

} // namespace

std::string encodeGameRecord(const GameRecord& g) {
    Writer w;
    w.u8(kGameRecordVersion);
    w.number(g.seed, 8);
    w.text(g.room);
    w.number(g.table, 8);
    w.number(g.gameNumber, 8);
    w.u8(static_cast<std::uint8_t>(static_cast<std::int8_t>(g.lastWinner)));
    w.number(static_cast<std::uint64_t>(g.stake), 8);
    w.u8(static_cast<std::uint8_t>(std::clamp(g.turnSeconds, 1, 255)));
    w.u8(g.wealthDoubling ? 1 : 0);
    w.number(static_cast<std::uint64_t>(g.dealtAt), 8);
    for (const RecordedSeat& s : g.seats) {
        w.u8(s.bot ? 1 : 0);
        w.u8(static_cast<std::uint8_t>(s.botLevel));
        writeProfile(w, s.profile);
    }
    w.number(g.actions.size(), 4);
    for (const RecordedAction& a : g.actions)
        writeAction(w, a);
    return w.take();
}

DecodedGameRecord decodeGameRecord(std::string_view bytes) {
    Reader r(bytes);
    try {
        return DecodedGameRecord{readRecord(r), {}};
    } catch (const Damaged& ex) {
        return DecodedGameRecord{{}, ex.what()};
    }
}

} // namespace vantrel::server
