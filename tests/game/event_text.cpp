/*
 * Turns a session event into one line of text, and a card code into a compact mark such as "10H".
 * EventText visits the event and picks the Write overload for its type; Write builds a Line, which
 * prints the event's name and hands each field to the Value overload chosen by the field's type.
 * Fields whose plain type would say too little go through small wrapper structs that select
 * another overload. Everything writes to the one stream EventText owns, so an overload that
 * changes the stream's formatting has to put it back. The golden logs compare this text line by
 * line, so a change to a name, a field order or a format changes them too.
 */
#include "event_text.h"

#include "protocol/wire/commands.h"

#include <array>
#include <charconv>
#include <concepts>
#include <sstream>
#include <string_view>

namespace vantrel::game {
namespace {

// Gives the rank as printed on a card, or "#" and the number when it names no rank, so odd input
// stays visible in the log instead of failing.
std::string RankText(int rank) {
    static constexpr std::array<std::string_view, 15> names = {
        "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A", "2", "sj", "bj"};
    // Has to come before the lookup, since operator[] checks no bounds: rank 1 would index -2 and
    // reads "#1" instead. The table's 15 names cover ranks 3 to 17, so a higher kBigJoker needs
    // more names.
    if (rank < 3 || rank > rules::kBigJoker) return '#' + std::to_string(rank);
    // The names start at rank 3: rank 11 takes index 8, "J", and rank 15 takes index 12, "2".
    return std::string(names[std::size_t(rank - 3)]);
}

// Expects a single suit bit. Zero means no suit and adds nothing, so the rank stands alone in the
// card's text.
std::string SuitText(int suitBit) {
    switch (suitBit) {
    case 0:
        return "";
    case 1:
        return "D";
    case 2:
        return "C";
    case 4:
        return "H";
    case 8:
        return "S";
    default:
        // A value that is no single known bit keeps its number: 3, with two bits set, reads "s3".
        // The small s keeps it apart from the "S" of bit 8.
        return "s" + std::to_string(suitBit);
    }
}

std::string_view Name(ClockColour colour) {
    // Without a default label, compilers that warn about unhandled enumerators can point out a new
    // colour here.
    switch (colour) {
    case ClockColour::black:
        return "black";
    case ClockColour::green:
        return "green";
    case ClockColour::red:
        return "red";
    }
    // Reached only by a value outside the listed enumerators, which a cast can produce; the line
    // is still written.
    return "?";
}

std::string_view Name(Bubble bubble) {
    switch (bubble) {
    case Bubble::pass:
        return "pass";
    case Bubble::bomb:
        return "bomb";
    case Bubble::rocket:
        return "rocket";
    }
    return "?";
}

// The kind a report carries is a plain number on the wire; unknown numbers stay numbers.
std::string KindText(int kind) {
    using rules::CombinationKind;
    // The cast only serves to select a name. A number that matches no case leaves the switch and
    // is printed from the untouched int below.
    switch (static_cast<CombinationKind>(kind)) {
    case CombinationKind::none:
        return "none";
    case CombinationKind::single:
        return "single";
    case CombinationKind::pair:
        return "pair";
    case CombinationKind::straight:
        return "straight";
    case CombinationKind::pairRun:
        return "pairRun";
    case CombinationKind::triple:
        return "triple";
    case CombinationKind::softBomb:
        return "softBomb";
    case CombinationKind::hardBomb:
        return "hardBomb";
    case CombinationKind::rocket:
        return "rocket";
    }
    return std::to_string(kind);
}

// Wrappers for fields whose plain type would print as a number.
struct Cards {
    // A reference, not a copy: the wrapper is meant to live only within the expression that prints
    // the field, while the event still holds the list.
    const std::vector<wire::CardWord>& codes;
};
struct Entries {
    // As a bare integer the mask would go to the integral overload and print as one number instead
    // of the raised entries.
    rules::RaisedMask mask;
};
struct Kind {
    int value;
};
struct Command {
    std::uint8_t code;
};
struct Hex {
    std::uint32_t value;
};

// bool is an integral type too, but a plain function wins over an equally good template, so flags
// read "true" or "false" and not 1 or 0.
void Value(std::ostream& os, bool v) {
    os << (v ? "true" : "false");
}
template <std::integral T> void Value(std::ostream& os, T v) {
    // The unary plus promotes to int at least. Without it a std::uint8_t would print as a
    // character: 65 would read "A".
    os << +v;
}
// The shortest text that reads back as the same double.
void Value(std::ostream& os, double v) {
    // 32 characters are enough, as the longest shortest form of a double takes 24, so the
    // conversion always fits. Unlike plain stream output it is not cut to six digits: 1234567.5
    // stays "1234567.5" and does not become "1.23457e+06".
    std::array<char, 32> text{};
    const auto end = std::to_chars(text.data(), text.data() + text.size(), v).ptr;
    os << std::string_view(text.data(), std::size_t(end - text.data()));
}
// Quoted, with the quote, the backslash and line breaks escaped so that an event stays one line.
void Value(std::ostream& os, const std::string& v) {
    os << '"';
    for (const char c : v) {
        switch (c) {
        case '"':
            os << "\\\"";
            break;
        case '\\':
            os << "\\\\";
            break;
        case '\n':
            os << "\\n";
            break;
        case '\r':
            os << "\\r";
            break;
        // Other bytes pass through as they are. In UTF-8 the bytes of a multi-byte character are
        // all above the ASCII range, so none of them is taken for a quote, a backslash or a line
        // break.
        default:
            os << c;
        }
    }
    os << '"';
}
void Value(std::ostream& os, ClockColour v) {
    os << Name(v);
}
void Value(std::ostream& os, Bubble v) {
    os << Name(v);
}
void Value(std::ostream& os, Kind v) {
    os << KindText(v.value);
}
void Value(std::ostream& os, Command v) {
    // Looked up for frames from the server; the direction is part of the key. A code without a
    // name comes back empty and is printed as its number.
    const std::string_view name = wire::CommandName(wire::Direction::ServerToClient, v.code);
    if (name.empty())
        os << +v.code;
    else
        os << name;
}
void Value(std::ostream& os, Hex v) {
    // std::hex stays set on the stream, so std::dec must follow or the integers of later fields
    // would print in hexadecimal.
    os << "0x" << std::hex << v.value << std::dec;
}
void Value(std::ostream& os, Cards v) {
    os << '[';
    for (std::size_t i = 0; i < v.codes.size(); ++i)
        os << (i ? " " : "") << CardText(v.codes[i]);
    os << ']';
}
// The raised hand entries by number.
void Value(std::ostream& os, Entries v) {
    os << '[';
    // Empty until the first raised entry is printed. The bit number cannot decide this as the
    // index does in the lists, because bit 0 may be clear: mask 9 reads "[0 3]", mask 8 reads
    // "[3]".
    const char* separator = "";
    for (int j = 0; j < 16; ++j)
        if (v.mask & (1U << j)) {
            os << separator << j;
            separator = " ";
        }
    os << ']';
}
// The picture slot, the card as dealt and, for a wild card, the rank it stands for: "4:3H*@40=K".
void Value(std::ostream& os, const OwnPlayedCard& v) {
    os << v.pictureSlot << ':' << CardText(v.code);
    // The rank comes from the event and not from the card code, so it follows the slot mark here,
    // while a rank held in the code is put before that mark by CardText.
    if (v.wild) os << '=' << RankText(v.standsFor);
}
// Declared ahead so that the array template can print arrays of vectors. Ordinary lookup inside
// these templates sees only what stands above them, so a Value overload for a new element type in
// vantrel::game belongs above them as well.
template <class T> void Value(std::ostream& os, const std::vector<T>& v);
template <class T, std::size_t N> void Value(std::ostream& os, const std::array<T, N>& v) {
    os << '[';
    for (std::size_t i = 0; i < N; ++i) {
        if (i) os << ' ';
        Value(os, v[i]);
    }
    os << ']';
}
template <class T> void Value(std::ostream& os, const std::vector<T>& v) {
    os << '[';
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (i) os << ' ';
        Value(os, v[i]);
    }
    os << ']';
}

// One event's line: its name, then each field as " name=value".
class Line {
public:
    // Writes the name at once, so an event without fields needs nothing more than the constructed
    // temporary.
    Line(std::ostream& os, std::string_view name) : os_(os) { os_ << name; }
    // Returns the line itself so that calls chain; fields appear in the order of the calls. A
    // field type that no Value overload accepts does not compile.
    template <class T> Line& operator()(std::string_view field, const T& value) {
        os_ << ' ' << field << '=';
        Value(os_, value);
        return *this;
    }

private:
    std::ostream& os_;
};

// One overload per event type and none for anything else: an event type without its text form
// does not compile.
void Write(std::ostream& os, const SeatFilled& e) {
    Line(os, "SeatFilled")("position", e.position)("cash", e.cash)("avatar", e.avatar)(
        "readyLevel", e.readyLevel);
}
void Write(std::ostream& os, const ReadyMarkShown& e) {
    Line(os, "ReadyMarkShown")("position", e.position);
}
void Write(std::ostream& os, const StartButtonReleased&) {
    Line(os, "StartButtonReleased");
}
void Write(std::ostream& os, const StartButtonSpent&) {
    Line(os, "StartButtonSpent");
}
void Write(std::ostream& os, const StartButtonEnabled&) {
    Line(os, "StartButtonEnabled");
}
void Write(std::ostream& os, const TableButtonReleased& e) {
    Line(os, "TableButtonReleased")("index", e.index);
}
void Write(std::ostream& os, const TableCleared&) {
    Line(os, "TableCleared");
}
void Write(std::ostream& os, const TableBroughtUp&) {
    Line(os, "TableBroughtUp");
}
void Write(std::ostream& os, const SystemLinesCleared& e) {
    Line(os, "SystemLinesCleared")("list", e.list);
}
void Write(std::ostream& os, const SystemLineAdded& e) {
    Line(os, "SystemLineAdded")("list", e.list)("text", e.text)("timed", e.timed);
}
void Write(std::ostream& os, const SystemLineRemoved& e) {
    Line(os, "SystemLineRemoved")("list", e.list)("text", e.text);
}
void Write(std::ostream& os, const WealthShown& e) {
    Line(os, "WealthShown")("value", e.value)("notes", e.notes);
}
void Write(std::ostream& os, const WealthHidden&) {
    Line(os, "WealthHidden");
}
void Write(std::ostream& os, const WaitDisplayPlaced&) {
    Line(os, "WaitDisplayPlaced");
}
void Write(std::ostream& os, const ShuffleStarted& e) {
    Line(os, "ShuffleStarted")("address", e.address);
}
void Write(std::ostream& os, const ShuffleStopped&) {
    Line(os, "ShuffleStopped");
}
void Write(std::ostream& os, const QueuesEmptied&) {
    Line(os, "QueuesEmptied");
}
void Write(std::ostream& os, const ClockShown& e) {
    Line(os, "ClockShown")("seconds", e.seconds)("colour", e.colour);
}
void Write(std::ostream& os, const ClockHidden&) {
    Line(os, "ClockHidden");
}
void Write(std::ostream& os, const CoinsChanged& e) {
    Line(os, "CoinsChanged")("position", e.position)("cash", e.cash);
}
void Write(std::ostream& os, const SeatEmptied& e) {
    Line(os, "SeatEmptied")("position", e.position)("captions", e.captions);
}
void Write(std::ostream& os, const ChatShown& e) {
    Line(os, "ChatShown")("text", e.text);
}
void Write(std::ostream& os, const ChatHistoryAdded& e) {
    Line(os, "ChatHistoryAdded")("text", e.text);
}
void Write(std::ostream& os, const ChatInputSet& e) {
    Line(os, "ChatInputSet")("text", e.text)("focus", e.focus);
}
void Write(std::ostream& os, const ChatButtonLit& e) {
    Line(os, "ChatButtonLit")("lit", e.lit);
}
void Write(std::ostream& os, const VoicePlayed& e) {
    Line(os, "VoicePlayed")("file", e.file);
}
void Write(std::ostream& os, const QuickPhrasesHidden&) {
    Line(os, "QuickPhrasesHidden");
}
void Write(std::ostream& os, const LobbyNotified& e) {
    // Wrapped to read in hexadecimal: a message of 1025 prints as "message=0x401".
    Line(os, "LobbyNotified")("message", Hex{e.message});
}
void Write(std::ostream& os, const AdvertLoaded& e) {
    Line(os, "AdvertLoaded")("address", e.address);
}
void Write(std::ostream& os, const MessageShown& e) {
    Line(os, "MessageShown")("text", e.text);
}
void Write(std::ostream& os, const Ended& e) {
    Line(os, "Ended")("status", e.status)("restoreLobby", e.restoreLobby)("hideTable", e.hideTable)(
        "reason", e.reason);
}
void Write(std::ostream& os, const GameOpened& e) {
    Line(os, "GameOpened")("bringUp", e.bringUp);
}
void Write(std::ostream& os, const HandsDealt& e) {
    Line(os, "HandsDealt")("receivers", e.receivers)("fromReport", e.fromReport)("firstStep",
                                                                                 e.firstStep);
}
void Write(std::ostream& os, const AlarmsHidden&) {
    Line(os, "AlarmsHidden");
}
void Write(std::ostream& os, const ActionPromptsHidden&) {
    Line(os, "ActionPromptsHidden");
}
void Write(std::ostream& os, const TrickCleared& e) {
    Line(os, "TrickCleared")("ownCardsStay", e.ownCardsStay);
}
void Write(std::ostream& os, const BubbleShown& e) {
    Line(os, "BubbleShown")("position", e.position)("bubble", e.bubble);
}
void Write(std::ostream& os, const PlayWithdrawn& e) {
    Line(os, "PlayWithdrawn")("position", e.position);
}
void Write(std::ostream& os, const OwnTrickClosed&) {
    Line(os, "OwnTrickClosed");
}
void Write(std::ostream& os, const OwnTurnOpened& e) {
    Line(os, "OwnTurnOpened")("lead", e.lead);
}
void Write(std::ostream& os, const ClockPlaced& e) {
    Line(os, "ClockPlaced")("position", e.position);
}
void Write(std::ostream& os, const PlayShown& e) {
    // Both wrappers matter: unwrapped, the kind would print as a number and the cards as a list of
    // raw card words.
    Line(os, "PlayShown")("position", e.position)("kind", Kind{e.kind})("cards", Cards{e.cards})(
        "cardsLeft", e.cardsLeft);
}
void Write(std::ostream& os, const MultiplierShown& e) {
    Line(os, "MultiplierShown")("value", e.value)("first", e.first);
}
void Write(std::ostream& os, const WarningSounded&) {
    Line(os, "WarningSounded");
}
void Write(std::ostream& os, const TurnButtonsHidden&) {
    Line(os, "TurnButtonsHidden");
}
void Write(std::ostream& os, const TableHidden&) {
    Line(os, "TableHidden");
}
void Write(std::ostream& os, const SelectionChanged& e) {
    // Wrapped to list the raised entries by number, as in "raised=[0 3]", where the mask itself
    // would read 9.
    Line(os, "SelectionChanged")("raised", Entries{e.raised})("byLeadHint", e.byLeadHint);
}
void Write(std::ostream& os, const SoundPlayed& e) {
    Line(os, "SoundPlayed")("file", e.file);
}
void Write(std::ostream& os, const RuleNoticeShown& e) {
    Line(os, "RuleNoticeShown")("reason", e.reason);
}
void Write(std::ostream& os, const RuleNoticeHidden&) {
    Line(os, "RuleNoticeHidden");
}
void Write(std::ostream& os, const ChooserOpened& e) {
    // The readings are strings and so are quoted one by one, which keeps their spaces and their
    // borders visible: [" 7 7 7" " 5 6 7"].
    Line(os, "ChooserOpened")("readings", e.readings)("readingCount", e.readingCount);
}
void Write(std::ostream& os, const ChooserPageTurned& e) {
    Line(os, "ChooserPageTurned")("secondPage", e.secondPage);
}
void Write(std::ostream& os, const ChooserClosed&) {
    Line(os, "ChooserClosed");
}
void Write(std::ostream& os, const OwnPlayShown& e) {
    // No Cards wrapper here: the elements are OwnPlayedCard and have their own overload, so a five
    // of clubs from slot 11 with picture slot 3 reads "3:5C@11".
    Line(os, "OwnPlayShown")("cards", e.cards);
}
void Write(std::ostream& os, const OwnHandArranged&) {
    Line(os, "OwnHandArranged");
}
void Write(std::ostream& os, const FormerPlaysAsked&) {
    Line(os, "FormerPlaysAsked");
}
void Write(std::ostream& os, const HandButtonsShown& e) {
    Line(os, "HandButtonsShown")("shown", e.shown);
}
void Write(std::ostream& os, const ResultArrived&) {
    Line(os, "ResultArrived");
}
void Write(std::ostream& os, const GameSettled& e) {
    // The settlement's fields are written flat beside showWindow, without a nested group. A field
    // added to Settlement shows up in the log only once it is added to this chain.
    const Settlement& s = e.settlement;
    Line(os, "GameSettled")("showWindow", e.showWindow)("gameCount", s.gameCount)(
        "ownWin", s.ownWin)("gain", s.gain)("won", s.won)("grade", s.grade)("totals", s.totals)(
        "level", s.level)("cash", s.cash)("revealed", s.revealed)("lines", s.lines);
}
void Write(std::ostream& os, const ExitNoticeText& e) {
    Line(os, "ExitNoticeText")("text", e.text);
}
void Write(std::ostream& os, const ExitNoticeFontSize& e) {
    Line(os, "ExitNoticeFontSize")("pointSize", e.pointSize);
}
void Write(std::ostream& os, const ExitNoticeShown& e) {
    Line(os, "ExitNoticeShown")("unlessMinimised", e.unlessMinimised);
}
void Write(std::ostream& os, const BoardsShown& e) {
    Line(os, "BoardsShown")("scoreboard", e.scoreboard)("settlement", e.settlement)(
        "unlessMinimised", e.unlessMinimised);
}
void Write(std::ostream& os, const BoardPositionCleared& e) {
    Line(os, "BoardPositionCleared")("position", e.position);
}
void Write(std::ostream& os, const FrameHandled& e) {
    Line(os, "FrameHandled")("command", Command{e.command})("held", e.held)(
        "gameInProgress", e.gameInProgress)("ownTurn", e.ownTurn);
}
void Write(std::ostream& os, const ConnectionClosed&) {
    Line(os, "ConnectionClosed");
}
void Write(std::ostream& os, const ConnectionDead&) {
    Line(os, "ConnectionDead");
}
void Write(std::ostream& os, const LeaveAsked&) {
    Line(os, "LeaveAsked");
}

} // namespace

