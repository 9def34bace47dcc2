// The sound files of the common folders: mono 16-bit PCM at 22050 Hz in a RIFF WAVE container.
#pragma once

#include <QByteArray>
#include <vector>

namespace vantrel::assets {

inline constexpr int sampleRate = 22050;

// Samples in -1 .. 1 (clipped) as the bytes of a WAVE file.
QByteArray waveFile(const std::vector<float>& samples);

} // namespace vantrel::assets
