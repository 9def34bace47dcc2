// Loading the sound module. The module stays loaded for the rest of the process: the device it
// made may be playing until the end.
#include "platform/platform.h"
#include "ui/sound/sound.h"

#include <QLibrary>
#include <QtGlobal>

namespace vantrel::sound {

std::unique_ptr<SoundDevice> OpenQtSoundDevice() {
    QLibrary module(QString::fromStdString(platform::ThisClientsFolders().soundModule.string()));
    const auto open =
        reinterpret_cast<OpenSoundDeviceFunction>(module.resolve(kOpenSoundDeviceSymbol));
    if (open == nullptr) {
        qWarning("the table runs silent: %s", qPrintable(module.errorString()));
        return nullptr;
    }
    return std::unique_ptr<SoundDevice>(open());
}

} // namespace vantrel::sound
