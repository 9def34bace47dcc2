/*
 * Turns the command line, and a config file if one is named, into one Options value, or into an
 * exit code when the program should stop. parseOptions binds each option to a variable, lets CLI11
 * parse and check the single values, and then handles what needs several values at once: options
 * that exclude each other, the room texts and clashes between rooms. Values that need converting
 * wait in locals until parsing is over and are moved into Options afterwards. The helpers hand
 * errors back as text or as an empty optional, and parseOptions prints them and sets the exit
 * code.
 */
#include "options.h"

#include "net.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <iostream>
#include <set>

namespace vantrel::server {

namespace {

// Room names go into web pages, JSON and log lines: UTF-8 text without control characters.
constexpr std::size_t kLongestRoomName = 48;

// Decodes one code point a round and refuses malformed UTF-8 as well as bytes below 0x20 and 0x7F.
// Empty text passes, so the caller has to test for it.
bool printableUtf8(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        if (lead < 0x20 || lead == 0x7F) return false;
        // These starting values describe a single ASCII byte; the branches below replace them for
        // longer sequences. `lowest` is the smallest code that needs that many bytes.
        std::size_t length = 1;
        std::uint32_t lowest = 0;
        // The lead byte is tested from the highest range down, so the order of the branches
        // matters. 0xF5 and above fail here and land in the next branch, which marks them with
        // length 0. 0xC0 and 0xC1, which could only begin overlong forms, end in the last branch
        // together with stray continuation bytes.
        if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            lowest = 0x10000;
        } else if (lead >= 0xE0) {
            length = lead <= 0xEF ? 3 : 0;
            lowest = 0x800;
        } else if (lead >= 0xC2) {
            length = 2;
            lowest = 0x80;
        } else if (lead >= 0x80) {
            return false;
        }
        // Must come before the continuation bytes are read: it keeps text[at + i] inside the text
        // when a sequence is cut off at the end, such as a lone 0xC3.
        if (length == 0 || at + length > text.size()) return false;
        // The shift leaves just the payload bits of the lead byte: mask 0x1F for two bytes, 0x0F
        // for three, 0x07 for four.
        std::uint32_t code = length == 1 ? lead : lead & (0x7Fu >> length);
        for (std::size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: 0xC3 0xA9 starts as 0x03 and becomes 0x03 << 6
            // | 0x29 = 0xE9.
            code = (code << 6) | (next & 0x3Fu);
        }
        // Well-formed bytes can still hold a bad code: E0 80 AF decodes to 0x2F, below the 0x800
        // that three bytes require, F4 90 80 80 to 0x110000, and ED A0 80 to the surrogate 0xD800.
        if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        at += length;
    }
    return true;
}

// A whole decimal number within [low, high], or nothing.
std::optional<int> numberIn(std::string_view text, int low, int high) {
    int value = 0;
    // from_chars does not throw, skips no spaces and takes no plus sign; overflow shows up in
    // `ec`. Comparing `end` with the end of the text refuses trailing characters, as in "80x". A
    // minus sign does parse, so negative numbers are left to the range test.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || value < low ||
        value > high)
        return std::nullopt;
    return value;
}

// The room options' own checks, with the reason a room list cannot be served.
std::string roomListError(const std::vector<RoomSpec>& rooms) {
    std::set<std::string> names;
    std::set<std::uint16_t> ports;
    for (const RoomSpec& room : rooms) {
        if (!names.insert(room.name).second) return "two rooms are named " + room.name;
        // Port 0 stays out of the set, because several rooms may each ask for a free port.
        if (room.port != 0 && !ports.insert(room.port).second)
            return "two rooms listen on port " + std::to_string(room.port);
    }
    return {};
}

// A game id: a whole positive decimal number, nothing around it.
std::optional<std::int64_t> gameIdOf(std::string_view text) {
    std::int64_t id = 0;
    // Parsed as in numberIn but in 64 bits, so ids beyond the range of int are accepted; 0 and
    // negative ids are refused.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || id < 1)
        return std::nullopt;
    return id;
}

} // namespace

