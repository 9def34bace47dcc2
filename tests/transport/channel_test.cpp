// The frame channel straight to a game server: a scripted server on 127.0.0.1, and ticks run by
// the test, so every step is counted.
#include "channel_support.h"
#include "protocol/wire/wire.h"

#include <gtest/gtest.h>
#include <ostream>

namespace vantrel::transport::testing {
namespace {

constexpr qsizetype kFrame = static_cast<qsizetype>(wire::kFrameSize);

// Straight to a server on 127.0.0.1, with no timer: the test runs the ticks.
ChannelSettings Direct(quint16 port) {
    ChannelSettings settings;
    settings.serverHost = "127.0.0.1";
    settings.serverPort = port;
    settings.tick = {};
    return settings;
}

class Channel : public ::testing::Test {
protected:
    void SetUp() override { recorder.channel = &channel; }

    void Tick(int count) {
        for (int i = 0; i < count; ++i)
            channel.tick();
    }

    // Runs the tick until the poll has reported the connection up `count` times in all.
    bool ConnectByTicks(int count = 1) {
        return WaitFor([&] {
                   channel.tick();
                   return recorder.connects >= count;
               }) &&
               WaitFor([&] { return server.Connections() >= count; });
    }

    bool WaitForReceived(qsizetype count) {
        return WaitFor([&] { return channel.bytesReceived() == std::size_t(count); });
    }

