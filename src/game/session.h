// The table client's game: one session per table, a state machine with no screen, socket or
// clock of its own. The shell hands it every frame cut from the server's stream and the time, and
// takes out what the screen must show (events, game/events.h) and the frames to send, in order.
// Time is milliseconds on any steady clock; `nextDeadline` says when the session must be called
// again even if no frame comes.
//
// Some steps show something for a while before the game goes on (a bubble for 300 ms): the rest
// of the step then runs at `advance`, and frames that arrive meanwhile wait their turn. A
// departure (PlayerLeft) that arrives while a settlement is being collected waits too, with
// everything behind it, until the settlement hold ends. The clocks that count in ticks stand
// still while a step waits, as the tick does.
#pragma once

#include "game/chat_lines.h"
#include "game/events.h"
#include "game/lobby_messages.h"
#include "game/table_state.h"
#include "protocol/wire/frame.h"
#include "rules/rules.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::game {

using Millis = std::int64_t;

struct SessionConfig {
    std::string ownAccount;
    bool watchMode = false;     // watching a table: no ready countdown, no own play
    bool hostedMode = false;    // the lobby plays for the user: turns of one second
    std::string welcomeAddress; // the platform's web address in the welcome line
    bool reportFrames = false;  // a FrameHandled event after every frame handled
    // Watching: the table's number in the room, kept as position 0's seat value.
    std::uint32_t watchedTable = 0;
};

inline constexpr Millis kKeepAliveMs = 5000;
inline constexpr Millis kClockStepMs = 1000;
inline constexpr Millis kBubbleMs = 300;   // a bubble is seen before the next frame
inline constexpr Millis kChatGateMs = 800; // the least time between two lines sent with Enter
inline constexpr Millis kChatBlinkMs = 400;
inline constexpr Millis kBreakUpMs = 2000; // the boards are seen before the table's end notice
inline constexpr std::size_t kMaxWaitingFrames = 128; // as many as the receive queue holds
// A game without a frame from the server for this long has lost its connection unnoticed.
inline constexpr Millis kDeadConnectionMs = 500'000;

// Avatar number 0..19 of an avatar code: "m" or "w" and the number 1..10 ("w" adds 10). Any other
// number, and a code of another length than 2 or 3 characters, gives 0.
int AvatarNumber(std::string_view avatarCode);
// The ready mark's picture by the player's money: 0 below 20000, 1 below 60000, else 2.
int ReadyLevel(double coins);

// The prompts of the wait between games in the system lines.
inline constexpr char kGameStartsSoon[] = "游戏将在15秒内开始";
inline constexpr char kPressContinue[] = "请点击【继续】按钮继续游戏！";
// A spectator has no continue button and no say in when the next game starts.
inline constexpr char kWatchedGameOver[] = "本局结束，请等待下一局开始。";
inline constexpr char kRejoinWaitLine[] = "正在重连服务器，请等待...！";

class Session {
public:
    explicit Session(SessionConfig config);

    // One frame the server sent, whole. Nothing happens once the session has ended.
    void receive(const wire::Frame& frame, Millis now);
    // Runs every clock whose time has come.
    void advance(Millis now);
    // When `advance` must run next; nothing while no clock runs.
    std::optional<Millis> nextDeadline() const;

    // What happened since the last call, oldest first.
    std::vector<Event> takeEvents();
    std::vector<wire::Frame> takeFrames();

    const TableState& table() const { return table_; }
    bool ended() const { return ended_; }
    // The wait between games counts down from here (the continue clock); nothing when idle.
    std::optional<std::int16_t> waitCountdown() const;
    // The turn clock's seconds; nothing while no turn runs.
    std::optional<std::int16_t> turnCountdown() const;
    // The key the client sends back with a rejoin; from every deal.
    std::int32_t rejoinKey() const { return rejoinKey_; }
    const rules::TablePlay& tablePlay() const { return tablePlay_; }
    std::int32_t tableMultiplier() const { return tableMultiplier_; }
    // A step shows something for a while, or frames wait behind one or behind a departure.
    bool holdsFrames() const { return resumeAt_.has_value() || !waiting_.empty(); }

    // The hide key: the table goes away; turns are played for the user at once (in one second
    // in hosted play) and no longer counted against the limit.
    void hideTable();
    // The table window came back in sight: turns are the user's again, counted from 0, with the
    // normal turn time (one second in hosted play).
    void tableRestored();

