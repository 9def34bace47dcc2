#include "platform.h"

#include <QStringList>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vantrel::platform {

bool AcquireInstanceLock(const QString& name) {
    // A process that holds the lock holds it once; asking again is not a second copy.
    static QStringList held;
    if (held.contains(name)) return true;
    const auto dir = RuntimeDir();
    if (dir.empty()) return false;
    const auto path = dir / (name.toStdString() + ".lock");
    // The descriptor stays open for the life of the process: the kernel drops the lock with it.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    held.append(name);
    return true;
}

} // namespace vantrel::platform
