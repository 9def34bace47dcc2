// The lobby's model: the room list as the platform sends it, the form's checks before a launch,
// the table's notices in words, and the choice between reconnecting and launching anew.
#include "app/app.h"
#include "lobby/lobby.h"

#include <gtest/gtest.h>

namespace vantrel::testing {
namespace {

// Unknown keys such as "extra" are passed over, and optional counts may be missing. Rooms are
// compared as whole values, so a field read into the wrong place fails the test.
TEST(LobbyRooms, TheListOfThePlatformIsRead) {
    const lobby::RoomList list = lobby::ParseRoomList(
        R"({"rooms":[{"name":"新手房","host":"127.0.0.1","port":7400,"stake":10,"turnSeconds":15,
            "seatedHumans":2,"tables":1,"extra":"ignored"},
           {"name":"高手房","host":"game.example","port":7401}]})");
    // This has to stop the test on failure, because the checks below index into the list and a
    // refused answer leaves it empty.
    ASSERT_TRUE(list.error.isEmpty()) << list.error.toStdString();
    ASSERT_EQ(list.rooms.size(), 2u);
    // The braces fill Room by position: name, host, port, then stake 10, turnSeconds 15,
    // seatedHumans 2 and tables 1. Reordering the members of Room would silently change what these
    // numbers mean.
    EXPECT_EQ(list.rooms[0], (lobby::Room{QStringLiteral("新手房"), QStringLiteral("127.0.0.1"),
                                          7400, 10, 15, 2, 1}));
    // The counts a room leaves out are none.
    EXPECT_EQ(list.rooms[1], (lobby::Room{.name = QStringLiteral("高手房"),
                                          .host = QStringLiteral("game.example"),
                                          .port = 7401}));
    // An empty array is a platform without rooms, which is a different case from a missing "rooms"
    // key, refused in the next test.
    EXPECT_TRUE(lobby::ParseRoomList(R"({"rooms":[]})").rooms.empty());
}

// Reading is all or nothing: one bad entry discards the whole answer, including the good rooms
// before it.
TEST(LobbyRooms, AnAnswerThatIsNoRoomListIsRefusedInWords) {
    // The check after the loop picks its answer by position: rows[16] is "a bad second room",
    // whose second port is null, and the refusal counts rooms from one. A row inserted before it
    // shifts that index.
    const struct {
        const char* name;
        QByteArray answer;
    } rows[] = {
        {"empty", ""},
        {"not JSON", "<html>502 Bad Gateway</html>"},
        {"cut short", R"({"rooms":[{"name":"a","host":"h","port":7400)"},
        {"an array", R"([{"name":"a","host":"h","port":7400}])"},
        {"no rooms", R"({"room":[]})"},
        {"rooms not an array", R"({"rooms":{"name":"a"}})"},
        {"a room not an object", R"({"rooms":[7]})"},
        {"no name", R"({"rooms":[{"host":"h","port":7400}]})"},
        {"a blank name", R"({"rooms":[{"name":"  ","host":"h","port":7400}]})"},
        {"no host", R"({"rooms":[{"name":"a","port":7400}]})"},
        {"no port", R"({"rooms":[{"name":"a","host":"h"}]})"},
        {"a port as text", R"({"rooms":[{"name":"a","host":"h","port":"7400"}]})"},
        {"a negative port", R"({"rooms":[{"name":"a","host":"h","port":-1}]})"},
        {"a broken port", R"({"rooms":[{"name":"a","host":"h","port":74.5}]})"},
        {"a huge stake", R"({"rooms":[{"name":"a","host":"h","port":1,"stake":1e300}]})"},
        {"tables as text", R"({"rooms":[{"name":"a","host":"h","port":1,"tables":"2"}]})"},
        {"a bad second room",
         R"({"rooms":[{"name":"a","host":"h","port":1},{"name":"b","host":"h","port":null}]})"},
    };
    for (const auto& row : rows) {
        const lobby::RoomList list = lobby::ParseRoomList(row.answer);
        // Both halves are needed. For "a bad second room" the first room is readable, so only the
        // check for an empty list shows that no partial result is handed out.
        EXPECT_FALSE(list.error.isEmpty()) << row.name;
        EXPECT_TRUE(list.rooms.empty()) << row.name;
    }
    // The sentence names the room and the field that is wrong.
    EXPECT_TRUE(
        lobby::ParseRoomList(rows[16].answer).error.contains(QStringLiteral("第 2 项的 port")));
}

