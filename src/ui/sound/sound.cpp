#include "ui/sound/sound.h"

#include "game/chat_lines.h"
#include "platform/platform.h"
#include "ui/sound/settings_dialog.h"
#include "ui/window/dialog_place.h"
#include "ui/window/main_form.h"

#include <QCoreApplication>
#include <QPointer>
#include <memory>

namespace vantrel::sound {

SoundChannel::SoundChannel() = default;
SoundChannel::~SoundChannel() = default;

void SoundChannel::DeviceFailed() {
    soundDeviceOn = false;
}

QTimer& SoundChannel::TimerMusic() {
    if (timerMusic_.isNull()) {
        // Owned by the application object, so it goes with it.
        auto made = std::make_unique<QTimer>(QCoreApplication::instance());
        timerMusic_ = made.release();
        timerMusic_->setSingleShot(true);
        timerMusic_->setInterval(500);
        QObject::connect(timerMusic_, &QTimer::timeout, [this] {
            PlaySound(pendingEffect);
            SetSoundVolume(kFullVolume);
        });
    }
    return *timerMusic_;
}

void SoundChannel::StartSound() {
    soundDeviceOn = true;
    effectsOn = true;
    musicOn = true;
    tableBackground = false;
    startupTune = CommonSoundPath(u"music/majiang.wav");
    warningTick = CommonSoundPath(u"music/tishi.wav");
    voiceDir = CommonSoundPath(u"qmxpa/");
    TimerMusic().stop();
    // A device installed before start-up (a test's) is kept; otherwise the default audio output.
    openDefaultOutput_ = !device_;
    tuneDue_ = true;
}

// Without a device the rest is silent; the tune plays until the first other sound.
void SoundChannel::StartTune() {
    if (!tuneDue_) return;
    tuneDue_ = false;
    StopSound();
    PlaySound(startupTune, true);
    SetSoundVolume(kFullVolume);
}

SoundDevice* SoundChannel::Device() {
    if (openDefaultOutput_) {
        openDefaultOutput_ = false;
        if (std::unique_ptr<SoundDevice> device = OpenQtSoundDevice())
            InstallDevice(std::move(device));
        else
            DeviceFailed();
    }
    return device_.get();
}

void SoundChannel::InstallDevice(std::unique_ptr<SoundDevice> device) {
    openDefaultOutput_ = false;
    device_ = std::move(device);
    soundDeviceOn = device_ != nullptr;
    if (voiceDir.isEmpty()) voiceDir = CommonSoundPath(u"qmxpa/");
}

QString CommonSoundPath(QStringView relative) {
    const QString folder = QString::fromStdString(platform::ThisClientsFolders().sounds.string());
    return folder + QLatin1Char('/') + relative.toString();
}

QString VoiceKey(const game::PlayerRecord& player) {
    return QString::fromStdString(game::VoiceKey(player));
}

void SoundChannel::PlaySound(const QString& path, bool loop) {
    // A file that cannot be played stays silent; the device is still good.
    if (SoundDevice* device = Device()) device->Play(path, loop);
}

// Stopping or turning down a device not yet opened has nothing to act on.
void SoundChannel::StopSound() {
    if (device_ && !device_->Stop()) DeviceFailed();
}

void SoundChannel::SetSoundVolume(int volume) {
    if (volume < 0 || volume > kFullVolume || !device_) return;
    if (!device_->SetVolume(volume - kFullVolume)) DeviceFailed();
}

void SoundChannel::PlayEffectLater() {
    TimerMusic().start();
}

void SoundChannel::ToggleSoundSettings(ui::MainForm& table) {
    if (!settings_) settings_ = std::make_unique<VosSet>(*this);
    settings_->table = &table;
    if (settings_->isVisible()) {
        settings_->hide();
        return;
    }
    settings_->ShowRowPictures();
    table::showCentredOverTable(*settings_, &table);
}

void SoundChannel::HideSoundSettings() {
    if (settings_) settings_->hide();
}

} // namespace vantrel::sound
