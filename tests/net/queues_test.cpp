/*
 * Exercises the client's receive and send queues against a peer that plays the server. Bytes the
 * peer writes collect in the receive ring, a receive step on the tick cuts them into 272-byte
 * frames, and dispatch handlers record those in dispatched; the other way, net::QueueFrame fills
 * the send ring and the tick sends one frame at a time. Tests that step the tick by hand first
 * wait for the bytes to arrive, because a tick run too early would find less than they expect. The
 * final part feeds well-formed and impossible frames to show which ones keep the connection and
 * which end it.
 */
#include "client_fixture.h"
#include "protocol/wire/wire.h"

#include <QString>
#include <QTimer>
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace vantrel::testing {
namespace {

// Command codes as they stand in byte 3 of a frame. The second argument of Frame() lands in byte
// 16, which is how the tests tell frames of the same command apart.
constexpr std::uint8_t kReadyMark = 23;
constexpr std::uint8_t kPlayerLeft = 21;
constexpr std::uint8_t kGameResult = 9;

using Queues = ClientTest;

// Feeds the frame in pieces of the given sizes; it must be cut only after the last piece.
void FeedInPieces(Peer& peer, const wire::Frame& frame, const std::vector<int>& pieces,
                  const std::vector<wire::Frame>& dispatched) {
    // The receive queue must be empty on entry, because the waits below compare it with the bytes
    // of this frame alone. A failed ASSERT leaves only this helper; the calling test runs on.
    const QByteArray bytes = BytesOf(frame);
    int sent = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        peer.Write(bytes.mid(sent, pieces[i]));
        sent += pieces[i];
        // Nothing is taken from the queue before the frame is whole, so the count is cumulative:
        // pieces of 100, 100 and 72 bytes are awaited as 100, 200 and 272.
        const auto want = static_cast<std::uint32_t>(sent);
        ASSERT_TRUE(WaitFor([want] { return net::RecvQueued() == want; })) << "piece " << i;
        // Two ticks are enough to include one receive step, which runs on every second tick.
        ManualTick(2);
        if (i + 1 < pieces.size()) {
            ASSERT_TRUE(dispatched.empty()) << "piece " << i;
        }
    }
}

TEST_F(Queues, FrameInPiecesIsCutOnlyWhenComplete) {
    const wire::Frame frame = Frame(kReadyMark, 7);
    FeedInPieces(peer, frame, {100, 100, 72}, dispatched);
    ASSERT_EQ(dispatched.size(), 1u);
    EXPECT_EQ(dispatched[0], frame);
}

TEST_F(Queues, FrameSplitAtEveryByte) {
    // 271 frames also carry the write index round the ring twice.
    for (int split = 1; split < 272; ++split) {
        // FeedInPieces requires an empty list until its last piece, so the frame of the previous
        // round has to go first.
        dispatched.clear();
        wire::Frame frame = Frame(kReadyMark, static_cast<std::uint8_t>(split));
        // A non-zero last byte makes the comparison fail if the final byte is lost or left over
        // from an earlier frame. The byte set from split tells neighbouring rounds apart, though
        // it wraps at 256.
        frame[271] = 0xA5;
        FeedInPieces(peer, frame, {split, 272 - split}, dispatched);
        ASSERT_EQ(dispatched.size(), 1u) << "split at " << split;
        ASSERT_EQ(dispatched[0], frame) << "split at " << split;
    }
}

// The server may send far more than one frame per tick (every player may chat many times a
// second), so a receive step takes every whole frame queued, in order.
TEST_F(Queues, FramesQueuedTogetherAreAllCutInOneReceiveStep) {
    peer.Write(BytesOf(Frame(kReadyMark, 1)) + BytesOf(Frame(kReadyMark, 2)) +
               BytesOf(Frame(kReadyMark, 3)));
    // All three frames must be queued before the first tick, or they could be cut in separate
    // receive steps and the test would prove nothing about one step.
    ASSERT_TRUE(WaitForQueued(3 * 272));
    ManualTick();
    EXPECT_TRUE(dispatched.empty()); // the receive step runs every second tick
    ManualTick();
    ASSERT_EQ(dispatched.size(), 3u);
    for (std::uint8_t i = 0; i < 3; ++i)
        EXPECT_EQ(dispatched[i][16], i + 1);
    EXPECT_EQ(net::RecvQueued(), 0u);
}

TEST_F(Queues, TenQueuedFramesLeaveOnTenConsecutiveTicks) {
    for (std::uint8_t i = 0; i < 10; ++i)
        net::QueueFrame(Frame(24, i));
    for (int i = 1; i <= 10; ++i) {
        ManualTick();
        // Positions count from sentBase, the bytes the peer already had before this test. After
        // tick 3, for example, exactly 816 bytes more must have come.
        ASSERT_TRUE(peer.WaitForBytes(sentBase + 272 * i));
        // Waiting for the bytes only proves that enough arrived. The extra time lets a wrongly
        // sent second frame come in too, so that the exact comparison can catch it.
        Pump(20);
        ASSERT_EQ(peer.Received().size(), sentBase + 272 * i) << "tick " << i;
    }
    // An eleventh tick with nothing left to send; after it the send slot must no longer be armed.
    ManualTick();
    EXPECT_FALSE(net::tickSlots[net::kSendSlot].armed);
    const QByteArray sent = peer.Received();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(FrameOf(sent, sentBase + 272 * i)[16], i);
}

// The hold is set by a game result cut in the same receive step: the departure behind it waits,
// and so does everything behind the departure.
TEST_F(Queues, PlayerLeftWaitsAtTheHeadWhileTheSettlementHolds) {
    // This handler takes the place of the recording one for game results, so it has to record the
    // frame itself. It sets the hold during dispatch, before the next frame in the queue is looked
    // at.
    dispatch::SetHandler(wire::ServerCommand::GameResult, [this](const wire::Frame& f) {
        dispatched.push_back(f);
        protocol::table.settlementHold = true;
    });
    wire::Frame result = Frame(kGameResult, 1);
    result[6] = 1;
    peer.Write(BytesOf(result) + BytesOf(Frame(kPlayerLeft, 2)) + BytesOf(Frame(kReadyMark, 3)));
    ASSERT_TRUE(WaitForQueued(3 * 272));
    // Ten ticks give several receive steps, so the departure is shown to stay held and not merely
    // to be late. The 544 bytes left are the two frames behind the result.
    ManualTick(10);
    ASSERT_EQ(dispatched.size(), 1u);
    EXPECT_EQ(dispatched[0][3], kGameResult);
    EXPECT_EQ(net::RecvQueued(), 544u);
    protocol::table.settlementHold = false;
    // Once the hold is gone, a single tick must release both waiting frames.
    ManualTick();
    ASSERT_EQ(dispatched.size(), 3u);
    EXPECT_EQ(dispatched[1][3], kPlayerLeft);
    EXPECT_EQ(dispatched[2][3], kReadyMark);
}

// Another player chats every 30 ms while the tick runs on its own timer: every line is
// dispatched, in order, and the receive queue stays short. Feeding stops should the queue reach
// half the ring, short of the overflow that would end the client.
TEST_F(Queues, ChatEvery30MsIsAllDispatchedAndTheQueueStaysShort) {
    constexpr int kLines = 160; // 4.8 s of chat: more frames than the ring holds
    int sent = 0;
    std::uint32_t mostQueued = 0;
    QTimer feeder;
    QObject::connect(&feeder, &QTimer::timeout, [&] {
        mostQueued = std::max(mostQueued, net::RecvQueued());
        // The count is checked at the start of a run, so the timer fires once more after the last
        // line and that line's effect on the queue is still measured. Stopping early lets the wait
        // below end without its full 30 seconds, and the checks after it then fail.
        if (sent == kLines || mostQueued >= net::kRingSize / 2) return feeder.stop();
        wire::ChatLine line;
        // The sender must be a single seat bit; a chat line from seat 0 would end the connection.
        line.sender = 2;
        line.text = "line " + std::to_string(sent++);
        peer.Write(wire::Encode(line));
    });
    net::StartTick();
    feeder.start(30);
    WaitFor(
        [&] { return !feeder.isActive() && dispatched.size() == static_cast<std::size_t>(sent); },
        30000);
    // The timers stop before the first ASSERT, which could otherwise leave the test with the tick
    // still running. The result of the wait is not checked, as a timeout shows up in the number of
    // dispatched lines.
    net::StopTimers();
    EXPECT_LT(mostQueued, net::kRingSize / 2) << "the receive queue grew";
    ASSERT_EQ(dispatched.size(), static_cast<std::size_t>(kLines));
    for (int i = 0; i < kLines; ++i) {
        const auto line = wire::Decode<wire::ChatLine>(dispatched[static_cast<std::size_t>(i)]);
        ASSERT_TRUE(line);
        EXPECT_EQ(line->text, "line " + std::to_string(i));
    }
}

TEST_F(Queues, FullSendQueueGrowsAndKeepsEveryFrameInOrder) {
    constexpr int kFrames = 300; // more than twice what the first ring holds
    for (int i = 0; i < kFrames; ++i) {
        wire::Frame frame = Frame(24, static_cast<std::uint8_t>(i));
        // Byte 16 alone would repeat after 256 frames, so byte 17 holds the high part: frame 299
        // is stored as 43 and 1, and 43 + 256 gives 299 again.
        frame[17] = static_cast<std::uint8_t>(i >> 8);
        net::QueueFrame(frame);
    }
    EXPECT_EQ(net::SendQueued(), 272u * kFrames);
    EXPECT_GT(net::sendRing.size(), net::kRingSize);
    // Growing must leave the ring a whole number of frames long.
    EXPECT_EQ(net::sendRing.size() % 272, 0u);
    // One frame leaves per tick, so it takes as many ticks as there are frames.
    ManualTick(kFrames);
    ASSERT_TRUE(peer.WaitForBytes(sentBase + 272 * kFrames));
    const QByteArray sent = peer.Received();
    for (int i = 0; i < kFrames; ++i) {
        const wire::Frame frame = FrameOf(sent, sentBase + 272 * i);
        ASSERT_EQ(frame[16] | (frame[17] << 8), i) << "frame " << i;
    }
}

TEST_F(Queues, ResetQueuesDropsAHalfReceivedFrame) {
    peer.Write(BytesOf(Frame(kReadyMark, 1)).left(100));
    ASSERT_TRUE(WaitForQueued(100));
    // If the 100 old bytes survived, the next frame cut would be made of them and the first 172
    // bytes of the new one, and everything after would be shifted.
    net::ResetQueues();
    const wire::Frame whole = Frame(kReadyMark, 2);
    peer.Write(whole);
    ASSERT_TRUE(WaitForQueued(272));
    ManualTick(2);
    ASSERT_EQ(dispatched.size(), 1u);
    EXPECT_EQ(dispatched[0], whole);
}

// One chat text and the bytes it must become. Whatever lies behind the payload is expected to be
// zero, apart from the echo token.
struct ChatRow {
    const char* name;
    QString text;
    std::vector<std::uint8_t> payload; // expected bytes from offset 16
};

TEST_F(Queues, ChatFramesCarryAtMostOneHundredCharactersInCodePage936) {
    // The limit counts characters, not bytes: 101 letters are cut to 100 bytes, while 100
    // double-byte characters keep all 200 and end at offset 216, well before the token at 260.
    const std::vector<std::uint8_t> hundredA(100, 'a');
    std::vector<std::uint8_t> hundredHan;
    for (int i = 0; i < 100; ++i)
        hundredHan.insert(hundredHan.end(), {0xBA, 0xBA}); // 汉
    const ChatRow rows[] = {
        {"101 ascii characters", QString(101, QLatin1Char('a')), hundredA},
        {"100 double-byte characters", QString(100, QChar(0x6C49)), hundredHan},
    };
    net::echoToken = {0x12, 0x34};
    for (const ChatRow& row : rows) {
        const std::uint32_t before = net::SendQueued();
        // For command 19 the text comes from net::chatText, not from the frame passed in, and
        // queueing the frame empties it. Hence it is set anew for each row.
        net::chatText = row.text;
        wire::Frame frame = Frame(19);
        frame.fill(0xEE); // whatever the caller left after the header
        frame[3] = 19;
        net::QueueFrame(frame);
        ASSERT_EQ(net::SendQueued(), before + 272) << row.name;
        EXPECT_TRUE(net::chatText.isEmpty()) << row.name;
        wire::Frame queued{};
        // No tick runs here, so the newest frame is the 272 bytes just before the write index.
        // Adding the ring size before subtracting keeps the unsigned index from going below zero
        // when the write index has just wrapped.
        for (std::size_t i = 0; i < 272; ++i)
            queued[i] = net::sendRing[(net::sendWrite + net::sendRing.size() - 272 + i) %
                                      net::sendRing.size()];
        for (std::size_t i = 0; i < row.payload.size(); ++i)
            ASSERT_EQ(queued[16 + i], row.payload[i]) << row.name << " offset " << 16 + i;
        for (std::size_t i = 16 + row.payload.size(); i < 272; ++i) {
            // For the row of letters, offsets 116 to 271 must be zero except 260 and 261, so none
            // of the 0xEE filler may get through.
            const std::uint8_t want = i == 260 ? 0x12 : i == 261 ? 0x34 : 0;
            ASSERT_EQ(queued[i], want) << row.name << " offset " << i;
        }
    }
    const std::uint32_t before = net::SendQueued();
    net::chatText.clear();
    net::QueueFrame(Frame(19));
    EXPECT_EQ(net::SendQueued(), before) << "an empty chat line is not sent";
}

TEST_F(Queues, FramesCarryTheLastEchoTokenAndZeroBeforeAnyServerFrame) {
    // The keep-alive serves as a plain frame to read the token from; no server frame has been cut
    // yet, so both token bytes are zero.
    net::OnKeepAlive();
    ManualTick();
    ASSERT_TRUE(peer.WaitForBytes(sentBase + 272));
    wire::Frame first = FrameOf(peer.Received(), sentBase);
    EXPECT_EQ(first[3], 24);
    EXPECT_EQ(first[260], 0);
    EXPECT_EQ(first[261], 0);

    wire::Frame fromServer = Frame(kReadyMark);
    fromServer[260] = 0xAB;
    fromServer[261] = 0xCD;
    peer.Write(fromServer);
    ASSERT_TRUE(WaitForQueued(272));
    // The server frame must be cut before the next keep-alive is queued, since that is when its
    // token becomes the one to echo.
    ManualTick(2);
    net::OnKeepAlive();
    ManualTick();
    ASSERT_TRUE(peer.WaitForBytes(sentBase + 544));
    const wire::Frame second = FrameOf(peer.Received(), sentBase + 272);
    EXPECT_EQ(second[260], 0xAB);
    EXPECT_EQ(second[261], 0xCD);
}

// ---- a stream out of step ---------------------------------------------------------------------

// A frame of every command the dispatcher knows, as a server may send it, with seat codes at
// their edges: none where none is allowed, every seat, and high bits beside the seat's bit.
std::vector<wire::Frame> InStepFrames() {
    using namespace wire;
    // Seats are single bits, 1, 2, 4 and 8, and 0x0F means all four. In 0x24 the seat is 4 and in
    // 0x12 it is 2; the bits above the low four must not make the frame count as out of step.
    return {
        Encode(Deal{.cardsPerSeat = layout::deal::firstDeal, .caption = "第一局"}),
        Encode(Deal{.cardsPerSeat = 3, .receivers = 0x0F}),
        // The opening report of a game names no seat that acted.
        Encode(PlayReport{.actor = 0, .next = 1, .turnKind = sub::firstPlay, .receivers = 0x0F}),
        Encode(PlayReport{.actor = 8, .next = 0, .turnKind = sub::handEmptied}),
        Encode(PlayReport{.actor = 0x24, .next = 0x12}),
        Encode(GameResult{.seat = 4}),
        Encode(TableStatus{.subCode = sub::departures, .seats = 0x0F}),
        Encode(TableStatus{.subCode = 3, .seats = 0x0A, .detail = 0x05}),
        Encode(LoginReply{.result = sub::loginAccepted, .autoTurnLimit = 3, .turnSeconds = 15}),
        Encode(ChatLine{.sender = 1, .addressee = 0, .text = "大家好"}),
        Encode(ChatLine{.sender = 2, .addressee = 8, .text = "hi"}),
        Encode(PlayerInfo{.ownSeat = 2, .nickname = "p", .seat = 4, .seatValue = 4}),
        Encode(PlayerLeft{.account = "p2"}),
        Encode(ServerNotice{.text = "notice"}),
        Encode(ReadyMark{.ready = sub::ready, .account = "p2"}),
        Encode(RejoinReply{.result = sub::accepted}),
        Encode(OwnCoinsChange{.amount = 5}),
        Encode(OtherCoinsChange{.amount = 5, .account = "p2"}),
    };
}

TEST_F(Queues, FramesOfEveryServerCommandAreDispatchedAndKeepTheConnection) {
    const std::vector<wire::Frame> frames = InStepFrames();
    // Guards the list itself: a command added to the dispatch order without a sample frame above
    // fails here under its name.
    for (wire::ServerCommand command : dispatch::kDispatchOrder)
        EXPECT_TRUE(std::any_of(
            frames.begin(), frames.end(),
            [command](const wire::Frame& f) { return f[3] == static_cast<std::uint8_t>(command); }))
            << wire::CommandName(wire::Direction::ServerToClient,
                                 static_cast<std::uint8_t>(command));
    QByteArray bytes;
    for (const wire::Frame& frame : frames)
        bytes += BytesOf(frame);
    peer.Write(bytes);
    ASSERT_TRUE(WaitForQueued(static_cast<std::uint32_t>(bytes.size())));
    ManualTick(4);
    // Compares content and order together. The settlement hold must stay off, or the PlayerLeft
    // frame would wait and the lists would differ.
    EXPECT_EQ(dispatched, frames);
    EXPECT_EQ(net::Winsock1->State(), platform::StreamSocket::kConnected);
}

struct OutOfStepCase {
    const char* name;
    wire::Frame frame;
};

// GoogleTest finds this overload by argument type and prints the case name in place of the raw
// bytes of the struct.
void PrintTo(const OutOfStepCase& row, std::ostream* out) {
    *out << row.name;
}

// Everything but the command is zero, so the command alone decides whether the frame is accepted.
wire::Frame WithCommand(std::uint8_t command) {
    wire::Frame frame{};
    frame[3] = command;
    return frame;
}

class OutOfStep : public ClientTest, public ::testing::WithParamInterface<OutOfStepCase> {
protected:
    void TearDown() override {
        // The test installs a lambda that refers to one of its local variables, so the hook is
        // cleared before the base class shuts the client down and might reach it.
        app::forward::StartRejoin = nullptr;
        ClientTest::TearDown();
    }
};

// A frame no server sends means the stream has slipped: the connection is dropped with what is
// queued, and the connection watch takes it as a lost connection.
TEST_P(OutOfStep, EndsTheConnectionAndTheWatchStartsTheRejoin) {
    bool rejoinStarted = false;
    app::forward::StartRejoin = [&rejoinStarted] { rejoinStarted = true; };
    // Without this the watch would see the loss but start no rejoin.
    net::rejoinAllowed = true;
    // The second frame is valid on its own. It must be discarded with the bad one, because nothing
    // behind a slip in the stream can be relied on to start at a frame boundary.
    peer.Write(BytesOf(GetParam().frame) + BytesOf(Frame(kReadyMark, 1)));
    ASSERT_TRUE(WaitForQueued(544));
    ManualTick(2);
    EXPECT_TRUE(dispatched.empty());
    EXPECT_EQ(net::Winsock1->State(), platform::StreamSocket::kClosed);
    EXPECT_EQ(net::RecvQueued(), 0u);
    EXPECT_TRUE(rejoinStarted);
}

// The seat cases use codes with no bit or two bits set: 3 is 1 + 2, 5 is 1 + 4, 6 is 2 + 4 and 12
// is 4 + 8. The case names become part of the test names, so they must be unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Stream, OutOfStep,
    ::testing::Values(
        OutOfStepCase{"CommandZero", wire::Frame{}},
        OutOfStepCase{"ACommandOnlyClientsSend", WithCommand(24)},
        OutOfStepCase{"AnUnknownCommand", WithCommand(0xAB)},
        OutOfStepCase{"PlayReportByTwoSeats",
                      wire::Encode(wire::PlayReport{.actor = 3, .next = 4})},
        OutOfStepCase{"PlayReportNextIsTwoSeats",
                      wire::Encode(wire::PlayReport{.actor = 1, .next = 5})},
        OutOfStepCase{"GameResultOfNoSeat", wire::Encode(wire::GameResult{.seat = 0})},
        OutOfStepCase{"ChatLineFromNoSeat",
                      wire::Encode(wire::ChatLine{.sender = 0, .text = "hi"})},
        OutOfStepCase{"ChatLineToTwoSeats",
                      wire::Encode(wire::ChatLine{.sender = 1, .addressee = 6, .text = "hi"})},
        OutOfStepCase{"PlayerInfoWithoutOwnSeat",
                      wire::Encode(wire::PlayerInfo{.ownSeat = 0, .seat = 4})},
        OutOfStepCase{"PlayerInfoOfSeatTwelve",
                      wire::Encode(wire::PlayerInfo{.ownSeat = 1, .seat = 12})}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vantrel::testing
