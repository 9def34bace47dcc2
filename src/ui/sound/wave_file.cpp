// The check of a sound file before it is played: compiled into the client and into the sound
// module, which both ask it.
#include "ui/sound/sound_device.h"

#include <QFile>
#include <QtEndian>
#include <cstdint>

namespace vantrel::sound {

bool IsWaveFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = file.read(12);
    if (head.size() != 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE") return false;
    bool format = false;
    // Chunks follow one another, each padded to an even length.
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(8);
        if (chunk.size() != 8) return false;
        const auto size = qFromLittleEndian<std::uint32_t>(chunk.constData() + 4);
        if (chunk.startsWith("data")) return format && size > 0;
        if (chunk.startsWith("fmt ")) {
            if (size < 16) return false;
            format = true;
        }
        if (!file.seek(file.pos() + qint64(size) + qint64(size & 1U))) return false;
    }
    return false;
}

} // namespace vantrel::sound
