#pragma once

#include "core/io/file_io.h"

#include <QByteArray>
#include <QByteArrayView>

namespace brevolta {

// A file another program appends to, as far as it has been read: which file it was, how many
// bytes were read, and the first and the last few of them. A later look at the path tells
// whether the file only grew since, and reads just what was appended.
class GrowingFile {
public:
    // How many bytes at the start and before the end read are compared at every look: a file
    // written anew from its start is told from one that grew without reading it again.
    static constexpr qsizetype kSampleSize = 256;

    enum class Change {
        None,     // the same file, the same bytes
        Grown,    // the same file with bytes appended, which are handed over
        Changed,  // another file at the path, or this one shrank or changed before the end read
        Missing,  // nothing that can be read at the path (deleted, moved away, access denied)
    };

    struct Look {
        Change change = Change::None;
        QByteArray appended;
    };

    // After a whole read of the file at nativePath: its identity and every byte read.
    void reset(QByteArray nativePath, FileIdentity identity, QByteArrayView bytes);
    void clear();
    bool isSet() const { return !path_.isEmpty(); }
    const QByteArray& path() const { return path_; }
    qsizetype size() const { return size_; }

    // Looks at the path again. On Grown the appended bytes count as read from then on; on
    // the other changes nothing is taken, so the next look sees the same.
    Look look();

private:
    QByteArray path_;
    FileIdentity identity_;
    qsizetype size_ = 0;
    QByteArray head_;
    QByteArray tail_;
};

}  // namespace brevolta
