// The replay source's timing alone: which frames are due at a moment of the shell's clock, at each
// speed, paused and after a step, and the session's time beside them. No socket, no Qt.
#include "protocol/wire/server_messages.h"
#include "transport/replay_source.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace vantrel::transport {
namespace {

// A frame told apart by its chat text; a report of the turn kind given; a game result.
replay::TimedFrame Line(std::uint32_t at, const char* text) {
    wire::ChatLine line;
    line.text = text;
    return {at, wire::Encode(line)};
}
replay::TimedFrame Report(std::uint32_t at, std::uint8_t turnKind) {
    wire::PlayReport report;
    report.turnKind = turnKind;
    return {at, wire::Encode(report)};
}
replay::TimedFrame Result(std::uint32_t at) {
    return {at, wire::Encode(wire::GameResult{})};
}

std::vector<wire::Frame> FramesOf(const std::vector<replay::TimedFrame>& timed) {
    std::vector<wire::Frame> frames;
    for (const replay::TimedFrame& t : timed)
        frames.push_back(t.frame);
    return frames;
}

constexpr ReplayMillis kStart = 50'000; // the shell's clock need not start at 0

TEST(ReplaySource, FramesComeAtTheirTimesAtEachSpeed) {
    const std::vector<replay::TimedFrame> file = {Line(0, "a"), Line(1000, "b"), Line(1000, "c"),
                                                  Line(4000, "d")};
    struct Row {
        int speed;
        ReplayMillis secondAt; // the shell's time after the start at which "b" and "c" come
        ReplayMillis lastAt;
    };
    for (const Row& row :
         {Row{1, 1000, 4000}, Row{2, 500, 2000}, Row{4, 250, 1000}, Row{8, 125, 500}}) {
        SCOPED_TRACE(row.speed);
        ReplaySource source(file, kStart);
        while (source.speed() < row.speed)
            source.faster(kStart);
        EXPECT_EQ(source.due(kStart), FramesOf({file[0]}));
        EXPECT_EQ(source.nextDue(kStart), kStart + row.secondAt);
        EXPECT_TRUE(source.due(kStart + row.secondAt - 1).empty());
        EXPECT_EQ(source.due(kStart + row.secondAt), FramesOf({file[1], file[2]}));
        EXPECT_EQ(source.sessionTime(kStart + row.secondAt), 1000);
        EXPECT_EQ(source.nextDue(kStart + row.secondAt), kStart + row.lastAt);
        EXPECT_EQ(source.due(kStart + row.lastAt + 7), FramesOf({file[3]}));
        EXPECT_TRUE(source.finished());
        EXPECT_EQ(source.handedOver(), 4U);
        EXPECT_FALSE(source.nextDue(kStart + row.lastAt + 7));
    }
}

TEST(ReplaySource, PausedTheSessionsTimeStandsStillAndNothingComes) {
    ReplaySource source({Line(0, "a"), Line(1000, "b")}, kStart);
    EXPECT_EQ(source.due(kStart).size(), 1U);
    source.togglePause(kStart + 400);
    EXPECT_TRUE(source.paused());
    EXPECT_FALSE(source.nextDue(kStart + 400));
    EXPECT_FALSE(source.momentOf(900, kStart + 400));
    EXPECT_TRUE(source.due(kStart + 60'000).empty());
    EXPECT_EQ(source.sessionTime(kStart + 60'000), 400);
    // Resumed, the time goes on from where it stood.
    source.togglePause(kStart + 60'000);
    EXPECT_EQ(source.nextDue(kStart + 60'000), kStart + 60'600);
    EXPECT_EQ(source.due(kStart + 60'600).size(), 1U);
}

TEST(ReplaySource, TheSpeedChangesMidwayKeepTheTimeReachedAndStayWithinOneToEight) {
    ReplaySource source({Line(0, "a"), Line(3000, "b")}, kStart);
    source.due(kStart);
    source.cycleSpeed(kStart + 1000); // 1000 reached at 1x, then 2x
    EXPECT_EQ(source.speed(), 2);
    EXPECT_EQ(source.sessionTime(kStart + 1500), 2000);
    EXPECT_EQ(source.nextDue(kStart + 1500), kStart + 2000);
    const int cycled[] = {4, 8, 1, 2};
    for (const int speed : cycled) {
        source.cycleSpeed(kStart + 1500);
        EXPECT_EQ(source.speed(), speed);
    }
    for (int i = 0; i < 5; ++i)
        source.faster(kStart + 1500);
    EXPECT_EQ(source.speed(), 8);
    for (int i = 0; i < 5; ++i)
        source.slower(kStart + 1500);
    EXPECT_EQ(source.speed(), 1);
    EXPECT_EQ(source.sessionTime(kStart + 1500), 2000);
}

TEST(ReplaySource, AStepHandsOverUpToTheNextTrickOrResultAndLaterFramesKeepTheirDistance) {
    const std::vector<replay::TimedFrame> file = {Line(0, "seat"),
                                                  Report(1000, wire::sub::firstPlay),
                                                  Report(2000, 2),
                                                  Report(3000, 2),
                                                  Report(9000, wire::sub::newTrick),
                                                  Report(9500, 2),
                                                  Report(12'000, 2),
                                                  Result(20'000),
                                                  Result(20'000),
                                                  Line(21'000, "after")};
    ReplaySource source(file, kStart);
    EXPECT_EQ(source.due(kStart).size(), 1U);
    // The first play opens no new trick; the step runs to the report that does.
    EXPECT_EQ(source.stepTrick(kStart + 100), FramesOf({file[1], file[2], file[3], file[4]}));
    EXPECT_EQ(source.handedOver(), 5U);
    // The session's time ran on as the shell's; the file now stands at the step's last frame.
    EXPECT_EQ(source.sessionTime(kStart + 100), 100);
    EXPECT_EQ(source.nextDue(kStart + 100), kStart + 600);
    // Without another new trick the next step ends with the first result; its twin follows
    // at once, as it was sent with it.
    EXPECT_EQ(source.stepTrick(kStart + 200), FramesOf({file[5], file[6], file[7]}));
    EXPECT_EQ(source.due(kStart + 200), FramesOf({file[8]}));
    EXPECT_EQ(source.nextDue(kStart + 200), kStart + 1200);
    // A step at the end hands over what is left; then nothing.
    EXPECT_EQ(source.stepTrick(kStart + 300), FramesOf({file[9]}));
    EXPECT_TRUE(source.finished());
    EXPECT_TRUE(source.stepTrick(kStart + 400).empty());
}

TEST(ReplaySource, AStepWhilePausedStaysPaused) {
    ReplaySource source(
        {Report(0, wire::sub::newTrick), Report(5000, wire::sub::newTrick), Line(5000, "x")},
        kStart);
    source.togglePause(kStart);
    EXPECT_EQ(source.stepTrick(kStart + 10).size(), 1U);
    EXPECT_EQ(source.stepTrick(kStart + 20).size(), 1U);
    EXPECT_TRUE(source.paused());
    EXPECT_TRUE(source.due(kStart + 10'000).empty());
    source.togglePause(kStart + 10'000);
    EXPECT_EQ(source.due(kStart + 10'000).size(), 1U);
}

TEST(ReplaySource, AnEmptyFileIsFinishedAtOnce) {
    ReplaySource source({}, kStart);
    EXPECT_TRUE(source.finished());
    EXPECT_TRUE(source.due(kStart + 1).empty());
    EXPECT_TRUE(source.stepTrick(kStart + 1).empty());
    EXPECT_FALSE(source.nextDue(kStart));
}

} // namespace
} // namespace vantrel::transport
