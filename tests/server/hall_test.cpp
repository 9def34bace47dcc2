// The hall without sockets: the login deadline, the bounded password-check queue and the
// throttle on failed logins, with time passed in and the checks run by the test.
#include "hall.h"
#include "protocol/wire/wire.h"
#include "scripted_client.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace vantrel::server {
namespace {

constexpr std::uint8_t kVerificationFailed = 3;

struct HallHarness {
    testing::TempDir dir;
    std::unique_ptr<StoreThread> store;
    Hall hall;
    ConnId next = 1;

    explicit HallHarness(HallConfig config = {}) {
        Store accounts = openStore(dir.path + "/server.db");
        config.hashOps = 1;
        config.hashMemoryKiB = 64;
        for (const char* name : {"bob", "cat", "a1", "a2", "a3", "a4", "a5", "a6"})
            createAccount(accounts, newProfile(name, 10000), hashPassword("right", 1, 64));
        store = std::make_unique<StoreThread>(std::move(accounts));
        hall = makeHall(config, *store);
    }
    ConnId open(const std::string& address, Millis now) {
        const ConnId c = next++;
        hallOpened(hall, c, address, now);
        return c;
    }
    // A fresh connection from `address` that sends a login at once.
    ConnId login(const std::string& address, const std::string& account,
                 const std::string& password, Millis now) {
        const ConnId c = open(address, now);
        wire::Login l;
        l.account = account;
        l.password = password;
        hallFrame(hall, c, wire::Encode(l), now);
        return c;
    }
    // Runs the checks handed to the worker, in order, as the hashing thread does; with
    // `untilNoneLeft`, also those handed out meanwhile.
    void runChecks(Millis now, bool untilNoneLeft = true) {
        do {
            std::vector<AuthJob> jobs;
            jobs.swap(hall.authJobs);
            for (AuthJob& job : jobs) {
                runAuth(job);
                hallAuthDone(hall, std::move(job), now);
            }
        } while (untilNoneLeft && !hall.authJobs.empty());
    }
    // The result of the LoginReply queued for the connection; -1 when none is.
    int reply(ConnId c) const {
        for (const Outbound& o : hall.out)
            if (o.conn == c && o.frame[wire::offset::command] ==
                                   static_cast<std::uint8_t>(wire::ServerCommand::LoginReply))
                return wire::Decode<wire::LoginReply>(o.frame)->result;
        return -1;
    }
    bool queued(ConnId c) const {
        return std::any_of(hall.authJobs.begin(), hall.authJobs.end(),
                           [c](const AuthJob& j) { return j.conn == c; });
    }
    bool closing(ConnId c) const {
        return std::find(hall.closing.begin(), hall.closing.end(), c) != hall.closing.end();
    }
};

TEST(Hall, AConnectionThatDoesNotLogInIsClosedAtTheDeadlineWhateverItSends) {
    HallHarness h;
    const Millis wait = h.hall.config.loginWaitMs;
    const ConnId idle = h.open("10.0.0.1", 0);
    const ConnId player = h.login("10.0.0.2", "bob", "right", 0);
    h.runChecks(0);
    ASSERT_EQ(h.reply(player), wire::sub::loginAccepted);
    wire::Frame keepAlive{};
    keepAlive[wire::offset::command] = static_cast<std::uint8_t>(wire::ClientCommand::KeepAlive);
    for (Millis t = 1000; t < wait; t += 3000)
        hallFrame(h.hall, idle, keepAlive, t);
    ASSERT_GE(hallDeadline(h.hall), 0);
    EXPECT_LE(hallDeadline(h.hall), wait);
    hallTimer(h.hall, wait - 1);
    EXPECT_FALSE(h.closing(idle));
    hallTimer(h.hall, wait);
    EXPECT_TRUE(h.closing(idle));
    EXPECT_FALSE(h.closing(player)) << "a player who logged in stays";
}

TEST(Hall, AWrongPasswordFloodFromOneAddressDoesNotDelayALoginFromAnother) {
    HallHarness h;
    const HallConfig& config = h.hall.config;
    std::vector<ConnId> flood;
    for (int i = 0; i < 40; ++i)
        flood.push_back(h.login("10.0.0.1", "bob", "wrong" + std::to_string(i), 0));
    const ConnId good = h.login("10.0.0.2", "cat", "right", 0);
    EXPECT_LE(h.hall.authJobs.size(), config.authsAtOnce);
    const auto busy = std::count_if(flood.begin(), flood.end(), [&](ConnId c) {
        return h.reply(c) == wire::sub::startFailed && h.closing(c);
    });
    EXPECT_EQ(busy, 40 - static_cast<std::ptrdiff_t>(config.maxPendingAuthPerAddress))
        << "what one address sends past its share of the queue is told to come back";
    h.runChecks(0, false); // the checks the worker holds already
    EXPECT_TRUE(h.queued(good)) << "the other address's turn comes next";
    EXPECT_LE(h.hall.authJobs.size(), config.authsAtOnce);
    h.runChecks(0, false);
    EXPECT_EQ(h.reply(good), wire::sub::loginAccepted);
}

TEST(Hall, AFullPasswordCheckQueueAnswersBusy) {
    HallConfig config;
    config.maxPendingAuth = 4;
    HallHarness h(config);
    std::vector<ConnId> conns;
    for (int i = 0; i < 5; ++i)
        conns.push_back(
            h.login("10.0.1." + std::to_string(i), "a" + std::to_string(i + 1), "right", 0));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(h.reply(conns[i]), -1) << "waits for its check";
    EXPECT_EQ(h.reply(conns[4]), wire::sub::startFailed);
    EXPECT_TRUE(h.closing(conns[4]));
    h.runChecks(0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(h.reply(conns[i]), wire::sub::loginAccepted);
    const ConnId later = h.login("10.0.1.4", "a5", "right", 0);
    h.runChecks(0);
    EXPECT_EQ(h.reply(later), wire::sub::loginAccepted) << "room again once the checks are done";
}

TEST(Hall, TheDelayAfterFailedLoginsGrowsUpToItsCap) {
    const LoginThrottle t;
    EXPECT_EQ(loginDelay(t, 0), 0);
    EXPECT_EQ(loginDelay(t, t.freeFailures - 1), 0);
    EXPECT_EQ(loginDelay(t, t.freeFailures), t.firstDelayMs);
    EXPECT_EQ(loginDelay(t, t.freeFailures + 1), 2 * t.firstDelayMs);
    EXPECT_EQ(loginDelay(t, t.freeFailures + 1000), t.maxDelayMs);
}

// Failed logins from one address (each to another account) or to one account (each from
// another address) hold that address or account back, even with the right password, until
// the delay has passed; others are not held back.
TEST(Hall, RepeatedFailuresHoldBackTheAddressOrTheAccountForAGrowingDelay) {
    struct Row {
        const char* name;
        bool byAddress;
    };
    for (const Row& row : {Row{"one address", true}, Row{"one account", false}}) {
        SCOPED_TRACE(row.name);
        HallHarness h;
        const LoginThrottle& t = h.hall.config.throttle;
        const auto address = [&](int i) {
            return row.byAddress ? std::string("10.0.0.1") : "10.0.2." + std::to_string(i);
        };
        const auto account = [&](int i) {
            return row.byAddress ? "a" + std::to_string(i % 6 + 1) : std::string("bob");
        };
        Millis now = 0;
        const int failures = t.freeFailures + 2;
        for (int i = 0; i < failures; ++i) {
            const ConnId c = h.login(address(i), account(i), "wrong", now);
            h.runChecks(now);
            ASSERT_EQ(h.reply(c), kVerificationFailed) << "failure " << i;
            now += loginDelay(t, i + 1);
        }
        const ConnId held = h.login(address(failures), account(failures), "right", now - 1);
        EXPECT_FALSE(h.queued(held)) << "no password is checked while held back";
        EXPECT_EQ(h.reply(held), wire::sub::startFailed);
        const ConnId other = h.login("10.0.3.1", "cat", "right", now - 1);
        h.runChecks(now - 1);
        EXPECT_EQ(h.reply(other), wire::sub::loginAccepted);
        const ConnId after = h.login(address(failures), account(failures), "right", now);
        h.runChecks(now);
        EXPECT_EQ(h.reply(after), wire::sub::loginAccepted);
    }
}

TEST(Hall, TheCountersFollowSeatsTakenAndGivenUpButNotRefusedLogins) {
    HallHarness h;
    EXPECT_EQ(hallCounts(h.hall), (HallCounts{0, 0}));
    const ConnId bob = h.login("10.0.0.1", "bob", "right", 0);
    h.login("10.0.0.2", "cat", "wrong", 0);
    const ConnId a1 = h.login("10.0.0.3", "a1", "right", 0);
    h.runChecks(0);
    EXPECT_EQ(hallCounts(h.hall), (HallCounts{2, 1}));
    hallClosed(h.hall, a1, 10);
    EXPECT_EQ(hallCounts(h.hall), (HallCounts{1, 1})) << "a dropped player's seat waits, unheld";
    const int seat = h.hall.conns.at(bob).seat;
    hallFrame(h.hall, bob, wire::Encode(wire::ReadyOrLeave{seatCode(seat), wire::sub::leave}), 20);
    EXPECT_EQ(hallCounts(h.hall), (HallCounts{0, 1}))
        << "the dropped player's seat keeps the table";
    hallClosed(h.hall, bob, 30);
    EXPECT_EQ(hallCounts(h.hall), (HallCounts{0, 1}))
        << "a closing connection is not counted twice";
}

TEST(Hall, AnAccountSeatedInAnotherRoomIsToldToComeBackLater) {
    HallConfig config;
    config.seatedElsewhere = [](const std::string& account) { return account == "bob"; };
    HallHarness h(config);
    const ConnId bob = h.login("10.0.0.1", "bob", "right", 0);
    const ConnId cat = h.login("10.0.0.2", "cat", "right", 0);
    h.runChecks(0);
    EXPECT_EQ(h.reply(bob), wire::sub::startFailed);
    EXPECT_TRUE(h.closing(bob));
    EXPECT_FALSE(hallSeats(h.hall, "bob"));
    EXPECT_EQ(h.reply(cat), wire::sub::loginAccepted);
    EXPECT_TRUE(hallSeats(h.hall, "cat"));
}

} // namespace
} // namespace vantrel::server
