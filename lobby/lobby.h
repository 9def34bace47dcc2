// The lobby's model, without widgets: what it launches the client with, the log of what it
// receives, the room list, the form's checks, and how it follows and answers the table.
#pragma once

#include "game/lobby_messages.h"
#include "platform/platform.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::lobby {

// The thirteen fields the lobby hands the table client, in their order on the line.
struct LaunchSettings {
    std::string account = "player1";
    std::string password = "secret";
    std::string serverHost = "127.0.0.1";
    int serverPort = 7400;
    std::string roomTitle = "新手房";
    int connectMode = 0;
    std::string proxyHost;
    int proxyPort = 0;
    std::string proxyUser;
    std::string proxyPassword;
    bool hosted = false;
    std::string lobbyTitle = "Halvorn";
    std::string windowCaption = "Vantrel";
    // Above 0: the number of the table to watch. The line is then a spectator's: the first five
    // fields, each ended by "$", and the number after them with no "$"; the client connects
    // directly and plays nothing.
    int watchTable = 0;
    bool operator==(const LaunchSettings&) const = default;
};

// Every field ended by "$", the last one too; a spectator's line as LaunchSettings says.
std::string BuildLaunchLine(const LaunchSettings& settings);

// The ports as the lobby's own command line gives them, before they go on the line.
struct PortTexts {
    std::string server = "7400";
    std::optional<std::string> proxy; // absent when not given
};
// Puts the ports into `settings` (its connection mode already set) and returns the sentence that
// refuses the launch when the line cannot carry one of them, empty when it can. The line holds
// ports as signed 16-bit numbers and port 0 reaches nothing, so a port is a number from 1 to
// 32767; only a proxy port that no connection uses may stay 0.
QString ApplyPorts(const PortTexts& ports, LaunchSettings& settings);

// Starts `program` with `line` in a pipe whose read end only the child inherits, named by its
// single argument "--launch-line-fd=N": the passwords in the line never stand on a command line,
// where every local user could read them. False, with nothing started, when the line is longer
// than a client reads or no pipe could be made.
bool StartWithLaunchLine(QProcess& process, const QString& program, const std::string& line);

// One log line per received message: seconds since the lobby started (three decimals), the
// message number in hexadecimal, and for a system command the command.
QString LogLine(double seconds, const platform::WindowMessage& message);

// A message number written as decimal or as 0x-hexadecimal; 0 when it is neither.
std::uint32_t ParseMessageNumber(const QString& text);

// What the lobby tells the player when the table client has ended with `status` (the client's
// exit status; -1 when it did not end by itself). Every status of the client has its sentence.
QString ClientEndSentence(int status);
// The log line of the client's end: time, status and the sentence.
QString ClientEndLine(double seconds, int status);

// ---- the room list ----------------------------------------------------------------------------

// One table of a room, as the room list shows it for watching.
struct TableListing {
    int id = 0; // the number a spectator's line carries
    bool playing = false;
    int spectators = 0;
    std::vector<QString> players{}; // by seat, four; empty for a free seat
    bool operator==(const TableListing&) const = default;
};

// One room of the platform's web server: where its game server is and what the list shows.
struct Room {
    QString name;
    QString host;
    int port = 0; // as the server gives it: the launch line may refuse it at sit-down
    int stake = 0;
    int turnSeconds = 0;
    int seatedHumans = 0;
    int tables = 0;
    std::vector<TableListing> tableList{};
    bool operator==(const Room&) const = default;
};

// The rooms of an answer of `GET /api/rooms`, or the sentence that says why it cannot be read.
struct RoomList {
    std::vector<Room> rooms;
    QString error; // empty when the answer was read
};
// Reads `{"rooms":[{"name":..,"host":..,"port":..,"stake":..,"turnSeconds":..,"seatedHumans":..,
// "tables":..,"tableList":[{"id":..,"playing":..,"spectators":..,"players":[..]}, ..]}, ..]}`.
// Every room needs a name, a host and a port; the counts, when given, are whole numbers from 0;
// a listed table needs an id from 1 and at most four players, each a name or null.
RoomList ParseRoomList(const QByteArray& answer);

// ---- the player's recent games ------------------------------------------------------------------

