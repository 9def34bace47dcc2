/*
 * Runs the client's side of one card table as a state machine that never sleeps or does its own
 * I/O: server frames enter through receive(), time enters through advance(), and the results
 * collect as events and outgoing frames until takeEvents() and takeFrames() hand them over.
 * dispatch() gives a frame to the handler for its command, and the handlers change the shared
 * table_ record and emit what the screen should show. A step that has to pause stores a deadline
 * and a continuation; frames that arrive meanwhile queue in waiting_ and are replayed in order
 * once advance() has resumed the step. The caller is expected to call advance() at the time
 * nextDeadline() reports. After end() the session ignores further frames and time.
 */
#include "game/session.h"

#include "game/amounts.h"
#include "game/exit_status.h"
#include "game/messages.h"
#include "protocol/wire/client_messages.h"
#include "protocol/wire/commands.h"
#include "protocol/wire/fields.h"
#include "protocol/wire/server_messages.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

namespace vantrel::game {

namespace {

// The 16-bit table counters are checked against this limit before they are incremented, so a flood
// of frames ends in a fault instead of an overflow.
constexpr std::int16_t kCounterLimit = std::numeric_limits<std::int16_t>::max();

// The wire carries a magnitude and a separate flag; a nonzero flag of any value means the amount
// is taken away.
double SignedAmount(std::uint8_t subtract, double amount) {
    return subtract != 0 ? -amount : amount;
}

} // namespace

// Turns a picture code into an index from 0 to 19: the digits count from 1, and 'w' codes occupy
// the upper ten. "m3" gives 2, "w3" gives 12 and "w10" gives 19. The length test comes first, so
// front() is never called on an empty code.
int AvatarNumber(std::string_view code) {
    if (code.size() != 2 && code.size() != 3) return 0;
    // The digits are read as a number the way a leading-digits reader does: "1x" is 1.
    int value = 0;
    for (char c : code.substr(1)) {
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
    }
    int n = value - 1;
    // Only ten pictures per kind exist; anything else, "m0" included, is the first.
    if (n < 0 || n >= 10) n = 0;
    if (code.front() == 'w') n += 10;
    return n;
}

// The bounds belong to the higher level: 19999 gives 0, 20000 gives 1 and 60000 gives 2.
int ReadyLevel(double coins) {
    if (coins < 20000) return 0;
    if (coins < 60000) return 1;
    return 2;
}

// table_ reads the account from config_, not from the parameter that has been moved from, so
// config_ has to stay declared before table_ in the class.
Session::Session(SessionConfig config)
    : config_(std::move(config)), table_(FreshTableState(config_.ownAccount)) {
    table_.watchMode = config_.watchMode;
    keepWatchedTable();
    // A replay brings no login reply: a spectator's turn clocks count from the start.
    countdownsActive_ = table_.watchMode;
}

// Position 0's seat value is the table's number while it is watched, whoever sits there.
void Session::keepWatchedTable() {
    if (table_.watchMode) table_.players[0].seatValue = config_.watchedTable;
}

// A new frame joins the queue whenever a step waits or older frames are still queued, even if it
// could be handled at once. Letting it through would break the order in which the server sent the
// frames.
void Session::receive(const wire::Frame& frame, Millis now) {
    if (ended_) return;
    if (resumeAt_ || !waiting_.empty()) {
        hold(frame);
        return;
    }
    take(frame, now);
    drain(now);
}

// Frames wait behind a step or a departure at most as many as the receive queue holds; a server
// that keeps sending behind a departure that never comes due overflows it, as the queue would.
void Session::hold(const wire::Frame& frame) {
    if (waiting_.size() >= kMaxWaitingFrames)
        return end(kExitQueueOverflow, true, false, "frames kept arriving behind a held one");
    waiting_.push_back(frame);
}

// Order matters here: a step that is due resumes first, then the frames queued behind it are
// replayed, and only then do the tick's clocks run, on the state those frames left. Each clock
// moves at most one step per call, because it sets its next deadline from now; a late call does
// not catch up on missed seconds.
void Session::advance(Millis now) {
    if (ended_) return;
    // The keep-alive and the chat gate are timers of their own; they run while a step waits.
    if (keepAliveAt_ && now >= *keepAliveAt_) {
        queue(wire::Encode(wire::KeepAlive{ownSeatCode(table_)}));
        keepAliveAt_ = now + kKeepAliveMs;
    }
    if (chatGateAt_ && now >= *chatGateAt_) chatGateAt_.reset();
    if (resumeAt_ && now >= *resumeAt_) resume(now);
    drain(now);
    // Resuming or draining may have ended the session or started another pause, so both are tested
    // again before the clocks move.
    if (ended_ || resumeAt_) return;
    // The clocks of the tick stand still while a step waits.
    if (deadAt_ && now >= *deadAt_) {
        deadAt_.reset();
        emit(ConnectionDead{});
    }
    if (chatBlinkAt_ && now >= *chatBlinkAt_) stepChatBlink(now);
    if (turnStepAt_ && now >= *turnStepAt_) stepTurnClock(now);
    if (continueStepAt_ && now >= *continueStepAt_) stepContinueClock(now);
}

// Gives the earliest time at which advance() has something to do, or nothing when no timer is set.
std::optional<Millis> Session::nextDeadline() const {
    if (ended_) return std::nullopt;
    std::optional<Millis> next;
    const auto consider = [&next](const std::optional<Millis>& at) {
        if (at && (!next || *at < *next)) next = at;
    };
    consider(keepAliveAt_);
    consider(chatGateAt_);
    consider(resumeAt_);
    // While a step waits, advance() does not run the four tick clocks. Reporting one of them that
    // is already past would wake the caller at once, again and again, with nothing done.
    if (resumeAt_) return next;
    for (const std::optional<Millis>& at : {deadAt_, chatBlinkAt_, turnStepAt_, continueStepAt_})
        consider(at);
    return next;
}

// A departure must not be shown before the settlement of the game it ends.
bool Session::holds(const wire::Frame& frame) const {
    return table_.settlementHold && frame[wire::offset::command] ==
                                        static_cast<std::uint8_t>(wire::ServerCommand::PlayerLeft);
}

void Session::take(const wire::Frame& frame, Millis now) {
    if (holds(frame))
        hold(frame);
    else
        dispatch(frame, now);
}

// Frames that waited behind a step or a held departure, as far as nothing holds them now.
void Session::drain(Millis now) {
    // The conditions are tested anew for every frame, since each dispatch can end the session,
    // start a pause or set the settlement hold.
    while (!ended_ && !resumeAt_ && !waiting_.empty() && !holds(waiting_.front())) {
        // A copy is needed: the queue entry is popped before the handler runs, and end() may clear
        // the whole queue during it.
        const wire::Frame frame = waiting_.front();
        waiting_.pop_front();
        dispatch(frame, now);
    }
}

// The rest of the step runs once `duration` has passed; the tick's clocks stand still meanwhile.
void Session::waitFor(Millis duration, Continuation continuation, Millis now) {
    // There is room for one waiting step only. That is enough because receive() and drain() run no
    // handler while resumeAt_ is set.
    resumeAt_ = now + duration;
    waitStartedAt_ = now;
    continuation_ = continuation;
}

// Moves the tick clocks on by the time spent waiting, so they keep what they had left. A clock due
// at 5000 when a wait began at 4800 and resumed at 5300 becomes due at 5500.
void Session::resume(Millis now) {
    const Millis waited = now - waitStartedAt_;
    for (std::optional<Millis>* clock : {&deadAt_, &chatBlinkAt_, &turnStepAt_, &continueStepAt_})
        if (*clock) **clock += waited;
    // Cleared before goOn(), because the continuation may call waitFor() again: a report that
    // paused for a bomb can pause a second time for a pass.
    resumeAt_.reset();
    goOn(now);
    // If the continuation started another pause, the frame is still unfinished and its completion
    // is reported by a later resume.
    if (!resumeAt_) frameDone();
}

void Session::goOn(Millis now) {
    // Picks up where waitFor() left off. The two report cases re-enter playReportFrom() at the
    // step after their bubble; the other three finish the table's end and show its notice.
    switch (continuation_) {
    case Continuation::reportAfterBomb:
        return playReportFrom(1, now);
    case Continuation::reportAfterPass:
        return playReportFrom(2, now);
    case Continuation::departuresAfterBreakUp:
        finishBreakUp();
        // For a seated player the notice is the last step here and the session is not ended; only
        // a spectator's session ends by itself.
        if (!table_.watchMode) return;
        emit(MessageShown{"有用户退出，旁观结束！"});
        return end(kExitNormal, false, false, "a player left the table being watched");
    case Continuation::shortageAfterBreakUp:
        finishBreakUp();
        emit(LeaveAsked{});
        // The leave procedure closes the notice; the player still has to learn why the table
        // ended and leave through it.
        emit(ExitNoticeText{exitNotice_});
        return emit(ExitNoticeShown{});
    case Continuation::noticeAfterPause:
        emit(ExitNoticeText{exitNotice_});
        return emit(ExitNoticeShown{});
    }
}

std::vector<Event> Session::takeEvents() {
    // Moves the collected events out and leaves an empty list, so each event is delivered once.
    return std::exchange(events_, {});
}

std::vector<wire::Frame> Session::takeFrames() {
    return std::exchange(frames_, {});
}

std::optional<std::int16_t> Session::waitCountdown() const {
    // The wait and the turn share table_.countdown. Which of the two deadlines is set tells whose
    // seconds it holds, here and in turnCountdown().
    if (!continueStepAt_) return std::nullopt;
    return table_.countdown;
}

std::optional<std::int16_t> Session::turnCountdown() const {
    if (!turnStepAt_) return std::nullopt;
    return table_.countdown;
}

// Puts the session into its hidden mode: turns are played automatically, clocks started while
// windowHidden_ is set begin at 1 second, and pausing the automatic-turn count keeps turnExpired()
// from hiding the table a second time.
void Session::hideTable() {
    autoTurnPaused_ = true;
    autoTurns_ = true;
    turnSeconds_ = config_.hostedMode ? 1 : 0;
    windowHidden_ = true;
}

// Undoes hideTable() and starts the count of automatic turns afresh. After hiding, the turn length
// returns to 10, not to the value from the login reply; hosted mode then overrides either with 1.
void Session::tableRestored() {
    if (windowHidden_) {
        windowHidden_ = false;
        autoTurns_ = false;
        turnSeconds_ = 10;
    }
    if (config_.hostedMode) turnSeconds_ = 1;
    autoTurnCount_ = 0;
    autoTurnPaused_ = false;
}

// Acts on the start button, which works only while it is enabled and not yet spent, and not for a
// spectator. It also ends the wait for the next game, so continueExpired() will not send a second
// ready frame.
void Session::declareReady() {
    if (startButtonPressed_ || !startButtonEnabled_ || table_.watchMode) return;
    startPictureMark_ = false;
    spendStartButton();
    readyShown_[0] = true;
    emit(ReadyMarkShown{0});
    table_.continueRequested = true;
    continueStepAt_.reset();
    emit(ClockHidden{});
    // The table is cleared once per round. If the wait or the other players' ready marks already
    // did it, the flag is set and the cleared table is left as it is.
    if (!table_.roundResetDone) {
        clearTable();
        // Has to come before the ready frame is queued below, or that frame would be thrown away
        // with the old ones.
        frames_.clear();
        emit(QueuesEmptied{});
        table_.roundResetDone = true;
    }
    if (!table_.gameInProgress)
        queue(wire::Encode(wire::ReadyOrLeave{ownSeatCode(table_), wire::sub::ready}));
    startShuffleWhenDue();
}

void Session::enableStart() {
    startButtonEnabled_ = true;
    emit(StartButtonEnabled{});
}

// Returns the session to its state before anyone was seated: timers, queued frames, unfinished
// results, seats and score totals all go. Unlike end() it leaves ended_ alone, so frames are still
// taken afterwards. Events already emitted also stay for the caller.
void Session::leave() {
    table_.gameInProgress = false;
    startButtonEnabled_ = false;
    keepAliveAt_.reset();
    continueStepAt_.reset();
    turnStepAt_.reset();
    deadAt_.reset();
    resumeAt_.reset();
    waiting_.clear();
    results_.clear();
    table_.settlementHold = false;
    for (int p = 0; p < kPositions; ++p)
        EmptyPosition(table_, p);
    readyShown_.fill(false);
    seated_.fill(false);
    cashCaption_.fill({});
    scoreTotals_.fill(0);
    gameCount_ = 0;
    autoTurnCount_ = 0;
    autoTurnPaused_ = false;
    startPictureMark_ = true;
    table_.seatWealth.fill(0);
    frames_.clear();
}

wire::Frame Session::rejoinFrame(wire::Frame loginFrame) const {
    // The two token bytes are stored low byte first: 0x34 followed by 0x12 becomes 0x1234.
    const auto token = static_cast<wire::EchoToken>(echoToken_[0] | (echoToken_[1] << 8));
    // The key comes from the latest deal frame. The login frame was passed by value, so the
    // caller's own copy stays unchanged.
    wire::RewriteAsRejoin(loginFrame, token, rejoinKey_);
    return loginFrame;
}

// True while a pause is running whose continuation shows a notice about the table's end. The two
// report pauses are ordinary play and are excluded.
bool Session::endingWithNotice() const {
    return resumeAt_ && continuation_ != Continuation::reportAfterBomb &&
           continuation_ != Continuation::reportAfterPass;
}

// Returns true when the caller may try to rejoin. A spectator never may, and hears of the loss
// only if no ending notice is already on its way.
bool Session::connectionLost() {
    if (table_.watchMode) {
        if (!endingWithNotice()) emit(ConnectionDead{});
        return false;
    }
    if (!rejoinAllowed_) return false;
    // The clocks keep rescheduling themselves but stop counting down, so no turn is played
    // automatically while offline. The rejoin reply sets the flag again.
    countdownsActive_ = false;
    return true;
}

void Session::emit(Event event) {
    events_.push_back(std::move(event));
}

// Stamps the frame with the token of the latest server frame at the moment it is queued, not when
// it is sent. Both bytes are overwritten whatever the encoder put there.
void Session::queue(wire::Frame frame) {
    frame[wire::offset::echoToken] = echoToken_[0];
    frame[wire::offset::echoToken + 1] = echoToken_[1];
    frames_.push_back(frame);
}

// Stops everything at once: with ended_ set, receive(), advance() and drain() do nothing more.
// Events and outgoing frames already collected are kept, so the caller can still fetch the Ended
// event and what came before it.
void Session::end(int status, bool restoreLobby, bool hideTable, std::string reason) {
    emit(Ended{status, restoreLobby, hideTable, std::move(reason)});
    ended_ = true;
    keepAliveAt_.reset();
    continueStepAt_.reset();
    turnStepAt_.reset();
    deadAt_.reset();
    chatGateAt_.reset();
    chatBlinkAt_.reset();
    resumeAt_.reset();
    waiting_.clear();
}

// The common way out for a frame that cannot be decoded or would overrun a counter or a hand.
// Handlers return straight after it.
void Session::fault(const char* what) {
    end(kExitDispatchFault, true, true, what);
}

// Takes the token first, so a reply queued by the handler already carries it. A command without a
// route runs no handler but still renews the token and the dead-connection deadline.
void Session::dispatch(const wire::Frame& frame, Millis now) {
    const auto command = static_cast<wire::ServerCommand>(frame[wire::offset::command]);
    // The rejoin reply carries no fresh token; the one from before the loss stays valid.
    if (command != wire::ServerCommand::RejoinReply) {
        echoToken_[0] = frame[wire::offset::echoToken];
        echoToken_[1] = frame[wire::offset::echoToken + 1];
    }
    // Every command the client acts on, in the order the codes are tested.
    using Handler = void (Session::*)(const wire::Frame&, Millis);
    struct Route {
        wire::ServerCommand command;
        Handler handler;
    };
    static constexpr std::array<Route, 13> kRoutes = {{
        {wire::ServerCommand::Deal, &Session::onDeal},
        {wire::ServerCommand::PlayReport, &Session::onPlayReport},
        {wire::ServerCommand::GameResult, &Session::onGameResult},
        {wire::ServerCommand::TableStatus, &Session::onTableStatus},
        {wire::ServerCommand::LoginReply, &Session::onLoginReply},
        {wire::ServerCommand::ChatLine, &Session::onChatLine},
        {wire::ServerCommand::PlayerInfo, &Session::onPlayerInfo},
        {wire::ServerCommand::PlayerLeft, &Session::onPlayerLeft},
        {wire::ServerCommand::ServerNotice, &Session::onServerNotice},
        {wire::ServerCommand::ReadyMark, &Session::onReadyMark},
        {wire::ServerCommand::RejoinReply, &Session::onRejoinReply},
        {wire::ServerCommand::OwnCoinsChange, &Session::onOwnCoinsChange},
        {wire::ServerCommand::OtherCoinsChange, &Session::onOtherCoinsChange},
    }};
    for (const Route& route : kRoutes) {
        if (route.command != command) continue;
        (this->*route.handler)(frame, now);
        break;
    }
    // A game that hears nothing from the server for long has lost it; between games the server
    // may well be quiet.
    if (table_.gameInProgress)
        deadAt_ = now + kDeadConnectionMs;
    else
        deadAt_.reset();
    // The frame is kept as a copy because a paused step reports it as handled later, when the
    // caller's reference may no longer be valid.
    handling_ = frame;
    // A step that waits finishes the frame when it goes on.
    if (!resumeAt_) frameDone();
}

// Reports the state after a frame has been fully handled, if the configuration asks for it. A
// frame that ended the session is not reported.
void Session::frameDone() {
    if (!config_.reportFrames || ended_) return;
    FrameHandled handled{
        handling_[wire::offset::command], {}, table_.gameInProgress, table_.ownTurn, handling_};
    for (int p = 0; p < kPositions; ++p)
        handled.held[std::size_t(p)] = table_.seats[std::size_t(p)].cardCount;
    emit(handled);
}

// ---- seats, ready marks and the wait --------------------------------------------------------

bool Session::otherReadyMarksShown() const {
    // Position 0 is left out on purpose: the reset for the next game depends on the other three
    // only.
    return readyShown_[1] && readyShown_[2] && readyShown_[3];
}

void Session::releaseStartButton() {
    startButtonPressed_ = false;
    emit(StartButtonReleased{});
}

void Session::spendStartButton() {
    startButtonPressed_ = true;
    emit(StartButtonSpent{});
}

// The table reset with the leave reset: no cards, no reports, no game running.
void Session::clearTable() {
    // Leaves gameInProgress false and the wealth label at "1". A caller that opens a game must set
    // the flag afterwards, and one that still needs the old label must copy it first, as onDeal()
    // does.
    emit(TableCleared{});
    table_.reportCount = 0;
    table_.ownHandEmptied = false;
    tableMultiplier_ = 1;
    wealthLabel_ = "1";
    playedShown_.fill(0);
    raised_ = 0;
    ClearSeatHands(table_);
    table_.gameInProgress = false;
}

// All three others are ready: the start button is spent and the table made ready for the deal.
void Session::resetForNextGame() {
    spendStartButton();
    clearTable();
    table_.roundResetDone = true;
}

void Session::showWealth(std::int32_t value, bool notes) {
    // The label is kept as text because the settlement prints it and also reads it back as a
    // number.
    wealthLabel_ = std::to_string(value);
    emit(WealthShown{value, notes});
}

void Session::stopShuffle() {
    shuffleDisplayUp_ = false;
    table_.shufflePending = false;
    table_.shuffleShown = false;
    emit(ShuffleStopped{});
}

// Seats one player. The first such frame also tells the client its own seat code, and the fourth
// completes the table. Ready marks, the reset for the next game and the wealth label are all
// brought up to date from the same frame.
void Session::onPlayerInfo(const wire::Frame& frame, Millis) {
    const auto decoded = wire::Decode<wire::PlayerInfo>(frame);
    if (!decoded || table_.infoCount == kCounterLimit || table_.seatedCount == kCounterLimit)
        return fault("a PlayerInfo frame that cannot be read");
    const wire::PlayerInfo& info = *decoded;

    if (shuffleDisplayUp_ || table_.shufflePending) stopShuffle();
    ++table_.infoCount;
    // Has to happen before position() is called below, since every position is counted from the
    // own seat. Only the low four bits hold the seat code.
    if (ownSeatCode(table_) == 0) table_.seats[0].seatCode = info.ownSeat & 0x0F;
    const std::uint8_t seatCode = info.seat & 0x0F;
    const int p = position(seatCode, ownSeatCode(table_));
    const auto at = std::size_t(p);
    if (p == 0) releaseStartButton();

    // The table is brought up only for the first full table after a login. Once a game has been
    // dealt, dealtSinceLogin is 1 and four new infos do not repeat it.
    if (++table_.seatedCount == 4 && table_.dealtSinceLogin == 0) emit(TableBroughtUp{});
    table_.seats[at].account = info.account;
    if (p != 0) table_.seats[at].seatCode = seatCode;
    PlayerRecord& player = table_.players[at];
    CopyProfile(info, player);
    // Comes after the profile is copied, so the watched table's number is the value that stays.
    if (p == 0) keepWatchedTable();
    const int avatar = AvatarNumber(player.avatarCode);
    seated_[at] = true;
    table_.boardPlayers[at] = {player.nickname, std::to_string(avatar)};
    char cash[48];
    // Coins are rounded to whole numbers for the caption: 1234.6 shows as 1235.
    std::snprintf(cash, sizeof cash, "%.0f金币", player.coins);
    cashCaption_[at] = cash;
    emit(SeatFilled{p, cashCaption_[at], avatar, ReadyLevel(player.coins)});
    if (info.ready == 1) {
        readyShown_[at] = true;
        emit(ReadyMarkShown{p});
    }
    // After a game, the ready flags arrive inside these frames, so the check for three ready
    // players is made here. Before the first deal onReadyMark() makes it.
    if (table_.dealtSinceLogin > 0 && otherReadyMarksShown()) resetForNextGame();

    // Skipped when the reset just above has already cleared the table for this round.
    if (table_.seatedCount == 4 && !table_.roundResetDone) {
        clearTable();
        table_.roundResetDone = true;
        emit(SystemLinesCleared{0});
        emit(SystemLineAdded{0, kGameStartsSoon});
    }
    if (table_.infoCount == 3) {
        // Moving the counter past 3 keeps the buttons from being released again: the next frame
        // raises it to 5.
        table_.infoCount = 4;
        emit(TableButtonReleased{5});
        emit(TableButtonReleased{6});
    }
    table_.wealthDoubling = info.wealthDoubling;
    if (table_.wealthDoubling == 0) return emit(WealthHidden{});
    // Each seat's value is remembered and the smallest over the seats is shown, so one player can
    // lower the label for the whole table.
    table_.seatWealth[at] = table_.wealthDoubling;
    showWealth(SmallestSeatWealth(table_.seatWealth), true);
}

void Session::onReadyMark(const wire::Frame& frame, Millis) {
    const auto mark = wire::Decode<wire::ReadyMark>(frame);
    if (!mark) return fault("a ReadyMark frame that cannot be read");
    if (mark->ready == wire::sub::ready) {
        for (int p : FindPositionByAccount(table_, mark->account)) {
            // A mark for a position whose seat has been emptied is ignored, although the account
            // was found there.
            if (!seated_[std::size_t(p)]) continue;
            readyShown_[std::size_t(p)] = true;
            emit(ReadyMarkShown{p});
        }
    }
    // The counterpart of the check in onPlayerInfo(), limited to the time before the first deal so
    // that the two do not both reset the table.
    if (table_.dealtSinceLogin == 0 && otherReadyMarksShown()) resetForNextGame();
}

// Handles the status sent while the table waits for a game: it prepares the shuffle display and
// refreshes the wealth label.
void Session::onTableWait(const wire::Frame& frame, Millis) {
    const auto status = wire::Decode<wire::TableStatus>(frame);
    if (!status) return fault("a TableStatus frame that cannot be read");
    endRejoinWait();
    // Armed by a login, a game or a departure and used up here, so repeated statuses do not place
    // the wait display again.
    if (table_.nextGameArmed) {
        table_.nextGameArmed = false;
        if (!table_.watchMode) {
            if (status->detail == 1) table_.shuffleOn = true;
            emit(WaitDisplayPlaced{});
            // Unless the status asks for the shuffle now, it only becomes pending.
            // startShuffleWhenDue() begins it once the player is ready, and only if shuffleOn was
            // set as well.
            table_.shufflePending = true;
            if (status->shuffleNow == 1) {
                shuffleDisplayUp_ = true;
                table_.shuffleShown = true;
                emit(ShuffleStarted{table_.shuffleAdvertAddress});
            }
        }
    }
    if (status->shuffleNow == 1 || table_.wealthDoubling == 0) return emit(WealthHidden{});
    table_.wealthDoubling = status->wealthDoubling;
    showWealth(table_.wealthDoubling, false);
}

void Session::onChatLine(const wire::Frame& frame, Millis now) {
    const auto line = wire::Decode<wire::ChatLine>(frame);
    if (!line) return fault("a ChatLine frame that cannot be read");
    const IncomingLine shown = BuildIncomingLine(*line, table_);
    // Notices and the player's own lines neither play a voice nor blink. Only for a line from
    // another player is senderPosition used as an index.
    const bool fromOther = !shown.notice && !shown.fromOwn;
    if (fromOther) {
        const std::optional<std::string> voice =
            PhraseVoiceFile(*line, table_.players[std::size_t(shown.senderPosition)]);
        if (voice) emit(VoicePlayed{*voice});
    }
    emit(ChatShown{shown.text});
    if (!fromOther) return;
    // A new line restarts the full count of 8, even if the blinking for an earlier line is still
    // going on.
    chatBlinks_ = 8;
    chatBlinkAt_ = now + kChatBlinkMs;
}

// ---- login, rejoin and money ----------------------------------------------------------------

void Session::onLoginReply(const wire::Frame& frame, Millis now) {
    const auto reply = wire::Decode<wire::LoginReply>(frame);
    if (!reply) return fault("a LoginReply frame that cannot be read");
    keepAliveAt_ = now + kKeepAliveMs;
    table_.settlementHold = false;
    // Marks that no game has been dealt yet, which decides whether onPlayerInfo() or onReadyMark()
    // watches for three ready players.
    table_.dealtSinceLogin = 0;
    table_.nextGameArmed = true;
    windowHidden_ = false;
    if (reply->result != wire::sub::loginAccepted) {
        emit(LobbyNotified{kConnectingNotice});
        emit(SystemLinesCleared{0});
        const bool startFailed = reply->result == wire::sub::startFailed;
        emit(SystemLineAdded{0, startFailed
                                    ? "启动游戏失败，请检查您的防火墙，并重新在大厅就座后进入游戏！"
                                    : "验证错误，请重新在大厅就座后进入游戏！"});
        return end(startFailed ? kExitStartFailed : kExitLoginRefused, true, false,
                   startFailed ? "the server accepted the login but could not seat the account"
                               : "the server refused the account and password");
    }
    countdownsActive_ = true;
    emit(LobbyNotified{kReadyNotice});
    autoTurnLimit_ = reply->autoTurnLimit;
    emit(SystemLinesCleared{0});
    emit(SystemLinesCleared{1});
    emit(SystemLineAdded{0, "连接服务器成功！"});
    emit(SystemLineAdded{1, "欢迎进入" + config_.welcomeAddress});
    rejoinAllowed_ = !table_.watchMode; // a spectator holds no seat to come back to
    // Automatic or hosted play gets 1 second whatever the server offers.
    turnSeconds_ = (autoTurns_ || config_.hostedMode) ? 1 : reply->turnSeconds;
    table_.advertAddress = reply->advertAddress;
    if (table_.advertAddress.empty()) return;
    emit(AdvertLoaded{table_.advertAddress});
    table_.shuffleAdvertAddress = table_.advertAddress + ".gamead";
}

// On success the table is about to be dealt again, so the wait line stays up until the first play
// report or wait status removes it through endRejoinWait().
void Session::onRejoinReply(const wire::Frame& frame, Millis) {
    const auto reply = wire::Decode<wire::RejoinReply>(frame);
    if (!reply) return fault("a RejoinReply frame that cannot be read");
    if (reply->result != wire::sub::accepted) {
        emit(MessageShown{"重连服务器失败，退出后请重新入座！"});
        return end(kExitRejoinRefused, true, false, "the server refused the rejoin");
    }
    // Restarts the countdowns that connectionLost() had stopped.
    countdownsActive_ = true;
    table_.rejoinDone = true;
    table_.rejoinRebuilding = true;
    emit(SystemLinesCleared{0});
    emit(SystemLinesCleared{1});
    emit(SystemLineAdded{0, kRejoinWaitLine});
}

void Session::endRejoinWait() {
    if (!table_.rejoinRebuilding) return;
    table_.rejoinRebuilding = false;
    // The line is found by its text, so it must be the same constant that onRejoinReply() added.
    emit(SystemLineRemoved{0, kRejoinWaitLine});
}

void Session::changeCoins(int position, double amount) {
    PlayerRecord& player = table_.players[std::size_t(position)];
    // Coins never fall below zero: 500 with a change of -800 becomes 0, and the 300 that are
    // missing are not remembered.
    player.coins = std::max(player.coins + amount, 0.0);
    cashCaption_[std::size_t(position)] = FormatAmount(player.coins) + "金币";
    emit(CoinsChanged{position, cashCaption_[std::size_t(position)]});
}

void Session::onOwnCoinsChange(const wire::Frame& frame, Millis) {
    const auto change = wire::Decode<wire::OwnCoinsChange>(frame);
    if (!change) return fault("an OwnCoinsChange frame that cannot be read");
    changeCoins(0, SignedAmount(change->subtract, change->amount));
}

void Session::onOtherCoinsChange(const wire::Frame& frame, Millis) {
    const auto change = wire::Decode<wire::OtherCoinsChange>(frame);
    if (!change) return fault("an OtherCoinsChange frame that cannot be read");
    if (change->account.empty()) return; // an empty account is an empty seat
    // Position 0 is skipped, as the own coins change through a frame of their own. The search
    // stops at the first match.
    for (int p = 1; p < kPositions; ++p) {
        if (table_.players[std::size_t(p)].account != change->account) continue;
        return changeCoins(p, SignedAmount(change->subtract, change->amount));
    }
}

// ---- a player leaving between games, and the wait for the next game --------------------------

void Session::startNextGameWait(bool shortWait, Millis now) {
    // Releases the start button and forgets the last round's reset, so that declareReady() or
    // continueExpired() clears the table again.
    table_.gameInProgress = false;
    releaseStartButton();
    table_.continueRequested = false;
    table_.roundResetDone = false;
    if (table_.watchMode) return;
    continueStepAt_ = now + kClockStepMs;
    // A hidden table waits 1 second, a short wait lasts 10 and an ordinary one 12.
    table_.countdown = windowHidden_ ? 1 : shortWait ? 10 : 12;
    emit(ClockShown{table_.countdown, ClockColour::black});
}

void Session::onPlayerLeft(const wire::Frame& frame, Millis now) {
    const auto left = wire::Decode<wire::PlayerLeft>(frame);
    if (!left) return fault("a PlayerLeft frame that cannot be read");
    if (shuffleDisplayUp_ || table_.shufflePending || table_.shuffleShown) stopShuffle();
    // Losing the own seat ends the session at once. The account must not be empty, or an unnamed
    // departure could match a seat whose account is not known yet.
    if (!left->account.empty() && left->account == table_.seats[0].account && !table_.watchMode)
        return end(kExitRemovedFromTable, false, false, "the server took the own seat away");
    // A spectator has no seat of his own, so position 0 is searched as well when a table is
    // watched.
    for (int p : FindPositionByAccount(table_, left->account, table_.watchMode ? 0 : 1, 3)) {
        const auto at = std::size_t(p);
        table_.roundResetDone = false;
        table_.seatedCount -= 1;
        readyShown_[at] = false;
        seated_[at] = false;
        emit(SeatEmptied{p, true});
        emit(SystemLinesCleared{0});
        // Built before ClearPlayer() runs, because it needs the nickname of the player who left.
        emit(SystemLineAdded{0, table_.players[at].nickname + "退出了游戏 ", true});
        emit(SystemLinesCleared{1});
        ClearPlayer(table_, p);
        if (table_.wealthDoubling != 0) {
            // Zeroed before the smallest value is taken again, so the label no longer reflects the
            // player who left.
            table_.seatWealth[at] = 0;
            cashCaption_[at].clear();
            showWealth(SmallestSeatWealth(table_.seatWealth), false);
        }
    }
    // If a wait status has already used up the flag, the departure starts no new wait clock. The
    // flag is set again below either way.
    if (table_.nextGameArmed) {
        table_.nextGameArmed = false;
        startNextGameWait(left->shortWait == 1, now);
    }
    // openGame() stops the keep-alives for the length of a game. A departure starts them again if
    // none are running.
    if (!keepAliveAt_) keepAliveAt_ = now + kKeepAliveMs;
    table_.nextGameArmed = true;
    if (table_.watchMode) {
        emit(MessageShown{"有用户退出，旁观结束！"});
        end(kExitNormal, false, false, "a player left the table being watched");
    }
}

// ---- a game ------------------------------------------------------------------------------

namespace {

// The kinds after which there is no earlier play to beat, including the one sent when a hand has
// been emptied.
bool StartsTrick(int turnKind) {
    return turnKind == wire::sub::firstPlay || turnKind == wire::sub::newTrick ||
           turnKind == wire::sub::handEmptied;
}

// Each set bit of the mask is a seat code, which is turned into a position counted from the own
// seat. With mask 5 and own code 1, codes 1 and 4 receive, and code 1 is position 0.
std::array<bool, kPositions> Receivers(std::uint8_t mask, std::uint8_t ownCode) {
    std::array<bool, kPositions> receivers{};
    for (int k = 0; k < kPositions; ++k)
        if ((mask & (1 << k)) != 0)
            receivers[std::size_t(position(static_cast<std::uint8_t>(1 << k), ownCode))] = true;
    return receivers;
}

// The play to beat as the report gives it. A wild card is kept as the card it stands for.
rules::TablePlay TablePlayOf(const wire::PlayReport& r) {
    rules::TablePlay play;
    play.tablePlayKind = static_cast<rules::CombinationKind>(r.kind);
    play.tablePlayCount = r.playedCount;
    // Stops at the shorter of the two arrays, so a report with more cards than the table record
    // holds is cut and not written past its end.
    for (std::size_t i = 0; i < r.played.size() && i < play.tablePlayCards.size(); ++i) {
        // The low byte holds the suit in its low half and the stood-for rank in its high half, the
        // next byte holds the rank, and the four bits above it mark a wild card. 0x00A02 is rank
        // 10, suit 2 and gives 2562; 0x10F53 is wild, stands for 5 and gives 1280, with its own
        // rank and suit dropped.
        const auto word = static_cast<std::uint32_t>(r.played[i]);
        const std::uint32_t suitAndStood = word & 0xFF;
        const std::uint32_t rank = (word >> 8) & 0xFF;
        const bool wild = ((word >> 16) & 0x0F) == 1;
        play.tablePlayCards[i] = static_cast<std::int32_t>(
            wild ? (suitAndStood >> 4) * 256 : rank * 256 + (suitAndStood & 0x0F));
    }
    return play;
}

rules::CardCode CardAt(const wire::Frame& frame, std::size_t first) {
    // Only frames whose decoder accepted them come here, so every card reads.
    return wire::ReadU32(frame, first).value_or(0);
}

} // namespace

// True when every receiving seat keeps room for `cards` more cards (opening: the hands are
// emptied first), so a deal step never writes past a hand.
bool Session::dealFits(std::uint8_t receivers, int cards, bool opening) const {
    // Bit k of the mask stands for seat code 1 << k. A seat that holds 17 cards and draws 3 needs
    // a capacity of at least 20.
    for (int k = 0; k < kPositions; ++k) {
        const bool receives = opening || (receivers & (1 << k)) != 0;
        if (!receives) continue;
        const int p = position(static_cast<std::uint8_t>(1 << k), ownSeatCode(table_));
        const int held = opening ? 0 : table_.seats[std::size_t(p)].cardCount;
        if (held + cards > kHandCapacity) return false;
    }
    return true;
}

// The table made ready for a game: the previous game's table cleared, the start button spent,
// the stock on show.
void Session::openGame() {
    table_.settlementHold = false;
    table_.dealtSinceLogin = 1;
    table_.shuffleOn = false;
    // Has to come before gameInProgress is set, since clearTable() sets it to false.
    clearTable();
    table_.gameInProgress = true;
    // During a game the silence limit set in dispatch() watches the connection instead.
    keepAliveAt_.reset();
    startPictureMark_ = false;
    spendStartButton();
    table_.nextGameArmed = true;
    continueStepAt_.reset();
    turnStepAt_.reset();
    arrangeToggle_ = true;
    readyShown_.fill(false);
    emit(GameOpened{!windowHidden_});
}

// The first deal step gives the own cards and the same number of card backs to every seat, each
// card a picture slot of its own that the seats share; a later step deals to the seats marked.
void Session::dealCards(const wire::Frame& frame, int cards, bool fromReport) {
    namespace deal = wire::layout::deal;
    // A play report can also bring cards, read from the same receiver and card offsets as a deal,
    // but it is never a first step, so its byte at cardsPerSeat is not tested.
    const bool first = !fromReport && frame[deal::cardsPerSeat] == deal::firstDeal;
    std::array<bool, kPositions> receivers{};
    if (first) {
        receivers.fill(true);
        SeatRecord& own = table_.seats[0];
        for (int j = 0; j < cards; ++j) {
            // All seats use the same entry index, which relies on every hand having the same
            // length here. onDeal() ensures it by emptying them first.
            const auto entry = std::size_t(own.cardCount + j);
            own.cards[entry] = {CardAt(frame, deal::firstCards + 4 * std::size_t(j)),
                                table_.nextCardPicture};
            for (int p = 1; p < kPositions; ++p)
                table_.seats[std::size_t(p)].cards[entry].pictureSlot = table_.nextCardPicture;
            // Advanced once per card, not per seat: a first step of 17 cards uses slots 0 to 16 at
            // every seat and leaves 17 as the next.
            ++table_.nextCardPicture;
        }
        for (SeatRecord& seat : table_.seats)
            seat.cardCount = static_cast<std::int16_t>(seat.cardCount + cards);
    } else {
        receivers = Receivers(frame[deal::receivers], ownSeatCode(table_));
        for (int p = 0; p < kPositions; ++p) {
            if (!receivers[std::size_t(p)]) continue;
            SeatRecord& seat = table_.seats[std::size_t(p)];
            for (int j = 0; j < cards; ++j) {
                rules::HandCard& entry = seat.cards[std::size_t(seat.cardCount)];
                // Seats that draw in the same step share slots too. With 17 as the next slot, 3
                // cards take 17 to 19, and the counter moves to 20 only after the loop over the
                // seats.
                entry.pictureSlot = static_cast<std::int16_t>(table_.nextCardPicture + j);
                // Card values are stored for the own hand only; the other seats get just a picture
                // slot.
                if (p == 0) entry.code = CardAt(frame, deal::dealtCards + 4 * std::size_t(j));
                ++seat.cardCount;
            }
        }
        table_.nextCardPicture = static_cast<std::int16_t>(table_.nextCardPicture + cards);
    }
    if (receivers[0]) {
        // Sorting moves the cards to other places, so marks for raised cards made by position
        // would point at the wrong ones afterwards.
        rules::arrangeHand(table_.seats[0].cards, table_.seats[0].cardCount);
        raised_ = 0; // the own row is laid out again
    }
    emit(HandsDealt{receivers, fromReport, first});
    showHandButtons();
}

void Session::showMultiplier(std::int32_t value) {
    // Nothing is shown for an unchanged value. clearTable() sets the value to 1, so a first report
    // with multiplier 1 emits no event.
    if (value == tableMultiplier_) return;
    tableMultiplier_ = value;
    emit(MultiplierShown{value, false});
}

// Only the first deal step of a game opens it. A later step is a draw in the middle of a game
// and adds cards without touching the rest of the table: opening the game again there would
// clear every seat that draws nothing, the own turn and the multiplier. A later step that finds
// no game running is the table being rebuilt after a rejoin, so it opens the game first.
void Session::onDeal(const wire::Frame& frame, Millis) {
    const auto deal = wire::Decode<wire::Deal>(frame);
    const bool first = deal && deal->cardsPerSeat == wire::layout::deal::firstDeal;
    const bool opens = first || !table_.gameInProgress;
    // Checked before anything is changed, so a refused frame leaves the table as it was. For an
    // opening deal the hands count as empty, because they are emptied below.
    if (!deal || !dealFits(deal->receivers, deal->cardsPerSeat, opens))
        return fault("a Deal frame that cannot be read or does not fit the hands");

    // Taken from every deal, so rejoinFrame() uses the key of the latest one.
    rejoinKey_ = deal->rejoinKey;
    // The table's wealth as it stood for the wait: the game's reset shows "1" again.
    const std::string wealthShown = wealthLabel_;
    if (opens) {
        openGame();
        // The hands start empty, also when a rejoin deals them again.
        table_.nextCardPicture = 0;
        for (SeatRecord& seat : table_.seats)
            seat.cardCount = 0;
        table_.dealCaption = deal->caption;
    }
    dealCards(frame, deal->cardsPerSeat, false);
    if (!opens) return;
    // What the settlement compares with at the end, taken once the cards are out.
    emit(MultiplierShown{1, true});
    // Without doubling the label is "1", which leaves the settlement's scores unchanged when it
    // multiplies by it.
    table_.wealthMultiplier = table_.wealthDoubling != 0 ? wealthShown : "1";
    for (int p = 0; p < kPositions; ++p)
        table_.initialCash[std::size_t(p)] = cashCaption_[std::size_t(p)];
}

// Checks the report, applies what has to show at once, and leaves the rest to playReportFrom(),
// which may run only after a pause.
void Session::onPlayReport(const wire::Frame& frame, Millis now) {
    const auto decoded = wire::Decode<wire::PlayReport>(frame);
    if (!decoded || table_.reportCount == kCounterLimit)
        return fault("a PlayReport frame that cannot be read");
    const wire::PlayReport& r = *decoded;
    // The report brings cards only when it opens the play, names receivers and has the own seat's
    // bit in the actor field.
    const bool deals = r.turnKind == wire::sub::firstPlay && r.receivers != 0 &&
                       (r.actor & ownSeatCode(table_)) != 0;
    if (deals && !dealFits(r.receivers, r.dealtCount, false))
        return fault("a PlayReport that deals more cards than the hands hold");

    // The later steps read this copy, since the frame's reference does not outlast a pause.
    report_ = r;
    endRejoinWait();
    emit(AlarmsHidden{});
    if (deals) {
        table_.stockCount = r.stockCount;
        dealCards(frame, r.dealtCount, true);
    }
    emit(ActionPromptsHidden{});
    ++table_.reportCount;
    table_.ownHandEmptied = false;
    table_.selectionOpen = false;
    const int actor = position(r.actor & 0x0F, ownSeatCode(table_));
    if (StartsTrick(r.turnKind)) {
        // The cards that empty the own hand stay in view for the settlement.
        const bool ownCardsStay = actor == 0 && r.turnKind == wire::sub::handEmptied;
        table_.ownHandEmptied = ownCardsStay;
        emit(TrickCleared{ownCardsStay});
    }
    // Kinds 10 to 12 played by another seat show their bubble first, and the cards and the next
    // turn follow after the pause. The player's own bomb runs on without one.
    if (actor != 0 && r.kind >= 10 && r.kind <= 12) {
        emit(BubbleShown{actor, r.kind == 12 ? Bubble::rocket : Bubble::bomb});
        return waitFor(kBubbleMs, Continuation::reportAfterBomb, now);
    }
    playReportFrom(1, now);
}

// The report's steps after the bomb's bubble (step 1) and after the pass's bubble (step 2).
void Session::playReportFrom(int step, Millis now) {
    const wire::PlayReport& r = report_;
    const std::uint8_t own = ownSeatCode(table_);
    const int actor = position(r.actor & 0x0F, own);
    // Step 1 does the whole report. Step 2, entered after the pass bubble, repeats none of it and
    // runs only the tail below.
    if (step == 1) {
        if (r.playedCount == 0 && playedShown_[std::size_t(actor)] >= 1 &&
            playedShown_[std::size_t(actor)] <= 13) {
            emit(PlayWithdrawn{actor});
        }
        table_.ownLead = false;
        // A next field of 0 means that nobody is to move, so neither the own turn nor a clock is
        // opened.
        if (r.next != 0 && (r.next & 0x0F) == own) {
            emit(OwnTrickClosed{});
            if (StartsTrick(r.turnKind)) tablePlay_.tablePlayKind = rules::CombinationKind::none;
            if (r.turnKind <= 9 && !table_.watchMode) {
                const bool lead =
                    r.turnKind == wire::sub::firstPlay || r.turnKind == wire::sub::newTrick;
                // Remembered for turnExpired(), which plays a hint when leading and otherwise
                // passes or follows.
                table_.ownLead = lead;
                emit(OwnTurnOpened{lead});
                // Hints worked out for an earlier turn would not fit the play now on the table.
                hintsReady_ = false;
                hintCursor_ = 0;
            }
        }
        if (r.next != 0) {
            const int next = position(r.next & 0x0F, own);
            // A spectator sees whose turn it is; the turn at position 0 is not the spectator's.
            table_.ownTurn = next == 0 && !table_.watchMode;
            emit(ClockPlaced{next});
            if (table_.ownTurn) {
                table_.selectionOpen = true;
                table_.turnOpen = true;
            }
            turnStepAt_ = now + kClockStepMs;
            // A hidden table gets 1 second. Otherwise the report's value is used from 2 upwards,
            // and 0 or 1 is replaced by 12.
            table_.countdown = windowHidden_ ? 1 : r.turnSeconds < 2 ? 12 : r.turnSeconds;
            emit(ClockShown{table_.countdown, ClockColour::green});
        }
        // Every report carries the table's multiplier, so a pass shows it as well as a play.
        if (r.multiplier >= 1) showMultiplier(r.multiplier);
        if (r.playedCount != 0) {
            if (StartsTrick(r.turnKind)) tablePlay_.tablePlayKind = rules::CombinationKind::none;
            // For the player's own play the report changes neither the play to beat nor the hand's
            // length; it is only shown.
            if (actor != 0 || table_.watchMode) {
                tablePlay_ = TablePlayOf(r);
                playedShown_[std::size_t(actor)] =
                    std::min<int>(r.playedCount, int(r.played.size()));
                // The count becomes the length of a hand array, so a larger value from the server
                // is cut to the capacity.
                const int left = std::min<int>(r.cardsLeft, kHandCapacity);
                if (actor == 0)
                    showWatchedPlay(r, left);
                else
                    table_.seats[std::size_t(actor)].cardCount = static_cast<std::int16_t>(left);
            }
            emit(PlayShown{actor, r.kind, r.played, r.cardsLeft});
        }
        // No cards means a pass, except in the first report of a game, which only says who begins.
        // The counter is back at 0 after clearTable() and is already raised to 1 by then.
        if (actor != 0 && r.playedCount == 0 && table_.reportCount != 1) {
            emit(BubbleShown{actor, Bubble::pass});
            return waitFor(kBubbleMs, Continuation::reportAfterPass, now);
        }
    }
    // When a report that starts a trick also carries cards, step 1 has just stored them as the
    // play to beat. The kind is erased again here, or the next lead would have to beat them.
    if (StartsTrick(r.turnKind)) tablePlay_.tablePlayKind = rules::CombinationKind::none;
    if (r.turnKind == wire::sub::handEmptied) {
        turnStepAt_.reset();
        emit(ClockHidden{});
    }
}

// Position 0 played while it is watched: its face-down row gives up its last pictures, which show
// the cards played where the seat's plays lie, and keeps what the report says is left (never
// more than it has left after giving them up).
void Session::showWatchedPlay(const wire::PlayReport& r, int left) {
    SeatRecord& seat = table_.seats[0];
    // The smallest of the reported count, the cards actually carried and the cards held, so kept
    // cannot become negative. With 17 held and 3 played, 14 are kept and entries 14 to 16 supply
    // the pictures.
    const int played = std::min<int>({r.playedCount, int(r.played.size()), seat.cardCount});
    const int kept = seat.cardCount - played;
    OwnPlayShown shown;
    for (int j = 0; j < played; ++j) {
        const auto code = static_cast<rules::CardCode>(r.played[std::size_t(j)]);
        shown.cards.push_back({seat.cards[std::size_t(kept + j)].pictureSlot, code,
                               rules::isWild(code),
                               rules::standsFor(rules::stoodForNibble(code),
                                                static_cast<rules::CombinationKind>(r.kind))});
    }
    // The report can lower the count further but never raise it, since the pictures given up are
    // gone.
    seat.cardCount = static_cast<std::int16_t>(std::min(left, kept));
    emit(std::move(shown));
}

// ---- the turn's clock -----------------------------------------------------------------------

void Session::stepTurnClock(Millis now) {
    // Set before the countdown is looked at, so the clock goes on ticking while the connection is
    // lost, without counting.
    turnStepAt_ = now + kClockStepMs;
    if (!countdownsActive_) return;
    // Zero is shown for a full step before the turn runs out, so a countdown of 12 expires on the
    // thirteenth step. The clock is red, with a warning, from 5 down to 0.
    if (table_.countdown > 0) {
        --table_.countdown;
        const bool red = table_.countdown < 6;
        emit(ClockShown{table_.countdown, red ? ClockColour::red : ClockColour::green});
        if (red) emit(WarningSounded{});
        return;
    }
    turnExpired();
}

// The turn ran out. The own turn is played for the user: the lead's first hint, otherwise a pass
// or the follow hint, and after enough of them in a row the table is hidden.
void Session::turnExpired() {
    // Reached for every player's clock, but only the own turn is played automatically; for the
    // others just the display is tidied up.
    emit(TurnButtonsHidden{});
    if (table_.ownTurn) {
        if (!autoTurnPaused_) {
            ++autoTurnCount_;
            // A limit of 0 or less never hides the table. With a limit of 3, the third automatic
            // turn hides it and is then still played below.
            if (autoTurnLimit_ > 0 && autoTurnCount_ >= autoTurnLimit_) {
                hideTable();
                emit(TableHidden{});
            }
        }
        lowerRaisedCards();
        if (table_.ownLead) {
            playLeadHint();
        } else {
            // The pass click counts as a user action; the automatic turn must still count.
            const std::int16_t kept = autoTurnCount_;
            operationClicked(OperationButton::pass);
            autoTurnCount_ = kept;
        }
    }
    closeChooser();
    emit(RuleNoticeHidden{});
    // The turn has run out: play, hint and pass no longer act until the next own turn.
    table_.turnOpen = false;
    emit(ClockHidden{});
    table_.countdown = turnSeconds_;
    // Undoes the deadline that stepTurnClock() set just before calling here; without it the
    // expired turn would start counting again.
    turnStepAt_.reset();
}

// ---- the wait's clock ----------------------------------------------------------------------

void Session::stepContinueClock(Millis now) {
    // Works like the turn's clock but without the warning sound, and at zero it declares the
    // player ready.
    continueStepAt_ = now + kClockStepMs;
    if (!countdownsActive_) return;
    if (table_.countdown > 0) {
        --table_.countdown;
        emit(ClockShown{table_.countdown,
                        table_.countdown < 6 ? ClockColour::red : ClockColour::green});
        return;
    }
    continueExpired();
}

// Does on its own what the start button does in declareReady(): clears the table if this round has
// not been cleared yet, then tells the server the player is ready.
void Session::continueExpired() {
    emit(ClockHidden{});
    if (!table_.roundResetDone) {
        spendStartButton();
        clearTable();
        // Old frames are dropped before the ready frame is queued, as in declareReady().
        frames_.clear();
        emit(QueuesEmptied{});
        table_.roundResetDone = true;
    }
    queue(wire::Encode(wire::ReadyOrLeave{ownSeatCode(table_), wire::sub::ready}));
    continueStepAt_.reset();
    startShuffleWhenDue();
}

void Session::startShuffleWhenDue() {
    // Both flags are needed: one says a display is waiting, the other that the server asked for
    // it. Clearing the pending flag keeps it from starting twice.
    if (!table_.shufflePending || !table_.shuffleOn) return;
    shuffleDisplayUp_ = true;
    table_.shufflePending = false;
    table_.shuffleShown = true;
    emit(ShuffleStarted{table_.shuffleAdvertAddress});
}

// ---- the end of a game ------------------------------------------------------------------------

namespace {

std::string Coins(double amount) {
    return FormatAmount(amount) + "金币";
}

// Power lines of the bombs: `none` when there were none.
std::string CountLine(int count, const char* name, const char* unit, const char* times, double base,
                      const std::string& none) {
    if (count == 0) return none;
    // The bombs multiply one another: 3 with a base of 2 give times 8, and 2 with a base of 4 give
    // times 16.
    return std::string(name) + std::to_string(count) + unit + times +
           FormatAmount(std::pow(base, count));
}

// "第一级" .. "第四十级".
std::string LevelName(int level) {
    static constexpr std::array<const char*, 10> numerals = {"",   "一", "二", "三", "四",
                                                             "五", "六", "七", "八", "九"};
    // A leading one is not spoken, so 10 becomes 十 and not 一十; 21 becomes 二十一 and 40 becomes 四十.
    // The caller passes only 1 to 40, which keeps both digits inside the table.
    const int tens = level / 10;
    const int units = level % 10;
    std::string numeral;
    if (tens > 1) numeral += numerals[std::size_t(tens)];
    if (tens > 0) numeral += "十";
    numeral += numerals[std::size_t(units)];
    return "第" + numeral + "级";
}

} // namespace

// Collects one result per seat and settles when the fourth has arrived.
void Session::onGameResult(const wire::Frame& frame, Millis now) {
    const auto result = wire::Decode<wire::GameResult>(frame);
    if (!result) return fault("a GameResult frame that cannot be read");
    // From here until settle() has run, holds() keeps PlayerLeft frames back, so a seat is not
    // emptied before its result is shown.
    table_.settlementHold = true;
    emit(ClockHidden{});
    turnStepAt_.reset();
    emit(ResultArrived{});
    results_.push_back(*result);
    if (results_.size() == 4) settle(now);
    // The players are counted again from their info frames for the next game.
    table_.seatedCount = 0;
}

void Session::settle(Millis now) {
    Settlement settlement;
    for (std::size_t p = 0; p < 4; ++p) {
        settlement.lines[p].push_back("初始：" + table_.initialCash[p]);
        settlement.lines[p].push_back("");
    }
    for (std::size_t p = 0; p < 4; ++p)
        settlement.lines[p].push_back("房间条数：" + Coins(double(results_[3].roomAmount)));
    for (const wire::GameResult& r : results_)
        settleFrame(r, settlement);
    // Emptied so that the next game's four results start a new count.
    results_.clear();
    settlement.gameCount = ++gameCount_;
    settlement.totals = scoreTotals_;
    // Read after the loop above, so the captions already contain the result of this game.
    for (std::size_t p = 0; p < 4; ++p)
        settlement.cash[p] = cashCaption_[p];
    emit(GameSettled{std::move(settlement), !windowHidden_});

    emit(SystemLinesCleared{0});
    emit(SystemLineAdded{0, table_.watchMode ? kWatchedGameOver : kPressContinue});
    table_.gameInProgress = false;
    releaseStartButton();
    showHandButtons();
    table_.continueRequested = false;
    table_.roundResetDone = false;
    emit(SystemLinesCleared{1});
    if (!table_.watchMode) emit(SystemLineAdded{1, kGameStartsSoon});
    // From now on a PlayerLeft frame is dispatched again instead of being queued.
    table_.settlementHold = false;
    if (table_.watchMode) return;
    continueStepAt_ = now + kClockStepMs;
    table_.countdown = 12;
    emit(ClockShown{12, ClockColour::green});
}

// One seat's result: its hand face up, its report lines, and its money, wins and level.
void Session::settleFrame(const wire::GameResult& r, Settlement& settlement) {
    const int p = position(r.seat, ownSeatCode(table_));
    const auto pos = std::size_t(p);
    // The player's own hand is already known and stays as it is; a spectator sees position 0 face
    // down, so there it is turned up like the others.
    if (p > 0 || table_.watchMode) {
        SeatRecord& seat = table_.seats[pos];
        // The count byte may say more than the hand can hold; the cards beyond it are not shown.
        const int count = std::min<int>(r.remainingCount, kHandCapacity);
        seat.cardCount = std::int16_t(count);
        // Picture slots are numbered afresh from 0 for each seat, replacing those given out in the
        // deal.
        for (int j = 0; j < count; ++j)
            seat.cards[std::size_t(j)] = {r.remaining.at(std::size_t(j)), std::int16_t(j)};
        rules::arrangeHand(seat.cards, count);
        settlement.revealed[pos] = true;
    }
    // Entries such as the spring and the bombs push an empty or blank line when they do not apply,
    // which keeps the same rows level from seat to seat.
    std::vector<std::string>& lines = settlement.lines[pos];
    const std::string blank = " ";
    lines.push_back(r.cardsLeft != 0 ? "剩余的牌：" + std::to_string(r.cardsLeft) + "张" : "");
    lines.push_back(r.spring == 1 ? "春天： × 2" : "");
    lines.push_back(CountLine(r.softBombs, "软炸：", " 次", "  × ", 2, blank));
    lines.push_back(CountLine(r.hardBombs, "硬炸：", " 次", "  × ", 4, blank));
    lines.push_back(CountLine(r.rockets, "火箭：", " 次", "  × ", 4, blank));
    lines.push_back(CountLine(r.twosLeft, "剩余2的个数：", "个", "×", 2, ""));
    if (r.hardTi == 1) lines.push_back("硬提：× 2");
    if (r.hardTi == 0) lines.push_back("");
    const bool pays = r.payForAll == 1 && r.payingSeat == (r.seat & 0x0F);
    lines.push_back(pays ? "包牌" : "");

    const bool gain = r.subtotalGain == 1;
    settlement.gain[pos] = gain;
    double s = r.subtotal;
    const double multiplier = LeadingNumber(table_.wealthMultiplier);
    // The subtotal and the factor are printed only when doubling is on. A subtotal of 300 with a
    // label of "4" shows 300, then ×4, then a total of 1200.
    if (multiplier != 0 && table_.wealthDoubling != 0) {
        lines.push_back("---------------------");
        if (gain)
            lines.push_back("小计： " + Coins(s));
        else
            lines.push_back((s != 0 ? "小计：- " : "小计：") + Coins(s));
        lines.push_back("财富加倍 ×" + table_.wealthMultiplier);
    }
    s *= multiplier;
    if (gain)
        lines.push_back("总分：" + Coins(s));
    else
        lines.push_back((s != 0 ? "总分：- " : "总分： ") + Coins(s));
    lines.push_back("-----------");

    const double f = r.finalScore;
    // Entries 4 to 7 of the lines hold the short final line for the seats at positions 0 to 3.
    std::vector<std::string>& finalLine = settlement.lines[pos + 4];
    if (r.outcome == 1) {
        for (const std::string& line :
             {std::string(), table_.dealCaption, std::string(), "总分：" + Coins(f)})
            lines.push_back(line);
        finalLine.push_back("最终分：" + Coins(f));
        settlement.grade[pos] = FormatAmount(f);
        scoreTotals_[pos] += f;
        settlement.won[pos] = true;
    } else {
        // A winner gets three lines before the total, an empty one, the deal's caption and another
        // empty one. Three empty lines here put the loser's total on the same row.
        for (int k = 0; k < 3; ++k)
            lines.push_back("");
        const std::string line = (f != 0 ? "总分：- " : "总分： ") + Coins(f);
        lines.push_back(line);
        finalLine.push_back(line);
        settlement.grade[pos] = (f != 0 ? "-" : "") + FormatAmount(f);
        // The final score is a magnitude as well, so a loss is subtracted: totals of 100 with a
        // loss of 30 become 70.
        scoreTotals_[pos] -= f;
    }
    PlayerRecord& player = table_.players[pos];
    // Has to run before the caption below is made, which prints the player's new coins.
    ApplyResult(r, player);
    // Outside 1 to 40 no level is written, and the entry stays as the settlement was created.
    if (r.level >= 1 && r.level <= 40) settlement.level[pos] = LevelName(r.level);
    cashCaption_[pos] = FormatAmount(player.coins) + (r.unit == 1 ? "金条" : "金币");
    // A winning outcome with a score of 0 does not count as an own win.
    if (p == 0) settlement.ownWin = r.outcome == 1 && f > 0;
}

// ---- departures, players short of money, the break-up and server notices ------------------

void Session::onTableStatus(const wire::Frame& frame, Millis now) {
    // The sub code is read from the raw frame, as it decides which handler decodes it.
    if (frame[wire::offset::subCode] == wire::sub::tableWait)
        onTableWait(frame, now);
    else
        onTableChange(frame, now);
}

void Session::onTableChange(const wire::Frame& frame, Millis now) {
    const auto status = wire::Decode<wire::TableStatus>(frame);
    if (!status) return fault("a TableStatus frame that cannot be read");
    emit(ExitNoticeFontSize{14});
    if (status->subCode == wire::sub::departures)
        onDepartures(status->seats, now);
    else if (status->subCode != wire::sub::nothingToDo)
        onCoinsShort(*status, now);
}

// The mask names the seats still taken, and the departed ones are its complement: 13 remaining
// leaves 2, the seat with code 2. With all four bits set nothing has happened.
void Session::onDepartures(std::uint8_t remaining, Millis now) {
    constexpr std::uint8_t kAllSeats = 15;
    if ((remaining & 0x0F) == kAllSeats) return;
    const auto gone = std::uint8_t(kAllSeats - (remaining & 0x0F));
    continueStepAt_.reset();
    table_.gameInProgress = false;
    if (position(gone, ownSeatCode(table_)) == 0 && !table_.watchMode) {
        emit(ConnectionClosed{});
        return end(kExitRemovedFromTable, false, true, "the server says the own seat left");
    }
    table_.roundResetDone = false;
    std::string names = "玩家";
    for (const std::uint8_t code : {1, 2, 4, 8}) {
        if ((gone & code) == 0) continue;
        // The nicknames are gathered before breakUpTable() clears the players.
        names += table_.players[std::size_t(position(code, ownSeatCode(table_)))].nickname + "、";
        table_.seatedCount -= 1;
    }
    // Cuts the separator after the last name. It takes several bytes in UTF-8, so its whole length
    // is removed. At least one name has been added, because a full mask returned earlier.
    names.resize(names.size() - std::string("、").size());
    emit(SystemLineAdded{0, names + "退出了游戏！ ", true});
    // Kept in a member because the continuation for a short-of-money or server notice shows it
    // after the pause, when the handler's locals are gone.
    exitNotice_ = names + "退出了游戏！游戏结束！";
    emit(ExitNoticeText{exitNotice_});
    breakUpTable(Continuation::departuresAfterBreakUp, now);
}

// Announces every seat short of money. Another player's shortage only adds a line and marks the
// game as over; the player's own breaks up the table.
void Session::onCoinsShort(const wire::TableStatus& status, Millis now) {
    if (shuffleDisplayUp_ || table_.shufflePending || table_.shuffleShown) stopShuffle();
    for (const std::uint8_t code : {1, 2, 4, 8}) {
        if ((status.seats & code) == 0) continue;
        const int p = position(code, ownSeatCode(table_));
        emit(SystemLinesCleared{0});
        emit(SystemLineAdded{0, "玩家" + table_.players[std::size_t(p)].nickname +
                                    "金币不够，退出游戏！"});
        table_.roundResetDone = false;
        table_.gameInProgress = false;
        // A spectator is not the one short of money at position 0.
        if (p != 0 || table_.watchMode) continue;

        emit(BoardsShown{false, true, false});
        // The status detail decides between two texts, by whether it contains the own seat's bit.
        exitNotice_ = (status.detail & ownSeatCode(table_)) != 0
                          ? "您的金币不够，请更换房间或充值后继续游戏！"
                          : "您的金币不够，请领取低保或充值后继续游戏！";
        emit(ExitNoticeText{exitNotice_});
        emit(ExitNoticeShown{true});
        for (int other = 1; other < kPositions; ++other) {
            if (table_.seats[std::size_t(other)].account.empty()) continue;
            table_.roundResetDone = false;
            readyShown_[std::size_t(other)] = false;
            seated_[std::size_t(other)] = false;
            emit(SeatEmptied{other, true});
            emit(SystemLinesCleared{0});
            ClearPlayer(table_, other);
            emit(BoardPositionCleared{other});
        }
        keepAliveAt_.reset();
        continueStepAt_.reset();
        table_.gameInProgress = false;
        table_.roundResetDone = false;
        // Returns from inside the loop: once the own seat is found short, the remaining codes are
        // not looked at, since the table is ending anyway.
        return breakUpTable(Continuation::shortageAfterBreakUp, now);
    }
}

// The table ends: the other seats emptied, the connection closed, the boards shown for a while,
// then the notice of the table's end.
void Session::breakUpTable(Continuation then, Millis now) {
    continueStepAt_.reset();
    table_.gameInProgress = false;
    table_.roundResetDone = false;
    // Position 0 is not emptied, also when a table is watched.
    for (int p = 1; p < kPositions; ++p) {
        readyShown_[std::size_t(p)] = false;
        emit(SeatEmptied{p, false});
        emit(SystemLinesCleared{0});
        ClearPlayer(table_, p);
    }
    emit(ConnectionClosed{});
    emit(BoardsShown{true, true, true});
    // Comes last, because from here on new frames are only queued, and goOn() finishes with the
    // continuation given by the caller.
    waitFor(kBreakUpMs, then, now);
}

// The part of the break-up that follows the pause, shared by the departure and shortage
// continuations. It opens the notice whose text was set before the pause.
void Session::finishBreakUp() {
    gameCount_ = 0;
    emit(QueuesEmptied{});
    table_.seatedCount = 0;
    emit(ExitNoticeShown{});
}

void Session::onServerNotice(const wire::Frame& frame, Millis now) {
    const auto notice = wire::Decode<wire::ServerNotice>(frame);
    if (!notice) return fault("a ServerNotice frame that cannot be read");
    table_.gameInProgress = false;
    if (!windowHidden_) emit(BoardsShown{true, false, false});
    // Stored for the continuation, which shows it after the pause. Until then endingWithNotice()
    // is true, so a spectator gets no separate message if the connection drops.
    exitNotice_ = notice->text;
    waitFor(kBreakUpMs, Continuation::noticeAfterPause, now);
}

} // namespace vantrel::game
