/*
 * Drives the client's tick by hand and checks what it does after an exact number of ticks. Tests
 * on the Tick fixture arm a slot, set the table state, call ManualTick and compare the forwarded
 * calls that Calls has recorded, or read the frame that reaches the peer. The ConnectionPoll tests
 * do without the fixture, because they need a client whose first connect is refused. State in net
 * and protocol::table is global, so a test sets the fields it depends on before it ticks.
 */
#include "app/app.h"
#include "client_fixture.h"
#include "protocol/wire/wire.h"

#include <QListWidget>
#include <QProcess>
#include <string>
#include <vector>

namespace vantrel::testing {
namespace {

namespace forward = app::forward;

// Records the forwarded calls the tick makes, by name, in order.
class Calls {
public:
    // The lambdas installed here capture this, so the hooks must not be called after the object is
    // gone; the destructor empties them. ShowCountdown and ShowChatButton take arguments and so
    // cannot go through Record, which accepts a function without parameters.
    Calls() {
        Record(forward::HideOperationButtons, "HideOperationButtons");
        Record(forward::LowerRaisedCards, "LowerRaisedCards");
        Record(forward::PlayLeadHint, "PlayLeadHint");
        Record(forward::PassOrFollowHint, "PassOrFollowHint");
        Record(forward::CloseTurnPrompts, "CloseTurnPrompts");
        Record(forward::HideCountdown, "HideCountdown");
        Record(forward::HideTable, "HideTable");
        Record(forward::ShowContinueDisabled, "ShowContinueDisabled");
        Record(forward::ResetTable, "ResetTable");
        Record(forward::StartShuffleDisplay, "StartShuffleDisplay");
        Record(forward::LeaveProcedure, "LeaveProcedure");
        Record(forward::StartRejoin, "StartRejoin");
        Record(forward::PlayWarningSound, "PlayWarningSound");
        // The arguments become part of the recorded name, so a plain list comparison checks them
        // too: value 5 with red set gives "ShowCountdown 5 red".
        forward::ShowCountdown = [this](int value, bool red) {
            names.push_back("ShowCountdown " + std::to_string(value) + (red ? " red" : " green"));
        };
        forward::ShowChatButton = [this](bool highlighted) {
            names.push_back(highlighted ? "ChatButton highlighted" : "ChatButton normal");
        };
    }
    // The hooks end up empty; whatever they held before the constructor ran is not put back.
    ~Calls() {
        for (auto* f : set_)
            *f = nullptr;
        forward::ShowCountdown = nullptr;
        forward::ShowChatButton = nullptr;
    }
    // Hands over the names collected so far and leaves the list empty, so the next Take shows just
    // the calls made in between.
    std::vector<std::string> Take() { return std::exchange(names, {}); }
    std::vector<std::string> names;

private:
    // Keeps the address of f for the destructor, so f must outlive this object. The name is
    // captured by value because the parameter ends with this call.
    void Record(std::function<void()>& f, std::string name) {
        f = [this, name] { names.push_back(name); };
        set_.push_back(&f);
    }
    std::vector<std::function<void()>*> set_;
};

using Strings = std::vector<std::string>;
using Tick = ClientTest;

// The turn slot acts on every twentieth tick. From 6, tick 20 shows 5, the next hundred ticks
// count down to 0, and the step after that runs the expiry.
TEST_F(Tick, OwnTurnCountsDownOncePerSecondAndPlaysForTheUserOnExpiry) {
    Calls calls;
    net::countdownsActive = true;
    protocol::table.countdown = 6;
    protocol::table.ownTurn = true;
    protocol::table.ownLead = false;
    net::Arm(net::kTurnSlot);
    ManualTick(19);
    EXPECT_TRUE(calls.Take().empty());
    ManualTick(1);
    EXPECT_EQ(calls.Take(), (Strings{"ShowCountdown 5 red", "PlayWarningSound"}));
    // Five more steps take the countdown from 5 to 0. Their calls are dropped, so that the next
    // Take holds the expiry alone.
    ManualTick(20 * 5);
    calls.Take();
    ASSERT_EQ(protocol::table.countdown, 0);
    // A step that finds the countdown at 0 does not count below it but ends the turn: the
    // countdown is refilled, the slot disarmed and the automatic turn counted.
    ManualTick(20);
    // PassOrFollowHint appears because ownLead is false; with ownLead true the same place is taken
    // by PlayLeadHint.
    EXPECT_EQ(calls.Take(), (Strings{"HideOperationButtons", "LowerRaisedCards", "PassOrFollowHint",
                                     "CloseTurnPrompts", "HideCountdown"}));
    EXPECT_EQ(protocol::table.countdown, app::turnSeconds);
    EXPECT_FALSE(net::tickSlots[net::kTurnSlot].armed);
    EXPECT_EQ(net::autoTurnCount, 1);
}

TEST_F(Tick, CountdownsPauseWhileInactive) {
    Calls calls;
    // Both slots are armed and a hundred ticks would be five steps of the turn slot, so it is this
    // flag alone that keeps them still.
    net::countdownsActive = false;
    protocol::table.countdown = 3;
    net::Arm(net::kTurnSlot);
    net::Arm(net::kContinueSlot);
    ManualTick(100);
    EXPECT_TRUE(calls.Take().empty());
    EXPECT_EQ(protocol::table.countdown, 3);
}

TEST_F(Tick, TheThirdAutomaticTurnHidesTheTable) {
    Calls calls;
    net::countdownsActive = true;
    net::autoTurnLimit = 3;
    protocol::table.ownTurn = true;
    protocol::table.ownLead = true;
    for (int turn = 1; turn <= 3; ++turn) {
        // Starting from 0 makes the first step the expiry. Both lines are needed again for each
        // turn, since an expiry refills the countdown and disarms the slot.
        protocol::table.countdown = 0;
        net::Arm(net::kTurnSlot);
        ManualTick(20);
        const Strings made = calls.Take();
        const bool hidden = std::find(made.begin(), made.end(), "HideTable") != made.end();
        EXPECT_EQ(hidden, turn == 3) << "turn " << turn;
        EXPECT_NE(std::find(made.begin(), made.end(), "PlayLeadHint"), made.end());
    }
}

TEST_F(Tick, ContinueCountdownStartsTheNextGameAndSendsReady) {
    Calls calls;
    net::countdownsActive = true;
    // With nothing left to count, the first twenty ticks end the wait and start the next game.
    protocol::table.countdown = 0;
    protocol::table.roundResetDone = false;
    protocol::table.gameInProgress = true;
    protocol::table.shufflePending = true;
    protocol::table.shuffleOn = true;
    // The seat code comes back in byte 6 of the ready frame checked below.
    protocol::SetOwnSeatCode(4);
    net::Arm(net::kContinueSlot);
    ManualTick(20);
    EXPECT_EQ(calls.Take(), (Strings{"HideCountdown", "ShowContinueDisabled", "ResetTable",
                                     "StartShuffleDisplay"}));
    EXPECT_TRUE(protocol::table.roundResetDone);
    EXPECT_FALSE(protocol::table.gameInProgress);
    EXPECT_TRUE(protocol::table.shuffleShown);
    EXPECT_FALSE(protocol::table.shufflePending);
    // The expiry has only queued the ready frame; one more tick sends it.
    ManualTick();
    ASSERT_TRUE(peer.WaitForBytes(sentBase + 272));
    const wire::Frame ready = FrameOf(peer.Received(), sentBase);
    EXPECT_EQ(ready[3], 16);
    EXPECT_EQ(ready[6], 4);
    EXPECT_EQ(ready[15], 1);
}

TEST_F(Tick, ChatButtonBlinksEveryEightTicks) {
    Calls calls;
    // Four steps of eight ticks: three blinks give normal, highlighted, normal, and the fourth
    // step finds none left, sets the button to normal once more and disarms the slot.
    net::chatBlinks = 3;
    net::Arm(net::kChatBlinkSlot);
    ManualTick(8 * 4);
    EXPECT_EQ(calls.Take(), (Strings{"ChatButton normal", "ChatButton highlighted",
                                     "ChatButton normal", "ChatButton normal"}));
    EXPECT_FALSE(net::tickSlots[net::kChatBlinkSlot].armed);
}

TEST_F(Tick, DeadConnectionRestoresTheLobbyAndLeaves) {
    Calls calls;
    protocol::table.gameInProgress = true;
    // Just below the limit: two ticks still change nothing, the two after them trigger the leave
    // and set the count back to 0.
    net::deadCount = 4998;
    net::Arm(net::kReceiveSlot);
    ManualTick(2);
    EXPECT_TRUE(calls.Take().empty());
    ManualTick(2);
    EXPECT_EQ(calls.Take(), (Strings{"LeaveProcedure", "ResetTable"}));
    EXPECT_EQ(net::deadCount, 0);
    EXPECT_FALSE(protocol::table.gameInProgress);
    const QListWidget& list = *app::mainForm->Sysmsg[0];
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.item(0)->text(), QStringLiteral("已经与服务器断开连接，请重新入座！"));
    EXPECT_TRUE(lobby.WaitForLine(QStringLiteral("0x112 0xf120")));
}

TEST_F(Tick, LostConnectionAfterLoginHandsOverToTheRejoin) {
    Calls calls;
    net::rejoinAllowed = true;
    net::countdownsActive = true;
    peer.CloseClient();
    // The socket must have noticed the close before the ticks run, or they would still see a live
    // connection.
    ASSERT_TRUE(WaitFor([] { return net::Winsock1->State() == 0; }));
    ManualTick(2);
    // With a rejoin allowed the loss leads to neither LeaveProcedure nor ResetTable; the
    // countdowns and the watch slot are stopped instead.
    EXPECT_EQ(calls.Take(), (Strings{"StartRejoin"}));
    EXPECT_FALSE(net::countdownsActive);
    EXPECT_FALSE(net::tickSlots[net::kWatchSlot].armed);
}

TEST_F(Tick, KeepAliveQueuesACommand24FromTheOwnSeat) {
    protocol::SetOwnSeatCode(2);
    // The call only puts the frame in the send queue, and the following tick sends it.
    net::OnKeepAlive();
    ManualTick();
    ASSERT_TRUE(peer.WaitForBytes(sentBase + 272));
    const wire::Frame frame = FrameOf(peer.Received(), sentBase);
    EXPECT_EQ(frame[3], 24);
    EXPECT_EQ(frame[6], 2);
}

// The in-process client started against a port nothing listens on, its first connect refused.
void StartRefusedClient(quint16 port) {
    LineFields fields;
    fields.port = port;
    StartClient(LaunchLine(fields));
    // Waits until the refusal has been seen, so that the callers count their ticks from a closed
    // socket. A failed ASSERT leaves just this helper, which is why the callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(WaitFor([] { return net::Winsock1->State() == 0; }));
}

// Without the fixture: the server is not listening when the client starts.
TEST(ConnectionPoll, PostsConnectingEvery200MsThenReadyAndLoginInTheSameTick) {
    LobbyProcess lobby;
    const quint16 port = UnusedPort();
    ASSERT_NO_FATAL_FAILURE(StartRefusedClient(port));
    // A poll falls on every fourth tick. In the first round three ticks leave the count of 0x16 at
    // 0 and the fourth makes it 1.
    for (int poll = 1; poll <= 3; ++poll) {
        ManualTick(3);
        // Gives a message sent too early the time to arrive, so that the count below would catch
        // it.
        Pump(30);
        EXPECT_EQ(lobby.Messages(QStringLiteral("0x16")).size(), poll - 1);
        ManualTick(1);
        ASSERT_TRUE(WaitFor([&] { return lobby.Messages(QStringLiteral("0x16")).size() == poll; }));
    }
    EXPECT_TRUE(lobby.Messages(QStringLiteral("0x303")).isEmpty());

    // The server comes up and the lobby asks for a reconnect; a frame already waits to be sent.
    Peer peer(port);
    // Queued without a connection, the frame stays in the send queue until the first connected
    // tick.
    net::OnKeepAlive();
    net::ConnectDirect(QStringLiteral("127.0.0.1"), port);
    // Stopped so that ticks come from ManualTick alone and the counts below stay exact.
    net::TimerBong->stop();
    ASSERT_TRUE(WaitFor([] { return net::Winsock1->State() == 7; }));
    ASSERT_TRUE(peer.WaitForClient());
    ManualTick(); // the first connected tick sends the waiting frame
    ASSERT_TRUE(peer.WaitForBytes(272));
    EXPECT_EQ(FrameOf(peer.Received())[3], 24);
    // Ticks two and three since the last poll: neither a login frame nor another 0x16 may appear
    // before the fourth.
    ManualTick(2);
    Pump(30);
    EXPECT_EQ(peer.Received().size(), 272);
    EXPECT_EQ(lobby.Messages(QStringLiteral("0x16")).size(), 3);
    ManualTick(); // the poll: 0x16, then 0x303, then the login frame
    ASSERT_TRUE(WaitFor([&] { return lobby.Messages(QStringLiteral("0x303")).size() == 1; }));
    // Two frames of 272 bytes: the keep-alive and the login.
    ASSERT_TRUE(peer.WaitForBytes(544));
    const QStringList lines = lobby.Lines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[lines.size() - 2].endsWith(QStringLiteral(" 0x16")));
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral(" 0x303")));
    EXPECT_TRUE(net::readyNoticeSent);
    EXPECT_TRUE(net::tickSlots[net::kWatchSlot].armed);
    EXPECT_FALSE(net::tickSlots[net::kPollSlot].armed);

    // The login frame, byte for byte.
    const wire::Frame login = FrameOf(peer.Received(), 272);
    // All bytes start at zero, so the comparison also demands zeros after both texts and in the
    // bytes not set here.
    wire::Frame want{};
    want[3] = 18;
    const std::string account = "player1", password = "pw1234";
    std::copy(account.begin(), account.end(), want.begin() + 16);
    std::copy(password.begin(), password.end(), want.begin() + 32);
    EXPECT_EQ(login, want);
}

