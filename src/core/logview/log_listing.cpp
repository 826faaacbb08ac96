#include "core/logview/log_listing.h"

#include "core/base/cp1251.h"

#include <QCollator>
#include <QFile>
#include <QLocale>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace brevolta {

namespace {

// The "*.log" pattern, case-insensitive in ASCII: any name ending in ".log", ".log" itself
// included.
bool hasLogExtension(const char* name) {
    const std::size_t len = std::strlen(name);
    if (len < 4) {
        return false;
    }
    const char* ext = name + len - 4;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return ext[0] == '.' && lower(ext[1]) == 'l' && lower(ext[2]) == 'o' && lower(ext[3]) == 'g';
}

// A folder, or a link to one, is not a log file. Anything whose kind cannot be found out
// (a dangling link, a link loop) is listed: opening it reports the problem.
bool isDirectory(int dirFd, const dirent* entry) {
#ifdef _DIRENT_HAVE_D_TYPE
    if (entry->d_type == DT_DIR) {
        return true;
    }
    if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) {
        return false;
    }
#endif
    struct stat st {};
    if (fstatat(dirFd, entry->d_name, &st, 0) != 0) {
        return false;
    }
    return S_ISDIR(st.st_mode);
}

// The names in a folder that keep(name) takes, folders and links to them left out; none
// where the folder cannot be read.
template <typename Keep>
QByteArrayList fileNamesIn(const char* folder, Keep&& keep) {
    QByteArrayList found;
    DIR* dir = opendir(folder);
    if (dir == nullptr) {
        return found;
    }
    const int fd = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        if (keep(entry->d_name) && !isDirectory(fd, entry)) {
            found.append(QByteArray(entry->d_name));
        }
    }
    closedir(dir);
    return found;
}

// The names sorted as a file manager shows them. The collation is ICU's, which Qt is built
// with, so it needs no locale installed on the machine. Names that collate alike ("a.log",
// "A.log") keep one fixed order, that of their bytes.
void sortLikeAFileManager(QByteArrayList& found) {
    QCollator collator(QLocale(QLocale::Russian, QLocale::Russia));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    struct Entry {
        QCollatorSortKey key;
        QByteArray name;
    };
    std::vector<Entry> entries;
    entries.reserve(static_cast<std::size_t>(found.size()));
    for (QByteArray& name : found) {
        entries.push_back({collator.sortKey(fileNameText(name)), std::move(name)});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        const int order = a.key.compare(b.key);
        return order != 0 ? order < 0 : a.name < b.name;
    });
    found.clear();
    for (Entry& entry : entries) {
        found.append(std::move(entry.name));
    }
}

}  // namespace

void ListLogFiles(const QString& folder, QByteArrayList& names) {
    QByteArrayList found = fileNamesIn(QFile::encodeName(folder).constData(), hasLogExtension);
    sortLikeAFileManager(found);
    names.append(found);
}

QByteArray logFilePath(const QString& folder, const QByteArray& name) {
    QByteArray path = QFile::encodeName(folder);
    if (!path.isEmpty() && !path.endsWith('/')) {
        path += '/';
    }
    return path + name;
}

SaveTarget saveTarget(const QString& chosenPath) {
    const QByteArray native = QFile::encodeName(chosenPath);
    struct stat st {};
    if (::lstat(native.constData(), &st) == 0 || errno != ENOENT) {
        return {native, false};
    }
    const qsizetype slash = native.lastIndexOf('/');
    const QByteArray folder =
        slash < 0 ? QByteArray(".") : native.left(std::max<qsizetype>(slash, 1));
    const QString name = fileNameText(QByteArrayView(native).sliced(slash + 1));
    QByteArrayList alike = fileNamesIn(
        folder.constData(), [&name](const char* entry) { return fileNameText(entry) == name; });
    if (alike.isEmpty()) {
        return {native, false};
    }
    // Two names that read alike (bytes that code page 1251 leaves undefined): the same one
    // every time.
    std::sort(alike.begin(), alike.end());
    return {native.left(slash + 1) + alike.constFirst(), true};
}

}  // namespace brevolta
