// What the session hands the screen: plain values, in the order they happen. A view applies each
// to its widgets and reads anything more it needs from the session's table state; no event asks
// the screen anything back. Texts are UTF-8.
#pragma once

#include "protocol/wire/server_messages.h"
#include "rules/card.h"
#include "rules/hand.h"

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace vantrel::game {

// A player took a seat (PlayerInfo): the seat panel from the table state's player record.
struct SeatFilled {
    int position = 0;
    std::string cash;   // the money label's caption
    int avatar = 0;     // 0..19, see AvatarNumber
    int readyLevel = 0; // the ready mark's picture by the player's money, see ReadyLevel
    bool operator==(const SeatFilled&) const = default;
};

// A player's ready mark shown in front.
struct ReadyMarkShown {
    int position = 0;
    bool operator==(const ReadyMarkShown&) const = default;
};

// The start button: released takes a click again (and stands on the table unless a game is
// played); spent shows the continue picture and takes no ready until the next wait; enabled
// shows it with its start picture, the clock hidden.
struct StartButtonReleased {
    bool operator==(const StartButtonReleased&) const = default;
};
struct StartButtonSpent {
    bool operator==(const StartButtonSpent&) const = default;
};
struct StartButtonEnabled {
    bool operator==(const StartButtonEnabled&) const = default;
};

// A table button's pressed mark cleared, so that it takes a click again.
struct TableButtonReleased {
    int index = 0;
    bool operator==(const TableButtonReleased&) const = default;
};

// The table cleared for the next game: played cards, fans, own row, clock and notices.
struct TableCleared {
    bool operator==(const TableCleared&) const = default;
};

// The table window restored and brought to the front, the lobby minimised.
struct TableBroughtUp {
    bool operator==(const TableBroughtUp&) const = default;
};

// The system line lists under the table (0: game notices, 1: the welcome and chat notices).
struct SystemLinesCleared {
    int list = 0;
    bool operator==(const SystemLinesCleared&) const = default;
};
struct SystemLineAdded {
    int list = 0;
    std::string text;
    bool timed = false; // the time of day follows the text ("h:m:s", no leading zeros)
    bool operator==(const SystemLineAdded&) const = default;
};
// Every line with this text leaves the list.
struct SystemLineRemoved {
    int list = 0;
    std::string text;
    bool operator==(const SystemLineRemoved&) const = default;
};

// The wealth mark and its label with the value; with `notes` the two rule notes beside it.
struct WealthShown {
    std::int32_t value = 0;
    bool notes = false;
    bool operator==(const WealthShown&) const = default;
};
struct WealthHidden {
    bool operator==(const WealthHidden&) const = default;
};

// The wait between games: the clock, the seat-shuffle display and its pane move beside the
// wealth mark.
struct WaitDisplayPlaced {
    bool operator==(const WaitDisplayPlaced&) const = default;
};
// The seat-shuffle animation with its page, and its end (the page pane hidden too).
struct ShuffleStarted {
    std::string address;
    bool operator==(const ShuffleStarted&) const = default;
};
struct ShuffleStopped {
    bool operator==(const ShuffleStopped&) const = default;
};

// The byte queues of the connection emptied, what was received and not yet handed over
// included (the new-game reset and the break-up of the table).
struct QueuesEmptied {
    bool operator==(const QueuesEmptied&) const = default;
};

// The countdown clock where it stands: its number and colour, or hidden.
enum class ClockColour { black, green, red };
struct ClockShown {
    int seconds = 0;
    ClockColour colour = ClockColour::black;
    bool operator==(const ClockShown&) const = default;
};
struct ClockHidden {
    bool operator==(const ClockHidden&) const = default;
};

// A seat's money label after a change outside the settlement.
struct CoinsChanged {
    int position = 0;
    std::string cash; // the money label's caption
    bool operator==(const CoinsChanged&) const = default;
};

// A seat panel emptied: ready mark and avatar, with `captions` also the name, money and level.
struct SeatEmptied {
    int position = 0;
    bool captions = true;
    bool operator==(const SeatEmptied&) const = default;
};

// ---- chat -------------------------------------------------------------------------------------

// A received chat line as it reads at this seat, for the history and the ticker of the system
// lines.
struct ChatShown {
    std::string text;
    bool operator==(const ChatShown&) const = default;
};
// A line of the chat history that no one sent (the flood gate's warning).
struct ChatHistoryAdded {
    std::string text;
    bool operator==(const ChatHistoryAdded&) const = default;
};
// The chat input box's text; with `focus` it takes the keyboard, the cursor at the end.
struct ChatInputSet {
    std::string text;
    bool focus = false;
    bool operator==(const ChatInputSet&) const = default;
};
// The chat button lit or dark, blinking after a line from another player.
struct ChatButtonLit {
    bool lit = false;
    bool operator==(const ChatButtonLit&) const = default;
};
// A quick phrase's voice (a file of the voice folder), what plays before it stopped.
struct VoicePlayed {
    std::string file;
    bool operator==(const VoicePlayed&) const = default;
};
// The quick phrase window closes once a phrase is sent.
struct QuickPhrasesHidden {
    bool operator==(const QuickPhrasesHidden&) const = default;
};

// A window message to the lobby (the connecting and ready notices).
struct LobbyNotified {
    std::uint32_t message = 0;
    bool operator==(const LobbyNotified&) const = default;
};

// The advertisement page loaded into its pane, which stands just outside the screen.
struct AdvertLoaded {
    std::string address;
    bool operator==(const AdvertLoaded&) const = default;
};

// A message box the user answers before anything else happens.
struct MessageShown {
    std::string text;
    bool operator==(const MessageShown&) const = default;
};

// The session is over: the shell restores the lobby when asked and ends the process with the
// status. `reason` says why, for the log.
struct Ended {
    int status = 0;
    bool restoreLobby = false;
    bool hideTable = false; // the window goes before the lobby comes back
    std::string reason;
    bool operator==(const Ended&) const = default;
};

// ---- a game: the deal, the reports and the turns ---------------------------------------------

// The first deal step of a game: the table is laid out for play (stock on show, ready marks and
// the wait's prompts gone, the exit question closed). With `bringUp` a minimised table window
// comes back to the front.
struct GameOpened {
    bool bringUp = false;
    bool operator==(const GameOpened&) const = default;
};

// Cards dealt to the seats marked: the own row and the others' fans from the table state. A deal
// carried by a report also shows the stock that is left.
struct HandsDealt {
    std::array<bool, 4> receivers{};
    bool fromReport = false;
    bool firstStep = false; // the first deal step of a game: every seat gets its first cards
    bool operator==(const HandsDealt&) const = default;
};

// The one-card alarms of positions 1 to 3 hidden (the start of every report).
struct AlarmsHidden {
    bool operator==(const AlarmsHidden&) const = default;
};
// The bubbles of the last action and the own turn's buttons hidden, the buttons back in their
// follow layout.
struct ActionPromptsHidden {
    bool operator==(const ActionPromptsHidden&) const = default;
};

// A trick ends: every position's cards and wild-card frames leave the table, except the own
// cards that emptied the own hand, which stay for the settlement.
struct TrickCleared {
    bool ownCardsStay = false;
    bool operator==(const TrickCleared&) const = default;
};

enum class Bubble { pass, bomb, rocket };
// A bubble over another position; the session lets it be seen before it goes on.
struct BubbleShown {
    int position = 0;
    Bubble bubble = Bubble::pass;
    bool operator==(const BubbleShown&) const = default;
};

// A pass takes the position's cards of this trick off the table.
struct PlayWithdrawn {
    int position = 0;
    bool operator==(const PlayWithdrawn&) const = default;
};

// The own turn comes: the own cards of the last trick become the previous trick, off the table.
struct OwnTrickClosed {
    bool operator==(const OwnTrickClosed&) const = default;
};
// The own turn's buttons: play and hint, and pass unless the own seat leads.
struct OwnTurnOpened {
    bool lead = false;
    bool operator==(const OwnTurnOpened&) const = default;
};

// The turn clock moves to a position.
struct ClockPlaced {
    int position = 0;
    bool operator==(const ClockPlaced&) const = default;
};

// Cards played by a position, as the report carries them, with the cards its hand has left.
// The own plays are shown by the own play; for them only the sound is made.
struct PlayShown {
    int position = 0;
    int kind = 0;
    std::vector<wire::CardWord> cards;
    int cardsLeft = 0;
    bool operator==(const PlayShown&) const = default;
};

// The table's multiplier, when it changes; `first` shows the multiplier picture and label.
struct MultiplierShown {
    std::int32_t value = 1;
    bool first = false;
    bool operator==(const MultiplierShown&) const = default;
};

// The last seconds of a turn: the warning sound.
struct WarningSounded {
    bool operator==(const WarningSounded&) const = default;
};
// The own turn's play, hint and pass buttons hidden and disabled (the turn was played or ran
// out).
struct TurnButtonsHidden {
    bool operator==(const TurnButtonsHidden&) const = default;
};
// The hide key's effect, taken by the session itself after too many turns played for the user:
// dialogs hidden, the table and the lobby minimised.
struct TableHidden {
    bool operator==(const TableHidden&) const = default;
};

// ---- the own play ------------------------------------------------------------------------------

// The own cards raised (bit j: hand entry j). Cards raised by the lead's hint stand a little
// lower than those raised by a click or the follow hint.
struct SelectionChanged {
    rules::RaisedMask raised = 0;
    bool byLeadHint = false;
    bool operator==(const SelectionChanged&) const = default;
};

// A sound effect of the common sound folder ("pk/sys020.wav").
struct SoundPlayed {
    std::string file;
    bool operator==(const SoundPlayed&) const = default;
};

// "不符合规则！" with the rules' reason for refusing the raised cards, or its end.
struct RuleNoticeShown {
    std::string reason;
    bool operator==(const RuleNoticeShown&) const = default;
};
struct RuleNoticeHidden {
    bool operator==(const RuleNoticeHidden&) const = default;
};

// The chooser of readings when wild cards let the raised cards beat the table more than one
// way: four captions a page, a second page from the fifth.
struct ChooserOpened {
    std::vector<std::string> readings;
    int readingCount = 0; // every reading the rules found, those that do not beat the table too
    bool operator==(const ChooserOpened&) const = default;
};
struct ChooserPageTurned {
    bool secondPage = false;
    bool operator==(const ChooserPageTurned&) const = default;
};
struct ChooserClosed {
    bool operator==(const ChooserClosed&) const = default;
};

// The own play laid on the table, in the order of the reading; the own hand then closes up.
struct OwnPlayedCard {
    std::int16_t pictureSlot = -1;
    rules::CardCode code = 0;
    bool wild = false;
    int standsFor = 0; // the card value a wild card stands for
    bool operator==(const OwnPlayedCard&) const = default;
};
struct OwnPlayShown {
    std::vector<OwnPlayedCard> cards;
    bool operator==(const OwnPlayShown&) const = default;
};

// The own hand laid out again in its new order (the arrange button).
struct OwnHandArranged {
    bool operator==(const OwnHandArranged&) const = default;
};

// The previous round's plays asked for (the previous-round button during a game).
struct FormerPlaysAsked {
    bool operator==(const FormerPlaysAsked&) const = default;
};

// The buttons that serve the own hand (arrange, previous round, restore) shown or hidden.
struct HandButtonsShown {
    bool shown = false;
    bool operator==(const HandButtonsShown&) const = default;
};

// ---- the end of a game and of the table --------------------------------------------------------

// A game result arrived: the bubbles and the settlement window's report lists are emptied.
struct ResultArrived {
    bool operator==(const ResultArrived&) const = default;
};

// The settlement of a game, once its four results are in: the report of the settlement window
// and the scoreboard's new line, what changed on the seat panels, and the records to keep.
struct Settlement {
    // Score.State(0..3): each position's report; State(4..7): its final-score line.
    std::array<std::vector<std::string>, 8> lines;
    std::array<bool, 4> gain{};       // the report list in red, else black
    std::array<bool, 4> won{};        // the name in red, else yellow
    std::array<std::string, 4> grade; // the scoreboard's entry of the game
    std::array<double, 4> totals{};   // the scoreboard's running totals
    std::array<std::string, 4> level; // a new level title, or empty
    std::array<std::string, 4> cash;  // the money labels
    std::array<bool, 4> revealed{};   // another position's cards turned face up
    int gameCount = 0;
    bool ownWin = false; // the own result is a win with a positive score: the winning sound
    bool operator==(const Settlement&) const = default;
};
struct GameSettled {
    Settlement settlement;
    bool showWindow = true; // the settlement window shown over the table (not while hidden)
    bool operator==(const GameSettled&) const = default;
};

// The notice window of the table's end: its text and font size, and the window shown.
struct ExitNoticeText {
    std::string text;
    bool operator==(const ExitNoticeText&) const = default;
};
struct ExitNoticeFontSize {
    int pointSize = 14;
    bool operator==(const ExitNoticeFontSize&) const = default;
};
struct ExitNoticeShown {
    bool unlessMinimised = false; // not while the table window is minimised
    bool operator==(const ExitNoticeShown&) const = default;
};

// The scoreboard and the settlement window shown centred over the table, each when asked.
struct BoardsShown {
    bool scoreboard = true;
    bool settlement = true;
    bool unlessMinimised = false; // not while the table window is minimised
    bool operator==(const BoardsShown&) const = default;
};

// A position emptied on the scoreboard and the settlement window (picture and name).
struct BoardPositionCleared {
    int position = 0;
    bool operator==(const BoardPositionCleared&) const = default;
};

// A server frame handled whole, with how the table stood after it; only when the session was asked
// to report its frames (the view audit).
struct FrameHandled {
    std::uint8_t command = 0;
    std::array<int, 4> held{}; // the cards each position holds
    bool gameInProgress = false;
    bool ownTurn = false;
    wire::Frame frame{}; // the frame's bytes as they came
    bool operator==(const FrameHandled&) const = default;
};

// The connection to the server closed by the session (the table broke up).
struct ConnectionClosed {
    bool operator==(const ConnectionClosed&) const = default;
};

// A game went on for long without a frame from the server: the connection is taken as lost.
struct ConnectionDead {
    bool operator==(const ConnectionDead&) const = default;
};

// The leave procedure runs: the table is left as by the user, the session starts afresh.
struct LeaveAsked {
    bool operator==(const LeaveAsked&) const = default;
};

using Event = std::variant<
    SeatFilled, ReadyMarkShown, StartButtonReleased, StartButtonSpent, StartButtonEnabled,
    TableButtonReleased, TableCleared, TableBroughtUp, SystemLinesCleared, SystemLineAdded,
    SystemLineRemoved, WealthShown, WealthHidden, WaitDisplayPlaced, ShuffleStarted, ShuffleStopped,
    QueuesEmptied, ClockShown, ClockHidden, CoinsChanged, SeatEmptied, ChatShown, ChatHistoryAdded,
    ChatInputSet, ChatButtonLit, VoicePlayed, QuickPhrasesHidden, LobbyNotified, AdvertLoaded,
    MessageShown, Ended, GameOpened, HandsDealt, AlarmsHidden, ActionPromptsHidden, TrickCleared,
    BubbleShown, PlayWithdrawn, OwnTrickClosed, OwnTurnOpened, ClockPlaced, PlayShown,
    MultiplierShown, WarningSounded, TurnButtonsHidden, TableHidden, SelectionChanged, SoundPlayed,
    RuleNoticeShown, RuleNoticeHidden, ChooserOpened, ChooserPageTurned, ChooserClosed,
    OwnPlayShown, OwnHandArranged, HandButtonsShown, FormerPlaysAsked, ResultArrived, GameSettled,
    ExitNoticeText, ExitNoticeFontSize, ExitNoticeShown, BoardsShown, BoardPositionCleared,
    ConnectionClosed, LeaveAsked, ConnectionDead, FrameHandled>;

} // namespace vantrel::game