// Nothing listens when the client starts; the server comes up a second later. The polls keep
// trying, so the client reaches it with no help from the lobby.
TEST(ConnectionPoll, AServerThatComesUpLaterIsReached) {
    LobbyProcess lobby;
    const quint16 port = UnusedPort();
    ASSERT_NO_FATAL_FAILURE(StartRefusedClient(port));
    // Twenty ticks, the second without a server, with time between the polls for each refusal to
    // come in.
    for (int poll = 0; poll < 5; ++poll) {
        ManualTick(4);
        Pump(40);
    }
    Peer peer(port);
    ASSERT_TRUE(WaitFor([&] {
        // Ticking inside the condition keeps the polls going while the test waits; without it the
        // client would not try again.
        ManualTick();
        return peer.Received().size() >= 272;
    }));
    EXPECT_EQ(FrameOf(peer.Received())[3], 18);
    // Being connected and logged in does not end the deadline; that takes a frame from the server.
    EXPECT_TRUE(net::tickSlots[net::kConnectDeadlineSlot].armed);

    // The first frame from the server ends the wait for it.
    peer.Write(wire::Encode(wire::TableStatus{.subCode = wire::sub::nothingToDo}));
    // The frame must be in the receive queue first, otherwise the two ticks would have nothing to
    // read.
    ASSERT_TRUE(WaitFor([] { return net::RecvQueued() == 272; }));
    ManualTick(2);
    EXPECT_FALSE(net::tickSlots[net::kConnectDeadlineSlot].armed);
}

