#pragma once

#include <QByteArray>
#include <QByteArrayList>

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace brevolta::test_support {

// The entries of a folder by their bytes, sorted, "." and ".." left out. Qt's own listings
// decode names and so cannot show or remove a name that is not UTF-8.
inline QByteArrayList nativeEntries(const QByteArray& folder) {
    QByteArrayList names;
    if (DIR* dir = ::opendir(folder.constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..") {
                names.append(name);
            }
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Removes the files of a folder by their bytes, so that QTemporaryDir can remove the rest.
inline void removeNativeFiles(const QByteArray& folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) {
        return;
    }
    for (const QByteArray& name : nativeEntries(folder)) {
        ::unlinkat(fd, name.constData(), 0);
    }
    ::close(fd);
}

}  // namespace brevolta::test_support
