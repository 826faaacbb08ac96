#include "core/io/file_io.h"

#include "core/base/app_error.h"
#include "core/base/cp1251.h"
#include "core/base/large_buffer.h"
#include "core/base/parallel.h"
#include "core/io/file_replacement.h"
#include "core/io/save_journal.h"
#include "core/io/system_files.h"

#include <QScopeGuard>

#include <algorithm>
#include <array>
#include <new>
#include <vector>

namespace brevolta {

namespace {

// One read call moves at most this much; the kernel caps a call near 2 GiB anyway.
constexpr std::int64_t kMaxIoChunk = std::int64_t{1} << 30;
constexpr qsizetype kWriteBufferSize = qsizetype{1} << 20;

QString notRegularFileReason() {
    return QStringLiteral("Not a regular file");
}

QString reason(os::Error error) {
    return os::errorReason(error);
}

// A native path as the messages show it.
QString shownNativePath(const QByteArray& nativePath) {
    return os::shownPath(nativePathText(nativePath));
}

// More than the machine could hold (limit): a larger file cannot be read into memory, and
// trying would only get the program killed once the pages are touched.
bool beyond(std::int64_t size, std::uint64_t limit) {
    return size < 0 || static_cast<std::uint64_t>(size) > limit;
}

}  // namespace

qsizetype readInto(int fd, char* buffer, qsizetype size, qsizetype offset) {
    qsizetype done = 0;
    while (done < size) {
        const std::int64_t want = std::min<std::int64_t>(size - done, kMaxIoChunk);
        const std::int64_t n = os::read(fd, buffer + done, want, offset < 0 ? -1 : offset + done);
        if (n < 0) {
            return -os::lastError();
        }
        if (n == 0) {
            break;
        }
        done += static_cast<qsizetype>(n);
    }
    return done;
}

namespace {

// Reads the first size bytes of the file into buffer, a large file in pieces by several
// threads; returns the bytes read (fewer when the file ended early) or -error.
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
    if (const os::Error error = os::seek(fd, size)) {
        return -error;
    }
    return size;
}

// Reads until the file ends. The size the system reported is only the first guess: a file
// that shrank ends early, one that grew is read on in small pieces, and one that never ends
// (a link to a device or to a file of /proc that reports no size) is read only as far as a
// file of its size could be, then fails as a file that large does.
QByteArray readToEnd(int fd, qsizetype expected, const QString& shownPath,
                     const std::function<void()>& opened) {
    auto readError = [&shownPath](qsizetype negativeError) {
        return AppError(
            cannotOpenFileMessage(shownPath, reason(static_cast<os::Error>(-negativeError))));
    };
    const std::uint64_t limit = os::systemCalls().memoryLimit();
    if (beyond(expected, limit)) {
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
        if (beyond(std::int64_t{data.size()} + n, limit)) {
            throw std::bad_alloc();
        }
        data.append(more.data(), n);
    }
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

QString systemErrorReason(int error) {
    return os::errorReason(error);
}

int lastSystemError() {
    return os::lastError();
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
    return readWholeFile(os::nativePath(path));
}

QByteArray readWholeFile(const QByteArray& nativePath) {
    FileIdentity identity;
    return readWholeFile(nativePath, identity);
}

int openForReading(const QByteArray& nativePath) {
    return os::openForReading(nativePath, os::Sharing::LetOthersWrite);
}

void closeFile(int fd) {
    os::close(fd);
}

QByteArray readWholeFile(const QByteArray& nativePath, FileIdentity& identity,
                         const std::function<void()>& opened) {
    const QString shown = shownNativePath(nativePath);
    auto cannotOpen = [&shown](const QString& reason) {
        return AppError(cannotOpenFileMessage(shown, reason));
    };
    // A pipe opens at once and is refused below.
    const int fd = os::openForReading(nativePath, os::Sharing::DenyWriters);
    if (fd < 0) {
        throw cannotOpen(reason(os::lastError()));
    }
    const auto closeFd = qScopeGuard([fd] { os::close(fd); });
    os::FileStatus status;
    if (!os::status(fd, status)) {
        throw cannotOpen(reason(os::lastError()));
    }
    if (status.kind == os::Kind::Folder) {
        throw cannotOpen(reason(os::folderError()));
    }
    if (status.kind != os::Kind::Regular) {
        throw cannotOpen(notRegularFileReason());
    }
    identity = status.identity;
    try {
        return readToEnd(fd, static_cast<qsizetype>(status.size), shown, opened);
    } catch (const std::bad_alloc&) {
        throw cannotOpen(reason(os::memoryError()));
    }
}

bool isRegularFile(const QByteArray& nativePath) {
    os::FileStatus status;
    return os::statusOfPath(nativePath, status) && status.kind == os::Kind::Regular;
}

bool isMissingFile(const QString& path) {
    os::FileStatus status;
    return !os::statusOfPath(os::nativePath(path), status) && os::isMissing(os::lastError());
}

QString textPath(const QByteArray& nativePath) {
    const QString text = os::pathText(nativePath);
    return os::nativePath(text) == nativePath ? text : QString();
}

FileWriter::FileWriter(const QString& path) : path_(path) {
    fd_ = os::createOrEmpty(os::nativePath(path));
    if (fd_ < 0) {
        throw AppError(cannotCreateFileMessage(os::shownPath(path), reason(os::lastError())));
    }
}

FileWriter::~FileWriter() {
    if (fd_ >= 0) {
        os::close(fd_);
    }
}

void FileWriter::write(QByteArrayView bytes) {
    if (buffer_.size() + bytes.size() > kWriteBufferSize) {
        flushBuffer();
    }
    if (bytes.size() >= kWriteBufferSize) {
        if (const os::Error error = os::writeAll(fd_, bytes.data(), bytes.size())) {
            throw AppError(cannotWriteFileMessage(os::shownPath(path_), reason(error)));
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
    const os::Error error = os::writeAll(fd_, buffer_.constData(), buffer_.size());
    buffer_.resize(0);
    if (error != 0) {
        throw AppError(cannotWriteFileMessage(os::shownPath(path_), reason(error)));
    }
}

void FileWriter::finish() {
    if (fd_ < 0) {
        return;
    }
    flushBuffer();
    const int fd = fd_;
    fd_ = -1;
    if (const os::Error error = os::closeReporting(fd)) {
        throw AppError(cannotWriteFileMessage(os::shownPath(path_), reason(error)));
    }
}

void writeWholeFile(const QString& path, QByteArrayView bytes) {
    FileWriter writer(path);
    writer.write(bytes);
    writer.finish();
}

namespace {

// What a save does with a target that no new file should or can take the place of.
enum class Unswappable { Refuse, WriteInPlace };

// How a save puts the new content in place: a new file swapped in, the existing target
// written in place, or not at all.
enum class SaveRoute { Swap, InPlace, Refuse };

// The one decision of a save, before anything is made (error 0) and after a step of the swap
// failed with error: a new file would split a target with other names from them, and a
// folder that refuses the player a new file, or the new file the target's place, may still
// let the target itself be written. Any other failure would hit the target too.
SaveRoute strategy(const os::Replaced& target, os::Error error, Unswappable unswappable) {
    const bool inPlaceAllowed = unswappable == Unswappable::WriteInPlace && target.exists;
    if (error == 0) {
        return inPlaceAllowed && target.status.links > 1 ? SaveRoute::InPlace : SaveRoute::Swap;
    }
    return inPlaceAllowed && os::refusesNewFiles(error) ? SaveRoute::InPlace : SaveRoute::Refuse;
}

// Writes an existing target itself, once the whole new content is ready in memory: opened
// without emptying it, its old content copied into a journal first (so a crash at any point
// leaves the old content or the new, whole), and made long enough for the new content before
// a byte of the old one is overwritten. The room is reserved where the file system can do
// that, and the part of the new content that lies beyond the old end is written there and
// flushed first, on every file system: a full disk or quota then shows while the old content
// is still whole, and the file is cut back to its old length. Only after that is the old
// content overwritten, over room it already has, and cut to the new length. Opened without
// creating it, which the system refuses for another user's file in a sticky folder even where
// that file may be written.
void writeInPlace(const QByteArray& targetName, const QString& shown, QByteArrayView bytes) {
    int fd = os::openExisting(targetName);
    if (fd < 0) {
        throw AppError(cannotCreateFileMessage(shown, reason(os::lastError())));
    }
    const auto closeFd = qScopeGuard([&fd] {
        if (fd >= 0) {
            os::close(fd);
        }
    });
    auto failWrite = [&shown](os::Error error) {
        return AppError(cannotWriteFileMessage(shown, reason(error)));
    };
    os::FileStatus status;
    if (!os::status(fd, status)) {
        throw failWrite(os::lastError());
    }
    if (status.kind != os::Kind::Regular) {
        throw AppError(cannotCreateFileMessage(shown, notRegularFileReason()));
    }
    const std::int64_t oldSize = status.size;
    SaveJournal journal;
    if (const os::Error error = journal.begin(targetName, fd, oldSize)) {
        throw failWrite(error);
    }
    os::SystemCalls& calls = os::systemCalls();
    if (bytes.size() > oldSize) {
        // Until the old content is overwritten, a failure only cuts the file back.
        auto cutBack = qScopeGuard([&] {
            if (os::truncate(fd, oldSize) == 0) {
                calls.sync(fd);
                journal.finish();
            } else {
                journal.rollBack(fd);
            }
        });
        if (const os::Error error = calls.reserve(fd, bytes.size());
            error != 0 && !os::cannotReserve(error)) {
            throw failWrite(error);
        }
        os::Error error = os::seek(fd, oldSize);
        if (error == 0) {
            error = os::writeAll(fd, bytes.data() + oldSize, bytes.size() - oldSize);
        }
        if (error == 0) {
            error = calls.sync(fd);
        }
        if (error == 0) {
            error = os::seek(fd, 0);
        }
        if (error != 0) {
            throw failWrite(error);
        }
        cutBack.dismiss();
    }
    // From here a failure puts the old content back from the journal.
    auto rollBack = qScopeGuard([&journal, &fd] { journal.rollBack(fd); });
    if (const os::Error error =
            os::writeAll(fd, bytes.data(), std::min<std::int64_t>(bytes.size(), oldSize))) {
        throw failWrite(error);
    }
    if (bytes.size() < oldSize) {
        if (const os::Error error = os::truncate(fd, bytes.size())) {
            throw failWrite(error);
        }
    }
    if (const os::Error error = calls.sync(fd)) {
        throw failWrite(error);
    }
    const int closing = fd;
    fd = -1;
    if (const os::Error error = os::closeReporting(closing)) {
        throw failWrite(error);
    }
    rollBack.dismiss();
    journal.finish();
}

void replaceFile(const QByteArray& nativePath, QByteArrayView bytes, Unswappable unswappable) {
    const QString shown = shownNativePath(nativePath);
    auto cannotCreate = [&shown](os::Error error) {
        return AppError(cannotCreateFileMessage(shown, reason(error)));
    };

    os::Replaced target;
    if (const os::Error error = os::findReplaced(os::absolutePath(nativePath), target)) {
        throw cannotCreate(error);
    }
    // The existing target must be one this process may change, and a plain file: renaming
    // over a device or a folder would not write it, it would replace it.
    if (target.exists) {
        if (target.status.kind == os::Kind::Folder) {
            throw cannotCreate(os::folderError());
        }
        if (target.status.kind != os::Kind::Regular) {
            throw AppError(cannotCreateFileMessage(shown, notRegularFileReason()));
        }
        if (const os::Error error = os::checkWritable(target)) {
            throw cannotCreate(error);
        }
    }

    SaveRoute route = strategy(target, 0, unswappable);
    if (route == SaveRoute::Swap) {
        os::TemporaryFile temporary;
        if (const os::Error createError = temporary.create(target)) {
            route = strategy(target, createError, unswappable);
            if (route == SaveRoute::Refuse) {
                throw cannotCreate(createError);
            }
        } else {
            if (const os::Error error = os::writeAll(temporary.fd(), bytes.data(), bytes.size())) {
                throw AppError(cannotWriteFileMessage(shown, reason(error)));
            }
            const os::Error commitError = temporary.commit(target);
            if (commitError == 0) {
                return;
            }
            route = strategy(target, commitError, unswappable);
            if (route == SaveRoute::Refuse) {
                throw AppError(cannotWriteFileMessage(shown, reason(commitError)));
            }
        }
    }
    writeInPlace(target.path, shown, bytes);
}

}  // namespace

void replaceFileSafely(const QString& path, QByteArrayView bytes) {
    replaceFile(os::nativePath(path), bytes, Unswappable::Refuse);
}

void saveFileSafely(const QString& path, QByteArrayView bytes) {
    saveFileSafely(os::nativePath(path), bytes);
}

void saveFileSafely(const QByteArray& nativePath, QByteArrayView bytes) {
    replaceFile(nativePath, bytes, Unswappable::WriteInPlace);
}

}  // namespace brevolta