// Twenty seconds of ticks without a server: the user is told in a message box titled with the
// table's title, the lobby is restored and the client ends with its own status.
TEST(ConnectionPoll, TwentySecondsWithoutAServerEndTheClient) {
    // Declared outside the inner block so that it outlives the lobby and the client.
    const PrivateRuntimeFolder runtime;
    {
        LobbyProcess lobby;
        // The deadline ends the whole process with an exit status, so the client runs as a child
        // and not inside the test.
        QProcess client;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Makes the child write its message box to standard error, where the test reads it, so
        // that nobody has to close a window.
        environment.insert(QStringLiteral("VANTREL_MESSAGEBOX"), QStringLiteral("log"));
        client.setProcessEnvironment(environment);
        client.start(QStringLiteral(VANTREL_DEADLINE_CHILD), {QString::number(UnusedPort())});
        ASSERT_TRUE(client.waitForStarted());
        ASSERT_TRUE(WaitFor([&] { return client.state() == QProcess::NotRunning; }, 60000));
        EXPECT_EQ(client.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(client.exitCode(), app::kExitServerUnreachable);
        EXPECT_TRUE(
            QString::fromUtf8(client.readAllStandardError())
                .contains(QStringLiteral("messagebox: Vantrel: 连接服务器超时，请稍后重新入座！")));
        EXPECT_TRUE(lobby.WaitForLine(QStringLiteral("0x112 0xf120")));
        // It polled, and tried again, all along: every fourth tick.
        EXPECT_TRUE(WaitFor([&] {
            // At twenty ticks a second the twenty seconds are 400 ticks, which makes 100 messages.
            return lobby.Messages(QStringLiteral("0x16")).size() == net::kConnectDeadlineTicks / 4;
        }));
    }
}

} // namespace
} // namespace vantrel::testing