std::string EventText(const Event& event) {
    std::ostringstream os;
    // The generic lambda is compiled for each alternative of Event, which is what makes a missing
    // Write overload a compile error. Write has to be declared above this point to be found.
    std::visit([&os](const auto& e) { Write(os, e); }, event);
    return os.str();
}

std::string CardText(rules::CardCode code) {
    // Bits 16 to 23 are left out of the constant, so of those only the ones the three mark or the
    // wild flag occupy count as known. A newly used bit must be added here, or it will be printed
    // as unknown as well.
    constexpr std::uint32_t kKnownBits =
        0xFF00FFFFU |
        std::uint32_t(rules::kThreeMark | rules::kWildFlag); // slot, rank, stood-for rank, suit
    // The marks follow in a fixed order, each only when set: a wild three of hearts that stands
    // for rank 13 and has slot 2 reads "3H*=K@2".
    std::string text = RankText(rules::rankOf(code)) + SuitText(rules::suitBit(code));
    if (rules::isWild(code)) text += '*';
    // Zero means that no rank is stood for. Other values go through RankText, so a 1 here reads
    // "=#1".
    if (rules::stoodForNibble(code) != 0) text += '=' + RankText(rules::stoodForNibble(code));
    if (rules::serverSlot(code) != 0) text += '@' + std::to_string(rules::serverSlot(code));
    if (code & rules::kThreeMark) text += '\'';
    // Whatever no mark above accounts for is still shown, so two codes that differ only in such
    // bits do not read alike.
    if (const std::uint32_t unknown = std::uint32_t(code) & ~kKnownBits; unknown != 0) {
        // A stream of its own, as std::to_string writes decimal only.
        std::ostringstream hex;
        hex << "+0x" << std::hex << unknown;
        text += hex.str();
    }
    return text;
}

} // namespace vantrel::game
