// The real table window as start-up leaves it, with the sound module installed and a recording
// device in place of the audio output, so a test reads what the channel was asked to do.
#pragma once

#include "table_window.h"
#include "ui/sound/sound.h"

#include <QSize>
#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace vantrel::testing {

using Log = std::vector<std::string>;

// Writes "play <file below the common folder>[ loop]", "stop" and "volume <hundredths of dB>".
class RecordingDevice : public sound::SoundDevice {
public:
    RecordingDevice(Log& log, bool& failing) : log_(log), failing_(failing) {}
    bool Play(const QString& path, bool loop) override;
    bool Stop() override;
    bool SetVolume(int hundredthsOfDecibel) override;

private:
    Log& log_;
    bool& failing_;
};

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override { Start(QSize(1024, 768)); }
    void TearDown() override;

    // Starts the table on a screen of this size, the recording device installed first.
    void Start(QSize screen);
    // What was recorded since the last call.
    Log Take();

    Log log_;
    bool failing_ = false;
    std::unique_ptr<TableWindow> window_;
};

} // namespace vantrel::testing
