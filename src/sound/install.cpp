#include "app/forward.h"
#include "sound/settings_dialog.h"
#include "sound/sound.h"

namespace vantrel::sound {

namespace {

// The own turn's last seconds tick whatever the effects setting: only the voices switch them off.
void PlayWarningSound() {
    if (!soundDeviceOn) return;
    PlaySound(warningTick);
    SetSoundVolume(kFullVolume);
}

} // namespace

void Install() {
    app::forward::StartSound = StartSound;
    app::forward::StopSound = [] {
        if (soundDeviceOn) StopSound();
    };
    app::forward::PlayWarningSound = PlayWarningSound;
    app::forward::ToggleSoundSettings = ToggleSoundSettings;
    app::forward::HideSoundSettings = HideSoundSettings;
}

} // namespace vantrel::sound
