// A finished game fed to the table client from its replay file instead of a connection. The
// source keeps two clocks apart: the session's time, which runs with the shell's clock times the
// speed and stands still while paused, and the file's place, which a step moves ahead at once.
// Frames are handed over exactly as the file holds them, in order, each once. No Qt: the shell
// asks for the frames that are due at a moment of its own steady clock and for when to ask again.
#pragma once

#include "protocol/replay/replay.h"
#include "protocol/wire/frame.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vantrel::transport {

using ReplayMillis = std::int64_t;

inline constexpr int kSlowestReplaySpeed = 1;
inline constexpr int kFastestReplaySpeed = 8;

class ReplaySource {
public:
    // `start`: the shell's clock when the replay begins, the session's time 0.
    ReplaySource(std::vector<replay::TimedFrame> frames, ReplayMillis start);

    // The session's time at the shell's moment `now`.
    ReplayMillis sessionTime(ReplayMillis now) const;
    // The shell's moment at which the session's time reaches `time`; nothing while paused.
    std::optional<ReplayMillis> momentOf(ReplayMillis time, ReplayMillis now) const;

    // The frames whose time has come, in order; each is handed over once.
    std::vector<wire::Frame> due(ReplayMillis now);
    // When `due` has something next; nothing while paused or when every frame is out.
    std::optional<ReplayMillis> nextDue(ReplayMillis now) const;
    // Every frame up to and with the next one that opens a trick (a PlayReport of a new trick)
    // or the next GameResult, at once; the file's later frames keep their distances to it.
    std::vector<wire::Frame> stepTrick(ReplayMillis now);

    void togglePause(ReplayMillis now);
    bool paused() const { return paused_; }
    // 1, 2, 4 or 8 times the file's pace.
    void faster(ReplayMillis now);
    void slower(ReplayMillis now);
    // The speed button: 1, 2, 4, 8, then 1 again.
    void cycleSpeed(ReplayMillis now);
    int speed() const { return speed_; }

    std::size_t handedOver() const { return next_; }
    std::size_t total() const { return frames_.size(); }
    bool finished() const { return next_ == frames_.size(); }

private:
    // The session's time goes on from here at the new speed or pause.
    void rebase(ReplayMillis now);
    void setSpeed(int speed, ReplayMillis now);
    // The file's time that the session's time `time` stands for.
    std::int64_t fileTime(ReplayMillis time) const { return time + skipped_; }

    std::vector<replay::TimedFrame> frames_;
    std::size_t next_ = 0;
    ReplayMillis baseMoment_ = 0; // the shell's clock when the session's time was baseTime_
    ReplayMillis baseTime_ = 0;
    std::int64_t skipped_ = 0; // how far steps moved the file ahead of the session's time
    int speed_ = kSlowestReplaySpeed;
    bool paused_ = false;
};

} // namespace vantrel::transport
