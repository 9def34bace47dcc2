#include "platform.h"

#include <QStringList>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vantrel::platform {

InstanceLock AcquireInstanceLock(const QString& name) {
    // A process that holds the lock holds it once; asking again is not a second copy.
    static QStringList held;
    if (held.contains(name)) return InstanceLock::kTaken;
    const auto dir = RuntimeDir();
    if (dir.empty()) return InstanceLock::kFolderUnusable;
    const auto path = dir / (name.toStdString() + ".lock");
    // The descriptor stays open for the life of the process: the kernel drops the lock with it.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return InstanceLock::kFolderUnusable;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held_elsewhere = errno == EWOULDBLOCK;
        ::close(fd);
        return held_elsewhere ? InstanceLock::kHeldByAnotherCopy : InstanceLock::kFolderUnusable;
    }
    held.append(name);
    return InstanceLock::kTaken;
}

} // namespace vantrel::platform
