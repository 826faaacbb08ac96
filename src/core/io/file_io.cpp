#include "core/io/file_io.h"

#include "core/base/app_error.h"
#include "core/base/cp1251.h"
#include "core/base/large_buffer.h"
#include "core/base/parallel.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <unistd.h>

namespace brevolta {

namespace detail {

WriteCall writeCall = &::write;
SyncCall syncCall = &::fsync;
OpenCall openCall = [](const char* name, int flags, mode_t mode) {
    return ::open(name, flags, mode);
};
FallocateCall fallocateCall = &::fallocate;

}  // namespace detail

namespace {

// One read or write call moves at most this much; the kernel caps a call near 2 GiB anyway.
constexpr std::size_t kMaxIoChunk = std::size_t{1} << 30;
constexpr qsizetype kWriteBufferSize = qsizetype{1} << 20;

QString notRegularFileReason() {
    return QStringLiteral("Not a regular file");
}

// The path as the messages show it: as given, made absolute when relative.
QString fullPath(const QString& path) {
    return QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path);
}

// Closes fd now and marks it closed (-1), so the scope guard that would close it on the way
// out leaves it alone. Returns the close's own error, 0 when it went well.
int closeNow(int& fd) {
    const int closing = fd;
    fd = -1;
    return ::close(closing) == 0 ? 0 : errno;
}

int openRetrying(const char* name, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = detail::openCall(name, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Everything the machine could hold at once; a larger file cannot be read into memory,
// and trying would only get the program killed once the pages are touched.
std::uint64_t memoryLimit() {
    struct sysinfo info {};
    if (::sysinfo(&info) != 0) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return (static_cast<std::uint64_t>(info.totalram) + info.totalswap) * info.mem_unit;
}

}  // namespace

qsizetype readInto(int fd, char* buffer, qsizetype size, qsizetype offset) {
    qsizetype done = 0;
    while (done < size) {
        const std::size_t want = std::min(static_cast<std::size_t>(size - done), kMaxIoChunk);
        const ssize_t n = offset < 0
                              ? ::read(fd, buffer + done, want)
                              : ::pread(fd, buffer + done, want, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -errno;
        }
        if (n == 0) {
            break;
        }
        done += n;
    }
    return done;
}

namespace {

// Reads the first size bytes of the file into buffer, a large file in pieces by several
// threads; returns the bytes read (fewer when the file ended early) or -errno.
qsizetype readStart(int fd, char* buffer, qsizetype size) {
    const int pieces = parallelPieces(size);
    if (pieces <= 1) {
        return readInto(fd, buffer, size);
    }
    std::vector<qsizetype> got(static_cast<std::size_t>(pieces));
    runInParallel(pieces, [&](int i) {
        const qsizetype from = pieceStart(size, i, pieces);
        got[static_cast<std::size_t>(i)] =
            readInto(fd, buffer + from, pieceStart(size, i + 1, pieces) - from, from);
    });
    // The text read is what lies before the first piece that failed or came up short.
    for (int i = 0; i < pieces; ++i) {
        const qsizetype n = got[static_cast<std::size_t>(i)];
        if (n < 0) {
            return n;
        }
        const qsizetype from = pieceStart(size, i, pieces);
        if (n < pieceStart(size, i + 1, pieces) - from) {
            return from + n;
        }
    }
    if (::lseek(fd, static_cast<off_t>(size), SEEK_SET) < 0) {
        return -errno;
    }
    return size;
}

// Reads until read() reports the end. The size fstat gave is only the first guess: a file
// that shrank ends early, one that grew is read on in small pieces.
QByteArray readToEnd(int fd, qsizetype expected, const QString& shownPath,
                     const std::function<void()>& opened) {
    auto readError = [&shownPath](qsizetype negativeErrno) {
        return AppError(
            cannotOpenFileMessage(shownPath, systemErrorReason(static_cast<int>(-negativeErrno))));
    };
    if (expected < 0 || static_cast<std::uint64_t>(expected) > memoryLimit()) {
        throw std::bad_alloc();
    }
    if (opened) {
        opened();
    }
    QByteArray data = largeBuffer(expected);
    const qsizetype got = expected == 0 ? 0 : readStart(fd, data.data(), expected);
    if (got < 0) {
        throw readError(got);
    }
    if (got < expected) {
        data.resize(got);
        return data;
    }
    std::array<char, std::size_t{64} * 1024> more;
    for (;;) {
        const qsizetype n = readInto(fd, more.data(), static_cast<qsizetype>(more.size()));
        if (n < 0) {
            throw readError(n);
        }
        if (n == 0) {
            return data;
        }
        data.append(more.data(), n);
    }
}

// Writes all bytes; returns 0 or the errno of the failed call.
int writeAll(int fd, const char* data, qsizetype size) {
    qsizetype done = 0;
    while (done < size) {
        const std::size_t want = std::min(static_cast<std::size_t>(size - done), kMaxIoChunk);
        const ssize_t n = detail::writeCall(fd, data + done, want);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (n == 0) {
            return EIO;
        }
        done += n;
    }
    return 0;
}

// A file system without flushing (some network and virtual ones) is not an error.
int syncFile(int fd) {
    if (detail::syncCall(fd) == 0) {
        return 0;
    }
    const int error = errno;
    return error == EINVAL || error == ENOTSUP ? 0 : error;
}

// The path made absolute, as bytes.
QByteArray absoluteNativePath(const QByteArray& nativePath) {
    if (nativePath.startsWith('/')) {
        return nativePath;
    }
    return QFile::encodeName(QDir::currentPath()) + '/' + nativePath;
}

// The file an absolute path finally names, following symbolic links, so that replacing it
// keeps the link and changes what it points to. Works on the bytes, so a name in any
// encoding is followed.
QByteArray resolveLinks(QByteArray path) {
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            break;
        }
        QByteArray target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.constData(), target.data(), std::size_t{PATH_MAX});
        if (n <= 0 || n >= PATH_MAX) {
            break;
        }
        target.resize(n);
        if (!target.startsWith('/')) {
            target.prepend(path.left(path.lastIndexOf('/') + 1));
        }
        path = target;
    }
    return path;
}

}  // namespace

