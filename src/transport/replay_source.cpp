#include "transport/replay_source.h"

#include "protocol/wire/commands.h"
#include "protocol/wire/server_messages.h"

#include <algorithm>
#include <utility>

namespace vantrel::transport {

namespace {

// A step ends with the first frame that shows a new trick or the game's end.
bool EndsStep(const wire::Frame& frame) {
    const auto command = static_cast<wire::ServerCommand>(frame[wire::offset::command]);
    if (command == wire::ServerCommand::GameResult) return true;
    if (command != wire::ServerCommand::PlayReport) return false;
    const auto report = wire::Decode<wire::PlayReport>(frame);
    return report && report->turnKind == wire::sub::newTrick;
}

} // namespace

ReplaySource::ReplaySource(std::vector<replay::TimedFrame> frames, ReplayMillis start)
    : frames_(std::move(frames)), baseMoment_(start) {}

ReplayMillis ReplaySource::sessionTime(ReplayMillis now) const {
    if (paused_) return baseTime_;
    return baseTime_ + (now - baseMoment_) * speed_;
}

std::optional<ReplayMillis> ReplaySource::momentOf(ReplayMillis time, ReplayMillis now) const {
    if (paused_) return std::nullopt;
    const ReplayMillis ahead = std::max<ReplayMillis>(0, time - sessionTime(now));
    // Rounded up: at that moment the time has surely come.
    return now + (ahead + speed_ - 1) / speed_;
}

std::vector<wire::Frame> ReplaySource::due(ReplayMillis now) {
    std::vector<wire::Frame> out;
    // A step while paused may have moved the file on; what it reached waits for the resume.
    if (paused_) return out;
    const std::int64_t reached = fileTime(sessionTime(now));
    while (next_ < frames_.size() && frames_[next_].atMs <= reached)
        out.push_back(frames_[next_++].frame);
    return out;
}

std::optional<ReplayMillis> ReplaySource::nextDue(ReplayMillis now) const {
    if (finished()) return std::nullopt;
    return momentOf(frames_[next_].atMs - skipped_, now);
}

std::vector<wire::Frame> ReplaySource::stepTrick(ReplayMillis now) {
    std::vector<wire::Frame> out;
    while (next_ < frames_.size()) {
        const replay::TimedFrame& timed = frames_[next_++];
        out.push_back(timed.frame);
        // The file's clock moves on to the frame handed: what follows keeps its distance to it.
        skipped_ = std::max(skipped_, std::int64_t(timed.atMs) - sessionTime(now));
        if (EndsStep(timed.frame)) break;
    }
    return out;
}

void ReplaySource::rebase(ReplayMillis now) {
    baseTime_ = sessionTime(now);
    baseMoment_ = now;
}

void ReplaySource::togglePause(ReplayMillis now) {
    rebase(now);
    paused_ = !paused_;
}

void ReplaySource::setSpeed(int speed, ReplayMillis now) {
    rebase(now);
    speed_ = std::clamp(speed, kSlowestReplaySpeed, kFastestReplaySpeed);
}

void ReplaySource::faster(ReplayMillis now) {
    setSpeed(speed_ * 2, now);
}

void ReplaySource::slower(ReplayMillis now) {
    setSpeed(speed_ / 2, now);
}

void ReplaySource::cycleSpeed(ReplayMillis now) {
    setSpeed(speed_ == kFastestReplaySpeed ? kSlowestReplaySpeed : speed_ * 2, now);
}

} // namespace vantrel::transport
