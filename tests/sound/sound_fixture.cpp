#include "sound_fixture.h"

#include "app/app.h"
#include "net_support.h"
#include "ui/sound/settings_dialog.h"

namespace vantrel::testing {

bool RecordingDevice::Play(const QString& path, bool loop) {
    QString file = path;
    file.remove(sound::CommonSoundPath(u""));
    log_.push_back("play " + file.toStdString() + (loop ? " loop" : ""));
    return true;
}

bool RecordingDevice::Stop() {
    log_.push_back("stop");
    return !failing_;
}

bool RecordingDevice::SetVolume(int hundredthsOfDecibel) {
    log_.push_back("volume " + std::to_string(hundredthsOfDecibel));
    return !failing_;
}

void SoundTest::Start(QSize screen) {
    window_.reset();
    vantrel::app::Sound().InstallDevice(std::make_unique<RecordingDevice>(log_, failing_));
    window_ = std::make_unique<TableWindow>(screen);
    ASSERT_TRUE(window_->started());
    // The start-up tune waits for the table's first picture; the tests begin after it.
    ASSERT_TRUE(WaitFor([this] { return !log_.empty() && log_.back() == "volume 0"; }));
}

void SoundTest::TearDown() {
    vantrel::app::Sound().HideSoundSettings();
    // Marks a test left behind go with an OK the user cannot see.
    if (vantrel::app::Sound().SettingsDialog() != nullptr)
        vantrel::app::Sound().SettingsDialog()->Command1[0]->onClick();
    vantrel::app::Sound().InstallDevice(nullptr);
    vantrel::app::Sound().effectsOn = false;
    vantrel::app::Sound().musicOn = false;
    window_.reset();
}

Log SoundTest::Take() {
    Log taken;
    taken.swap(log_);
    return taken;
}

} // namespace vantrel::testing
