// A private-profile file of any content through the reader: the file is the input, written to a
// private folder made once for the process.
#include "profile/profile.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

namespace {

// The sections and keys the client asks for: the phrase file's and a records file's.
constexpr const char* kSections[] = {"chat", "voice", "juNum:1", ""};
constexpr const char* kKeys[] = {"num", "1", "2", "256", "=", ""};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte picks the section and key asked for, the rest is the file: one lookup a run
    // reads and parses the whole file as every lookup does, at a fraction of the cost of all.
    if (size == 0) return 0;
    constexpr std::size_t keyCount = std::size(kKeys);
    const char* section = kSections[(data[0] / keyCount) % std::size(kSections)];
    const char* key = kKeys[data[0] % keyCount];
    static QTemporaryDir folder;
    vantrel::profile::classIniFile file;
    file.SetIniPath(folder.path().toStdString(), "info.qv");
    {
        QFile out(QString::fromStdString(file.INIFileName));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<qint64>(size - 1));
    }
    const std::string value = file.GetIniKey(section, key);
    if (value.size() > 4 * vantrel::profile::kValueLimit) __builtin_trap();
    return 0;
}