QString cannotOpenFileMessage(const QString& path, const QString& reason) {
    return QStringLiteral("Cannot open file \"%1\". %2").arg(path, reason);
}

QString cannotCreateFileMessage(const QString& path, const QString& reason) {
    return QStringLiteral("Cannot create file \"%1\". %2").arg(path, reason);
}

QString cannotWriteFileMessage(const QString& path, const QString& reason) {
    return QStringLiteral("Cannot write to file \"%1\". %2").arg(path, reason);
}

QString systemErrorReason(int errnoValue) {
    return QString::fromLocal8Bit(std::strerror(errnoValue));
}

QString nativePathText(QByteArrayView nativePath) {
    QString text;
    for (qsizetype from = 0; from <= nativePath.size();) {
        qsizetype slash = nativePath.indexOf('/', from);
        if (slash < 0) {
            slash = nativePath.size();
        }
        if (from > 0) {
            text += QLatin1Char('/');
        }
        text += fileNameText(nativePath.sliced(from, slash - from));
        from = slash + 1;
    }
    return text;
}

QByteArray readWholeFile(const QString& path) {
    return readWholeFile(QFile::encodeName(path));
}

QByteArray readWholeFile(const QByteArray& nativePath) {
    FileIdentity identity;
    return readWholeFile(nativePath, identity);
}

