/*
 * Turns events (a connection opened or closed, a frame, a finished password check, a timer, a
 * completed store write) into changes of one Hall and leaves the effects in h.out, h.closing and
 * h.authJobs for the caller. A connection starts in awaitingLogin, passes through authenticating
 * to seated or watching, and can go to closing from any of these. Whatever touches a table ends in
 * drain, which routes its frames, writes settled games, closes an empty table and renews its
 * timer. Frames that show an unstored result wait in h.heldBack until hallRecorded is told of the
 * write. References to a table must not be used after drain, which may erase it.
 */
#include "hall.h"

#include "log.h"
#include "protocol/wire/client_messages.h"
#include "protocol/wire/commands.h"
#include "protocol/wire/server_messages.h"

#include <algorithm>
#include <chrono>
#include <sodium.h>

namespace vantrel::server {

namespace {

constexpr int kBadFrameLimit = 50;
// Past this many remembered failures, the quiet ones are forgotten before adding another.
constexpr std::size_t kFailuresRemembered = 4096;

// Counts whole days since the Unix epoch in UTC, so the day of the daily relief changes at
// midnight UTC. Thirty-six hours after the epoch, 36 / 24 gives day 1.
std::int64_t unixDay() {
    return std::chrono::duration_cast<std::chrono::hours>(
               std::chrono::system_clock::now().time_since_epoch())
               .count() /
           24;
}
// Sent alike for a malformed login, an unknown account and a wrong password; what tells them apart
// goes to the log.
constexpr std::uint8_t kVerificationFailed = 3;
constexpr std::string_view kShutdownNotice = "服务器维护中，游戏结束，请稍后再来！";
constexpr std::string_view kTableGoneNotice = "这张桌子已经不在了，旁观结束！";
constexpr std::string_view kSpectatorsFullNotice = "这张桌子的旁观者已满，请稍后再来！";
constexpr std::string_view kNoSpectatorChat = "本房间不允许旁观者聊天";
// A bots-only table's next game starts this long after the last play, so that its spectators
// see the result.
constexpr Millis kBotTableBreakMs = 5000;

// A plain fill right before clear could be optimised away as a dead store; sodium_memzero is not.
void wipe(std::string& secret) {
    if (!secret.empty()) sodium_memzero(secret.data(), secret.size());
    secret.clear();
}

// A frame for the network layer to send. It waits behind whatever is held back for the
// connection, and with `untilRecorded` it waits for the hall's latest write to the store.
void deliver(Hall& h, ConnId conn, const wire::Frame& frame, bool untilRecorded = false) {
    // Once one frame is held back for a connection, later frames must line up behind it even if
    // they need no write themselves, or they would overtake it.
    if (!untilRecorded && !h.heldBackFor.contains(conn)) {
        h.out.push_back(Outbound{conn, frame});
        return;
    }
    // The ticket is the hall's latest write, which may be newer than the one this frame depends
    // on. That keeps the tickets in heldBack in rising order as long as later writes get higher
    // tickets, and hallRecorded relies on it when it stops at the first one that is too new.
    h.heldBack.push_back(HeldBack{h.lastWrite, conn, frame});
    ++h.heldBackFor[conn];
}

void queue(Hall& h, ConnId conn, wire::Frame frame) {
    // Frames of the hall itself (answers to a login) get a token of their own.
    wire::WriteEchoToken(frame, static_cast<wire::EchoToken>(1 + h.random() % 65535));
    deliver(h, conn, frame);
}

// The connection closes once what is queued for it has been sent, held back frames included.
void closeAfterFrames(Hall& h, ConnId conn) {
    if (!h.heldBackFor.contains(conn)) {
        h.closing.push_back(conn);
        return;
    }
    // An entry without a frame stands for the close. It shares the queue with the held frames, so
    // it cannot come before them.
    h.heldBack.push_back(HeldBack{h.lastWrite, conn, std::nullopt});
    ++h.heldBackFor[conn];
}

bool loggingIn(ConnState s) {
    return s == ConnState::awaitingLogin || s == ConnState::authenticating;
}

// Keeps pendingLogins and seatedPlayers in step with the states. The old state is taken off before
// the new one is added, so going from awaitingLogin to authenticating leaves pendingLogins as it
// was. hallOpened and hallClosed, where an entry appears or disappears, adjust the counts
// themselves.
void setState(Hall& h, ConnInfo& ci, ConnState s) {
    if (loggingIn(ci.state)) --h.pendingLogins;
    if (loggingIn(s)) ++h.pendingLogins;
    if (ci.state == ConnState::seated) --h.seatedPlayers;
    if (s == ConnState::seated) ++h.seatedPlayers;
    ci.state = s;
}

// May be called repeatedly: an unknown or already closing connection is left alone, so its close
// is queued once. The entry stays in h.conns until hallClosed, and callers may go on using their
// ConnInfo reference.
void closeConn(Hall& h, ConnId conn) {
    auto it = h.conns.find(conn);
    if (it == h.conns.end() || it->second.state == ConnState::closing) return;
    setState(h, it->second, ConnState::closing);
    closeAfterFrames(h, conn);
}

// Until when earlier failures hold this address or account back; a quiet spell forgets them.
Millis heldUntil(const Hall& h, std::unordered_map<std::string, FailedLogins>& failed,
                 const std::string& key, Millis now) {
    // A result no later than `now` means the key is not held back. With a delay of 4000 ms and the
    // last failure at 10000, a login at 12000 gets 14000 and must wait.
    auto it = failed.find(key);
    if (it == failed.end()) return now;
    if (now - it->second.last >= h.config.throttle.forgetAfterMs) {
        failed.erase(it);
        return now;
    }
    return it->second.last + loginDelay(h.config.throttle, it->second.count);
}

void recordFailure(const Hall& h, std::unordered_map<std::string, FailedLogins>& failed,
                   const std::string& key, Millis now) {
    // The size starts a sweep and is not a hard cap: entries with recent failures stay, and the
    // new one is added in any case.
    if (failed.size() >= kFailuresRemembered)
        std::erase_if(failed, [&](const auto& entry) {
            return now - entry.second.last >= h.config.throttle.forgetAfterMs;
        });
    // Called for its side effect. Without it a failure after a long quiet spell would continue the
    // old count and bring the long delay back at once.
    heldUntil(h, failed, key, now); // forgets an old run of failures
    FailedLogins& f = failed[key];
    ++f.count;
    f.last = now;
}

void reschedule(Hall& h, std::uint64_t id) {
    // h.schedule is ordered by time and h.scheduled finds a table's time by its id. Both change
    // together, so a table has at most one entry, and the old time is needed here to find the pair
    // to erase.
    if (auto old = h.scheduled.find(id); old != h.scheduled.end()) {
        h.schedule.erase({old->second, id});
        h.scheduled.erase(old);
    }
    auto it = h.tables.find(id);
    if (it == h.tables.end()) return;
    const Millis next = nextDeadline(it->second.table);
    // A negative deadline means the table waits for no time; it stays unscheduled until the next
    // drain asks again.
    if (next < 0) return;
    h.schedule.insert({next, id});
    h.scheduled[id] = next;
}

// These two overloads let firstWaiting search both the players' deliveries and the bare frames of
// the spectator feed.
const wire::Frame& frameOf(const Delivery& d) {
    return d.frame;
}
const wire::Frame& frameOf(const wire::Frame& frame) {
    return frame;
}

// Where the table's frames (for its players or its spectators) that wait for its latest
// settled game begin. A game's result goes out once the game is on disk, so that nobody sees
// a result (or coins, say after a rejoin) that a crash could take back; the last play before
// the result need not wait.
template <typename Item>
typename std::vector<Item>::const_iterator
firstWaiting(const Hall& h, const TableEntry& e, const std::vector<Item>& out, bool settledNow) {
    // This comes before the lastGame test, because drain has just raised lastGame and that test
    // would hold back the final play too. For a play followed by two results, the returned
    // position is that of the first result; with no result in the list, nothing waits.
    if (settledNow)
        return std::find_if(out.begin(), out.end(), [](const Item& item) {
            return frameOf(item)[wire::offset::command] ==
                   static_cast<std::uint8_t>(wire::ServerCommand::GameResult);
        });
    // Nothing was settled in this event, but an earlier game of the table may still be on its way
    // to disk; then all its frames wait.
    return e.lastGame > h.recorded ? out.begin() : out.end();
}

// The table list entry as the table stands; a change is counted, so that the web pages get
// the new list.
void refreshListing(Hall& h, TableEntry& e) {
    TableListing listing;
    listing.id = e.table.id;
    listing.playing = e.table.phase == Phase::playing;
    listing.spectators = e.spectators.size();
    for (std::size_t s = 0; s < kSeats; ++s)
        if (e.table.seats[s].kind != SeatKind::empty)
            listing.players[s] = e.table.seats[s].profile.nickname;
    // drain comes here after each table event; comparing first keeps the version unchanged when no
    // name, phase or spectator count has moved.
    if (listing == e.listing) return;
    e.listing = std::move(listing);
    ++h.tableListVersion;
}

void logWatching(ConnId conn, const ConnInfo& ci, std::string_view what) {
    logInfo("connection " + std::to_string(conn) + ": " + ci.account + " " + std::string(what) +
            " table " + std::to_string(ci.table) + " (" + ci.address + ")");
}

// Takes a spectator off its table, which makes no feed while nobody watches.
void detachSpectator(Hall& h, ConnId conn, ConnInfo& ci) {
    // Logged first, as the line takes the table's number from ci.table, which is cleared below.
    logWatching(conn, ci, "stops watching");
    if (auto it = h.tables.find(ci.table); it != h.tables.end()) {
        TableEntry& e = it->second;
        std::erase(e.spectators, conn);
        // Frames left in the feed are dropped with it, or the next spectator would get them on top
        // of its catch-up.
        if (e.spectators.empty()) {
            e.table.feedSpectators = false;
            e.table.spectatorOut.clear();
        }
        refreshListing(h, e);
    }
    ci.table = 0;
}

// Every spectator gets what the table made for them since the last event, in order, behind
// the same wait for the store as the players' frames.
void routeToSpectators(Hall& h, TableEntry& e, bool settledNow) {
    std::vector<wire::Frame>& feed = e.table.spectatorOut;
    // The position points into feed, so the feed must stay untouched until the loops are done.
    const auto waiting = firstWaiting(h, e, feed, settledNow);
    for (const ConnId c : e.spectators)
        for (auto f = feed.cbegin(); f != feed.cend(); ++f)
            deliver(h, c, *f, f >= waiting);
    feed.clear();
}

// The table closes: its spectators have been sent what it sent last, and go.
void closeSpectators(Hall& h, TableEntry& e) {
    // closeConn marks the connection and queues its close without touching e.spectators, so the
    // list can be walked here and cleared afterwards.
    for (const ConnId c : e.spectators) {
        auto ci = h.conns.find(c);
        if (ci == h.conns.end()) continue;
        logWatching(c, ci->second, "stops watching (the table closes)");
        ci->second.table = 0;
        closeConn(h, c);
    }
    e.spectators.clear();
}

// Routes what a table produced, writes its settled games and drops an empty table.
void drain(Hall& h, std::uint64_t id) {
    auto it = h.tables.find(id);
    if (it == h.tables.end()) return;
    TableEntry& e = it->second;
    Table& t = e.table;
    bool recording = false;
    for (SettledGame& g : t.settled) {
        // A game of bots alone (the bot tables) moves no account's coins and is in nobody's list
        // of games; kept, it would only grow the database game after game for ever.
        if (g.seats.empty()) continue;
        g.runId = h.config.runId;
        // The store thread runs this later, when t.settled has been emptied, so the job carries
        // its own copy of the game. An exception is caught inside the job and ends as a log line.
        h.lastWrite = h.store->write([id, g](Store& store) {
            try {
                logInfo("table " + std::to_string(id) + ": game " + std::to_string(g.gameNumber) +
                        " of run " + std::to_string(g.runId) + " recorded as game " +
                        std::to_string(recordGame(store, g)));
            } catch (const std::exception& ex) {
                logError("table " + std::to_string(id) + ": settlement not stored: " + ex.what());
            }
        });
        recording = true;
        e.lastGame = h.lastWrite;
    }
    t.settled.clear();
    // Worked out after the writes are queued, since both `recording` and e.lastGame decide which
    // frames wait.
    const auto waiting = firstWaiting(h, e, t.out, recording);
    // A connection of 0 means nobody is behind the seat, as with a bot or a dropped player; the
    // frame is simply not sent.
    for (auto d = t.out.cbegin(); d != t.out.cend(); ++d)
        if (const ConnId c = e.conns[static_cast<std::size_t>(d->seat)]; c != 0)
            deliver(h, c, d->frame, d >= waiting);
    t.out.clear();
    routeToSpectators(h, e, recording);
    for (const std::string& line : t.log)
        logInfo(line);
    t.log.clear();
    // Removed seats are handled after the frames are routed, so a player who loses the seat still
    // gets the table's last frames before the close.
    for (int seat : t.removed) {
        const ConnId c = e.conns[static_cast<std::size_t>(seat)];
        // The link is cut on both sides before the close. Otherwise hallClosed would later report
        // a disconnect for a seat that may belong to somebody else by then.
        e.conns[static_cast<std::size_t>(seat)] = 0;
        if (c == 0) continue;
        if (auto ci = h.conns.find(c); ci != h.conns.end()) {
            ci->second.seat = -1;
            ci->second.table = 0;
        }
        closeConn(h, c);
    }
    t.removed.clear();
    // Without the botsOnly test a bot table would close at its first drain, as it never has a
    // human.
    if (humanCount(t) == 0 && !e.botsOnly) {
        logInfo("table " + std::to_string(id) + " closes");
        closeSpectators(h, e);
        ++h.tableListVersion;
        if (auto old = h.scheduled.find(id); old != h.scheduled.end()) {
            h.schedule.erase({old->second, id});
            h.scheduled.erase(old);
        }
        // This ends the life of e and t. The schedule entry had to go first, so that no timer is
        // left for the erased table.
        h.tables.erase(it);
        return;
    }
    refreshListing(h, e);
    reschedule(h, id);
}

// A fresh login of an account that still holds a seat: a seat left behind by a dropped
// connection between games is given up; a connected seat or a running game refuses it.
bool releaseAbsentSeat(Hall& h, const std::string& account, Millis now) {
    for (auto& [id, e] : h.tables) {
        const int seat = seatOfAccount(e.table, account);
        if (seat < 0) continue;
        const Seat& s = e.table.seats[static_cast<std::size_t>(seat)];
        // False refuses the login. True means the account held no seat or has just given it up.
        if (s.connected || e.table.phase != Phase::waiting) return false;
        onLeave(e.table, seat, now);
        // drain may erase this table from the map being walked, so the function returns at once
        // instead of going on with the loop.
        drain(h, id);
        return true;
    }
    return true;
}

std::uint64_t openTable(Hall& h) {
    const std::uint64_t id = h.nextTableId++;
    TableEntry e;
    // The multiplier is odd, so different table ids give different seeds even when the 64-bit
    // product wraps around.
    e.table = makeTable(id, h.config.table, h.config.seed + id * 0x9E3779B97F4A7C15ULL);
    // A strong bot's think time is real time, whatever clock the hall's events carry.
    e.table.thinkClock = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    h.tables.emplace(id, std::move(e));
    logInfo("table " + std::to_string(id) + " opens");
    return id;
}

std::uint64_t tableWithFreeSeat(Hall& h) {
    // A table in the middle of a game is passed over even if it has a free seat. seatAccount
    // counts on the returned table having one.
    for (auto& [id, e] : h.tables)
        if (e.table.phase == Phase::waiting && freeSeat(e.table) >= 0) return id;
    return openTable(h);
}

void refuseLogin(Hall& h, ConnId conn, std::uint8_t result, const std::string& why) {
    logInfo("connection " + std::to_string(conn) + ": login refused (" + why + ")");
    wire::LoginReply reply;
    reply.result = result;
    // The reason stays in the log; the client gets the result code alone. The reply is queued
    // before the close, which waits behind it.
    queue(h, conn, wire::Encode(reply));
    closeConn(h, conn);
}

void refuseRejoin(Hall& h, ConnId conn, const std::string& why) {
    logInfo("connection " + std::to_string(conn) + ": rejoin refused (" + why + ")");
    wire::RejoinReply reply;
    reply.result = 0;
    // Goes through deliver and not queue, so no new echo token is written into this reply.
    deliver(h, conn, wire::Encode(reply));
    closeConn(h, conn);
}

// Why failed logins hold this login back now, or nullptr.
const char* heldBack(Hall& h, const std::string& address, const std::string& account, Millis now) {
    // The comparison is strict: a login in the very millisecond the delay ends is let through.
    // Looking may also erase a forgotten entry, which is why the hall is not const here.
    if (heldUntil(h, h.failedByAddress, address, now) > now)
        return "address held back after failed logins";
    if (heldUntil(h, h.failedByAccount, account, now) > now)
        return "account held back after failed logins";
    return nullptr;
}

// Why a password check cannot even wait for its turn, or nullptr.
const char* queueFull(const Hall& h, const std::string& address) {
    // authsPending counts both the checks waiting for a turn and those already with the worker;
    // the count per address does the same.
    if (h.authsPending >= h.config.maxPendingAuth) return "too many logins at once";
    if (auto a = h.authsByAddress.find(address);
        a != h.authsByAddress.end() && a->second >= h.config.maxPendingAuthPerAddress)
        return "too many logins at once from one address";
    return nullptr;
}

// The client shows a refused start as "start failed, sit down again in the lobby", which
// suits "come back later".
void refuseBusy(Hall& h, ConnId conn, AuthKind kind, const char* why) {
    if (kind == AuthKind::rejoin)
        refuseRejoin(h, conn, why);
    else
        refuseLogin(h, conn, wire::sub::startFailed, why);
}

void authLeavesQueue(Hall& h, const std::string& address) {
    // The counterpart of the two increments in startAuth. It must run once per queued job, either
    // when releaseAuths drops the job or when hallAuthDone gets it back. Addresses that reach 0
    // are removed, so the map holds just those with checks pending.
    --h.authsPending;
    if (auto a = h.authsByAddress.find(address); a != h.authsByAddress.end() && --a->second == 0)
        h.authsByAddress.erase(a);
}

// Hands waiting checks to the worker, one address after another. A check whose connection
// is gone, or whose address or account failed meanwhile, is dropped without hashing.
void releaseAuths(Hall& h, Millis now) {
    // An address stands in authTurns once as long as it has jobs waiting, however many. If A has
    // three jobs and B one, all queued before a slot frees, they go A, B, A, A, so a crowd from
    // one address does not shut out the others.
    while (h.authsRunning < h.config.authsAtOnce && !h.authTurns.empty()) {
        const std::string address = std::move(h.authTurns.front());
        h.authTurns.pop_front();
        // Found without a check: an address in authTurns has a non-empty queue in authsWaiting,
        // and the lines below keep it so by erasing the queue as soon as it is empty.
        auto waiting = h.authsWaiting.find(address);
        AuthJob job = std::move(waiting->second.front());
        waiting->second.pop_front();
        if (waiting->second.empty())
            h.authsWaiting.erase(waiting);
        else
            h.authTurns.push_back(address);
        const auto c = h.conns.find(job.conn);
        const bool wanted = c != h.conns.end() && c->second.state == ConnState::authenticating;
        // Asked again although startAuth has asked already, because other checks may have failed
        // while this one waited.
        const char* held = heldBack(h, job.address, job.account, now);
        // A dropped job takes no worker slot, so the loop goes on to the next one. A refusal is
        // sent only to a connection still waiting, and in that case `held` is the reason and not
        // null.
        if (!wanted || held != nullptr) {
            wipe(job.password);
            authLeavesQueue(h, job.address);
            if (wanted) refuseBusy(h, job.conn, job.kind, held);
            continue;
        }
        ++h.authsRunning;
        h.authJobs.push_back(std::move(job));
    }
}

// Queues the check of `job` (kind, account, password and what its kind needs filled in).
void startAuth(Hall& h, ConnId conn, ConnInfo& ci, AuthJob job, Millis now) {
    // Refusals that need no database come first; the stored hash is looked up only for a login
    // that may take a place in the queue.
    const char* busy = heldBack(h, ci.address, job.account, now);
    if (busy == nullptr) busy = queueFull(h, ci.address);
    if (busy != nullptr) {
        wipe(job.password);
        refuseBusy(h, conn, job.kind, busy);
        return;
    }
    job.conn = conn;
    job.address = ci.address;
    job.hashOps = h.config.hashOps;
    job.hashMemoryKiB = h.config.hashMemoryKiB;
    // An account without a stored hash passes only as a plain login in an open hall. storedHash
    // then stays empty, which tells runAuth to hash a new password and hallAuthDone to create the
    // account.
    if (auto hash = h.store->ask(
            [&account = job.account](Store& store) { return passwordHash(store, account); })) {
        job.storedHash = *hash;
    } else if (job.kind != AuthKind::login || !h.config.open) {
        wipe(job.password);
        // An unknown name counts against the address alone, not against the account name.
        recordFailure(h, h.failedByAddress, ci.address, now);
        if (job.kind == AuthKind::rejoin)
            refuseRejoin(h, conn, "unknown account");
        else
            refuseLogin(h, conn, kVerificationFailed, "unknown account");
        return;
    }
    // Must come before releaseAuths below, which may take this very job at once and would drop it
    // if the connection were not in the authenticating state.
    setState(h, ci, ConnState::authenticating);
    ci.account = job.account;
    ++h.authsPending;
    ++h.authsByAddress[ci.address];
    std::deque<AuthJob>& waiting = h.authsWaiting[ci.address];
    // An address with checks already waiting has its turn in the line; adding it again would break
    // the rule of one turn per address.
    if (waiting.empty()) h.authTurns.push_back(ci.address);
    waiting.push_back(std::move(job));
    releaseAuths(h, now);
}

void onLogin(Hall& h, ConnId conn, ConnInfo& ci, const wire::Frame& frame, Millis now) {
    auto login = wire::Decode<wire::Login>(frame);
    if (!login || !validAccountName(login->account) || login->password.empty()) {
        // A message can decode well and still be refused for its account name, so the password it
        // carries is wiped here too.
        if (login) wipe(login->password);
        refuseLogin(h, conn, kVerificationFailed, "malformed login");
        return;
    }
    AuthJob job;
    job.account = login->account;
    job.password = std::move(login->password);
    startAuth(h, conn, ci, std::move(job), now);
}

void onWatchFrame(Hall& h, ConnId conn, ConnInfo& ci, const wire::Frame& frame, Millis now) {
    auto watch = wire::Decode<wire::Watch>(frame);
    if (!watch || !validAccountName(watch->account) || watch->password.empty()) {
        if (watch) wipe(watch->password);
        refuseLogin(h, conn, kVerificationFailed, "malformed watch");
        return;
    }
    AuthJob job;
    job.kind = AuthKind::watch;
    job.account = watch->account;
    job.password = std::move(watch->password);
    // Just the table's number is kept: the table may close while the password is checked, so
    // startWatching looks it up afterwards.
    job.table = watch->table;
    startAuth(h, conn, ci, std::move(job), now);
}

void onRejoinFrame(Hall& h, ConnId conn, ConnInfo& ci, const wire::Frame& frame, Millis now) {
    auto rejoin = wire::Decode<wire::Rejoin>(frame);
    if (!rejoin || !validAccountName(rejoin->account)) {
        if (rejoin) wipe(rejoin->password);
        refuseRejoin(h, conn, "malformed rejoin");
        return;
    }
    AuthJob job;
    job.kind = AuthKind::rejoin;
    job.account = rejoin->account;
    job.password = std::move(rejoin->password);
    // Token and key travel with the job and are compared with the seat by mayRejoin once the
    // password has been found right.
    job.echoToken = rejoin->echoToken;
    job.rejoinKey = rejoin->rejoinKey;
    startAuth(h, conn, ci, std::move(job), now);
}

wire::Frame acceptedLogin(const Hall& h) {
    wire::LoginReply reply;
    reply.result = wire::sub::loginAccepted;
    // Both limits go out as one byte, so configured values above 255 would wrap: 256 would be sent
    // as 0.
    reply.autoTurnLimit = static_cast<std::uint8_t>(h.config.autoTurnLimit);
    reply.turnSeconds = static_cast<std::uint8_t>(h.config.table.turnSeconds);
    reply.advertAddress = h.config.advertAddress;
    return wire::Encode(reply);
}

void seatAccount(Hall& h, ConnId conn, ConnInfo& ci, const Profile& profile, std::int64_t relief,
                 Millis now) {
    // Queued before the table hears of the player, so that the client gets its acceptance ahead of
    // the table's first frames.
    queue(h, conn, acceptedLogin(h));
    const std::uint64_t id = tableWithFreeSeat(h);
    TableEntry& e = h.tables.at(id);
    const int seat = freeSeat(e.table);
    // The seat must be linked to the connection before drain runs, or the frames seatHuman makes
    // for this player would be dropped.
    e.conns[static_cast<std::size_t>(seat)] = conn;
    setState(h, ci, ConnState::seated);
    ci.table = id;
    ci.seat = seat;
    logInfo("connection " + std::to_string(conn) + ": " + profile.account + " logged in, table " +
            std::to_string(id) + " seat " + std::to_string(seatCode(seat)));
    seatHuman(e.table, seat, profile, now, relief);
    drain(h, id);
}

// A spectator is accepted as a player is; a table that is gone or has all the spectators it
// takes is told after that, so that the client shows why, and the connection closes.
void startWatching(Hall& h, const AuthJob& job, ConnInfo& ci, Millis now) {
    const std::optional<Profile> profile =
        h.store->ask([&job](Store& store) { return loadProfile(store, job.account); });
    if (!profile) {
        refuseLogin(h, job.conn, wire::sub::startFailed, "account vanished");
        return;
    }
    queue(h, job.conn, acceptedLogin(h));
    const auto it = h.tables.find(job.table);
    // A missing table leaves `full` false, so below it tells the two reasons apart.
    const bool full =
        it != h.tables.end() && it->second.spectators.size() >= h.config.maxSpectators;
    if (it == h.tables.end() || full) {
        logInfo("connection " + std::to_string(job.conn) + ": " + job.account +
                " may not watch table " + std::to_string(job.table) +
                (full ? " (no room for more spectators)" : " (no such table)"));
        wire::ServerNotice notice;
        notice.text = std::string(full ? kSpectatorsFullNotice : kTableGoneNotice);
        deliver(h, job.conn, wire::Encode(notice));
        closeConn(h, job.conn);
        return;
    }
    TableEntry& e = it->second;
    setState(h, ci, ConnState::watching);
    ci.table = job.table;
    // Kept for onSpectatorChat, as a spectator has no seat from which the table could take a name.
    ci.nickname = profile->nickname;
    e.spectators.push_back(job.conn);
    e.table.feedSpectators = true;
    // The catch-up may show the outcome of a game that is not on disk yet, so it waits like the
    // table's other frames. It is delivered before the next drain and thus stands ahead of the
    // live feed.
    const bool resultNotRecorded = e.lastGame > h.recorded;
    for (const wire::Frame& frame : spectatorCatchUp(e.table, now))
        deliver(h, job.conn, frame, resultNotRecorded);
    refreshListing(h, e);
    logWatching(job.conn, ci, "starts watching");
}

// The ticket of this write is not kept in h.lastWrite, so no frame waits for it; a failure costs
// only the count.
void recordLogin(Hall& h, const std::string& account) {
    h.store->write([account](Store& store) {
        try {
            countLogin(store, account);
        } catch (const std::exception& ex) {
            logError("login of " + account + " not counted: " + ex.what());
        }
    });
}

void badFrame(Hall& h, ConnId conn, ConnInfo& ci, const std::string& why) {
    logWarning("connection " + std::to_string(conn) + ": " + why);
    // Good frames in between do not lower the count. The connection keeps its seat here;
    // hallClosed reports the disconnect to the table.
    if (++ci.badFrames >= kBadFrameLimit) {
        logWarning("connection " + std::to_string(conn) + ": too many bad frames, closing");
        closeConn(h, conn);
    }
}

void onSeatedFrame(Hall& h, ConnId conn, ConnInfo& ci, const wire::Frame& frame, Millis now) {
    const std::uint8_t command = frame[wire::offset::command];
    if (command == static_cast<std::uint8_t>(wire::ClientCommand::Login) ||
        command == static_cast<std::uint8_t>(wire::ClientCommand::Rejoin)) {
        badFrame(h, conn, ci, "login frame while seated, ignored");
        return;
    }
    // The seat written in the frame is only compared. The calls below use ci.seat, so a frame
    // cannot act for another seat.
    if (frame[wire::offset::senderSeat] != seatCode(ci.seat)) {
        badFrame(h, conn, ci,
                 "frame with seat code " + std::to_string(frame[wire::offset::senderSeat]) +
                     " from seat " + std::to_string(seatCode(ci.seat)) + ", ignored");
        return;
    }
    const std::uint64_t id = ci.table;
    Table& t = h.tables.at(id).table;
    switch (static_cast<wire::ClientCommand>(command)) {
    case wire::ClientCommand::PlayCards: {
        auto p = wire::Decode<wire::PlayCards>(frame);
        if (!p) {
            badFrame(h, conn, ci, "malformed play frame, ignored");
            return;
        }
        const Verdict v = p->subCode == wire::sub::pass ? onPass(t, ci.seat, now)
                                                        : onPlay(t, ci.seat, requestOf(*p), now);
        // Other verdicts are the table's own business and do not count towards the bad frame
        // limit.
        if (v == Verdict::ignored) badFrame(h, conn, ci, "play out of turn, ignored");
        break;
    }
    case wire::ClientCommand::ReadyOrLeave: {
        auto r = wire::Decode<wire::ReadyOrLeave>(frame);
        if (!r) {
            badFrame(h, conn, ci, "malformed ready frame, ignored");
            return;
        }
        // Any sub code other than ready counts as leaving here, whereas onSpectatorFrame asks for
        // the leave code itself.
        if (r->subCode == wire::sub::ready) {
            onReady(t, ci.seat, now);
        } else {
            logInfo("connection " + std::to_string(conn) + ": " + ci.account + " leaves");
            // Copied because ci.seat is cleared before onLeave needs it. The links are cut first,
            // so that frames made by the leaving do not go to this connection and its later close
            // is not taken for a disconnect.
            const int seat = ci.seat;
            h.tables.at(id).conns[static_cast<std::size_t>(seat)] = 0;
            ci.seat = -1;
            ci.table = 0;
            closeConn(h, conn);
            onLeave(t, seat, now);
        }
        break;
    }
    case wire::ClientCommand::ChatSend: {
        auto c = wire::Decode<wire::ChatSend>(frame);
        // Besides 0, a target must be a single one of the bits 1, 2, 4 and 8; a combination such
        // as 3 is refused.
        if (!c || (c->target != 0 && c->target != 1 && c->target != 2 && c->target != 4 &&
                   c->target != 8)) {
            badFrame(h, conn, ci, "malformed chat frame, ignored");
            return;
        }
        onChat(t, ci.seat, c->target, c->text, now);
        break;
    }
    case wire::ClientCommand::KeepAlive:
        // Returns without drain, as nothing at the table has changed.
        return;
    default:
        badFrame(h, conn, ci, "unknown command " + std::to_string(command) + ", ignored");
        return;
    }
    drain(h, id);
}

// A spectator may keep its connection alive, chat when the room lets it, and leave; what else
// it sends changes nothing.
void onSpectatorFrame(Hall& h, ConnId conn, ConnInfo& ci, const wire::Frame& frame, Millis now) {
    switch (static_cast<wire::ClientCommand>(frame[wire::offset::command])) {
    case wire::ClientCommand::ChatSend: {
        const auto chat = wire::Decode<wire::ChatSend>(frame);
        if (!chat) return;
        if (!h.config.spectatorChat) {
            wire::ChatLine refusal;
            refusal.text = std::string(kNoSpectatorChat);
            deliver(h, conn, wire::Encode(refusal));
            return;
        }
        const std::uint64_t id = ci.table;
        onSpectatorChat(h.tables.at(id).table, ci.nickname, chat->text, now);
        drain(h, id);
        return;
    }
    case wire::ClientCommand::ReadyOrLeave:
        if (const auto r = wire::Decode<wire::ReadyOrLeave>(frame);
            r && r->subCode == wire::sub::leave) {
            // Detached before the close: once the state is closing, hallClosed no longer does it.
            detachSpectator(h, conn, ci);
            closeConn(h, conn);
        }
        return;
    default:
        return;
    }
}

// Bots with no human to wait for are always ready: the game after a bots-only table's game
// waits only for the break, counted from the last play (any play may end the game).
void keepBotsPlaying(Table& t, Millis now) {
    // Each timer during play moves the time on, so the last play decides: if it falls at 60000,
    // the next game starts no earlier than 65000.
    if (t.phase == Phase::playing) t.startNotBefore = now + kBotTableBreakMs;
}

} // namespace

void runAuth(AuthJob& job) {
    // Works on the job alone and touches no Hall, so it can run away from the hall's own thread. A
    // new hash that comes back empty means the hashing failed, and the job is not ok.
    if (job.storedHash.empty()) {
        job.newHash = hashPassword(job.password, job.hashOps, job.hashMemoryKiB);
        job.ok = !job.newHash.empty();
    } else {
        job.ok = verifyPassword(job.storedHash, job.password);
    }
    wipe(job.password);
}

Hall makeHall(const HallConfig& config, StoreThread& store) {
    Hall h;
    h.config = config;
    // Only the address is kept, so the store must outlive the hall.
    h.store = &store;
    h.random.seed(config.seed);
    for (int i = 0; i < config.botTables; ++i) {
        const std::uint64_t id = openTable(h);
        TableEntry& e = h.tables.at(id);
        // Has to be set before drain, which would otherwise close a table without humans straight
        // away.
        e.botsOnly = true;
        fillWithBots(e.table, 0);
        drain(h, id);
    }
    return h;
}

Millis loginDelay(const LoginThrottle& throttle, int failures) {
    if (failures < throttle.freeFailures) return 0;
    // With 3 free failures, a first delay of 1000 and a maximum of 60000, two failures cost
    // nothing, three cost 1000 and five cost 4000. Doubling stops once the maximum is reached,
    // which also keeps the number from overflowing; the last step is cut down to the maximum.
    Millis delay = throttle.firstDelayMs;
    for (int i = throttle.freeFailures; i < failures && delay < throttle.maxDelayMs; ++i)
        delay *= 2;
    return std::min(delay, throttle.maxDelayMs);
}

bool hallAdmit(Hall& h, std::size_t maxConnections) {
    // Connections not yet logged in may fill three quarters of the places: 75 of 100. The lower
    // bound of 1 matters for a limit of 1, where 3 / 4 would give 0 and nobody could get in.
    const std::size_t share = std::max<std::size_t>(1, maxConnections * 3 / 4);
    if (h.conns.size() < maxConnections && h.pendingLogins < share) return true;
    while (!h.loginDeadlines.empty()) {
        const ConnId oldest = h.loginDeadlines.front().second;
        h.loginDeadlines.pop_front();
        auto it = h.conns.find(oldest);
        // Entries are not removed when a login arrives, so stale ones are skipped here. A
        // connection whose password is being checked is not closed to make room.
        if (it == h.conns.end() || it->second.state != ConnState::awaitingLogin) continue;
        logInfo("connection " + std::to_string(oldest) + ": no login yet, closed to make room");
        closeConn(h, oldest);
        return true;
    }
    return false;
}

void hallOpened(Hall& h, ConnId conn, const std::string& address, Millis now) {
    ConnInfo ci;
    ci.address = address;
    h.conns[conn] = ci;
    // Counted by hand, because setState counts only changes from one state to another.
    ++h.pendingLogins;
    // The wait is the same for all, so the deque stays ordered by deadline as long as `now` does
    // not go back; hallTimer and hallDeadline look at its front alone.
    h.loginDeadlines.emplace_back(now + h.config.loginWaitMs, conn);
}

void hallFrame(Hall& h, ConnId conn, const wire::Frame& frame, Millis now) {
    auto it = h.conns.find(conn);
    if (it == h.conns.end()) return;
    ConnInfo& ci = it->second;
    const std::uint8_t command = frame[wire::offset::command];
    switch (ci.state) {
    case ConnState::awaitingLogin:
        if (command == static_cast<std::uint8_t>(wire::ClientCommand::Login)) {
            onLogin(h, conn, ci, frame, now);
        } else if (command == static_cast<std::uint8_t>(wire::ClientCommand::Rejoin)) {
            onRejoinFrame(h, conn, ci, frame, now);
        } else if (command == static_cast<std::uint8_t>(wire::ClientCommand::Watch)) {
            onWatchFrame(h, conn, ci, frame, now);
        } else if (command != static_cast<std::uint8_t>(wire::ClientCommand::KeepAlive)) {
            badFrame(h, conn, ci, "command " + std::to_string(command) + " before login, ignored");
        }
        return;
    case ConnState::authenticating:
        if (command != static_cast<std::uint8_t>(wire::ClientCommand::KeepAlive))
            badFrame(h, conn, ci, "frame during login, ignored");
        return;
    case ConnState::seated:
        onSeatedFrame(h, conn, ci, frame, now);
        return;
    case ConnState::watching:
        onSpectatorFrame(h, conn, ci, frame, now);
        return;
    case ConnState::closing:
        return;
    }
}

void hallClosed(Hall& h, ConnId conn, Millis now) {
    auto it = h.conns.find(conn);
    if (it == h.conns.end()) return;
    if (it->second.state == ConnState::watching) detachSpectator(h, conn, it->second);
    // A copy, since the entry is erased below while its account, table and seat are still needed.
    const ConnInfo ci = it->second;
    if (loggingIn(ci.state)) --h.pendingLogins;
    if (ci.state == ConnState::seated) --h.seatedPlayers;
    h.conns.erase(it);
    logInfo("connection " + std::to_string(conn) + " closed" +
            (ci.account.empty() ? std::string() : " (" + ci.account + ")"));
    // Connections that left, lost their seat or were replaced by a rejoin had their seat set to -1
    // and stop here. One closed for bad frames still has its seat and goes on.
    if (ci.seat < 0) return;
    auto t = h.tables.find(ci.table);
    if (t == h.tables.end()) return;
    t->second.conns[static_cast<std::size_t>(ci.seat)] = 0;
    h.store->write([account = ci.account](Store& store) {
        try {
            countDisconnect(store, account);
        } catch (const std::exception& ex) {
            logError(std::string("disconnect not counted: ") + ex.what());
        }
    });
    onDisconnect(t->second.table, ci.seat, now);
    drain(h, ci.table);
}

void hallAuthDone(Hall& h, AuthJob&& job, Millis now) {
    wipe(job.password);
    // This bookkeeping runs even if the connection has gone meanwhile; otherwise the slot would
    // stay taken and the checks behind it would never start.
    --h.authsRunning;
    authLeavesQueue(h, job.address);
    // Without a stored hash a failure means that hashing a new password did not work, which is not
    // a wrong guess and is not counted.
    if (!job.ok && !job.storedHash.empty()) {
        recordFailure(h, h.failedByAddress, job.address, now);
        recordFailure(h, h.failedByAccount, job.account, now);
    } else if (job.ok) {
        // A right password clears the account's failures but not those of the address.
        h.failedByAccount.erase(job.account);
    }
    // Comes after the failures are recorded, so that checks waiting for the same address or
    // account see the new delay.
    releaseAuths(h, now);
    auto it = h.conns.find(job.conn);
    if (it == h.conns.end() || it->second.state != ConnState::authenticating) return;
    ConnInfo& ci = it->second;
    if (!job.ok) {
        if (job.kind == AuthKind::rejoin)
            refuseRejoin(h, job.conn, "wrong password");
        else
            refuseLogin(h, job.conn, kVerificationFailed, "wrong password for " + job.account);
        return;
    }
    try {
        if (job.kind == AuthKind::watch) {
            startWatching(h, job, ci, now);
            return;
        }
        if (job.kind == AuthKind::rejoin) {
            for (auto& [id, e] : h.tables) {
                const int seat = seatOfAccount(e.table, job.account);
                if (seat < 0) continue;
                // Checked before anything changes: a refused rejoin leaves the seat and its
                // connection as they are.
                if (!mayRejoin(e.table, seat, job.rejoinKey, job.echoToken, now)) {
                    refuseRejoin(h, job.conn,
                                 "key, token or grace period do not match " + job.account +
                                     "'s seat");
                    return;
                }
                // The old connection may not have been noticed as dead yet: the owner's
                // rejoin (password, key and token checked) replaces it.
                if (const ConnId old = e.conns[static_cast<std::size_t>(seat)]; old != 0) {
                    // The old connection loses its seat before it closes; otherwise its hallClosed
                    // would disconnect the new owner.
                    e.conns[static_cast<std::size_t>(seat)] = 0;
                    if (auto oc = h.conns.find(old); oc != h.conns.end()) {
                        oc->second.seat = -1;
                        oc->second.table = 0;
                    }
                    closeConn(h, old);
                    // The table is told of the disconnect first, so that onRejoin below finds the
                    // seat absent, as after an ordinary drop.
                    onDisconnect(e.table, seat, now);
                }
                e.conns[static_cast<std::size_t>(seat)] = job.conn;
                setState(h, ci, ConnState::seated);
                ci.table = id;
                ci.seat = seat;
                recordLogin(h, job.account);
                onRejoin(e.table, seat, now);
                drain(h, id);
                return;
            }
            refuseRejoin(h, job.conn, job.account + " holds no seat to go back to");
            return;
        }
        if (job.storedHash.empty()) {
            // Two first logins with the same name can both pass the hash lookup while no account
            // exists. The one that comes second finds the account created and is refused.
            if (!h.store->ask([&job, coins = h.config.startCoins](Store& store) {
                    return createAccount(store, newProfile(job.account, coins), job.newHash);
                })) {
                refuseLogin(h, job.conn, wire::sub::startFailed,
                            "account " + job.account + " was just created");
                return;
            }
            logInfo("account " + job.account + " created");
        }
        if (h.config.seatedElsewhere && h.config.seatedElsewhere(job.account)) {
            refuseLogin(h, job.conn, wire::sub::startFailed,
                        job.account + " is at a table in another room");
            return;
        }
        if (!releaseAbsentSeat(h, job.account, now)) {
            refuseLogin(h, job.conn, wire::sub::startFailed,
                        job.account + " is already at a table");
            return;
        }
        recordLogin(h, job.account);
        const std::optional<Profile> profile =
            h.store->ask([&job](Store& store) { return loadProfile(store, job.account); });
        if (!profile) {
            refuseLogin(h, job.conn, wire::sub::startFailed, "account vanished");
            return;
        }
        std::int64_t relief = 0;
        // The tests run from left to right, so the store is asked for a grant only when the coins
        // fall short and relief is configured.
        if (profile->coins < minimumCoins(h.config.table) && h.config.relief > 0 &&
            h.store->ask([&job, amount = h.config.relief](Store& store) {
                return grantRelief(store, job.account, amount, unixDay());
            })) {
            relief = h.config.relief;
            logInfo(job.account + " gets the daily relief of " + std::to_string(relief) + " coins");
        }
        // The profile was loaded before the grant and still shows the old coins, so the relief is
        // passed on separately.
        seatAccount(h, job.conn, ci, *profile, relief, now);
    } catch (const std::exception& ex) {
        logError("login of " + job.account + " failed: " + ex.what());
        refuseLogin(h, job.conn, wire::sub::startFailed, "database error");
    }
}

void hallTimer(Hall& h, Millis now) {
    while (!h.loginDeadlines.empty() && h.loginDeadlines.front().first <= now) {
        const ConnId conn = h.loginDeadlines.front().second;
        h.loginDeadlines.pop_front();
        auto it = h.conns.find(conn);
        // A connection that has logged in since keeps its entry until its time comes and is passed
        // over here.
        if (it == h.conns.end() || it->second.state != ConnState::awaitingLogin) continue;
        logInfo("connection " + std::to_string(conn) + ": no login in time");
        closeConn(h, conn);
    }
    while (!h.schedule.empty() && h.schedule.begin()->first <= now) {
        const std::uint64_t id = h.schedule.begin()->second;
        // Taken out of both containers before onTimer; drain puts the table back with its next
        // deadline. If that is also due by `now`, the loop takes it in this same call.
        h.schedule.erase(h.schedule.begin());
        h.scheduled.erase(id);
        auto it = h.tables.find(id);
        if (it == h.tables.end()) continue;
        // Must come before onTimer, which may end the game: by then the phase has changed and the
        // break would not be set.
        if (it->second.botsOnly) keepBotsPlaying(it->second.table, now);
        onTimer(it->second.table, now);
        drain(h, id);
    }
}

Millis hallDeadline(const Hall& h) {
    // A result of -1 means there is nothing to wait for. As -1 is below any real time, it must not
    // reach std::min: with no table due and a login deadline at 9000, the answer is 9000.
    const Millis table = h.schedule.empty() ? -1 : h.schedule.begin()->first;
    if (h.loginDeadlines.empty()) return table;
    const Millis login = h.loginDeadlines.front().first;
    return table < 0 ? login : std::min(table, login);
}

void hallRecorded(Hall& h, StoreThread::Ticket ticket) {
    h.recorded = std::max(h.recorded, ticket);
    while (!h.heldBack.empty() && h.heldBack.front().ticket <= h.recorded) {
        HeldBack& held = h.heldBack.front();
        if (held.frame)
            h.out.push_back(Outbound{held.conn, *held.frame});
        else
            h.closing.push_back(held.conn);
        // deliver and closeAfterFrames count each entry they add, so the connection is found here.
        // At 0 it is removed, and its next frame goes straight to h.out, behind those just
        // released.
        if (auto it = h.heldBackFor.find(held.conn); --it->second == 0) h.heldBackFor.erase(it);
        h.heldBack.pop_front();
    }
}

HallCounts hallCounts(const Hall& h) {
    return HallCounts{h.seatedPlayers, h.tables.size()};
}

std::vector<TableListing> hallTableList(const Hall& h) {
    std::vector<TableListing> list;
    list.reserve(h.tables.size());
    for (const auto& entry : h.tables)
        list.push_back(entry.second.listing);
    return list;
}

bool hallSeats(const Hall& h, const std::string& account) {
    return std::any_of(h.tables.begin(), h.tables.end(), [&](const auto& entry) {
        return seatOfAccount(entry.second.table, account) >= 0;
    });
}

void hallShutdown(Hall& h) {
    // The ids are gathered first because drain may erase a table, which would break a loop over
    // the map.
    std::vector<std::uint64_t> ids;
    for (auto& [id, e] : h.tables) {
        noticeAll(e.table, kShutdownNotice);
        ids.push_back(id);
    }
    for (std::uint64_t id : ids)
        drain(h, id);
    for (auto& [conn, ci] : h.conns) {
        if (ci.state == ConnState::closing) continue;
        setState(h, ci, ConnState::closing);
        // A connection with frames still held back closes only after a later hallRecorded, so
        // store completions must still be passed on after this call.
        closeAfterFrames(h, conn);
    }
}

} // namespace vantrel::server
