/*
 * Builds sounds in layers: pluck, sweep, noise and speech each return a buffer of mono floats at
 * sampleRate, mixAt adds buffers together at a time offset, and normalised scales the sum to a
 * chosen peak. soundTable only pairs each path with a function, so no samples are computed until
 * that function is called. Sums may pass 1 while layers are added, which is why the mixed sounds
 * end in normalised. Noise and speech draw on seeds fixed in the code, so repeated calls give the
 * same samples.
 */
#include "sound_art.h"

#include "wave_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace vantrel::assets {

namespace {

using Samples = std::vector<float>;

constexpr double twoPi = 2.0 * std::numbers::pi;

// Drops the fraction, so 0.15 s gives 3307 samples, not 3307.5, and the time of the last sample
// stays below `seconds`. Durations and offsets must not be negative.
std::size_t sampleCount(double seconds) {
    return static_cast<std::size_t>(seconds * sampleRate);
}

// Attack then exponential fall: `decay` is the time constant in seconds.
float envelope(double t, double attack, double decay) {
    // An attack of zero starts at full level instead of dividing by zero.
    const double rise = attack > 0 ? std::min(1.0, t / attack) : 1.0;
    // The fall starts only once the attack is over. With attack 0.004 and decay 0.18, the level is
    // 1 at 4 ms and about 0.37 at 184 ms.
    return static_cast<float>(rise * std::exp(-std::max(0.0, t - attack) / decay));
}

// A plucked note: the fundamental with two softer overtones.
Samples pluck(double frequency, double seconds, double decay, float level) {
    Samples out(sampleCount(seconds));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / sampleRate;
        const double phase = twoPi * frequency * t;
        const double wave =
            std::sin(phase) + 0.35 * std::sin(2 * phase) + 0.12 * std::sin(3 * phase);
        // 1.47 is the sum of the three weights (1 + 0.35 + 0.12), so the note can never exceed
        // `level`.
        out[i] = level * envelope(t, 0.004, decay) * static_cast<float>(wave / 1.47);
    }
    return out;
}

// A sine whose pitch glides exponentially from `from` to `to`.
Samples sweep(double from, double to, double seconds, float level) {
    Samples out(sampleCount(seconds));
    double phase = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / sampleRate;
        // Equal times give equal pitch ratios: 200 to 2000 Hz passes about 632 Hz halfway, not
        // 1100. Both ends must be above zero.
        const double frequency = from * std::pow(to / from, t / seconds);
        // The phase is summed step by step because the frequency changes with each sample;
        // multiplying the current frequency by t would give the wrong pitch.
        phase += twoPi * frequency / sampleRate;
        // The envelope is still near 0.14 at the end, so the last 10 ms are faded to zero to avoid
        // a click.
        const double fade = std::min(1.0, (seconds - t) / 0.01);
        out[i] =
            level * envelope(t, 0.003, seconds / 2) * static_cast<float>(fade * std::sin(phase));
    }
    return out;
}

// Decaying noise through a one-pole low-pass; `brightness` 0..1 opens the filter.
Samples noise(double seconds, double decay, double brightness, float level, std::uint32_t seed) {
    Samples out(sampleCount(seconds));
    std::uint32_t state = seed;
    float smooth = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        state = state * 1664525U + 1013904223U;
        // The top 24 bits of the state map to -1 up to just under 1; the low bits of such a
        // generator are the least random.
        const float white = static_cast<float>(state >> 8) / float(1U << 23) - 1.0F;
        // Moves part of the way towards the new value: brightness 1 passes the noise unchanged, 0
        // gives silence.
        smooth += static_cast<float>(brightness) * (white - smooth);
        out[i] = level * envelope(double(i) / sampleRate, 0.002, decay) * smooth;
    }
    return out;
}

// Adds `part` into `into` from `at` seconds on, growing `into` as needed.
void mixAt(Samples& into, const Samples& part, double at) {
    // Samples already in `into` are kept and added to, and any gap before `start` is filled with
    // silence. Nothing is clipped here.
    const std::size_t start = sampleCount(at);
    if (into.size() < start + part.size()) into.resize(start + part.size(), 0.0F);
    for (std::size_t i = 0; i < part.size(); ++i)
        into[start + i] += part[i];
}

// Raises quiet input as well as lowering loud input, so within a mix only the relative levels of
// the layers matter.
Samples normalised(Samples samples, float peak) {
    float loudest = 0;
    for (const float s : samples)
        loudest = std::max(loudest, std::abs(s));
    // Silent or empty input is returned as it is, avoiding a division by zero.
    if (loudest > 0)
        for (float& s : samples)
            s *= peak / loudest;
    return samples;
}

