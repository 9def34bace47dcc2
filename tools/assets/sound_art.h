// Every sound file the client plays, synthesised from tones, sweeps, noise and a small vowel
// voice: the file's place below the common folder and how its samples are made.
#pragma once

#include <QString>
#include <functional>
#include <vector>

namespace vantrel::assets {

struct SoundFile {
    QString path; // below the common folder, e.g. "pk/sys020.wav"
    std::function<std::vector<float>()> make;
};

std::vector<SoundFile> soundTable();

} // namespace vantrel::assets
