// Saving a file whole on Linux and the other POSIX systems: links followed by hand under the
// kernel's rule, the new file made without a name (O_TMPFILE) where the file system can, so
// that a save cut short leaves nothing behind, and renamed over the target once it is whole.
#include "core/io/file_replacement.h"

#include "core/io/folder_listing.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brevolta::os {

namespace {

constexpr int kMaxLinks = 40;

// Linux's protected_symlinks rule: in a sticky folder that every user may write, a link is
// followed only where its owner is the one following it or the folder's owner.
bool mayFollow(const struct stat& link, const QByteArray& folder) {
    struct stat dir {};
    if (::stat(folder.constData(), &dir) != 0) {
        return true;
    }
    const bool shared = (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0;
    return !shared || link.st_uid == ::geteuid() || link.st_uid == dir.st_uid;
}

Error readLink(const QByteArray& path, qsizetype size, QByteArray& target) {
    for (qsizetype room = std::max<qsizetype>(size, 255) + 1;; room *= 2) {
        target.resize(room);
        const ssize_t n = ::readlink(path.constData(), target.data(), static_cast<size_t>(room));
        if (n < 0) {
            return errno;
        }
        if (n < room) {
            target.resize(n);
            return 0;
        }
    }
}

QByteArray procPath(int fd) {
    return "/proc/self/fd/" + QByteArray::number(fd);
}

QByteArray inFolder(const QByteArray& folder, QByteArrayView name) {
    QByteArray path = folder;
    if (!path.endsWith('/')) {
        path += '/';
    }
    return path.append(name);
}

}  // namespace

Error findReplaced(const QByteArray& absolutePath, Replaced& replaced) {
    QByteArray path = absolutePath;
    for (int depth = 0;; ++depth) {
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0) {
            const Error error = errno;
            if (error != ENOENT) {
                return error;
            }
            replaced = {path, false, {}};
            return 0;
        }
        if (!S_ISLNK(st.st_mode)) {
            break;
        }
        if (depth == kMaxLinks) {
            return ELOOP;
        }
        const QByteArray folder = folderOf(path);
        if (!mayFollow(st, folder)) {
            return EACCES;
        }
        QByteArray target;
        if (const Error error = readLink(path, static_cast<qsizetype>(st.st_size), target)) {
            return error;
        }
        path = target.startsWith('/') ? target : inFolder(folder, target);
    }
    FileStatus status;
    if (!statusOfPath(path, status)) {
        return errno;
    }
    replaced = {path, true, status};
    return 0;
}

Error checkWritable(const Replaced& replaced) {
    return ::faccessat(AT_FDCWD, replaced.path.constData(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

Error TemporaryFile::create(const Replaced& target) {
    remove();
    const QByteArray folder = folderOf(target.path);
    // The umask applies to a new target's mode.
    const std::uint32_t mode = target.exists ? (target.status.mode & 0777) : 0666;
    Error error = 0;
    fd_ = systemCalls().createUnnamed(folder, mode, error);
    if (fd_ >= 0 && ::access(procPath(fd_).constData(), F_OK) != 0) {
        // It gets its name through /proc; without /proc it is made with a name.
        ::close(fd_);
        fd_ = -1;
    } else if (fd_ < 0 && refusesNewFiles(error)) {
        return error;
    }
    if (fd_ < 0) {
        removeStaleTemporaries(folder);
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            name_ = temporaryName(folder);
            fd_ = systemCalls().createNew(name_, mode, error);
            if (fd_ < 0) {
                name_.clear();
                if (!isNameTaken(error)) {
                    return error;
                }
            }
        }
        if (fd_ < 0) {
            return nameTakenError();
        }
    }
    // Held while it lives: a temporary file nobody holds was left by a save cut short.
    ::flock(fd_, LOCK_EX | LOCK_NB);
    if (target.exists) {
        // The owner (possible only with the right to change it) and the mode exactly.
        const FileStatus& st = target.status;
        if (st.owner != ::geteuid() || st.group != ::getegid()) {
            [[maybe_unused]] const int ignored = ::fchown(fd_, st.owner, st.group);
        }
        ::fchmod(fd_, static_cast<mode_t>(st.mode & 07777));
    }
    return 0;
}

Error TemporaryFile::commit(const Replaced& target) {
    if (const Error error = systemCalls().sync(fd_)) {
        return error;
    }
    const QByteArray folder = folderOf(target.path);
    if (name_.isEmpty()) {
        // A name only now that it is whole, and only until the rename takes it.
        Error error = EEXIST;
        for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
            const QByteArray name = temporaryName(folder);
            if (::linkat(AT_FDCWD, procPath(fd_).constData(), AT_FDCWD, name.constData(),
                         AT_SYMLINK_FOLLOW) == 0) {
                name_ = name;
                error = 0;
            } else {
                error = errno;
            }
        }
        if (error != 0) {
            return error;
        }
    }
    const int fd = fd_;
    fd_ = -1;
    if (const Error error = closeReporting(fd)) {
        return error;
    }
    if (::rename(name_.constData(), target.path.constData()) != 0) {
        return errno;
    }
    name_.clear();
    // The rename itself made lasting; the new content is in place either way.
    syncFolder(folder);
    return 0;
}

void removeStaleTemporaries(const QByteArray& folder) {
    for (const QByteArray& name : fileNamesIn(folder, isTemporaryName)) {
        const QByteArray path = inFolder(folder, name);
        const int fd =
            ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat held {};
        struct stat named {};
        // Only the player's own, only one no save holds, and only if the name still names it.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.constData(), &named) == 0 &&
            named.st_ino == held.st_ino && named.st_dev == held.st_dev) {
            ::unlink(path.constData());
        }
        ::close(fd);
    }
}

}  // namespace brevolta::os