// The tableList of a room is optional, but once present it is checked as strictly as the room
// itself.
TEST(LobbyRooms, TheTablesOfARoomAreReadForWatching) {
    const lobby::RoomList list = lobby::ParseRoomList(
        R"({"rooms":[{"name":"a","host":"h","port":1,"tableList":[
            {"id":3,"playing":true,"spectators":2,"players":["阿福","bob",null,"小虎"]},
            {"id":7,"players":["carol"]}]}]})");
    ASSERT_TRUE(list.error.isEmpty()) << list.error.toStdString();
    ASSERT_EQ(list.rooms.size(), 1u);
    // A table has four places. The null in table 3 stays as an empty name at its own place, so the
    // name after it does not move up. Table 7 gives one name and leaves out playing and
    // spectators, which gives three empty places, false and 0.
    const std::vector<lobby::TableListing> expected{
        {3, true, 2, {QStringLiteral("阿福"), QStringLiteral("bob"), {}, QStringLiteral("小虎")}},
        {7, false, 0, {QStringLiteral("carol"), {}, {}, {}}}};
    EXPECT_EQ(list.rooms[0].tableList, expected);
    for (
        const char* broken : {
            R"({"rooms":[{"name":"a","host":"h","port":1,"tableList":{}}]})",
            R"({"rooms":[{"name":"a","host":"h","port":1,"tableList":[7]}]})",
            R"({"rooms":[{"name":"a","host":"h","port":1,"tableList":[{"id":0}]}]})",
            R"({"rooms":[{"name":"a","host":"h","port":1,"tableList":[{"id":2.5}]}]})",
            R"({"rooms":[{"name":"a","host":"h","port":1,"tableList":[{"id":1,"spectators":-1}]}]})",
            R"({"rooms":[{"name":"a","host":"h","port":1,"tableList":[{"id":1,"players":[1]}]}]})",
            R"({"rooms":[{"name":"a","host":"h","port":1,"tableList":[{"id":1,
                 "players":["a","b","c","d","e"]}]}]})",
        }) {
        const lobby::RoomList refused = lobby::ParseRoomList(broken);
        // The room around each broken list is valid, so the refusal must come from tableList and
        // has to name it. The cases cover an id of 0 or 2.5, a negative spectator count, a number
        // as a player and a fifth player.
        EXPECT_TRUE(refused.error.contains(QStringLiteral("tableList"))) << broken;
        EXPECT_TRUE(refused.rooms.empty()) << broken;
    }
}

TEST(LobbyGames, TheRecentGamesAreReadAndABrokenListRefused) {
    const lobby::RecentGames list = lobby::ParseRecentGames(
        R"({"games":[{"id":17,"room":"新手房","table":3,"ended":"2026-12-15 02:10:33",
            "players":["bob","阿福","小虎","金花"],"won":false,"coins":-40}]})");
    ASSERT_TRUE(list.error.isEmpty()) << list.error.toStdString();
    // Filled by position: id, room, table, ended, players, won, coins. The end time stays the text
    // that was sent, and coins may be negative, as a lost game needs.
    const lobby::RecentGame expected{17,
                                     QStringLiteral("新手房"),
                                     3,
                                     QStringLiteral("2026-12-15 02:10:33"),
                                     {QStringLiteral("bob"), QStringLiteral("阿福"),
                                      QStringLiteral("小虎"), QStringLiteral("金花")},
                                     false,
                                     -40};
    ASSERT_EQ(list.games.size(), 1u);
    EXPECT_EQ(list.games[0], expected);
    // JSON types are not converted into each other here: 1 is not accepted for true, nor a string
    // for the array of players. An empty answer and a bare array are refused too, since the list
    // must sit under "games".
    for (const char* broken : {
             "",
             "[]",
             R"({"games":{}})",
             R"({"games":[{"id":0,"table":1,"players":[],"won":true,"coins":0}]})",
             R"({"games":[{"id":1,"table":1,"players":[],"won":1,"coins":0}]})",
             R"({"games":[{"id":1,"table":1,"players":"bob","won":true,"coins":0}]})",
             R"({"games":[{"id":1,"table":1,"players":[],"won":true,"coins":0.5}]})",
         }) {
        const lobby::RecentGames refused = lobby::ParseRecentGames(broken);
        EXPECT_FALSE(refused.error.isEmpty()) << broken;
        EXPECT_TRUE(refused.games.empty()) << broken;
    }
}