    // The start button: the own ready mark, the wait's clock stopped, the ready frame (between
    // games), the seat-shuffle display when one is due.
    void declareReady();
    // The start button takes clicks again once the lobby has the table connect anew.
    void enableStart();
    // Which face the start button shows: "开始" before the first game, else "继续".
    bool startButtonShowsStart() const { return startPictureMark_ && gameCount_ < 1; }
    // The leave procedure: no game, no clocks, empty seats and boards; the table can be connected
    // again by the lobby.
    void leave();
    // The user left the table, or the table was lost: the next table starts its round afresh.
    void forgetRound() { table_.roundResetDone = false; }
    // The login frame rewritten for a rejoin with the last echo token and the deal's rejoin key.
    wire::Frame rejoinFrame(wire::Frame loginFrame) const;
    // The connection was found lost after the login. True when a rejoin series is to start (the
    // countdowns then stand still until the server answers). A spectator never rejoins: its
    // table goes back to the lobby at once (ConnectionDead), unless the table is ending with a
    // notice, which is still shown and left through.
    bool connectionLost();

    // ---- the own play: what the user does with the own cards ----------------------------------
    // Entries are positions in the own hand (table().seats[0].cards).
    rules::RaisedMask raised() const { return raised_; }
    // A left click on an own card raises or lowers it; a right click on the own cards or the
    // table plays the raised cards while the own turn is open.
    void toggleCard(int entry);
    void rightClicked();
    // The six operation buttons (keys F2 to F4 for the last three). Play, hint and pass act only
    // in the own turn; none acts before the login.
    enum class OperationButton { play, hint, pass, arrange, former, restore };
    void operationClicked(OperationButton button);
    // The play button, a right click on the table and the turn's expiry: the raised cards are
    // read by the rules and played when one reading beats the table; several open the chooser.
    void submitPlay();
    // The chooser: a reading picked (k counts the listed ones from 0), its page turned, closed.
    void chooseListedReading(int k);
    void turnChooserPage();
    void closeChooser();
    // The hint button: the lead's suggestion, else the next candidate that beats the table (a
    // pass when none does).
    void hint();
    void pass();
    // The arrange button: by rank, then by colour groups, in turn.
    void arrange();
    // The restore button: every raised card lowered.
    void lowerRaisedCards();
    // The user did something at the table: the turns played for the user count from 0 again.
    void userActed();
    // The readings the chooser lists, as their captions.
    const std::vector<std::string>& listedReadings() const { return listedTexts_; }
    // ---- chat: the input box, its flood gate, private talk and quick phrases -------------------
    // Enter in the input box: sent unless a line went less than a moment ago.
    void chatEntered(const std::string& input, Millis now);
    // The send button: sent whatever the gate says.
    void chatSendClicked(const std::string& input);
    // A click on another player's avatar: the input addresses that player.
    void avatarClicked(int position, const std::string& input);
    // Backspace with the cursor (counted in characters) inside the private prefix takes the
    // whole prefix away: the line is for everybody again. False when it is an ordinary backspace.
    bool chatBackspace(const std::string& input, std::size_t cursor);
    // A quick phrase chosen, private when the input still holds the prefix.
    void quickPhraseChosen(const std::string& phrase, const std::string& input);

    // Games settled since the table was last broken up.
    int gameCount() const { return gameCount_; }

private:
    void keepWatchedTable();
    bool endingWithNotice() const;
    void take(const wire::Frame& frame, Millis now);
    void hold(const wire::Frame& frame);
    void drain(Millis now);
    bool holds(const wire::Frame& frame) const;
    void dispatch(const wire::Frame& frame, Millis now);
    // What goes on after a wait.
    enum class Continuation {
        reportAfterBomb,
        reportAfterPass,
        departuresAfterBreakUp,
        shortageAfterBreakUp,
        noticeAfterPause
    };
    void waitFor(Millis duration, Continuation continuation, Millis now);
    void resume(Millis now);
    void goOn(Millis now);
    void frameDone();
    void onPlayerInfo(const wire::Frame& frame, Millis now);
    void onReadyMark(const wire::Frame& frame, Millis now);
    void onTableWait(const wire::Frame& frame, Millis now);
    void onLoginReply(const wire::Frame& frame, Millis now);
    void onRejoinReply(const wire::Frame& frame, Millis now);
    void onPlayerLeft(const wire::Frame& frame, Millis now);
    void onOwnCoinsChange(const wire::Frame& frame, Millis now);
    void onOtherCoinsChange(const wire::Frame& frame, Millis now);
    void onChatLine(const wire::Frame& frame, Millis now);
    void sendChat(const std::string& input);
    void queueChat(const Outgoing& line);
    void stepChatBlink(Millis now);
    void onDeal(const wire::Frame& frame, Millis now);
    void onPlayReport(const wire::Frame& frame, Millis now);
    void playReportFrom(int step, Millis now);
    void showWatchedPlay(const wire::PlayReport& r, int left);
    void onGameResult(const wire::Frame& frame, Millis now);
    void settle(Millis now);
    void settleFrame(const wire::GameResult& r, Settlement& settlement);
    void onTableStatus(const wire::Frame& frame, Millis now);
    void onTableChange(const wire::Frame& frame, Millis now);
    void onDepartures(std::uint8_t remaining, Millis now);
    void onCoinsShort(const wire::TableStatus& status, Millis now);
    void breakUpTable(Continuation then, Millis now);
    void finishBreakUp();
    void onServerNotice(const wire::Frame& frame, Millis now);

