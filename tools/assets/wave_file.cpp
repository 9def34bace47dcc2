/*
 * Writes a 44-byte header followed by two bytes per sample, with put16 and put32 storing every
 * number low byte first, as RIFF requires, whatever the machine's own byte order. Empty input
 * yields the header alone.
 */
#include "wave_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vantrel::assets {

namespace {

void put16(QByteArray& out, std::uint16_t value) {
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>(value >> 8));
}

void put32(QByteArray& out, std::uint32_t value) {
    put16(out, static_cast<std::uint16_t>(value & 0xFFFF));
    put16(out, static_cast<std::uint16_t>(value >> 16));
}

} // namespace

QByteArray waveFile(const std::vector<float>& samples) {
    constexpr std::uint16_t channels = 1;
    constexpr std::uint16_t bitsPerSample = 16;
    constexpr std::uint16_t blockAlign = channels * bitsPerSample / 8;
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * blockAlign);
    QByteArray out;
    out.reserve(static_cast<qsizetype>(44 + dataBytes));
    out.append("RIFF");
    // Counts what follows this field: the 44 header bytes less the 8 of the tag and this size,
    // plus the samples.
    put32(out, 36 + dataBytes);
    out.append("WAVE");
    out.append("fmt ");
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, channels);
    put32(out, sampleRate);
    put32(out, sampleRate * blockAlign);
    put16(out, blockAlign);
    put16(out, bitsPerSample);
    out.append("data");
    put32(out, dataBytes);
    for (const float sample : samples) {
        // Clamping first keeps the 16-bit cast in range: 1.5 becomes 32767 and -1 becomes -32767.
        const float clipped = std::clamp(sample, -1.0F, 1.0F);
        put16(out, static_cast<std::uint16_t>(
                       static_cast<std::int16_t>(std::lround(clipped * 32767.0F))));
    }
    return out;
}

} // namespace vantrel::assets
