#include "core/io/growing_file.h"

#include "core/io/system_files.h"

#include <QScopeGuard>

#include <algorithm>
#include <optional>

namespace brevolta {

namespace {

// The bytes at [offset, offset + size), fewer where the file ends first; nullopt on an error.
std::optional<QByteArray> readAt(int fd, qsizetype offset, qsizetype size) {
    QByteArray out(size, Qt::Uninitialized);
    const qsizetype done = readInto(fd, out.data(), size, offset);
    if (done < 0) {
        return std::nullopt;
    }
    out.resize(done);
    return out;
}

QByteArray lastBytes(QByteArrayView bytes, qsizetype count) {
    return bytes.last(std::min(count, bytes.size())).toByteArray();
}

}  // namespace

void GrowingFile::reset(QByteArray nativePath, FileIdentity identity, QByteArrayView bytes) {
    path_ = std::move(nativePath);
    identity_ = identity;
    size_ = bytes.size();
    // Both samples are copies, so the caller's bytes need not outlive the call. For a 100-byte
    // file each holds all 100.
    head_ = bytes.first(std::min(kSampleSize, bytes.size())).toByteArray();
    tail_ = lastBytes(bytes, kSampleSize);
}

void GrowingFile::clear() {
    *this = GrowingFile();
}

GrowingFile::Look GrowingFile::look() {
    const int fd = openForReading(path_);
    if (fd < 0) {
        return {Change::Missing, {}};
    }
    const auto closeFd = qScopeGuard([fd] { closeFile(fd); });
    os::FileStatus st;
    if (!os::status(fd, st) || st.kind != os::Kind::Regular) {
        return {Change::Missing, {}};
    }
    if (st.identity != identity_ || st.size < size_) {
        return {Change::Changed, {}};
    }
    // The bytes read before must still be there; the first and the last few stand for all.
    if (readAt(fd, 0, head_.size()) != head_ ||
        readAt(fd, size_ - tail_.size(), tail_.size()) != tail_) {
        return {Change::Changed, {}};
    }
    if (st.size == size_) {
        return {Change::None, {}};
    }
    const std::optional<QByteArray> appended =
        readAt(fd, size_, static_cast<qsizetype>(st.size) - size_);
    if (!appended) {
        return {Change::Missing, {}};
    }
    if (appended->isEmpty()) {
        // Cut back to the size read while it was being looked at.
        return {Change::Changed, {}};
    }
    if (head_.size() < kSampleSize) {
        head_.append(appended->first(std::min(kSampleSize - head_.size(), appended->size())));
    }
    tail_ = appended->size() >= kSampleSize ? lastBytes(*appended, kSampleSize)
                                            : lastBytes(QByteArray(tail_ + *appended), kSampleSize);
    size_ += appended->size();
    return {Change::Grown, *appended};
}

}  // namespace brevolta
