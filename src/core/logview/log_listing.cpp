/*
 * Lists the log files of a folder, builds the native path of a listed name and decides which path
 * a save goes to. Names stay the raw bytes of the file system throughout; their readable text
 * serves only to compare them.
 */
#include "core/logview/log_listing.h"

#include "core/base/cp1251.h"
#include "core/io/folder_listing.h"
#include "core/io/system_files.h"
#include "core/logview/file_manager_order.h"

#include <algorithm>

namespace brevolta {

namespace {

// The "*.log" pattern, case-insensitive in ASCII: any name ending in ".log", ".log" itself
// included.
bool hasLogExtension(QByteArrayView name) {
    if (name.size() < 4) {
        return false;
    }
    const QByteArrayView ext = name.last(4);
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return ext[0] == '.' && lower(ext[1]) == 'l' && lower(ext[2]) == 'o' && lower(ext[3]) == 'g';
}

}  // namespace

// Only the names found now are sorted; whatever the list already held stays in front of them.
void ListLogFiles(const QString& folder, QByteArrayList& names) {
    QByteArrayList found = os::fileNamesIn(os::nativePath(folder), hasLogExtension);
    sortLikeAFileManager(found);
    names.append(found);
}

QByteArray logFilePath(const QString& folder, const QByteArray& name) {
    QByteArray path = os::nativePath(folder);
    // An empty folder gets no separator, which would turn a relative name into one at the root.
    if (!path.isEmpty() && !os::isSeparator(path.back())) {
        path += '/';
    }
    return path + name;
}

SaveTarget saveTarget(const QString& chosenPath) {
    const QByteArray native = os::nativePath(chosenPath);
    if (!os::nothingAt(native)) {
        return {native, false};
    }
    // Without a separator slash ends at -1, so slash + 1 is 0 and the whole path is the name.
    qsizetype slash = native.size() - 1;
    while (slash >= 0 && !os::isSeparator(native[slash])) {
        --slash;
    }
    // At least one byte is kept: for "/a.log" slash is 0 and the folder is "/".
    const QByteArray folder =
        slash < 0 ? QByteArray(".") : native.left(std::max<qsizetype>(slash, 1));
    const QString name = fileNameText(QByteArrayView(native).sliced(slash + 1));
    QByteArrayList alike = os::fileNamesIn(
        folder, [&name](QByteArrayView entry) { return fileNameText(entry) == name; });
    if (alike.isEmpty()) {
        return {native, false};
    }
    // Two names that read alike (bytes that code page 1251 leaves undefined): the same one
    // every time.
    std::sort(alike.begin(), alike.end());
    return {native.left(slash + 1) + alike.constFirst(), true};
}

}  // namespace brevolta