// A two-pole resonator: one formant of the vowel voice.
class Resonator {
public:
    // The bandwidth sets how fast the ringing dies. At 90 Hz r_ is about 0.987; any positive
    // bandwidth keeps it below 1, so the output cannot run away.
    Resonator(double frequency, double bandwidth)
        : r_(std::exp(-std::numbers::pi * bandwidth / sampleRate)),
          a1_(2 * r_ * std::cos(twoPi * frequency / sampleRate)), a2_(-r_ * r_) {}
    // Depends on the two previous outputs, so call it once per sample, in order.
    double step(double x) {
        const double y = (1 - r_) * x + a1_ * y1_ + a2_ * y2_;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

private:
    // r_ must stay declared first: members are initialised in declaration order, and a1_ and a2_
    // are computed from it.
    double r_, a1_, a2_;
    double y1_ = 0, y2_ = 0;
};

// The two formant frequencies in Hz.
struct Vowel {
    double first;
    double second;
};
constexpr std::array<Vowel, 5> vowels = {
    {{730, 1090}, {270, 2290}, {300, 870}, {530, 1840}, {570, 840}}};

// Spoken-sounding syllables: a pulse at the speaker's pitch through two formants, each syllable
// with its own vowel and a rising or falling tone, so every phrase has a shape of its own.
Samples speech(double pitch, int syllables, std::uint32_t seed) {
    constexpr double length = 0.15, gap = 0.03;
    Samples out;
    std::uint32_t state = seed;
    for (int k = 0; k < syllables; ++k) {
        state = state * 1103515245U + 12345U;
        const Vowel& vowel = vowels[(state >> 16) % vowels.size()];
        // One of five tones from -0.12 to 0.12, the share by which the pitch has moved at the
        // syllable's end. Seed 1 gives 0.12 with the vowel 530/1840 first, so a 220 Hz voice rises
        // to about 246 Hz.
        const double contour = double(int((state >> 8) % 5) - 2) * 0.06;
        // New resonators for each syllable, so no ringing carries over from the previous vowel.
        Resonator first(vowel.first, 90), second(vowel.second, 120);
        Samples syllable(sampleCount(length));
        double phase = 0;
        for (std::size_t i = 0; i < syllable.size(); ++i) {
            const double t = double(i) / sampleRate;
            // Counted in whole cycles, not radians, so the fractional part below forms a sawtooth
            // from -1 to 1, rich in overtones for the formants to pick out.
            phase += pitch * (1 + contour * t / length) / sampleRate;
            const double pulse = 2 * (phase - std::floor(phase)) - 1;
            const double voiced = first.step(pulse) + 0.6 * second.step(pulse);
            // Fades in over 15 ms and out over 30 ms, so syllables start and stop without clicks.
            const double shape = std::min({1.0, t / 0.015, (length - t) / 0.03});
            syllable[i] = static_cast<float>(shape * voiced);
        }
        // Syllables start every 0.18 s, so two of them last 0.33 s, with 30 ms of silence between.
        mixAt(out, syllable, k * (length + gap));
    }
    return normalised(std::move(out), 0.8F);
}

// ---- the sounds -------------------------------------------------------------------------------

// The start-up tune: two bars of a pentatonic tune over a bass, ending where it began so the
// loop is seamless.
Samples startupTune() {
    constexpr double beat = 0.25;
    constexpr std::array<double, 16> melody = {523.3, 587.3, 659.3, 784.0, 659.3, 587.3,
                                               523.3, 440.0, 392.0, 440.0, 523.3, 587.3,
                                               659.3, 587.3, 440.0, 523.3};
    constexpr std::array<double, 4> bass = {130.8, 110.0, 98.0, 130.8};
    Samples out(sampleCount(beat * melody.size()), 0.0F);
    for (std::size_t i = 0; i < melody.size(); ++i)
        mixAt(out, pluck(melody[i], beat, 0.18, 0.5F), beat * double(i));
    for (std::size_t i = 0; i < bass.size(); ++i)
        mixAt(out, pluck(bass[i], 4 * beat, 0.5, 0.35F), 4 * beat * double(i));
    // Holds the loop at exactly four seconds, whatever the note lengths above.
    out.resize(sampleCount(beat * melody.size()));
    return normalised(std::move(out), 0.7F);
}

// Notes last 0.5 s whatever the step, so they ring over each other: two notes 0.12 s apart take
// 0.62 s.
Samples arpeggio(std::initializer_list<double> notes, double step) {
    Samples out;
    double at = 0;
    for (const double note : notes) {
        mixAt(out, pluck(note, 0.5, 0.2, 0.5F), at);
        at += step;
    }
    return normalised(std::move(out), 0.8F);
}

Samples cardSlap(std::uint32_t seed) {
    Samples out = noise(0.12, 0.025, 0.5, 0.8F, seed);
    mixAt(out, pluck(140, 0.12, 0.03, 0.5F), 0);
    return normalised(std::move(out), 0.8F);
}

// Noise that fades with a time constant of a quarter of the length, over a rumble falling from 90
// to 40 Hz.
Samples explosion(double seconds, double brightness, std::uint32_t seed) {
    Samples out = noise(seconds, seconds / 4, brightness, 0.9F, seed);
    mixAt(out, sweep(90, 40, seconds, 0.7F), 0);
    return normalised(std::move(out), 0.9F);
}

Samples rocket() {
    Samples out = sweep(200, 2000, 0.45, 0.6F);
    mixAt(out, noise(0.45, 0.3, 0.8, 0.3F, 7), 0);
    // The burst starts 30 ms before the 0.45 s climb ends, leaving no gap between them.
    mixAt(out, explosion(0.4, 0.3, 11), 0.42);
    return normalised(std::move(out), 0.9F);
}

Samples dealing() {
    Samples out;
    // Each burst has its own seed, so the eight cards do not sound identical.
    for (int k = 0; k < 8; ++k)
        mixAt(out, noise(0.05, 0.012, 0.7, 0.7F, 100U + std::uint32_t(k)), 0.07 * k);
    return normalised(std::move(out), 0.7F);
}

// The voice keys the reference server gives its players: voice texts "1" and "1", either sex,
// voice number 0.
struct Voice {
    const char* key;
    double pitch;
};
constexpr std::array<Voice, 2> voices = {{{"v1100", 220.0}, {"v1110", 125.0}}};

// The combination voices by file ending: syllables of the name spoken.
struct Saying {
    const char* ending;
    int syllables;
};
constexpr std::array<Saying, 3> combinationSayings = {{{"04", 2}, {"05", 3}, {"07", 2}}};
// Quick phrases "p1" .. "p8": one syllable per character of the phrase.
constexpr std::array<int, 8> phraseSyllables = {11, 8, 8, 10, 10, 12, 10, 10};

} // namespace