// Shared by the form tests below. Its name, host and port appear literally in the lines they
// expect, so changing one means changing those strings as well.
const lobby::Room kRoom{
    .name = QStringLiteral("新手房"), .host = QStringLiteral("10.0.0.5"), .port = 7400};

// The smallest form that passes the checks. The connect mode keeps its default, which appears as 0
// in the launch line.
lobby::LobbyForm DirectForm() {
    lobby::LobbyForm form;
    form.account = "alice";
    form.password = "pw";
    return form;
}

// Adds a complete proxy to the direct form, so that a test can spoil one field and know which one
// caused the refusal. The port is text, as typed, and is only checked when a plan is made.
lobby::LobbyForm ProxyForm() {
    lobby::LobbyForm form = DirectForm();
    form.connectMode = lobby::kProxyConnection;
    form.proxyHost = "127.0.0.1";
    form.proxyPort = "1080";
    form.proxyUser = "u";
    form.proxyPassword = "pp";
    return form;
}

// The plan takes the account and proxy from the form, the server and room name from the room, and
// the titles from the settings. The line is thirteen fields, each followed by "$".
TEST(LobbyForm, ARoomAndTheFormMakeTheLine) {
    lobby::LaunchSettings titles;
    titles.lobbyTitle = "大厅";
    titles.windowCaption = "桌子";
    lobby::LobbyForm direct = DirectForm();
    // Proxy fields typed but not chosen stay off the line.
    direct.proxyHost = "127.0.0.1";
    direct.proxyPort = "1080";
    direct.proxyPassword = "unused";
    // Becomes the 1 in the eleventh field; the proxied form below leaves it unset and gets 0
    // there.
    direct.hosted = true;
    const lobby::SitDownPlan plan = lobby::PlanSitDown(direct, kRoom, titles);
    ASSERT_TRUE(plan.refusal.isEmpty()) << plan.refusal.toStdString();
    // With connect mode 0 the proxy host, user and password are empty and the proxy port is 0,
    // although the form holds values for three of them. The fields keep their places, because the
    // reader finds each one by counting separators.
    EXPECT_EQ(lobby::BuildLaunchLine(plan.launch),
              "alice$pw$10.0.0.5$7400$新手房$0$$0$$$1$大厅$桌子$");
    const lobby::SitDownPlan proxied = lobby::PlanSitDown(ProxyForm(), kRoom, titles);
    ASSERT_TRUE(proxied.refusal.isEmpty()) << proxied.refusal.toStdString();
    EXPECT_EQ(lobby::BuildLaunchLine(proxied.launch),
              "alice$pw$10.0.0.5$7400$新手房$5$127.0.0.1$1080$u$pp$0$大厅$桌子$");
    // Reading the line back with the client's own parser ties the two sides together, so a change
    // of field order on one side alone is caught.
    const auto parsed = app::ParseLaunchLine(lobby::BuildLaunchLine(proxied.launch));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->proxyPassword, "pp");
}

