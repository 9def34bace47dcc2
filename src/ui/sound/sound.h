// Sound effects, voices and music through one channel: starting a sound stops the one before.
// The device behind the channel is a SoundDevice; until one is installed every sound is silent
// and the three flags stay off, so callers may call the channel at any time. Start-up turns
// everything on; the Qt Multimedia device opens when the first sound is wanted, which is the
// start-up tune once the table is on screen, so neither the sound library nor the sound server
// delays the table's first picture. The settings dialog VosSet (settings_dialog.h)
// switches the music, the effects, the voices and the table background while the client runs.
#pragma once

#include "game/table_state.h"
#include "ui/sound/sound_device.h"

#include <QPointer>
#include <QString>
#include <QStringView>
#include <QTimer>
#include <memory>

namespace vantrel::ui {
class MainForm;
}

namespace vantrel::sound {

inline constexpr int kFullVolume = 3000;

// A path below the client's sound folder (platform::ClientFolders), e.g. "pk/sys020.wav".
QString CommonSoundPath(QStringView relative);

// "v" + first voice text + second voice text + sex + voice number, of a player's record. The
// texts come from the server: path separators and control characters in them become "_", so a
// key always names a file inside the voice folder.
QString VoiceKey(const game::PlayerRecord& player);

class VosSet;

// The one channel of the process and the user's settings for it. The Qt device it opens must go
// before the Qt application does: its owner releases it in time.
class SoundChannel {
public:
    SoundChannel();
    ~SoundChannel();
    SoundChannel(const SoundChannel&) = delete;
    SoundChannel& operator=(const SoundChannel&) = delete;

    // The device works (the user can also switch it as the voice setting).
    bool soundDeviceOn = false;
    // The user's settings.
    bool effectsOn = false;
    bool musicOn = false;
    // The blue table picture is painted into the table area instead of the green one.
    bool tableBackground = false;

    // "<sound folder>/qmxpa/": the combination voices and their effects.
    QString voiceDir;
    // The looping start-up tune and the warning tick of the own turn's last seconds.
    QString startupTune;
    QString warningTick;
    // The effect TimerMusic plays after a combination voice.
    QString pendingEffect;

    // Takes the device; an installed device turns soundDeviceOn on. Null removes it.
    void InstallDevice(std::unique_ptr<SoundDevice> device);

    // Start-up: everything on and the paths; the default audio output is opened at the first
    // sound unless a device is installed by then.
    void StartSound();
    // The looping start-up tune, once after each start-up: the table is on screen.
    void StartTune();

    // One sound at a time: the playing one stops. Silent without a device.
    void PlaySound(const QString& path, bool loop = false);
    void StopSound();
    // 0 (30 dB down) .. 3000 (full volume); other values are ignored.
    void SetSoundVolume(int volume);

    // Plays pendingEffect once, at full volume, 500 ms from now (TimerMusic).
    void PlayEffectLater();

    // The settings dialog once the settings button has first opened it; null before.
    VosSet* SettingsDialog() const { return settings_.get(); }
    // The settings button: hides the dialog when it is visible, otherwise shows it centred over
    // `table` (made on first use), whose background it switches.
    void ToggleSoundSettings(ui::MainForm& table);
    void HideSoundSettings();

private:
    // A failing device is given up until the settings switch it on again.
    void DeviceFailed();
    QTimer& TimerMusic();
    // The device for a sound to play: the default audio output is opened on the first one after
    // start-up.
    SoundDevice* Device();

    std::unique_ptr<SoundDevice> device_;
    bool openDefaultOutput_ = false;
    bool tuneDue_ = false;
    QPointer<QTimer> timerMusic_;
    std::unique_ptr<VosSet> settings_;
};

// ---- the Qt Multimedia device -----------------------------------------------------------------

// The default audio output as a SoundDevice, from the sound module; null when the machine has
// no audio output or the module cannot be loaded (the client then runs silent).
std::unique_ptr<SoundDevice> OpenQtSoundDevice();

} // namespace vantrel::sound
