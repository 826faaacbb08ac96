#include "core/io/file_io.h"

#include "core/base/app_error.h"
#include "core/base/cp1251.h"
#include "core/base/large_buffer.h"
#include "core/base/parallel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <algorithm>
#include <array>
#include <cerrno>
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
        fd = ::open(name, flags, mode);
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

// Reads into buffer until it is full or the file ends; returns the bytes read or -errno.
// With an offset of 0 or more it reads from there and leaves the file's own position alone,
// so several threads can read pieces of one file at once.
qsizetype readInto(int fd, char* buffer, qsizetype size, qsizetype offset = -1) {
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

// The file a path finally names, following symbolic links, so that replacing it keeps the
// link and changes what it points to.
QString resolveLinks(const QString& path) {
    QString target = path;
    for (int depth = 0; depth < 40; ++depth) {
        const QFileInfo info(target);
        if (!info.isSymLink()) {
            break;
        }
        target = info.symLinkTarget();
    }
    return target;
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

QByteArray readWholeFile(const QByteArray& nativePath, FileIdentity& identity,
                         const std::function<void()>& opened) {
    const QString shown = fullPath(nativePathText(nativePath));
    auto cannotOpen = [&shown](const QString& reason) {
        return AppError(cannotOpenFileMessage(shown, reason));
    };
    // Non-blocking, so that opening a pipe returns at once and is then refused below.
    const int fd =
        openRetrying(nativePath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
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

// Writes the target itself: opened without emptying it, its room for the new content
// reserved where the file system can do that, then overwritten and cut to the new length.
// The content is complete in memory before the target is touched, and a disk too full for it
// is found while the old content is still whole. An existing target is opened without
// O_CREAT, which the system refuses for another user's file in a sticky folder even where
// that file may be written.
void writeInPlace(const QByteArray& targetName, const QString& shown, QByteArrayView bytes,
                  bool exists) {
    int fd =
        openRetrying(targetName.constData(),
                     O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (exists ? 0 : O_CREAT), 0666);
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
    if (bytes.size() > st.st_size &&
        ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL) {
        throw failWrite(errno);
    }
    if (const int error = writeAll(fd, bytes.data(), bytes.size())) {
        throw failWrite(error);
    }
    if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) {
        throw failWrite(errno);
    }
    if (const int error = syncFile(fd)) {
        throw failWrite(error);
    }
    if (const int error = closeNow(fd)) {
        throw failWrite(error);
    }
}

// What replaceFile does with a target it cannot put a new file in the place of.
enum class Unswappable { Refuse, WriteInPlace };

void replaceFile(const QString& path, QByteArrayView bytes, Unswappable unswappable) {
    const QString shown = fullPath(path);
    const QString target = resolveLinks(shown);
    const QByteArray targetName = QFile::encodeName(target);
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
        writeInPlace(targetName, shown, bytes, exists);
        return;
    }

    const qsizetype slash = target.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash <= 0 ? QStringLiteral("/") : target.left(slash);

    // A new, unique file beside the target, under a short name of its own that fits in any
    // folder the target's name fits in; the umask applies to a new target's mode.
    const mode_t mode = exists ? (st.st_mode & 0777) : 0666;
    QByteArray tempName;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        const QString suffix =
            QString::number(QRandomGenerator::global()->generate64(), 36).rightJustified(13, u'0');
        tempName = QFile::encodeName(folder + QStringLiteral("/.brevolta-") + suffix +
                                     QStringLiteral(".tmp"));
        fd = openRetrying(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST) {
            // A folder the player may not write into; the target itself may still be writable.
            if (inPlaceAllowed) {
                writeInPlace(targetName, shown, bytes, exists);
                return;
            }
            throw cannotCreate(systemErrorReason(errno));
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
        if (inPlaceAllowed && (error == EPERM || error == EACCES)) {
            ::unlink(tempName.constData());
            writeInPlace(targetName, shown, bytes, exists);
            return;
        }
        throw failWrite(error);
    }

    // Make the rename itself durable; the new content is in place either way.
    const QByteArray folderName = QFile::encodeName(folder);
    const int dirFd = openRetrying(folderName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

}  // namespace

void replaceFileSafely(const QString& path, QByteArrayView bytes) {
    replaceFile(path, bytes, Unswappable::Refuse);
}

void saveFileSafely(const QString& path, QByteArrayView bytes) {
    replaceFile(path, bytes, Unswappable::WriteInPlace);
}

}  // namespace brevolta
