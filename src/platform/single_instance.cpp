#include "platform/single_instance.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace brevolta {

InstanceMutex::~InstanceMutex() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

QString instanceLockPath(const QString& name) {
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtimeDir.isEmpty()) {
        return QDir(runtimeDir).filePath(name + QStringLiteral(".lock"));
    }
    return QStringLiteral("/tmp/%1-%2.lock").arg(name).arg(::getuid());
}

bool IsAlreadyRunning(InstanceMutex& mutex, const QString& name) {
    if (mutex.isHeld()) {
        return false;
    }
    const QByteArray path = QFile::encodeName(instanceLockPath(name));
    // The file is never removed: unlinking it would let a new instance lock a fresh file
    // while an old one still holds the removed one.
    int fd = -1;
    do {
        fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return false;  // no guard at all: start anyway
    }
    // In a shared folder such as /tmp another user could plant the file and hold it to keep
    // us from ever starting; a file that is not ours does not count as a guard.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid()) {
        ::close(fd);
        return false;
    }
    int rc = -1;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        // Kept open until the process ends; the system drops the lock with it.
        mutex.fd_ = fd;
        return false;
    }
    const bool heldByAnother = errno == EWOULDBLOCK;
    ::close(fd);
    return heldByAnother;
}

}  // namespace brevolta
