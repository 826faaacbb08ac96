#pragma once

#include "core/io/folder_listing.h"
#include "core/io/system_files.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>

#include <algorithm>

namespace brevolta::test_support {

// The files of a folder by their native bytes, sorted, folders left out. Qt's own listings
// decode names and so cannot show or remove a name that is not UTF-8.
inline QByteArrayList nativeEntries(const QByteArray& folder) {
    QByteArrayList names = os::fileNamesIn(folder, [](QByteArrayView) { return true; });
    std::sort(names.begin(), names.end());
    return names;
}

// Removes the files of a folder by their bytes, so that QTemporaryDir can remove the rest.
inline void removeNativeFiles(const QByteArray& folder) {
    for (const QByteArray& name : nativeEntries(folder)) {
        os::removeFile(folder + '/' + name);
    }
}

// Makes or empties the file at a native path and writes the bytes into it.
inline bool writeNativeFile(const QByteArray& nativePath, QByteArrayView bytes) {
    const int fd = os::createOrEmpty(nativePath);
    if (fd < 0) {
        return false;
    }
    const bool written = os::writeAll(fd, bytes.data(), bytes.size()) == 0;
    return os::closeReporting(fd) == 0 && written;
}

}  // namespace brevolta::test_support