    Peer server;
    Recorder recorder;
    FrameChannel channel{Direct(server.Port()), recorder};
};

// Two frames cut once at every byte boundary, each piece arriving as a read of its own: a frame
// is handed on only when whole, every whole frame at the next receive step, all in order.
TEST_F(Channel, FramesSplitAtEveryByteArriveWholeAndInOrder) {
    channel.open();
    ASSERT_TRUE(ConnectByTicks());
    std::vector<wire::Frame> sent;
    for (qsizetype cut = 1; cut < 2 * kFrame; ++cut) {
        const std::vector<wire::Frame> pair{ServerFrame(int(2 * cut)),
                                            ServerFrame(int(2 * cut + 1))};
        const QByteArray bytes = BytesOf(pair);
        const std::size_t before = recorder.frames.size();
        server.Write(bytes.left(cut));
        ASSERT_TRUE(WaitForReceived(cut)) << channel.bytesReceived();
        Tick(2);
        EXPECT_EQ(recorder.frames.size(), before + std::size_t(cut / kFrame)) << "cut at " << cut;
        EXPECT_EQ(channel.bytesReceived(), std::size_t(cut % kFrame));
        server.Write(bytes.mid(cut));
        ASSERT_TRUE(WaitForReceived(2 * kFrame - (cut / kFrame) * kFrame))
            << channel.bytesReceived();
        Tick(2);
        EXPECT_EQ(recorder.frames.size(), before + 2) << "cut at " << cut;
        sent.insert(sent.end(), pair.begin(), pair.end());
    }
    // Glued together in one read, every frame is cut in one receive step.
    std::vector<wire::Frame> glued;
    for (int i = 0; i < 10; ++i)
        glued.push_back(ServerFrame(5000 + i));
    server.Write(BytesOf(glued));
    ASSERT_TRUE(WaitForReceived(10 * kFrame)) << channel.bytesReceived();
    Tick(2);
    sent.insert(sent.end(), glued.begin(), glued.end());
    EXPECT_EQ(recorder.frames, sent);
    EXPECT_EQ(recorder.losses, 0);
}

// More frames than the old fixed ring held, queued before the connection: they wait, then leave
// one per tick, none lost, none twice, in order.
TEST_F(Channel, OneQueuedFrameLeavesPerTickAndNoneIsDropped) {
    std::vector<wire::Frame> queued;
    for (int i = 0; i < 300; ++i) {
        queued.push_back(ClientFrame(i));
        channel.send(queued.back());
    }
    channel.open();
    ASSERT_TRUE(WaitFor([&] { return channel.connected(); }));
    for (std::size_t sentCount = 1; sentCount <= queued.size(); ++sentCount) {
        channel.tick();
        ASSERT_EQ(channel.framesToSend(), queued.size() - sentCount);
    }
    channel.tick();
    ASSERT_TRUE(server.WaitForBytes(BytesOf(queued).size()));
    EXPECT_EQ(server.Received(), BytesOf(queued));
}

// The login, the rejoin and the leave frames go at once, ahead of what is queued; before the
// connection is up there is nowhere to write them.
TEST_F(Channel, SendNowWritesAtOnceAheadOfTheQueue) {
    const wire::Frame login = ClientFrame(1000);
    EXPECT_FALSE(channel.sendNow(login));
    channel.open();
    ASSERT_TRUE(ConnectByTicks());
    channel.send(ClientFrame(1));
    channel.send(ClientFrame(2));
    EXPECT_TRUE(channel.sendNow(login));
    Tick(2);
    ASSERT_TRUE(server.WaitForBytes(3 * kFrame));
    EXPECT_EQ(server.Received(), BytesOf({login, ClientFrame(1), ClientFrame(2)}));
}

// Emptied queues hold nothing of what was queued or half received: the next frame either way is
// the first.
TEST_F(Channel, EmptiedQueuesStartAfresh) {
    channel.open();
    ASSERT_TRUE(ConnectByTicks());
    channel.send(ClientFrame(1));
    channel.send(ClientFrame(2));
    server.Write(BytesOf(ServerFrame(1)).left(100));
    ASSERT_TRUE(WaitForReceived(100)) << channel.bytesReceived();
    channel.emptyQueues();
    channel.send(ClientFrame(3));
    server.Write(BytesOf(ServerFrame(2)));
    ASSERT_TRUE(WaitFor([&] {
        channel.tick();
        return !recorder.frames.empty() && server.Received().size() >= kFrame;
    }));
    EXPECT_EQ(recorder.frames, std::vector{ServerFrame(2)});
    EXPECT_EQ(server.Received(), BytesOf(ClientFrame(3)));
}

struct StepCase {
    const char* name;
    wire::Frame frame;
    bool inStep;
};

void PrintTo(const StepCase& row, std::ostream* out) {
    *out << row.name;
}

wire::Frame WithCommand(std::uint8_t command) {
    wire::Frame frame{};
    frame[wire::offset::command] = command;
    return frame;
}

class Step : public Channel, public ::testing::WithParamInterface<StepCase> {};

// A frame no server sends shows the stream has slipped: nothing after it can be cut right, so the
// connection goes with all that was received, and the owner hears it is lost, once.
TEST_P(Step, AFrameOutOfStepLosesTheConnection) {
    const StepCase& row = GetParam();
    channel.open();
    ASSERT_TRUE(ConnectByTicks());
    server.Write(BytesOf({ServerFrame(1), row.frame, ServerFrame(2)}));
    ASSERT_TRUE(WaitForReceived(3 * kFrame)) << channel.bytesReceived();
    Tick(8);
    if (row.inStep) {
        EXPECT_EQ(recorder.frames, (std::vector{ServerFrame(1), row.frame, ServerFrame(2)}));
        EXPECT_EQ(recorder.losses, 0);
        EXPECT_TRUE(channel.connected());
        return;
    }
    EXPECT_EQ(recorder.frames, std::vector{ServerFrame(1)});
    EXPECT_EQ(recorder.losses, 1);
    EXPECT_FALSE(channel.connected());
    EXPECT_EQ(channel.bytesReceived(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Stream, Step,
    ::testing::Values(
        StepCase{"CommandZero", wire::Frame{}, false},
        StepCase{"ACommandOnlyClientsSend", WithCommand(24), false},
        StepCase{"AnUnknownCommand", WithCommand(0xAB), false},
        StepCase{"PlayReportByTwoSeats", wire::Encode(wire::PlayReport{.actor = 3, .next = 4}),
                 false},
        StepCase{"GameResultOfNoSeat", wire::Encode(wire::GameResult{.seat = 0}), false},
        StepCase{"ChatLineToTwoSeats",
                 wire::Encode(wire::ChatLine{.sender = 1, .addressee = 6, .text = "hi"}), false},
        StepCase{"PlayerInfoOfSeatTwelve", wire::Encode(wire::PlayerInfo{.ownSeat = 1, .seat = 12}),
                 false},
        StepCase{
            "OpeningPlayReportOfNoSeat",
            wire::Encode(wire::PlayReport{.actor = 0, .next = 1, .turnKind = wire::sub::firstPlay}),
            true},
        StepCase{"SeatCodesWithHighBits",
                 wire::Encode(wire::PlayReport{.actor = 0x24, .next = 0x12}), true},
        StepCase{"RejoinReply", wire::Encode(wire::RejoinReply{.result = wire::sub::accepted}),
                 true}),
    [](const auto& info) { return std::string(info.param.name); });

// The watch finds a connection the server closed and tells the owner once.
TEST_F(Channel, APeerThatClosesIsLost) {
    channel.open();
    ASSERT_TRUE(ConnectByTicks());
    server.CloseClient();
    ASSERT_TRUE(WaitFor([&] {
        channel.tick();
        return recorder.losses > 0;
    }));
    Tick(8);
    EXPECT_EQ(recorder.losses, 1);
    EXPECT_FALSE(channel.connected());
}

// The server may still be starting: each poll tries a refused connection again, and the poll
// after the server is up reports the connection.
TEST_F(Channel, ARefusedConnectionIsTriedAgainAtEachPoll) {
    const quint16 port = UnusedPort();
    Recorder late;
    FrameChannel waiting(Direct(port), late);
    waiting.open();
    ASSERT_TRUE(WaitFor([&] {
        waiting.tick();
        return late.polls >= 3;
    }));
    EXPECT_EQ(late.connects, 0);
    Peer starting(port);
    ASSERT_TRUE(starting.Listening());
    ASSERT_TRUE(WaitFor([&] {
        waiting.tick();
        return late.connects > 0;
    }));
    EXPECT_EQ(starting.Connections(), 1);
    EXPECT_GT(late.polls, 3);
    EXPECT_TRUE(waiting.connected());
}

// A frame cut short by the lost connection is dropped; whole frames stay, and the new stream
// starts a new frame.
TEST_F(Channel, ReconnectDropsTheHalfReceivedFrame) {
    channel.open();
    ASSERT_TRUE(ConnectByTicks());
    server.Write(BytesOf(ServerFrame(1)) + BytesOf(ServerFrame(2)).left(100));
    ASSERT_TRUE(WaitForReceived(kFrame + 100)) << channel.bytesReceived();
    channel.reconnect();
    ASSERT_TRUE(ConnectByTicks(2));
    EXPECT_EQ(server.Connections(), 2);
    server.Write(BytesOf(ServerFrame(3)));
    ASSERT_TRUE(WaitFor([&] {
        channel.tick();
        return recorder.frames.size() >= 2;
    }));
    EXPECT_EQ(recorder.frames, (std::vector{ServerFrame(1), ServerFrame(3)}));
    EXPECT_EQ(recorder.losses, 0);
}

struct BoundCase {
    const char* name;
    qsizetype bytes;
    bool overflow;
};

void PrintTo(const BoundCase& row, std::ostream* out) {
    *out << row.name;
}

class Bound : public Channel, public ::testing::WithParamInterface<BoundCase> {};

// With no tick to cut them, the received bytes fill the queue up to its bound; one byte more
// closes the channel and tells the owner.
TEST_P(Bound, TheReceiveQueueHoldsUpToItsBound) {
    const BoundCase& row = GetParam();
    channel.open();
    ASSERT_TRUE(ConnectByTicks());
    std::vector<wire::Frame> frames;
    for (int i = 0; i < 128; ++i)
        frames.push_back(ServerFrame(i));
    server.Write(BytesOf(frames).left(row.bytes));
    if (!row.overflow) {
        ASSERT_TRUE(WaitForReceived(row.bytes)) << channel.bytesReceived();
        EXPECT_EQ(recorder.overflows, 0);
        EXPECT_TRUE(channel.connected());
        return;
    }
    ASSERT_TRUE(WaitFor([&] { return recorder.overflows > 0; }));
    EXPECT_EQ(recorder.overflows, 1);
    EXPECT_FALSE(channel.connected());
    EXPECT_EQ(channel.bytesReceived(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Receive, Bound,
                         ::testing::Values(BoundCase{"OneByteShortOf128Frames", 128 * kFrame - 1,
                                                     false},
                                           BoundCase{"Frames128", 128 * kFrame, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vantrel::transport::testing