struct RecentGame {
    qint64 id = 0; // the game's number in the server's records
    QString room;
    int table = 0;
    QString ended; // as the server writes it, in UTC
    QStringList players{};
    bool won = false;
    qint64 coins = 0; // the player's change of coins
    bool operator==(const RecentGame&) const = default;
};
struct RecentGames {
    std::vector<RecentGame> games;
    QString error; // empty when the answer was read
};
// Reads `{"games":[{"id":..,"room":..,"table":..,"ended":..,"players":[..],"won":..,"coins":..}]}`.
RecentGames ParseRecentGames(const QByteArray& answer);

// ---- the form ---------------------------------------------------------------------------------

inline constexpr int kDirectConnection = 0;
inline constexpr int kProxyConnection = 5; // SOCKS 5

// What the player filled in, as typed.
struct LobbyForm {
    std::string account;
    std::string password;
    int connectMode = kDirectConnection;
    std::string proxyHost;
    std::string proxyPort;
    std::string proxyUser;
    std::string proxyPassword;
    bool hosted = false;
};

// The line's settings for sitting down in a room, or the sentence that refuses it.
struct SitDownPlan {
    LaunchSettings launch;
    QString refusal; // empty when the client can be launched
};
// The form and the room on the line; `titles` gives the lobby's title and the table's caption.
// Refused: no account, a proxy without a host, a port the line cannot carry (ApplyPorts' words),
// a field with the line's separator "$" in it.
SitDownPlan PlanSitDown(const LobbyForm& form, const Room& room, const LaunchSettings& titles);
// Watching table `table` of the room: the sit-down's checks, and a spectator's line. A spectator
// connects directly, so a form set to a proxy is refused.
SitDownPlan PlanWatch(const LobbyForm& form, const Room& room, int table,
                      const LaunchSettings& titles);

// The platform's web server, "http://HOST:PORT", or the sentence that refuses the host and port.
struct WebAddress {
    QString address;
    QString refusal; // empty when the address can be used
};
WebAddress PlatformWebAddress(const QString& host, const QString& port);
// "HOST:PORT" (an IPv6 host in brackets) split at its last colon; nothing without one.
std::optional<std::pair<QString, QString>> SplitHostPort(const QString& text);

// ---- the table as the lobby follows it ----------------------------------------------------------

using game::kConnectingNotice;
using game::kInGameReply;
using game::kLeaveReply;
using game::kNotLoggedInReply;
using game::kReadyNotice;

// Where the launched table stands, as its messages tell.
enum class TablePhase {
    kNone,         // no client running
    kConnecting,   // connecting
    kSeated,       // connected, then logged in
    kReconnecting, // connecting again after the connection to its table was lost
    kLeft,         // the player is back in the lobby; the client waits minimised
};
// The phase after the table sends `message`. The table hands the player back to the lobby
// (restores the lobby window) only after leaving the table or giving up its connection.
TablePhase NextTablePhase(TablePhase phase, const platform::WindowMessage& message);

// What the status line says when the table sends `message` in `phase` (before the message);
// empty when the message says nothing to a person.
QString NoticeSentence(TablePhase phase, const platform::WindowMessage& message);

// What "入座" does, given the client still running (with the settings it was launched with) and
// where its table stands.
enum class SitDownChoice {
    kLaunch,    // no client: launch one
    kReconnect, // the same table, left: ask it to connect again and bring it up
    kRelaunch,  // left, another room or other settings: end it and launch anew
    kShowTable, // still at its table (maybe in a game): bring the table to the front
};
SitDownChoice ChooseSitDown(const std::optional<LaunchSettings>& running, TablePhase phase,
                            const LaunchSettings& wanted);

// Folds runs of the same message in a log a person reads: the reconnection poll repeats its
// notice every 200 ms. The first line of a run is written at once; the run's length when
// another line comes (or at Flush).
class RepeatFold {
public:
    // The lines to write now for `line`; lines with the same non-empty `key` in a row form a run.
    QStringList Add(const QString& key, const QString& line);
    // What is still held back of the last run.
    QStringList Flush();

private:
    QString key_;
    QString lastLine_;
    int repeats_ = 0;
};

} // namespace vantrel::lobby
