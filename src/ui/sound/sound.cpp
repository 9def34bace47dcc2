#include "ui/sound/sound.h"

#include "game/chat_lines.h"
#include "platform/platform.h"

#include <QCoreApplication>
#include <QPointer>
#include <memory>

namespace vantrel::sound {

namespace {

std::unique_ptr<SoundDevice>& Device() {
    static std::unique_ptr<SoundDevice> device;
    return device;
}

// A failing device is given up until the settings switch it on again.
void DeviceFailed() {
    soundDeviceOn = false;
}

QTimer& TimerMusic() {
    static QPointer<QTimer> timer;
    if (timer.isNull()) {
        // Owned by the application object, so it goes with it.
        auto made = std::make_unique<QTimer>(QCoreApplication::instance());
        timer = made.release();
        timer->setSingleShot(true);
        timer->setInterval(500);
        QObject::connect(timer, &QTimer::timeout, [] {
            PlaySound(pendingEffect);
            SetSoundVolume(kFullVolume);
        });
    }
    return *timer;
}

// The device lives as long as the application object: Qt's audio objects cannot outlive it.
void ReleaseDevice() {
    Device().reset();
}

// A device installed before start-up (a test's) is kept; otherwise the default audio output.
void OpenSound() {
    if (Device()) return;
    std::unique_ptr<SoundDevice> device = OpenQtSoundDevice();
    if (!device) {
        DeviceFailed();
        return;
    }
    static bool releaseRegistered = false;
    if (!releaseRegistered) qAddPostRoutine(ReleaseDevice);
    releaseRegistered = true;
    InstallDevice(std::move(device));
}

} // namespace

void StartSound() {
    soundDeviceOn = true;
    effectsOn = true;
    musicOn = true;
    tableBackground = false;
    startupTune = CommonSoundPath(u"music/majiang.wav");
    warningTick = CommonSoundPath(u"music/tishi.wav");
    voiceDir = CommonSoundPath(u"qmxpa/");
    TimerMusic().stop();
    // Without a device the rest is silent; the tune plays until the first other sound.
    OpenSound();
    StopSound();
    PlaySound(startupTune, true);
    SetSoundVolume(kFullVolume);
}

void InstallDevice(std::unique_ptr<SoundDevice> device) {
    Device() = std::move(device);
    soundDeviceOn = Device() != nullptr;
    if (voiceDir.isEmpty()) voiceDir = CommonSoundPath(u"qmxpa/");
}

QString CommonSoundPath(QStringView relative) {
    const QString folder = QString::fromStdString(platform::ProgramDir().string());
    return folder + QStringLiteral("/../common/") + relative.toString();
}

QString VoiceKey(const game::PlayerRecord& player) {
    return QString::fromStdString(game::VoiceKey(player));
}

void PlaySound(const QString& path, bool loop) {
    if (!Device()) return;
    // A file that cannot be played stays silent; the device is still good.
    Device()->Play(path, loop);
}

void StopSound() {
    if (Device() && !Device()->Stop()) DeviceFailed();
}

void SetSoundVolume(int volume) {
    if (volume < 0 || volume > kFullVolume || !Device()) return;
    if (!Device()->SetVolume(volume - kFullVolume)) DeviceFailed();
}

void PlayEffectLater() {
    TimerMusic().start();
}

} // namespace vantrel::sound