// A spectator's line is a shorter form with its own plan function, so it is checked both as text
// and through the client's parser.
TEST(LobbyForm, WatchingMakesASpectatorsLineTheClientReads) {
    lobby::LaunchSettings titles;
    lobby::LobbyForm form = DirectForm();
    form.hosted = true; // nothing is played for a spectator
    const lobby::SitDownPlan plan = lobby::PlanWatch(form, kRoom, 3, titles);
    ASSERT_TRUE(plan.refusal.isEmpty()) << plan.refusal.toStdString();
    // Six fields with no closing "$": the table number stands where a player's line has the
    // connect mode. There is no place for a proxy, the hosted flag or the titles.
    EXPECT_EQ(lobby::BuildLaunchLine(plan.launch), "alice$pw$10.0.0.5$7400$新手房$3");
    EXPECT_FALSE(plan.launch.hosted);
    // The client reads it as a spectator's line for that table.
    const auto parsed = app::ParseLaunchLine(lobby::BuildLaunchLine(plan.launch));
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->watch);
    EXPECT_EQ(parsed->watchedTable, 3);
    EXPECT_EQ(parsed->serverPort, 7400);
    // Watching another table of the same room is another line: the running client is replaced.
    EXPECT_NE(lobby::PlanWatch(form, kRoom, 4, titles).launch, plan.launch);
    // Refused here are a form that chooses a proxy, since the short line cannot carry one, and
    // table 0, since table numbers start at 1.
    EXPECT_FALSE(lobby::PlanWatch(ProxyForm(), kRoom, 3, titles).refusal.isEmpty());
    EXPECT_FALSE(lobby::PlanWatch(form, kRoom, 0, titles).refusal.isEmpty());
    // A copy of the accepted form with one field emptied, so the account alone can be the reason
    // for the refusal.
    lobby::LobbyForm noAccount = form;
    noAccount.account.clear();
    EXPECT_FALSE(lobby::PlanWatch(noAccount, kRoom, 3, titles).refusal.isEmpty());
}

TEST(LobbyForm, WhatTheLineCannotCarryIsRefusedBeforeALaunch) {
    // Each row differs from an accepted plan in one value, either the room's port or one field of
    // the form. The last column is a fragment of the expected sentence, so the rest of the wording
    // can change freely.
    const struct {
        const char* name;
        int roomPort;
        lobby::LobbyForm form;
        const char* says; // part of the refusal
    } rows[] = {
        {"room port 0", 0, DirectForm(), "须为 1 到 32767"},
        {"room port 32768", 32768, DirectForm(), "须为 1 到 32767"},
        {"room port 65535", 65535, DirectForm(), "须为 1 到 32767"},
        {"no account", 7400,
         [] {
             // The lambda is called on the spot, which lets a form with one altered field be
             // written inside the table's initialiser.
             auto f = DirectForm();
             f.account.clear();
             return f;
         }(),
         "账号"},
        {"proxy without host", 7400,
         [] {
             auto f = ProxyForm();
             f.proxyHost.clear();
             return f;
         }(),
         "代理服务器的地址"},
        {"proxy port not a number", 7400,
         [] {
             // Digits with a blank between them must be refused as a whole; reading only the
             // leading 10 would connect to another port.
             auto f = ProxyForm();
             f.proxyPort = "10 80";
             return f;
         }(),
         "须为 1 到 32767"},
        {"proxy port empty", 7400,
         [] {
             auto f = ProxyForm();
             f.proxyPort.clear();
             return f;
         }(),
         "须为 1 到 32767"},
        {"proxy port 0", 7400,
         [] {
             auto f = ProxyForm();
             f.proxyPort = "0";
             return f;
         }(),
         "须为 1 到 32767"},
        {"proxy port 65535", 7400,
         [] {
             // A valid TCP port, yet beyond the 32767 that a launch line may carry.
             auto f = ProxyForm();
             f.proxyPort = "65535";
             return f;
         }(),
         "须为 1 到 32767"},
        {"the separator in the password", 7400,
         [] {
             // "$" separates the fields of the line, so one inside a value would shift every field
             // after it. The refusal names the field, which tells the player what to change.
             auto f = DirectForm();
             f.password = "a$b";
             return f;
         }(),
         "密码中含有字符“$”"},
        {"the separator in the proxy user", 7400,
         [] {
             auto f = ProxyForm();
             f.proxyUser = "$";
             return f;
         }(),
         "代理用户中含有字符“$”"},
    };
    for (const auto& row : rows) {
        // Only the port comes from the row; name and host stay those of the shared room, so they
        // cannot cause the refusal.
        const lobby::Room room{.name = kRoom.name, .host = kRoom.host, .port = row.roomPort};
        const QString refusal = lobby::PlanSitDown(row.form, room, {}).refusal;
        EXPECT_TRUE(refusal.contains(QString::fromUtf8(row.says)))
            << row.name << ": " << refusal.toStdString();
    }
    // The room's name comes from the platform rather than from the form, but it goes on the same
    // line and is held to the same rule.
    const lobby::Room separated{.name = QStringLiteral("房$间"), .host = kRoom.host, .port = 7400};
    EXPECT_TRUE(
        lobby::PlanSitDown(DirectForm(), separated, {}).refusal.contains(QStringLiteral("房间名")));
}