int openForReading(const QByteArray& nativePath) {
    return openRetrying(nativePath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

QByteArray readWholeFile(const QByteArray& nativePath, FileIdentity& identity,
                         const std::function<void()>& opened) {
    const QString shown = fullPath(nativePathText(nativePath));
    auto cannotOpen = [&shown](const QString& reason) {
        return AppError(cannotOpenFileMessage(shown, reason));
    };
    // A pipe opens at once and is refused below.
    const int fd = openForReading(nativePath);
    if (fd < 0) {
        throw cannotOpen(systemErrorReason(errno));
    }
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        throw cannotOpen(systemErrorReason(errno));
    }
    if (S_ISDIR(st.st_mode)) {
        throw cannotOpen(systemErrorReason(EISDIR));
    }
    if (!S_ISREG(st.st_mode)) {
        throw cannotOpen(notRegularFileReason());
    }
    identity = {st.st_dev, st.st_ino};
    try {
        return readToEnd(fd, static_cast<qsizetype>(st.st_size), shown, opened);
    } catch (const std::bad_alloc&) {
        throw cannotOpen(systemErrorReason(ENOMEM));
    }
}

bool isRegularFile(const QByteArray& nativePath) {
    struct stat st {};
    return ::stat(nativePath.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

FileWriter::FileWriter(const QString& path) : path_(path) {
    const QByteArray name = QFile::encodeName(path);
    // Non-blocking only while opening: a pipe without a reader fails instead of hanging.
    fd_ = openRetrying(name.constData(),
                       O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd_ < 0) {
        throw AppError(cannotCreateFileMessage(fullPath(path), systemErrorReason(errno)));
    }
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    }
}

FileWriter::~FileWriter() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void FileWriter::write(QByteArrayView bytes) {
    if (buffer_.size() + bytes.size() > kWriteBufferSize) {
        flushBuffer();
    }
    if (bytes.size() >= kWriteBufferSize) {
        if (const int error = writeAll(fd_, bytes.data(), bytes.size())) {
            throw AppError(cannotWriteFileMessage(fullPath(path_), systemErrorReason(error)));
        }
        return;
    }
    if (buffer_.capacity() < kWriteBufferSize) {
        buffer_.reserve(kWriteBufferSize);
    }
    buffer_.append(bytes);
}

void FileWriter::flushBuffer() {
    if (buffer_.isEmpty()) {
        return;
    }
    const int error = writeAll(fd_, buffer_.constData(), buffer_.size());
    buffer_.resize(0);
    if (error != 0) {
        throw AppError(cannotWriteFileMessage(fullPath(path_), systemErrorReason(error)));
    }
}

void FileWriter::finish() {
    if (fd_ < 0) {
        return;
    }
    flushBuffer();
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        throw AppError(cannotWriteFileMessage(fullPath(path_), systemErrorReason(errno)));
    }
}

void writeWholeFile(const QString& path, QByteArrayView bytes) {
    FileWriter writer(path);
    writer.write(bytes);
    writer.finish();
}

namespace {

// Whether fallocate failed only because the file system cannot reserve room that way.
bool cannotReserve(int error) {
    return error == EOPNOTSUPP || error == ENOSYS || error == EINVAL;
}

// Writes an existing target itself, once the whole new content is ready in memory: opened
// without emptying it, and made long enough for the new content before a byte of the old
// one is overwritten. The room is reserved where the file system can do that, and the part
// of the new content that lies beyond the old end is written there and flushed first, on
// every file system: a full disk or quota then shows while the old content is still whole,
// and the file is cut back to its old length. Only after that is the old content
// overwritten, over room it already has, and cut to the new length. Opened without O_CREAT,
// which the system refuses for another user's file in a sticky folder even where that file
// may be written.
void writeInPlace(const QByteArray& targetName, const QString& shown, QByteArrayView bytes) {
    int fd = openRetrying(targetName.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        throw AppError(cannotCreateFileMessage(shown, systemErrorReason(errno)));
    }
    const auto closeFd = qScopeGuard([&fd] {
        if (fd >= 0) {
            ::close(fd);
        }
    });
    auto failWrite = [&shown](int error) {
        return AppError(cannotWriteFileMessage(shown, systemErrorReason(error)));
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        throw failWrite(errno);
    }
    if (!S_ISREG(st.st_mode)) {
        throw AppError(cannotCreateFileMessage(shown, notRegularFileReason()));
    }
    const qsizetype oldSize = static_cast<qsizetype>(st.st_size);
    if (bytes.size() > oldSize) {
        if (detail::fallocateCall(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) !=
                0 &&
            !cannotReserve(errno)) {
            throw failWrite(errno);
        }
        int error = ::lseek(fd, static_cast<off_t>(oldSize), SEEK_SET) < 0 ? errno : 0;
        if (error == 0) {
            error = writeAll(fd, bytes.data() + oldSize, bytes.size() - oldSize);
        }
        if (error == 0) {
            error = syncFile(fd);
        }
        if (error != 0) {
            [[maybe_unused]] const int ignored = ::ftruncate(fd, static_cast<off_t>(oldSize));
            throw failWrite(error);
        }
        if (::lseek(fd, 0, SEEK_SET) < 0) {
            throw failWrite(errno);
        }
    }
    if (const int error = writeAll(fd, bytes.data(), std::min(bytes.size(), oldSize))) {
        throw failWrite(error);
    }
    if (bytes.size() < oldSize && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) {
        throw failWrite(errno);
    }
    if (const int error = syncFile(fd)) {
        throw failWrite(error);
    }
    if (const int error = closeNow(fd)) {
        throw failWrite(error);
    }
}

// Why a folder gives no new file to a process that may still write a file in it: its
// rights (EACCES), or an attribute or a rule of the file system (EPERM). Any other failure
// (a full disk, a quota, too many open files, an input/output error) would hit the target
// too, and a read-only file system refuses the target as well.
bool folderRefusesNewFiles(int error) {
    return error == EACCES || error == EPERM;
}

// What replaceFile does with a target it cannot put a new file in the place of.
enum class Unswappable { Refuse, WriteInPlace };

void replaceFile(const QByteArray& nativePath, QByteArrayView bytes, Unswappable unswappable) {
    const QString shown = fullPath(nativePathText(nativePath));
    const QByteArray targetName = resolveLinks(absoluteNativePath(nativePath));
    const bool inPlaceAllowed = unswappable == Unswappable::WriteInPlace;
    auto cannotCreate = [&shown](const QString& reason) {
        return AppError(cannotCreateFileMessage(shown, reason));
    };

    // The existing target must be one this process may change, and a plain file: renaming
    // over a device or a folder would not write it, it would replace it.
    struct stat st {};
    bool exists = false;
    if (::stat(targetName.constData(), &st) == 0) {
        exists = true;
        if (S_ISDIR(st.st_mode)) {
            throw cannotCreate(systemErrorReason(EISDIR));
        }
        if (!S_ISREG(st.st_mode)) {
            throw cannotCreate(notRegularFileReason());
        }
        if (::faccessat(AT_FDCWD, targetName.constData(), W_OK, AT_EACCESS) != 0) {
            throw cannotCreate(systemErrorReason(errno));
        }
    } else if (errno != ENOENT) {
        throw cannotCreate(systemErrorReason(errno));
    }

    // A new file would split the target from its other names.
    if (inPlaceAllowed && exists && st.st_nlink > 1) {
        writeInPlace(targetName, shown, bytes);
        return;
    }

    const qsizetype slash = targetName.lastIndexOf('/');
    const QByteArray folder = slash <= 0 ? QByteArray("/") : targetName.left(slash);

    // A new, unique file beside the target, under a short name of its own that fits in any
    // folder the target's name fits in; the umask applies to a new target's mode.
    const mode_t mode = exists ? (st.st_mode & 0777) : 0666;
    QByteArray tempName;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        const QByteArray suffix = QByteArray::number(QRandomGenerator::global()->generate64(), 36)
                                      .rightJustified(13, '0');
        tempName = folder + "/.brevolta-" + suffix + ".tmp";
        fd = openRetrying(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST) {
            const int error = errno;
            // A folder the player may not write into; the target itself may still be
            // writable.
            if (inPlaceAllowed && exists && folderRefusesNewFiles(error)) {
                writeInPlace(targetName, shown, bytes);
                return;
            }
            throw cannotCreate(systemErrorReason(error));
        }
    }
    if (fd < 0) {
        throw cannotCreate(systemErrorReason(EEXIST));
    }

    const auto closeFd = qScopeGuard([&fd] {
        if (fd >= 0) {
            ::close(fd);
        }
    });
    auto failWrite = [&](int error) {
        if (fd >= 0) {
            closeNow(fd);
        }
        ::unlink(tempName.constData());
        return AppError(cannotWriteFileMessage(shown, systemErrorReason(error)));
    };

    if (exists) {
        // Keep the owner (possible only with the right to change it) and the mode exactly.
        if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) {
            [[maybe_unused]] const int ignored = ::fchown(fd, st.st_uid, st.st_gid);
        }
        ::fchmod(fd, st.st_mode & 07777);
    }
    if (const int error = writeAll(fd, bytes.data(), bytes.size())) {
        throw failWrite(error);
    }
    if (const int error = syncFile(fd)) {
        throw failWrite(error);
    }
    if (const int error = closeNow(fd)) {
        throw failWrite(error);
    }
    if (::rename(tempName.constData(), targetName.constData()) != 0) {
        const int error = errno;
        // A folder with the sticky bit lets only the owner replace a file it may write.
        if (inPlaceAllowed && exists && (error == EPERM || error == EACCES)) {
            ::unlink(tempName.constData());
            writeInPlace(targetName, shown, bytes);
            return;
        }
        throw failWrite(error);
    }

    // Make the rename itself durable; the new content is in place either way.
    const int dirFd = openRetrying(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

}  // namespace

void replaceFileSafely(const QString& path, QByteArrayView bytes) {
    replaceFile(QFile::encodeName(path), bytes, Unswappable::Refuse);
}

void saveFileSafely(const QString& path, QByteArrayView bytes) {
    saveFileSafely(QFile::encodeName(path), bytes);
}

void saveFileSafely(const QByteArray& nativePath, QByteArrayView bytes) {
    replaceFile(nativePath, bytes, Unswappable::WriteInPlace);
}

}  // namespace brevolta