// Splits from the right, so that a room name may itself contain colons: "A:B:4000:10:20" is the
// room "A:B" with port 4000, stake 10 and turn 20. The result holds either a room or the reason
// there is none.
ParsedRoom parseRoomSpec(const std::string& text) {
    const auto fail = [](std::string why) { return ParsedRoom{std::nullopt, std::move(why)}; };
    const std::size_t turnAt = text.rfind(':');
    // A colon at position 0 has nothing before it. Without that test, turnAt - 1 would wrap around
    // to npos and rfind would find the same colon again. A missing colon passes npos on to portAt,
    // so one test below covers all three.
    const std::size_t stakeAt = turnAt == std::string::npos || turnAt == 0
                                    ? std::string::npos
                                    : text.rfind(':', turnAt - 1);
    const std::size_t portAt = stakeAt == std::string::npos || stakeAt == 0
                                   ? std::string::npos
                                   : text.rfind(':', stakeAt - 1);
    if (portAt == std::string::npos) return fail("a room is NAME:PORT:STAKE:TURNSECONDS");
    const std::string_view all(text);
    RoomSpec room;
    room.name = text.substr(0, portAt);
    // The length is counted in bytes, so a name with accented letters reaches the limit with fewer
    // characters.
    if (room.name.empty() || room.name.size() > kLongestRoomName || !printableUtf8(room.name))
        return fail("a room name is 1 to " + std::to_string(kLongestRoomName) +
                    " bytes of UTF-8 text without control characters");
    // In "Hall:4000:10:20" the colons are at 4, 9 and 12, so the port is the 9 - 4 - 1 = 4
    // characters from position 5. Two adjacent colons give an empty field, which numberIn refuses.
    const auto port = numberIn(all.substr(portAt + 1, stakeAt - portAt - 1), 0, kLastUsablePort);
    if (!port)
        return fail("the port is a number from 0 to " + std::to_string(kLastUsablePort) +
                    " (0 picks a free one); the table client cannot reach larger ones");
    const auto stake = numberIn(all.substr(stakeAt + 1, turnAt - stakeAt - 1), 1, 1000000);
    if (!stake) return fail("the stake is a number of coins from 1 to 1000000");
    const auto turn = numberIn(all.substr(turnAt + 1), 2, 120);
    if (!turn) return fail("the turn is a number of seconds from 2 to 120");
    // The cast loses nothing, since numberIn has already limited the port to kLastUsablePort.
    room.port = static_cast<std::uint16_t>(*port);
    room.stake = *stake;
    room.turnSeconds = *turn;
    return ParsedRoom{room, {}};
}

// A variable that is set but empty counts as not set. The last resort is a file name relative to
// the working directory. This builds the path and creates no directory.
std::string defaultDatabasePath() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0')
        return std::string(xdg) + "/vantrel/server.db";
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return std::string(home) + "/.local/share/vantrel/server.db";
    return "vantrel-server.db";
}

