/*
 * Turns what the player typed and what the platform's web server answered into the line a table
 * client is launched with, starts that client, and follows it through its window messages. JSON
 * answers become room and game lists; the form and a chosen room become a plan, which
 * BuildLaunchLine writes out and StartWithLaunchLine hands over through a pipe. Bad input comes
 * back as a sentence for the player, so callers test the error or refusal before they use the rest
 * of a result. Phase and running settings belong to the caller; only RepeatFold keeps state
 * between calls.
 */
#include "lobby/lobby.h"

#include "app/exit_status.h"
#include "app/launch_source.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QUrl>
#include <charconv>
#include <fcntl.h>
#include <limits>
#include <unistd.h>
#include <utility>

namespace vantrel::lobby {

namespace {

// The lobby's own words for every way the table client ends.
constexpr std::pair<int, const char*> kClientEndSentences[] = {
    {app::kExitNormal, "您已离开游戏桌，欢迎再来！"},
    {app::kExitStartupError, "大厅给游戏的启动参数有误，未能进入游戏桌，请重新入座。"},
    {app::kExitAlreadyRunning, "游戏已经在运行，请先关闭另一个游戏窗口。"},
    {app::kExitNoCommandLine, "游戏须从大厅进入，未收到大厅的启动参数。"},
    {app::kExitLobbyGone, "游戏找不到大厅窗口，已自动关闭。"},
    {app::kExitQueueOverflow, "与游戏服务器的通信出错，游戏已关闭，请重新入座。"},
    {app::kExitDispatchFault, "游戏处理服务器消息时出错，已关闭，请重新入座。"},
    {app::kExitLoginRefused, "账号或密码错误，游戏服务器拒绝登录，请核对后重新入座。"},
    {app::kExitRejoinRefused,
     "断线重连被游戏服务器拒绝（例如连接因发送消息过于频繁被服务器断开），请重新入座。"},
    {app::kExitRemovedFromTable,
     "您的座位已被游戏服务器撤销（例如金币不足或离开太久），请重新入座。"},
    {app::kExitServerUnreachable,
     "连接不上游戏服务器（服务器未开启、已满或网络不通），请稍后再试。"},
    {app::kExitStartFailed,
     "游戏服务器暂时无法为您安排座位（您可能已在另一张桌上），请稍后重新入座。"},
    {app::kExitRuntimeFolderUnusable,
     "游戏的运行文件夹无法使用（例如是符号链接或属于另一个用户），请按游戏的提示处理后重新入座。"},
    {app::kExitReplayUnreadable, "回放文件无法读取，未能播放这一局。"},
};

constexpr int kTopPort = 32767; // the line's port fields are signed 16-bit numbers

// The port in `text`, or nothing when the line cannot carry it.
std::optional<int> LinePort(const std::string& text) {
    int port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    // The parse skips no blanks and stops at the first character that is no digit, so it must have
    // reached the end: "7400x" yields 7400 but stops one short and is refused. A number too large
    // for int arrives as an error.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return {};
    // A minus sign does parse, so "-5" gets this far and is refused by the range.
    if (port < 1 || port > kTopPort) return {};
    return port;
}

QString PortRefusal(const char* which, const std::string& text) {
    return QStringLiteral("%1端口“%2”无法交给游戏：须为 1 到 %3 之间的数字。游戏未启动。")
        .arg(QString::fromUtf8(which), QString::fromStdString(text))
        .arg(kTopPort);
}

} // namespace

// The server port is stored before the proxy port is looked at, so a refusal can leave `settings`
// half changed; use them only when the returned sentence is empty.
QString ApplyPorts(const PortTexts& ports, LaunchSettings& settings) {
    const auto server = LinePort(ports.server);
    if (!server) return PortRefusal("游戏服务器", ports.server);
    settings.serverPort = *server;
    const std::string proxyText = ports.proxy.value_or("0");
    // A missing proxy port counts as "0" and passes only when no proxy is used. In proxy mode the
    // same "0" goes on to LinePort and is refused. A port given without a proxy, such as "1080",
    // is still checked and stored.
    if (proxyText == "0" && settings.connectMode != kProxyConnection) {
        settings.proxyPort = 0;
        return {};
    }
    const auto proxy = LinePort(proxyText);
    if (!proxy) return PortRefusal("代理服务器", proxyText);
    settings.proxyPort = *proxy;
    return {};
}

bool StartWithLaunchLine(QProcess& process, const QString& program, const std::string& line) {
    // Nothing reads the pipe while the line is written, so a line beyond the pipe's capacity would
    // block here for good; the limit has to stay below that capacity.
    if (line.size() > app::kLaunchLineLimit) return false;
    int ends[2];
    // Both ends close on exec from the moment they exist, so another program started meanwhile
    // does not inherit the line or hold the write end open.
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    // An empty pipe holds the whole line, so it is written before the child exists.
    const bool written =
        ::write(ends[1], line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(ends[1]);
    // A short write counts as failure too: a cut line would give the client wrong or missing
    // fields. The write end is already closed here, which lets the child see the end of the line
    // after its last byte.
    if (!written) {
        ::close(ends[0]);
        return false;
    }
    const int readEnd = ends[0];
    // The child's own copy of the read end is the one descriptor that survives its exec.
    process.setChildProcessModifier([readEnd] { ::fcntl(readEnd, F_SETFD, 0); });
    // The child learns the descriptor's number from the argument, with readEnd 7 ending in "7".
    // The parent closes its own copy only after the start, when the child has its own.
    process.start(program,
                  {QString::fromUtf8(app::kLaunchLineFdArgument.data(),
                                     static_cast<qsizetype>(app::kLaunchLineFdArgument.size())) +
                   QString::number(readEnd)});
    ::close(readEnd);
    // The modifier holds a descriptor number that is now closed and may be reused; left in place,
    // it would act on an unrelated descriptor if this QProcess were started again.
    process.setChildProcessModifier({});
    // True means the start was requested. A program that cannot be run is reported by the QProcess
    // itself.
    return true;
}

// For table 12 the result has the form "a$p$h$7400$r$12", without a closing "$". Fields are joined
// as they are, so a "$" inside one must have been refused before, as PlanSitDown does.
std::string BuildLaunchLine(const LaunchSettings& s) {
    if (s.watchTable > 0)
        return s.account + '$' + s.password + '$' + s.serverHost + '$' +
               std::to_string(s.serverPort) + '$' + s.roomTitle + '$' +
               std::to_string(s.watchTable);
    std::string line;
    // An empty field still adds its "$": the client can tell fields apart by position only, so
    // this order is part of the format.
    for (const std::string& field :
         {s.account, s.password, s.serverHost, std::to_string(s.serverPort), s.roomTitle,
          std::to_string(s.connectMode), s.proxyHost, std::to_string(s.proxyPort), s.proxyUser,
          s.proxyPassword, std::string(s.hosted ? "1" : "0"), s.lobbyTitle, s.windowCaption}) {
        line += field;
        line += '$';
    }
    return line;
}

QString LogLine(double seconds, const platform::WindowMessage& message) {
    QString line = QStringLiteral("%1 0x%2").arg(seconds, 0, 'f', 3).arg(message.number, 0, 16);
    if (message.number == platform::kSysCommand)
        line += QStringLiteral(" 0x%1").arg(static_cast<qulonglong>(message.wParam), 0, 16);
    return line;
}

std::uint32_t ParseMessageNumber(const QString& text) {
    bool ok = false;
    // Base 0 lets the prefix choose the base: "0x10" and "16" both give 16, while a leading zero
    // means octal, so "010" gives 8.
    const uint value = text.trimmed().toUInt(&ok, 0);
    return ok ? value : 0;
}

// A negative status stands for a client that did not end by itself. A status without an entry in
// the table gets the general sentence with its number, so a new exit status needs its own entry to
// say more.
QString ClientEndSentence(int status) {
    if (status < 0) return QStringLiteral("游戏程序意外终止，请重新入座。");
    for (const auto& [known, sentence] : kClientEndSentences)
        if (known == status) return QString::fromUtf8(sentence);
    return QStringLiteral("游戏程序已退出（代码 %1），请重新入座。").arg(status);
}

QString ClientEndLine(double seconds, int status) {
    // The sentence goes in last, so no later substitution can touch its text.
    return QStringLiteral("%1 client-exit %2 %3")
        .arg(seconds, 0, 'f', 3)
        .arg(status)
        .arg(ClientEndSentence(status));
}

namespace {

// Far beyond any id or amount the server gives, and exact in a JSON number.
constexpr qint64 kLargestId = qint64{1} << 52;

// A JSON number that is a whole number from `least` to `most`; nothing otherwise.
std::optional<qint64> WholeNumber(const QJsonValue& value, qint64 least, qint64 most) {
    const double number = value.toDouble(std::numeric_limits<double>::quiet_NaN());
    // The range is tested before the cast, because converting a double outside qint64's range is
    // undefined. The comparisons are negated so that NaN fails them as well. 3.0 passes; 3.5
    // becomes 3 in the cast, differs and is refused.
    if (!value.isDouble() || !(number >= static_cast<double>(least)) ||
        !(number <= static_cast<double>(most)) ||
        number != static_cast<double>(static_cast<qint64>(number)))
        return std::nullopt;
    return static_cast<qint64>(number);
}

// All or nothing: one faulty table rejects the whole list, and the caller then rejects the room.
std::optional<std::vector<TableListing>> ParseTableList(const QJsonValue& value) {
    if (!value.isArray()) return std::nullopt;
    std::vector<TableListing> tables;
    for (const QJsonValue& entry : value.toArray()) {
        const QJsonObject object = entry.toObject();
        const auto id =
            WholeNumber(object.value(QStringLiteral("id")), 1, std::numeric_limits<int>::max());
        // Only an absent count means 0; a null or a string is refused.
        const QJsonValue spectatorsValue = object.value(QStringLiteral("spectators"));
        const auto spectators =
            spectatorsValue.isUndefined()
                ? std::optional<qint64>(0)
                : WholeNumber(spectatorsValue, 0, std::numeric_limits<int>::max());
        const QJsonValue players = object.value(QStringLiteral("players"));
        // A non-object entry has turned into an empty object above, so it is refused here. The
        // limit of four players also keeps the seat index below within the four places.
        if (!entry.isObject() || !id || !spectators ||
            (!players.isUndefined() && (!players.isArray() || players.toArray().size() > 4)))
            return std::nullopt;
        TableListing table;
        table.id = static_cast<int>(*id);
        table.playing = object.value(QStringLiteral("playing")).toBool();
        table.spectators = static_cast<int>(*spectators);
        // There are four places whatever the answer lists: ["a", null] gives "a" and three empty
        // names, which mean free seats.
        table.players.resize(4);
        const QJsonArray seats = players.toArray();
        for (qsizetype seat = 0; seat < seats.size(); ++seat) {
            if (!seats[seat].isString() && !seats[seat].isNull()) return std::nullopt;
            table.players[static_cast<std::size_t>(seat)] = seats[seat].toString();
        }
        tables.push_back(std::move(table));
    }
    return tables;
}

// The array under `key` of a JSON object the platform answered, or the sentence that says why
// the answer is no such list (`listName` names the list in it).
struct ListAnswer {
    QJsonArray entries;
    QString error;
};
// Callers must test `error`, not the entries: an empty array is a valid answer.
ListAnswer ReadListAnswer(const QByteArray& answer, const char* key, const char* listName) {
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(answer, &parseError);
    const QString name = QString::fromUtf8(listName);
    if (parseError.error != QJsonParseError::NoError)
        return {{},
                QStringLiteral("%1不是有效的 JSON（%2）。").arg(name, parseError.errorString())};
    const QJsonValue entries = document.object().value(QString::fromUtf8(key));
    // A document that is no object yields an empty object above, so both a wrong top level and a
    // missing key end here.
    if (!document.isObject() || !entries.isArray())
        return {{}, QStringLiteral("%1缺少 %2 数组。").arg(name, QString::fromUtf8(key))};
    return {entries.toArray(), {}};
}

} // namespace

RoomList ParseRoomList(const QByteArray& answer) {
    const ListAnswer rooms = ReadListAnswer(answer, "rooms", "房间列表");
    if (!rooms.error.isEmpty()) return {{}, rooms.error};
    RoomList list;
    for (const QJsonValue& entry : rooms.entries) {
        // Every entry is either added or ends the reading, so the size plus one is the entry's
        // position, counted from 1 for the player.
        const int index = static_cast<int>(list.rooms.size()) + 1;
        // One faulty room drops the rooms read before it too: the result holds either the full
        // list or an error.
        const auto faulty = [index](const char* what) {
            return RoomList{{},
                            QStringLiteral("房间列表第 %1 项的 %2 有误。")
                                .arg(index)
                                .arg(QString::fromUtf8(what))};
        };
        const QJsonObject object = entry.toObject();
        Room room;
        room.name = object.value(QStringLiteral("name")).toString();
        room.host = object.value(QStringLiteral("host")).toString();
        // Trimming serves the test only; the name and host are kept as they were sent.
        if (room.name.trimmed().isEmpty()) return faulty("name");
        if (room.host.trimmed().isEmpty()) return faulty("host");
        const std::pair<const char*, int Room::*> numbers[] = {
            {"port", &Room::port},
            {"stake", &Room::stake},
            {"turnSeconds", &Room::turnSeconds},
            {"seatedHumans", &Room::seatedHumans},
            {"tables", &Room::tables},
        };
        for (const auto& [key, field] : numbers) {
            const QJsonValue value = object.value(QString::fromUtf8(key));
            const bool required = field == &Room::port;
            // An absent count keeps its 0, but an absent port goes on to the check below and is
            // refused.
            if (value.isUndefined() && !required) continue;
            // JSON numbers are doubles: a whole number within int's range is taken as it is.
            const double number = value.toDouble(-1);
            // The range test comes before the cast to int, which is undefined for larger values. A
            // port of 40000 passes here and is refused only at sit-down.
            if (!value.isDouble() || number < 0 || number > std::numeric_limits<int>::max() ||
                number != static_cast<double>(static_cast<int>(number)))
                return faulty(key);
            room.*field = static_cast<int>(number);
        }
        if (const QJsonValue tables = object.value(QStringLiteral("tableList"));
            !tables.isUndefined()) {
            auto listed = ParseTableList(tables);
            if (!listed) return faulty("tableList");
            room.tableList = std::move(*listed);
        }
        list.rooms.push_back(room);
    }
    return list;
}

RecentGames ParseRecentGames(const QByteArray& answer) {
    const ListAnswer games = ReadListAnswer(answer, "games", "牌局列表");
    if (!games.error.isEmpty()) return {{}, games.error};
    RecentGames list;
    for (const QJsonValue& entry : games.entries) {
        const QJsonObject object = entry.toObject();
        const auto id = WholeNumber(object.value(QStringLiteral("id")), 1, kLargestId);
        const auto table =
            WholeNumber(object.value(QStringLiteral("table")), 0, std::numeric_limits<int>::max());
        const auto coins =
            WholeNumber(object.value(QStringLiteral("coins")), -kLargestId, kLargestId);
        const QJsonValue players = object.value(QStringLiteral("players"));
        // The numbers, the players' array and `won` are required, while a missing `room` or
        // `ended` just becomes empty text. As with rooms, one bad entry discards the list.
        if (!id || !table || !coins || !players.isArray() ||
            !object.value(QStringLiteral("won")).isBool())
            return {{}, QStringLiteral("牌局列表第 %1 项有误。").arg(list.games.size() + 1)};
        RecentGame game;
        game.id = *id;
        game.room = object.value(QStringLiteral("room")).toString();
        game.table = static_cast<int>(*table);
        game.ended = object.value(QStringLiteral("ended")).toString();
        // An entry that is no string becomes an empty name, so the others keep their positions.
        for (const QJsonValue& player : players.toArray())
            game.players << player.toString();
        game.won = object.value(QStringLiteral("won")).toBool();
        game.coins = *coins;
        list.games.push_back(std::move(game));
    }
    return list;
}

SitDownPlan PlanSitDown(const LobbyForm& form, const Room& room, const LaunchSettings& titles) {
    SitDownPlan plan;
    LaunchSettings& launch = plan.launch;
    // Whatever is not set below stays as `titles` has it, including `watchTable`, which must be 0
    // there for a player's line.
    launch = titles;
    launch.account = form.account;
    launch.password = form.password;
    launch.serverHost = room.host.toStdString();
    launch.roomTitle = room.name.toStdString();
    launch.connectMode = form.connectMode;
    launch.hosted = form.hosted;
    const bool proxied = form.connectMode == kProxyConnection;
    // Without the proxy its fields stay off the line: no password travels that nothing uses.
    launch.proxyHost = proxied ? form.proxyHost : std::string();
    launch.proxyUser = proxied ? form.proxyUser : std::string();
    launch.proxyPassword = proxied ? form.proxyPassword : std::string();
    if (form.account.empty()) {
        plan.refusal = QStringLiteral("请填写账号。");
        return plan;
    }
    if (proxied && form.proxyHost.empty()) {
        plan.refusal = QStringLiteral("使用 SOCKS 5 代理时须填写代理服务器的地址。");
        return plan;
    }
    // The room's port goes back to text so that the same rule judges it as a typed one: 40000 is
    // refused. Without a proxy, the port typed for it is not looked at.
    plan.refusal = ApplyPorts(
        {std::to_string(room.port), proxied ? std::optional(form.proxyPort) : std::nullopt},
        launch);
    if (!plan.refusal.isEmpty()) return plan;
    // Every field ends with "$": one inside a field would shift every field after it.
    const std::pair<const char*, const std::string*> fields[] = {
        {"账号", &launch.account},
        {"密码", &launch.password},
        {"房间的服务器地址", &launch.serverHost},
        {"房间名", &launch.roomTitle},
        {"代理服务器地址", &launch.proxyHost},
        {"代理用户", &launch.proxyUser},
        {"代理密码", &launch.proxyPassword},
    };
    // The values tested are those that go on the line, so a "$" left in the proxy fields does no
    // harm while the connection is direct.
    for (const auto& [name, field] : fields) {
        if (field->find('$') == std::string::npos) continue;
        plan.refusal = QStringLiteral("%1中含有字符“$”，无法交给游戏。游戏未启动。")
                           .arg(QString::fromUtf8(name));
        return plan;
    }
    return plan;
}

SitDownPlan PlanWatch(const LobbyForm& form, const Room& room, int table,
                      const LaunchSettings& titles) {
    if (form.connectMode == kProxyConnection)
        return {{}, QStringLiteral("观战只能直接连接游戏服务器：请在“连接”中选择“直接连接”。")};
    LobbyForm direct = form;
    direct.hosted = false; // nothing is played for a spectator
    SitDownPlan plan = PlanSitDown(direct, room, titles);
    plan.launch.watchTable = table;
    // A refusal from the sit-down's checks takes precedence. A table below 1 must be refused,
    // since BuildLaunchLine would write a player's line for it.
    if (plan.refusal.isEmpty() && table < 1)
        plan.refusal = QStringLiteral("请先选择要观战的桌子。");
    return plan;
}

WebAddress PlatformWebAddress(const QString& host, const QString& port) {
    const QString bareHost = host.trimmed();
    if (bareHost.isEmpty()) return {{}, QStringLiteral("请填写平台服务器的地址。")};
    bool isNumber = false;
    const int number = port.trimmed().toInt(&isNumber);
    // This port does not go on the launch line, so the full range up to 65535 is open to it.
    if (!isNumber || number < 1 || number > 65535)
        return {{},
                QStringLiteral("平台服务器端口“%1”有误：须为 1 到 65535 之间的数字。").arg(port)};
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    // QUrl takes an IPv6 host without brackets and puts them back when it writes the address:
    // "[::1]" is set as "::1".
    url.setHost(bareHost.startsWith('[') ? bareHost.mid(1, bareHost.size() - 2) : bareHost);
    url.setPort(number);
    if (!url.isValid()) return {{}, QStringLiteral("平台服务器的地址“%1”有误。").arg(host)};
    return {url.toString(), {}};
}

std::optional<std::pair<QString, QString>> SplitHostPort(const QString& text) {
    const qsizetype colon = text.lastIndexOf(':');
    // Refuses a text without a colon and one with nothing before it, such as ":80". The port part
    // may be empty; "[::1]:8080" gives "[::1]" and "8080".
    if (colon <= 0) return {};
    return std::pair(text.left(colon), text.mid(colon + 1));
}

// No message leads back to kNone, so the caller has to set that phase itself when the client has
// ended.
TablePhase NextTablePhase(TablePhase phase, const platform::WindowMessage& message) {
    switch (message.number) {
    case kConnectingNotice:
        // The notice repeats while the connection is down, so kReconnecting has to keep itself;
        // otherwise the second notice would look like a first connection.
        return phase == TablePhase::kSeated || phase == TablePhase::kReconnecting
                   ? TablePhase::kReconnecting
                   : TablePhase::kConnecting;
    case kReadyNotice:
    case kInGameReply:
        return TablePhase::kSeated;
    case kLeaveReply:
        return TablePhase::kLeft;
    case platform::kSysCommand:
        return message.wParam == platform::kScRestore ? TablePhase::kLeft : phase;
    default:
        return phase;
    }
}

QString NoticeSentence(TablePhase phase, const platform::WindowMessage& message) {
    switch (message.number) {
    case kConnectingNotice:
        return phase == TablePhase::kSeated || phase == TablePhase::kReconnecting
                   ? QStringLiteral("与游戏服务器的连接断开，正在重新连接……")
                   : QStringLiteral("正在连接游戏服务器……");
    case kReadyNotice:
        // The same notice has three meanings, told apart by the earlier phase. On a first
        // connection it reports the login under way; NextTablePhase then gives kSeated, and the
        // next one reports the player at the table.
        if (phase == TablePhase::kConnecting) return QStringLiteral("已连接游戏服务器，正在登录……");
        if (phase == TablePhase::kReconnecting) return QStringLiteral("已重新连接游戏服务器。");
        return QStringLiteral("已登录，您已在游戏桌上。");
    case kInGameReply:
        return QStringLiteral("游戏桌上正在进行一局游戏。");
    case kLeaveReply:
        return QStringLiteral("您已离开游戏桌。");
    case kNotLoggedInReply:
        return QStringLiteral("游戏还没有登录完成。");
    case platform::kSysCommand:
        return message.wParam == platform::kScRestore && phase != TablePhase::kNone
                   ? QStringLiteral("您已离开游戏桌，可以重新入座。")
                   : QString();
    default:
        return {};
    }
}

// The comparison covers every field of the settings, so a changed password or caption alone leads
// to a relaunch. The phase counts only while a client is running.
SitDownChoice ChooseSitDown(const std::optional<LaunchSettings>& running, TablePhase phase,
                            const LaunchSettings& wanted) {
    if (!running) return SitDownChoice::kLaunch;
    // A client that has not handed the player back is at its table: never ended under them.
    if (phase != TablePhase::kLeft) return SitDownChoice::kShowTable;
    // The waiting client logs in again with the line it was launched with.
    return *running == wanted ? SitDownChoice::kReconnect : SitDownChoice::kRelaunch;
}

// Lines a, b and c under one key, then d under another, return a, nothing, nothing, and finally "c
// (repeated 2 times after the line above)" with d. An empty key never forms a run.
QStringList RepeatFold::Add(const QString& key, const QString& line) {
    if (!key.isEmpty() && key == key_) {
        ++repeats_;
        lastLine_ = line;
        return {};
    }
    // Flush clears the key, so it must run before the new key is stored.
    QStringList lines = Flush();
    lines << line;
    key_ = key;
    lastLine_ = line;
    return lines;
}

QStringList RepeatFold::Flush() {
    QStringList lines;
    if (repeats_ > 0)
        lines << QStringLiteral("%1 (repeated %2 times after the line above)")
                     .arg(lastLine_)
                     .arg(repeats_);
    repeats_ = 0;
    // Forgetting the key makes the next line start a new run and appear at once, even if it has
    // the same key as before.
    key_.clear();
    return lines;
}

} // namespace vantrel::lobby
