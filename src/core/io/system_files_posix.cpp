// The file layer's system calls on Linux and the other POSIX systems.
#include "core/io/system_files.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <unistd.h>

namespace brevolta::os {

namespace {

// Repeats the call while a signal breaks it off. Other failures return with errno as the call left
// it, so callers must read it before making another call. The result is an int, so read() keeps a
// loop of its own for the wider ssize_t.
template <typename Call>
int retrying(Call&& call) {
    int result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

int openRetrying(const QByteArray& name, int flags, mode_t mode = 0) {
    return retrying([&] { return ::open(name.constData(), flags, mode); });
}

// Leaves created at 0; status() and statusOfPath() fill it in afterwards from birthTime().
FileStatus statusFrom(const struct stat& st) {
    FileStatus status;
    status.kind = S_ISREG(st.st_mode)   ? Kind::Regular
                  : S_ISDIR(st.st_mode) ? Kind::Folder
                                        : Kind::Other;
    status.size = static_cast<std::int64_t>(st.st_size);
    // Inode numbers are unique only within one file system, so the device belongs to the identity.
    status.identity = {static_cast<std::uint64_t>(st.st_dev),
                       static_cast<std::uint64_t>(st.st_ino)};
    status.links = static_cast<std::int64_t>(st.st_nlink);
    // The whole st_mode, type bits included: a regular file with rights 0644 gives 0100644.
    status.mode = static_cast<std::uint32_t>(st.st_mode);
    status.owner = static_cast<std::uint32_t>(st.st_uid);
    status.group = static_cast<std::uint32_t>(st.st_gid);
    return status;
}

}  // namespace

Error lastError() {
    return errno;
}

QString errorReason(Error error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

Error folderError() {
    return EISDIR;
}

Error memoryError() {
    return ENOMEM;
}

Error nameTakenError() {
    return EEXIST;
}

Error accessError() {
    return EACCES;
}

Error ioError() {
    return EIO;
}

bool refusesNewFiles(Error error) {
    // A full disk or a read-only file system stays out, since writing the target in place would
    // fail there too.
    return error == EACCES || error == EPERM;
}

bool isNameTaken(Error error) {
    return error == EEXIST;
}

// restore() takes true as leave to drop the journal, so an error added here that can also occur
// while the target exists would lose its old content.
bool isMissing(Error error) {
    return error == ENOENT;
}

bool isInterrupted(Error error) {
    return error == EINTR;
}

QByteArray nativePath(const QString& path) {
    return QFile::encodeName(path);
}

QString pathText(const QByteArray& nativePath) {
    return QFile::decodeName(nativePath);
}

QString shownPath(const QString& path) {
    return QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path);
}

bool isSeparator(char c) {
    return c == '/';
}

QByteArray folderOf(const QByteArray& absolutePath) {
    const qsizetype slash = absolutePath.lastIndexOf('/');
    // "/a/b" gives "/a"; "/a" has its only slash at 0 and gives "/", as does a name without a
    // slash.
    return slash <= 0 ? QByteArray("/") : absolutePath.left(slash);
}

QByteArray absolutePath(const QByteArray& nativePath) {
    if (nativePath.startsWith('/')) {
        return nativePath;
    }
    return QFile::encodeName(QDir::currentPath()) + '/' + nativePath;
}

int openForReading(const QByteArray& nativePath, Sharing) {
    return openRetrying(nativePath, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

int openExisting(const QByteArray& nativePath) {
    // Without O_TRUNC the old content survives the opening. O_NONBLOCK makes a pipe without a
    // reader fail with ENXIO instead of waiting for one.
    return openRetrying(nativePath, O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

int createOrEmpty(const QByteArray& nativePath) {
    // Non-blocking only while opening: a pipe without a reader fails instead of hanging.
    const int fd = openRetrying(
        nativePath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd >= 0) {
        // The flag is taken off again because a write to a full pipe would otherwise fail with
        // EAGAIN, which writeAll() returns as an error.
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0) {
            ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        }
    }
    return fd;
}

void close(int fd) {
    ::close(fd);
}

Error closeReporting(int fd) {
    // Not repeated after EINTR: Linux has freed the descriptor by then, and a second close could
    // hit a file another thread just opened.
    return ::close(fd) == 0 ? 0 : errno;
}

std::int64_t read(int fd, char* buffer, std::int64_t size, std::int64_t offset) {
    const auto want = static_cast<std::size_t>(size);
    ssize_t n;
    do {
        // A negative offset reads on from the file's position and moves it; pread leaves it alone.
        n = offset < 0 ? ::read(fd, buffer, want)
                       : ::pread(fd, buffer, want, static_cast<off_t>(offset));
    } while (n < 0 && errno == EINTR);
    return n;
}

// The time the file was made, where the system and the file system tell it.
std::int64_t birthTime(int dirFd, const char* path, int flags) {
#ifdef STATX_BTIME
    struct statx sx {};
    // statx can succeed without knowing the birth time, so the mask has to be checked as well.
    if (::statx(dirFd, path, flags, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME) != 0) {
        // Nanoseconds since 1970: 2 s and 5 ns give 2000000005.
        return static_cast<std::int64_t>(sx.stx_btime.tv_sec) * 1000000000 + sx.stx_btime.tv_nsec;
    }
#else
    (void)dirFd;
    (void)path;
    (void)flags;
#endif
    // With 0, restore() skips comparing times and goes by the identity alone.
    return 0;
}

bool status(int fd, FileStatus& status) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return false;
    }
    status = statusFrom(st);
    // The empty path with AT_EMPTY_PATH asks about the open file itself, so a rename since the
    // opening does not matter.
    status.created = birthTime(fd, "", AT_EMPTY_PATH);
    return true;
}

bool statusOfPath(const QByteArray& nativePath, FileStatus& status) {
    struct stat st {};
    if (::stat(nativePath.constData(), &st) != 0) {
        return false;
    }
    status = statusFrom(st);
    status.created = birthTime(AT_FDCWD, nativePath.constData(), 0);
    return true;
}

Error seek(int fd, std::int64_t offset) {
    return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0 ? errno : 0;
}

Error truncate(int fd, std::int64_t size) {
    // ftruncate does not move the file's position; a size beyond the end fills the gap with zeros.
    return retrying([&] { return ::ftruncate(fd, static_cast<off_t>(size)); }) == 0 ? 0 : errno;
}

std::uint64_t SystemCalls::memoryLimit() {
    struct sysinfo info {};
    if (::sysinfo(&info) != 0) {
        // An unknown amount of memory counts as no limit.
        return std::numeric_limits<std::uint64_t>::max();
    }
    // The counts are in units of mem_unit bytes: 1000 of memory and 500 of swap at 4096 give
    // 6144000. The cast widens the sum before it can overflow a 32-bit long.
    return (static_cast<std::uint64_t>(info.totalram) + info.totalswap) * info.mem_unit;
}

Error removeFile(const QByteArray& nativePath) {
    return ::unlink(nativePath.constData()) == 0 ? 0 : errno;
}

Error renameFile(const QByteArray& from, const QByteArray& to) {
    // rename swaps the name in one step, so begin() shows a journal under its final name only once
    // it is whole. Both paths must be on one file system.
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

// Tries the folder itself first and climbs only on ENOENT. With only "/h" there, "/h/a/b" fails,
// the call for "/h/a" makes that one, and "/h/a/b" is tried again. Folders that exist already keep
// their rights.
Error makePrivateFolder(const QByteArray& nativePath) {
    if (::mkdir(nativePath.constData(), 0700) == 0) {
        return 0;
    }
    Error error = errno;
    if (error == ENOENT) {
        const QByteArray parent = folderOf(nativePath);
        // folderOf("/") is "/" again, which ends the recursion.
        if (parent != nativePath && makePrivateFolder(parent) == 0) {
            error = ::mkdir(nativePath.constData(), 0700) == 0 ? 0 : errno;
        }
    }
    struct stat st {};
    // EEXIST also comes for a plain file of that name, so only a folder, or a link to one, counts
    // as success.
    if (error == EEXIST && ::stat(nativePath.constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
        return 0;
    }
    return error;
}

void syncFolder(const QByteArray& nativePath) {
    // A rename or removal changes the folder, not the file, so the folder itself is flushed.
    // Failures are not reported.
    const int fd = openRetrying(nativePath, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// One attempt only: short writes and EINTR go back to the caller, and writeAll() carries on from
// there.
std::int64_t SystemCalls::write(int fd, const char* data, std::int64_t size, Error& error) {
    const ssize_t n = ::write(fd, data, static_cast<std::size_t>(size));
    error = n < 0 ? errno : 0;
    return n;
}

Error SystemCalls::sync(int fd) {
    if (::fsync(fd) == 0) {
        return 0;
    }
    // Some network and virtual file systems have nothing to flush.
    const int error = errno;
    return error == EINVAL || error == ENOTSUP ? 0 : error;
}

Error SystemCalls::reserve(int fd, std::int64_t size) {
    // KEEP_SIZE leaves the visible size as it was, so reserved room never shows up as zeros at the
    // end of the file.
    const int result =
        retrying([&] { return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)); });
    return result == 0 ? 0 : errno;
}

int SystemCalls::createNew(const QByteArray& nativePath, std::uint32_t mode, Error& error) {
    // O_EXCL makes an existing name fail with EEXIST, even a dangling link, so no other file is
    // ever opened here.
    const int fd = openRetrying(nativePath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY,
                                static_cast<mode_t>(mode));
    error = fd < 0 ? errno : 0;
    return fd;
}

int SystemCalls::createUnnamed(const QByteArray& folder, std::uint32_t mode, Error& error) {
#ifdef O_TMPFILE
    // O_TMPFILE takes the folder in place of a file name; the file vanishes on closing unless it
    // is linked to a name first.
    const int fd = openRetrying(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC | O_NOCTTY,
                                static_cast<mode_t>(mode));
    error = fd < 0 ? errno : 0;
    return fd;
#else
    (void)folder;
    (void)mode;
    error = noUnnamedFiles();
    return -1;
#endif
}

bool cannotReserve(Error error) {
    // A full disk (ENOSPC) is not among these: it is a real failure.
    return error == EOPNOTSUPP || error == ENOSYS || error == EINVAL;
}

Error noUnnamedFiles() {
    // The same error open() gives for O_TMPFILE on a file system without support, so callers can
    // compare with one value.
    return EOPNOTSUPP;
}

}  // namespace brevolta::os