// An empty result means the caller should exit with `exitCode`, which need not signal an error:
// asking for help also ends here, with 0. `exitCode` is set on every return.
std::optional<Options> parseOptions(int argc, char** argv, int& exitCode) {
    Options o;
    CLI::App app{"vantrel-server: reference table server with bots, accounts and money"};
    app.add_option("--bind", o.bindAddress, "Address to listen on")->capture_default_str();
    // The option is kept so that its count can be tested against --room after parsing. A check
    // returns an empty string to accept a value and the error text to refuse it. The digit and
    // length tests come before std::stoi, so it sees at most 99999 and cannot throw.
    auto* portOpt = app.add_option("--port", o.port, "TCP port; 0 picks a free one and prints it")
                        ->check([](const std::string& s) {
                            // Ports above this are refused by the table client, whose launch line
                            // holds the port as a signed 16-bit number.
                            return !s.empty() &&
                                           s.find_first_not_of("0123456789") == std::string::npos &&
                                           s.size() <= 5 && std::stoi(s) <= kLastUsablePort
                                       ? std::string{}
                                       : "the table client takes ports from 0 to " +
                                             std::to_string(kLastUsablePort);
                        })
                        ->capture_default_str();
    app.add_option("--db", o.databasePath,
                   "SQLite database path (default: " + defaultDatabasePath() + ")");
    app.add_flag("--open", o.open, "Create unknown accounts at their first login (demo)");
    std::string create;
    auto* createOpt =
        app.add_option("--create-account", create,
                       "Create account NAME with the password read from standard input, then exit");
    std::vector<std::string> exportArgs;
    // Takes exactly two values; without allow_extra_args(false) the option could go on to claim
    // words that follow FILE.
    auto* exportOpt =
        app.add_option("--export-game", exportArgs,
                       "Write the replay of recorded game ID to FILE (ID FILE), then exit")
            ->expected(2)
            ->allow_extra_args(false);
    // Kept because the number alone cannot tell whether a seed was given.
    auto* seedOpt = app.add_option("--seed", o.seed, "Seed that makes every shuffle reproducible");
    app.add_option("--bot-wait", o.botWaitMs, "Milliseconds before empty seats get bots")
        ->check(CLI::Range(0, 3600000))
        ->capture_default_str();
    app.add_option("--start-wait", o.startWaitMs,
                   "Milliseconds a newly seated player is given before the first game starts")
        ->check(CLI::Range(0, 3600000))
        ->capture_default_str();
    app.add_option("--bot-delay", o.botDelayMs, "Milliseconds a bot thinks before acting")
        ->check(CLI::Range(0, 60000))
        ->capture_default_str();
    // The level is parsed as text and turned back into its enum after parsing, so the help shows
    // the default by name.
    std::string botLevel{botLevelName(o.botLevel)};
    app.add_option("--bot-level", botLevel,
                   "How bots choose their plays: hint (the hint button's play) or strong "
                   "(playouts of every legal play, about 30 ms a decision)")
        ->check([](const std::string& s) {
            return botLevelNamed(s) ? std::string{} : "the bot levels are hint and strong";
        })
        ->capture_default_str();
    auto* turnOpt = app.add_option("--turn-seconds", o.turnSeconds, "Seconds of a player's turn")
                        ->check(CLI::Range(2, 120))
                        ->capture_default_str();
    app.add_option("--auto-turn-limit", o.autoTurnLimit,
                   "Automatic turns before the client hides itself (0 = never)")
        ->check(CLI::Range(0, 255))
        ->capture_default_str();
    app.add_option("--rejoin-grace", o.rejoinGraceSeconds,
                   "Seconds a dropped player may rejoin the running game")
        ->check(CLI::Range(0, 3600))
        ->capture_default_str();
    auto* stakeOpt = app.add_option("--stake", o.stake, "Room amount: coins per remaining card")
                         ->check(CLI::Range(1, 1000000))
                         ->capture_default_str();
    // The bound is built from a 64-bit one, since shifting a 32-bit int by 40 would be undefined.
    app.add_option("--start-coins", o.startCoins, "Coins of a newly created account")
        ->check(CLI::Range(std::int64_t{0}, std::int64_t{1} << 40))
        ->capture_default_str();
    app.add_option("--relief", o.relief,
                   "Coins given once a day to a player who logs in short (0 = none)")
        ->check(CLI::Range(std::int64_t{0}, std::int64_t{1} << 40))
        ->capture_default_str();
    app.add_flag("--wealth-doubling", o.wealthDoubling, "Multiply results by the table's wealth");
    app.add_option("--advert", o.advertAddress, "Advertisement page address sent at login")
        ->check([](const std::string& s) {
            // Where char is signed, bytes from 0x80 up are negative and fail the first comparison;
            // where it is unsigned, they fail the second. Spaces are refused too.
            const bool printable =
                std::all_of(s.begin(), s.end(), [](char c) { return c > ' ' && c < 0x7F; });
            return s.size() <= 99 && printable
                       ? std::string{}
                       : std::string{"at most 99 printable ASCII characters"};
        });
    app.add_option("--max-connections", o.maxConnections,
                   "Connections served at once (default: what the descriptor limit allows)")
        ->check(CLI::Range(1, 1000000))
        ->capture_default_str();
    app.add_option("--max-frames-per-second", o.maxFramesPerSecond,
                   "Frames a connection may send per second before it is closed")
        ->check(CLI::Range(1, 100000))
        ->capture_default_str();
    app.add_option("--idle-seconds", o.idleSeconds, "Seconds of silence before a connection closes")
        ->check(CLI::Range(1, 86400))
        ->capture_default_str();
    app.add_option("--login-wait", o.loginWaitMs,
                   "Milliseconds a connection has to log in before it is closed")
        ->check(CLI::Range(100, 600000))
        ->capture_default_str();
    app.add_option("--login-queue", o.loginQueue,
                   "Logins waiting for their password check before more are told to come back")
        ->check(CLI::Range(1, 100000))
        ->capture_default_str();
    app.add_option("--login-queue-per-address", o.loginQueuePerAddress,
                   "Of those, logins from one address")
        ->check(CLI::Range(1, 100000))
        ->capture_default_str();
    app.add_option("--max-spectators", o.maxSpectators,
                   "Spectators watching one table at once; more are told it is full")
        ->check(CLI::Range(0, 100000))
        ->capture_default_str();
    app.add_flag("--spectator-chat", o.spectatorChat,
                 "Let spectators chat with the table they watch");
    app.add_option("--bot-tables", o.botTables,
                   "Tables of four bots that play game after game in every room, so that "
                   "visitors always have a game to watch")
        ->check(CLI::Range(0, 1000))
        ->capture_default_str();
    app.add_option("--hash-ops", o.hashOps, "Argon2id passes for new password hashes")
        ->check(CLI::Range(1ULL, 10ULL))
        ->capture_default_str();
    // The upper bound is 2^22 KiB, which is 4 GiB.
    app.add_option("--hash-memory-kib", o.hashMemoryKiB, "Argon2id memory for new password hashes")
        ->check(CLI::Range(std::size_t{8}, std::size_t{1} << 22))
        ->capture_default_str();
    std::vector<std::string> roomTexts;
    // Each --room takes one text, and repeats add to the list. The texts are parsed after
    // app.parse, where the resulting RoomSpec can be kept.
    app.add_option("--room", roomTexts,
                   "A room \"NAME:PORT:STAKE:TURNSECONDS\" with its own port; repeat for more "
                   "rooms (default: one room \"" +
                       std::string(kDefaultRoomName) + "\" from --port, --stake, --turn-seconds)")
        ->allow_extra_args(false);
    // Held in a local so that o.webPort is assigned only when the option was given: 0 is a real
    // request here and cannot stand for "no web server".
    std::uint16_t webPort = 0;
    auto* webOpt =
        app.add_option("--web-port", webPort,
                       "Port of the web pages (rooms, rules, advertisement); 0 picks a free one "
                       "(default: no web server)");
    app.add_option("--public-host", o.publicHost,
                   "Host name put in the web pages' room entries and links (default: the host "
                   "a request came to, else the bind address)")
        ->check([](const std::string& s) {
            // The cast is needed because std::isalnum is undefined for negative values, which a
            // signed char has from 0x80 up. The colon admits IPv6 addresses.
            const bool hostChars = std::all_of(s.begin(), s.end(), [](char c) {
                return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-' ||
                       c == ':';
            });
            return !s.empty() && s.size() <= 64 && hostChars
                       ? std::string{}
                       : std::string{"a host name or address of at most 64 characters"};
        });
    // Values from the file go through the options above, with the same checks and counts, so a
    // port in the file conflicts with --room on the command line. An option given on the command
    // line takes precedence over the file.
    app.set_config("--config", "",
                   "Read options from FILE, one \"option = value\" a line (e.g. room = "
                   "\"NAME:PORT:STAKE:TURNSECONDS\", repeated for more rooms)");
    app.add_flag("--quiet", o.quiet, "Log only warnings and errors");
    // The empty group name keeps this option out of the help text.
    app.add_option("--commit-delay-ms", o.commitDelayMs,
                   "Fault tests only: milliseconds each settlement waits before its commit")
        ->check(CLI::Range(0, 60000))
        ->group("");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 also throws to end a run that asked for help. exit() prints the help or the error
        // and returns the matching status.
        exitCode = app.exit(e);
        return std::nullopt;
    }
    // Counts tell given options from defaults, so --port conflicts with --room even when it
    // repeats the default value.
    if (!roomTexts.empty() && portOpt->count() + stakeOpt->count() + turnOpt->count() > 0) {
        std::cerr << "vantrel-server: --room names each room's port, stake and turn: leave out "
                     "--port, --stake and --turn-seconds\n";
        exitCode = 2;
        return std::nullopt;
    }
    for (const std::string& text : roomTexts) {
        ParsedRoom parsed = parseRoomSpec(text);
        if (!parsed.room) {
            std::cerr << "vantrel-server: --room \"" << text << "\": " << parsed.error << "\n";
            exitCode = 2;
            return std::nullopt;
        }
        o.rooms.push_back(std::move(*parsed.room));
    }
    // Runs once all texts are parsed, as it compares the rooms with each other.
    if (const std::string error = roomListError(o.rooms); !error.empty()) {
        std::cerr << "vantrel-server: --room: " << error << "\n";
        exitCode = 2;
        return std::nullopt;
    }
    // From here on there is at least one room. Its port, stake and turn come from options that had
    // their own range checks.
    if (o.rooms.empty())
        o.rooms.push_back(RoomSpec{kDefaultRoomName, o.port, o.stake, o.turnSeconds});
    if (webOpt->count() > 0) o.webPort = webPort;
    // The dereference relies on the option's check for a given value and, for the default, on
    // botLevelNamed accepting what botLevelName returned.
    o.botLevel = *botLevelNamed(botLevel);
    if (createOpt->count() > 0) o.createAccount = create;
    if (exportOpt->count() > 0) {
        // Checked here because ID and FILE arrive in one list, and a check on the option would
        // apply to the file name as well.
        const std::optional<std::int64_t> id = gameIdOf(exportArgs.at(0));
        if (!id) {
            std::cerr << "vantrel-server: --export-game: the game id is a whole number from 1, "
                         "not \""
                      << exportArgs[0] << "\"\n";
            exitCode = 2;
            return std::nullopt;
        }
        o.exportGame = GameExport{*id, exportArgs.at(1)};
    }
    o.seedGiven = seedOpt->count() > 0;
    // Also covers a --db that was given an empty path.
    if (o.databasePath.empty()) o.databasePath = defaultDatabasePath();
    exitCode = 0;
    return o;
}

} // namespace vantrel::server