    void emit(Event event);
    // A frame to the server, carrying the last echo token received.
    void queue(wire::Frame frame);
    void end(int status, bool restoreLobby, bool hideTable, std::string reason);
    void fault(const char* what);

    void releaseStartButton();
    void spendStartButton();
    void clearTable();
    void resetForNextGame();
    void stopShuffle();
    void endRejoinWait();
    void startNextGameWait(bool shortWait, Millis now);
    void changeCoins(int position, double amount);
    void stepContinueClock(Millis now);
    void continueExpired();
    void startShuffleWhenDue();
    bool otherReadyMarksShown() const;
    bool dealFits(std::uint8_t receivers, int cards, bool opening) const;
    void openGame();
    void dealCards(const wire::Frame& frame, int cards, bool fromReport);
    void stepTurnClock(Millis now);
    void turnExpired();
    void showMultiplier(std::int32_t value);
    void showWealth(std::int32_t value, bool notes);
    void setRaised(rules::RaisedMask raised, bool byLeadHint);
    void refuse(const rules::Selection& selection);
    void playIfAccepted(int reading, const rules::Selection& selection);
    void sendReading(int reading, const rules::Selection& selection);
    void listReadings(const rules::AcceptedReadings& accepted, const rules::Selection& selection);
    void stopOwnClock();
    void playLeadHint();
    void effect(const char* file);
    void showHandButtons();

    SessionConfig config_;
    TableState table_;
    rules::TablePlay tablePlay_{}; // the play the next own play must beat; none: a lead
    bool ended_ = false;

    // What the screen shows that the table's rules read back.
    std::array<bool, kPositions> readyShown_{};
    std::array<bool, kPositions> seated_{}; // a name stands on the seat panel
    bool startButtonPressed_ = false;
    bool startPictureMark_ = true; // the start button shows its start picture until a deal
    bool shuffleDisplayUp_ = false;
    std::string wealthLabel_ = "1"; // the wealth label's caption, which the deal takes as the
                                    // settlement's multiplier
    std::int32_t tableMultiplier_ = 1;
    std::array<int, kPositions> playedShown_{};         // cards each position laid in its last play
    std::array<std::string, kPositions> cashCaption_{}; // the money labels as shown

    // From the login reply.
    bool countdownsActive_ = false;
    bool rejoinAllowed_ = false;
    std::int16_t autoTurnLimit_ = 0;
    std::int16_t turnSeconds_ = 10;
    bool windowHidden_ = false;
    bool autoTurns_ = false;
    std::int16_t autoTurnCount_ = 0; // turns in a row the session played for the user
    bool autoTurnPaused_ = false;

    std::array<std::uint8_t, 2> echoToken_{};
    std::int32_t rejoinKey_ = 0;

    // The own play.
    rules::RaisedMask raised_ = 0;
    bool arrangeToggle_ = false; // clear: the next press of the arrange button sorts by rank
    rules::HintList hints_{};    // the hint button's candidates for this turn, once built
    std::int16_t hintCursor_ = 0;
    bool hintsReady_ = false;
    rules::Readings readings_{};       // the last submission's readings
    std::vector<std::int16_t> listed_; // per chooser entry, the reading it stands for
    std::vector<std::string> listedTexts_;
    bool chooserOnSecondPage_ = false;

    // Clocks: the keep-alive while connected, the wait between games one second at a time.
    std::optional<Millis> keepAliveAt_;
    std::optional<Millis> continueStepAt_;
    std::optional<Millis> turnStepAt_; // the own or another seat's turn, one second at a time
    std::optional<Millis> deadAt_;     // a game's connection taken as dead without a frame
    std::optional<Millis> chatGateAt_; // Enter sends again from here
    std::optional<Millis> chatBlinkAt_;
    int chatBlinks_ = 0;
    PrivateMode privateMode_;
    bool startButtonEnabled_ = true;

    // A step waiting to go on, and the frames that wait behind it.
    std::optional<Millis> resumeAt_;
    Millis waitStartedAt_ = 0;
    Continuation continuation_ = Continuation::reportAfterBomb;
    wire::PlayReport report_; // the report whose steps go on after a bubble
    std::string exitNotice_;  // the notice that follows the break-up or the server's notice
    std::deque<wire::Frame> waiting_;
    wire::Frame handling_{}; // the frame last taken

    // The settlement: the results of the game so far, and what the scoreboard keeps.
    std::vector<wire::GameResult> results_;
    std::array<double, kPositions> scoreTotals_{};
    int gameCount_ = 0;

    std::vector<Event> events_;
    std::vector<wire::Frame> frames_;
};

} // namespace vantrel::game
