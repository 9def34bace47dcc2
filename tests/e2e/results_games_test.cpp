// Three whole games in a row of the real client against the reference server with three bots:
// after each game the client prints its settlement report with the money its table shows, which
// must equal the server's: the database for the player's account, the server's settlement line
// for the bots (they are not accounts). The records file in the program folder holds one section
// per game.
#include "game_server.h"
#include "platform/platform.h"
#include "profile/profile.h"
#include "support.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <map>

namespace vantrel::testing {
namespace {

constexpr const char* kAccount = "resultplayer";

// The coins the player's account holds in the server's database now.
std::int64_t StoredCoins(const QString& database) {
    SQLite::Database db(database.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement query(db, "SELECT coins FROM accounts WHERE name = ?");
    query.bind(1, kAccount);
    return query.executeStep() ? query.getColumn(0).getInt64() : -1;
}

// The money lines "[name] 123金币" of report `game` in the client's output, by name.
std::map<QString, QString> ReportedMoney(const QStringList& lines, int game) {
    std::map<QString, QString> money;
    const QRegularExpression header(QStringLiteral("^\\[(.*)\\] (.*)$"));
    qsizetype at = lines.indexOf(QStringLiteral("战绩板 ") + QString::number(game));
    for (++at; at > 0 && at < lines.size() && !lines[at].startsWith(QStringLiteral("战绩板"));
         ++at) {
        const QRegularExpressionMatch match = header.match(lines[at]);
        if (match.hasMatch()) money[match.captured(1)] = match.captured(2);
    }
    return money;
}

// The bots' coins after game `game` from the server's log, by nickname.
std::map<QString, QString> BotMoney(const QString& log, int game) {
    std::map<QString, QString> nicknames; // account -> nickname
    const QRegularExpression seated(QStringLiteral("bot (\\S+) \\((.*)\\) takes seat"));
    for (auto it = seated.globalMatch(log); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        nicknames[match.captured(1)] = match.captured(2);
    }
    std::map<QString, QString> money;
    const QRegularExpression settled(QStringLiteral("game %1 won by .*").arg(game));
    const QString line = settled.match(log).captured(0);
    const QRegularExpression seat(QStringLiteral("(\\S+) [+-]\\d+ =(\\d+)"));
    for (auto it = seat.globalMatch(line); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (nicknames.count(match.captured(1)) != 0)
            money[nicknames[match.captured(1)]] = match.captured(2) + QStringLiteral("金币");
    }
    return money;
}

TEST(ResultsGames, ThreeGamesGiveThreeReportsThreeRecordsAndTheServersMoney) {
    QTemporaryDir folder;
    GameServer server(folder.path(), 11, 0);
    ASSERT_NE(server.port, 0) << server.Log().toStdString();
    const QString database = server.Database();
    const std::filesystem::path records = platform::ProgramDir() / "info.qv";
    std::filesystem::remove(records);
    qputenv("VANTREL_SETTLEMENT_PRINT", "1");
    LobbyProcess lobby({QStringLiteral("--client"), ClientProgram(), QStringLiteral("--hosted"),
                        QStringLiteral("--server-port"), QString::number(server.port),
                        QStringLiteral("--account"), QString::fromUtf8(kAccount)},
                       QStringLiteral("Halvorn"), {QStringLiteral("pw123456")});
    for (int game = 1; game <= 3; ++game) {
        const QString report = QStringLiteral("战绩板 ") + QString::number(game);
        const bool shown = WaitFor(
            [&] {
                const QStringList lines = lobby.Lines();
                return lines.contains(report) ||
                       lines.join('\n').contains(QStringLiteral("client-exit"));
            },
            200000);
        ASSERT_TRUE(shown && lobby.Lines().contains(report))
            << lobby.Lines().join('\n').toStdString();
        // The next game settles a minute later at the earliest: the database and the log hold
        // this game's money now.
        const std::int64_t stored = StoredCoins(database);
        WaitFor([&] { return server.Log().contains(QStringLiteral("game %1 won by").arg(game)); });

        const std::map<QString, QString> shownMoney = ReportedMoney(lobby.Lines(), game);
        ASSERT_EQ(shownMoney.size(), 4u) << lobby.Lines().join('\n').toStdString();
        ASSERT_EQ(shownMoney.count(QString::fromUtf8(kAccount)), 1u);
        EXPECT_EQ(shownMoney.at(QString::fromUtf8(kAccount)),
                  QString::number(stored) + QStringLiteral("金币"))
            << "game " << game;
        const std::map<QString, QString> bots = BotMoney(server.Log(), game);
        ASSERT_EQ(bots.size(), 3u) << server.Log().toStdString();
        for (const auto& [nickname, coins] : bots) {
            ASSERT_EQ(shownMoney.count(nickname), 1u) << nickname.toStdString();
            EXPECT_EQ(shownMoney.at(nickname), coins)
                << "game " << game << " " << nickname.toStdString();
        }
    }
    qunsetenv("VANTREL_SETTLEMENT_PRINT");

    EXPECT_TRUE(lobby.Lines().join('\n').contains(QStringLiteral("房间条数：")));
    profile::classIniFile ini;
    ini.INIFileName = records.string();
    for (const char* section : {"juNum:1", "juNum:2", "juNum:3"}) {
        EXPECT_FALSE(ini.GetIniKey(section, "name( 0 )").empty()) << section;
        EXPECT_NE(ini.GetIniKey(section, "count( 0 )"), "") << section;
    }
}

} // namespace
} // namespace vantrel::testing