// The platform's address is not part of a launch line, so its port may go up to 65535. In
// "[::1]:8080" the colons inside the brackets must not be taken for the one before the port.
TEST(LobbyForm, ThePlatformServerIsAHostAndAPort) {
    const struct {
        const char* given;
        const char* address; // empty: refused
    } rows[] = {
        {"127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"platform.example:80", "http://platform.example:80"},
        {"[::1]:8080", "http://[::1]:8080"},
        {"127.0.0.1:0", ""},
        {"127.0.0.1:65536", ""},
        {"127.0.0.1:http", ""},
        {":8080", ""},
        {" :8080", ""},
    };
    for (const auto& row : rows) {
        const auto split = lobby::SplitHostPort(QString::fromUtf8(row.given));
        // A failed split becomes a refused address, so text without a usable colon and a port out
        // of range meet the same two expectations below.
        const lobby::WebAddress web = split ? lobby::PlatformWebAddress(split->first, split->second)
                                            : lobby::WebAddress{{}, QStringLiteral("no colon")};
        EXPECT_EQ(web.address, QString::fromUtf8(row.address)) << row.given;
        // Exactly one of address and refusal is filled: a caller may test either one to learn the
        // outcome.
        EXPECT_EQ(web.refusal.isEmpty(), *row.address != '\0') << row.given;
    }
    EXPECT_FALSE(lobby::SplitHostPort(QStringLiteral("127.0.0.1")));
}

// The table's messages of one whole visit, in order, with where the table stands after each and
// what the status line says.
TEST(LobbyNotices, TheTableIsFollowedAndToldInWords) {
    using lobby::TablePhase;
    // Both carry the same message number and differ only in the value after it, so the phase
    // functions must look at that value: minimising leaves the phase alone, while restoring means
    // the player has left the table.
    const platform::WindowMessage restore{platform::kSysCommand, platform::kScRestore, 0};
    const platform::WindowMessage minimise{platform::kSysCommand, platform::kScMinimize, 0};
    // The rows form one sequence: each starts in the phase the row before it left, so they cannot
    // be reordered. The connecting notice means kConnecting at first, but kReconnecting once the
    // table was seated.
    const struct {
        platform::WindowMessage message;
        TablePhase after;
        const char* says; // empty: the status line stays
    } story[] = {
        {{lobby::kConnectingNotice, 0, 0}, TablePhase::kConnecting, "正在连接游戏服务器"},
        {{lobby::kConnectingNotice, 0, 0}, TablePhase::kConnecting, "正在连接游戏服务器"},
        {{lobby::kReadyNotice, 0, 0}, TablePhase::kSeated, "正在登录"},
        {minimise, TablePhase::kSeated, ""},
        {{lobby::kReadyNotice, 0, 0}, TablePhase::kSeated, "已登录"},
        {{lobby::kConnectingNotice, 0, 0}, TablePhase::kReconnecting, "正在重新连接"},
        {{lobby::kConnectingNotice, 0, 0}, TablePhase::kReconnecting, "正在重新连接"},
        {{lobby::kReadyNotice, 0, 0}, TablePhase::kSeated, "已重新连接"},
        {{lobby::kInGameReply, 0, 0}, TablePhase::kSeated, "正在进行"},
        {{lobby::kNotLoggedInReply, 0, 0}, TablePhase::kSeated, "还没有登录"},
        {restore, TablePhase::kLeft, "可以重新入座"},
        {{lobby::kLeaveReply, 0, 0}, TablePhase::kLeft, "离开游戏桌"},
        {{0x1234, 0, 0}, TablePhase::kLeft, ""},
    };
    TablePhase phase = TablePhase::kNone;
    for (const auto& step : story) {
        // The sentence is asked for before the phase moves on, because it depends on the phase the
        // message arrives in. The ready notice reads as logging in from kConnecting, as logged in
        // from kSeated and as reconnected from kReconnecting. Swapping the two calls would lose
        // these differences.
        const QString sentence = lobby::NoticeSentence(phase, step.message);
        phase = lobby::NextTablePhase(phase, step.message);
        const QString at = QStringLiteral("0x%1").arg(step.message.number, 0, 16);
        EXPECT_EQ(phase, step.after) << at.toStdString();
        // This decides the rows with an empty text, since every string contains the empty one and
        // the next check passes for them whatever the sentence is.
        EXPECT_EQ(sentence.isEmpty(), *step.says == '\0') << at.toStdString();
        EXPECT_TRUE(sentence.contains(QString::fromUtf8(step.says))) << at.toStdString();
        EXPECT_FALSE(sentence.contains(QStringLiteral("0x"))) << at.toStdString();
    }
    // Without a table the lobby restored by hand says nothing.
    EXPECT_TRUE(lobby::NoticeSentence(TablePhase::kNone, restore).isEmpty());
}

// The choice rests on the phase first. While the table is seated, connecting or reconnecting it is
// simply shown, whatever is wanted; only after it was left do the settings decide between
// reconnecting and relaunching.
TEST(LobbyNotices, SittingDownAgainReconnectsTheSameTableAndRelaunchesForAnother) {
    using lobby::SitDownChoice;
    using lobby::TablePhase;
    lobby::LaunchSettings same;
    lobby::LaunchSettings otherRoom;
    otherRoom.roomTitle = "高手房";
    otherRoom.serverPort = 7401;
    lobby::LaunchSettings otherPassword;
    otherPassword.password = "changed";
    const struct {
        // Empty when no client runs, as in the first row, where there is nothing to compare and a
        // launch is the only choice.
        std::optional<lobby::LaunchSettings> running;
        TablePhase phase;
        lobby::LaunchSettings wanted;
        SitDownChoice choice;
    } rows[] = {
        {{}, TablePhase::kNone, same, SitDownChoice::kLaunch},
        {same, TablePhase::kLeft, same, SitDownChoice::kReconnect},
        {same, TablePhase::kLeft, otherRoom, SitDownChoice::kRelaunch},
        // The waiting client logs in with the password it was launched with.
        {same, TablePhase::kLeft, otherPassword, SitDownChoice::kRelaunch},
        {same, TablePhase::kSeated, same, SitDownChoice::kShowTable},
        {same, TablePhase::kSeated, otherRoom, SitDownChoice::kShowTable},
        {same, TablePhase::kConnecting, otherRoom, SitDownChoice::kShowTable},
        {same, TablePhase::kReconnecting, otherRoom, SitDownChoice::kShowTable},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(lobby::ChooseSitDown(rows[i].running, rows[i].phase, rows[i].wanted),
                  rows[i].choice)
            << "row " << i;
}

// Add returns the lines to write now. It writes the first line of a run at once and holds back the
// repeats, so 1.200 and 1.400 come out as one line, with the last time and a count of 2, when the
// key changes at 1.600.
TEST(LobbyNotices, ARunOfTheSameMessageIsFoldedInTheLog) {
    lobby::RepeatFold fold;
    QStringList written;
    const QStringList lines{QStringLiteral("1.000 0x16"),  QStringLiteral("1.200 0x16"),
                            QStringLiteral("1.400 0x16"),  QStringLiteral("1.600 0x303"),
                            QStringLiteral("1.700 0x303"), QStringLiteral("1.800 client-exit")};
    // The key is the line without its leading time, since two lines with different times would
    // otherwise never match.
    for (const QString& line : lines)
        written << fold.Add(line.section(' ', 1), line);
    // Writes out a run that is still held back at the end. Here client-exit has already ended the
    // last run, so nothing is added.
    written << fold.Flush();
    EXPECT_EQ(written,
              (QStringList{QStringLiteral("1.000 0x16"),
                           QStringLiteral("1.400 0x16 (repeated 2 times after the line above)"),
                           QStringLiteral("1.600 0x303"),
                           QStringLiteral("1.700 0x303 (repeated 1 times after the line above)"),
                           QStringLiteral("1.800 client-exit")}));
    // Lines without a key are never folded.
    EXPECT_EQ(fold.Add({}, QStringLiteral("a")), QStringList{QStringLiteral("a")});
    // The second call is the telling one: were the empty key treated like any other, this line
    // would be held back and the result empty.
    EXPECT_EQ(fold.Add({}, QStringLiteral("a")), QStringList{QStringLiteral("a")});
}

} // namespace
} // namespace vantrel::testing
