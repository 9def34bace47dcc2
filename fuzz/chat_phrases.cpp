// A phrase file of any content through the quick-phrase loader of both lists.
#include "ui/chat/chat.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

// Writes the input to a file, loads it by path and traps if a list exceeds kMaxPhrases.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("chat.txt"));
    {
        // Leaving this scope closes and flushes the file before the loader opens it; Truncate
        // drops the previous run's bytes.
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        out.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    for (const QStringList& phrases : vantrel::chat::ReadPhraseLists(path.toStdString()))
        if (phrases.size() > vantrel::chat::kMaxPhrases) __builtin_trap();
    return 0;
}
