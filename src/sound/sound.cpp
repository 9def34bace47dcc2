#include "sound/sound.h"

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

} // namespace

void InstallDevice(std::unique_ptr<SoundDevice> device) {
    Device() = std::move(device);
    soundDeviceOn = Device() != nullptr;
    if (voiceDir.isEmpty()) voiceDir = CommonSoundPath(u"qmxpa/");
}

QString CommonSoundPath(QStringView relative) {
    const QString folder = QString::fromStdString(platform::ProgramDir().string());
    return folder + QStringLiteral("/../common/") + relative.toString();
}

QString VoiceKey(const protocol::PlayerRecord& player) {
    return QStringLiteral("v") + QString::fromStdString(player.voicePart1) +
           QString::fromStdString(player.voicePart2) + QString::number(player.sex) +
           QString::number(player.voiceVariant);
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
