#include "client_fixture.h"

#include <QString>

namespace vantrel::testing {
namespace {

constexpr std::uint8_t kReadyMark = 23;
constexpr std::uint8_t kPlayerLeft = 21;

using Queues = ClientTest;

// Feeds the frame in pieces of the given sizes; it must be cut only after the last piece.
void FeedInPieces(Peer& peer, const wire::Frame& frame, const std::vector<int>& pieces,
                  const std::vector<wire::Frame>& dispatched) {
    const QByteArray bytes = BytesOf(frame);
    int sent = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        peer.Write(bytes.mid(sent, pieces[i]));
        sent += pieces[i];
        const auto want = static_cast<std::uint32_t>(sent);
        ASSERT_TRUE(WaitFor([want] { return net::RecvQueued() == want; })) << "piece " << i;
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
        dispatched.clear();
        wire::Frame frame = Frame(kReadyMark, static_cast<std::uint8_t>(split));
        frame[271] = 0xA5;
        FeedInPieces(peer, frame, {split, 272 - split}, dispatched);
        ASSERT_EQ(dispatched.size(), 1u) << "split at " << split;
        ASSERT_EQ(dispatched[0], frame) << "split at " << split;
    }
}

TEST_F(Queues, TwoFramesInOneReadAreCutOnConsecutiveTicks) {
    peer.Write(BytesOf(Frame(kReadyMark, 1)) + BytesOf(Frame(kReadyMark, 2)));
    ASSERT_TRUE(WaitForQueued(544));
    ManualTick();
    EXPECT_TRUE(dispatched.empty()); // the receive step runs every second tick
    ManualTick();
    ASSERT_EQ(dispatched.size(), 1u);
    ManualTick();
    ASSERT_EQ(dispatched.size(), 2u);
    EXPECT_EQ(dispatched[0][16], 1);
    EXPECT_EQ(dispatched[1][16], 2);
}

TEST_F(Queues, TenQueuedFramesLeaveOnTenConsecutiveTicks) {
    for (std::uint8_t i = 0; i < 10; ++i)
        net::QueueFrame(Frame(24, i));
    for (int i = 1; i <= 10; ++i) {
        ManualTick();
        ASSERT_TRUE(peer.WaitForBytes(sentBase + 272 * i));
        Pump(20);
        ASSERT_EQ(peer.Received().size(), sentBase + 272 * i) << "tick " << i;
    }
    ManualTick();
    EXPECT_FALSE(net::tickSlots[net::kSendSlot].armed);
    const QByteArray sent = peer.Received();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(FrameOf(sent, sentBase + 272 * i)[16], i);
}

TEST_F(Queues, PlayerLeftWaitsAtTheHeadWhileTheSettlementHolds) {
    protocol::table.settlementHold = true;
    peer.Write(BytesOf(Frame(kPlayerLeft, 1)) + BytesOf(Frame(kReadyMark, 2)));
    ASSERT_TRUE(WaitForQueued(544));
    ManualTick(10);
    EXPECT_TRUE(dispatched.empty());
    EXPECT_EQ(net::RecvQueued(), 544u);
    protocol::table.settlementHold = false;
    ManualTick();
    ASSERT_EQ(dispatched.size(), 1u);
    EXPECT_EQ(dispatched[0][3], kPlayerLeft);
    ManualTick();
    ASSERT_EQ(dispatched.size(), 2u);
    EXPECT_EQ(dispatched[1][3], kReadyMark);
}

TEST_F(Queues, FullSendQueueGrowsAndKeepsEveryFrameInOrder) {
    constexpr int kFrames = 300; // more than twice what the first ring holds
    for (int i = 0; i < kFrames; ++i) {
        wire::Frame frame = Frame(24, static_cast<std::uint8_t>(i));
        frame[17] = static_cast<std::uint8_t>(i >> 8);
        net::QueueFrame(frame);
    }
    EXPECT_EQ(net::SendQueued(), 272u * kFrames);
    EXPECT_GT(net::sendRing.size(), net::kRingSize);
    EXPECT_EQ(net::sendRing.size() % 272, 0u);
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
    net::ResetQueues();
    const wire::Frame whole = Frame(kReadyMark, 2);
    peer.Write(whole);
    ASSERT_TRUE(WaitForQueued(272));
    ManualTick(2);
    ASSERT_EQ(dispatched.size(), 1u);
    EXPECT_EQ(dispatched[0], whole);
}

struct ChatRow {
    const char* name;
    QString text;
    std::vector<std::uint8_t> payload; // expected bytes from offset 16
};

TEST_F(Queues, ChatFramesCarryAtMostOneHundredCharactersInCodePage936) {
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
        net::chatText = row.text;
        wire::Frame frame = Frame(19);
        frame.fill(0xEE); // whatever the caller left after the header
        frame[3] = 19;
        net::QueueFrame(frame);
        ASSERT_EQ(net::SendQueued(), before + 272) << row.name;
        EXPECT_TRUE(net::chatText.isEmpty()) << row.name;
        wire::Frame queued{};
        for (std::size_t i = 0; i < 272; ++i)
            queued[i] = net::sendRing[(net::sendWrite + net::sendRing.size() - 272 + i) %
                                      net::sendRing.size()];
        for (std::size_t i = 0; i < row.payload.size(); ++i)
            ASSERT_EQ(queued[16 + i], row.payload[i]) << row.name << " offset " << 16 + i;
        for (std::size_t i = 16 + row.payload.size(); i < 272; ++i) {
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
    ManualTick(2);
    net::OnKeepAlive();
    ManualTick();
    ASSERT_TRUE(peer.WaitForBytes(sentBase + 544));
    const wire::Frame second = FrameOf(peer.Received(), sentBase + 272);
    EXPECT_EQ(second[260], 0xAB);
    EXPECT_EQ(second[261], 0xCD);
}

} // namespace
} // namespace vantrel::testing
