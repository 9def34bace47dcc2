// What the sound channel needs of the platform's sound device, and the module that provides the
// real one. The device over Qt Multimedia lives in a module of its own (vantrel_sound_qt.so) that
// the channel loads at the first sound, so Qt Multimedia, the sound server's library and its
// codecs are not loaded before the table is on screen.
#pragma once

#include <QString>
#include <cmath>

namespace vantrel::sound {

class SoundDevice {
public:
    virtual ~SoundDevice() = default;
    // Stops and drops the sound playing, then plays the file once or looped. False when the file
    // cannot be played (missing, unreadable); the device still works.
    virtual bool Play(const QString& path, bool loop) = 0;
    // False when the device failed.
    virtual bool Stop() = 0;
    // Hundredths of a decibel below full volume, 0 .. -3000. False when the device failed.
    virtual bool SetVolume(int hundredthsOfDecibel) = 0;
};

// The linear volume (0..1) of a level in hundredths of a decibel (0 is full volume): the
// amplitude ratio 10^(dB/20), the scale Qt's players take.
inline double LinearVolume(int hundredthsOfDecibel) {
    return std::pow(10.0, static_cast<double>(hundredthsOfDecibel) / 2000.0);
}

// A readable RIFF WAVE file with a format and a data chunk: what the device can play.
bool IsWaveFile(const QString& path);

// The module's one entry: the default audio output as a new device, or null when the machine
// has none. The caller owns the device.
inline constexpr char kOpenSoundDeviceSymbol[] = "vantrel_open_sound_device";
using OpenSoundDeviceFunction = SoundDevice* (*)();

} // namespace vantrel::sound