std::vector<SoundFile> soundTable() {
    std::vector<SoundFile> table = {
        {QStringLiteral("music/majiang.wav"), startupTune},
        {QStringLiteral("music/tishi.wav"), [] { return pluck(1760, 0.09, 0.02, 0.8F); }},
        {QStringLiteral("pk/sys020.wav"), [] { return sweep(600, 1200, 0.07, 0.7F); }},
        {QStringLiteral("pk/sys030.wav"), [] { return sweep(1200, 600, 0.07, 0.7F); }},
        {QStringLiteral("pk/sys080.wav"),
         [] {
             return arpeggio({392.0, 293.7}, 0.12);
         }},
        {QStringLiteral("pk/sys110.wav"),
         [] {
             return arpeggio({1318.5, 1975.5}, 0.05);
         }},
        {QStringLiteral("pk/sys121.wav"),
         [] {
             return arpeggio({523.3, 659.3, 784.0, 1046.5}, 0.13);
         }},
        {QStringLiteral("pk/sys150.wav"),
         [] {
             return arpeggio({784.0, 659.3, 523.3}, 0.15);
         }},
        {QStringLiteral("voices/sys010.wav"), dealing},
        {QStringLiteral("qmxpa/sys040.wav"), [] { return explosion(0.8, 0.25, 3); }},
        {QStringLiteral("qmxpa/sys050.wav"), [] { return explosion(0.5, 0.5, 5); }},
        {QStringLiteral("qmxpa/sys060.wav"), rocket},
        {QStringLiteral("qmxpa/sys070.wav"), [] { return cardSlap(9); }},
    };
    // Seeds are handed out in table order, 1 to 11 for the first voice and 12 to 22 for the
    // second. Adding a saying or phrase shifts the later seeds and so changes how those voices
    // sound.
    std::uint32_t seed = 1;
    for (const Voice& voice : voices) {
        const QString key = QString::fromLatin1(voice.key);
        for (const Saying& saying : combinationSayings)
            table.push_back(
                {QStringLiteral("qmxpa/%1%2.wav").arg(key, QLatin1String(saying.ending)),
                 [pitch = voice.pitch, n = saying.syllables, s = seed++] {
                     // Pitch, count and seed are captured by value, as the loop variables are gone
                     // by the time this runs.
                     return speech(pitch, n, s);
                 }});
        for (std::size_t p = 0; p < phraseSyllables.size(); ++p)
            table.push_back({QStringLiteral("qmxpa/%1p%2.wav").arg(key).arg(p + 1),
                             [pitch = voice.pitch, n = phraseSyllables[p], s = seed++] {
                                 return speech(pitch, n, s);
                             }});
    }
    return table;
}

} // namespace vantrel::assets
