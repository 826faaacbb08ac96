#include "core/logview/log_listing.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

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

}  // namespace

void ListLogFiles(const QString& folder, QStringList& names) {
    const QByteArray path = QFile::encodeName(folder);
    DIR* dir = opendir(path.constData());
    if (dir == nullptr) {
        return;
    }
    const int fd = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        if (!hasLogExtension(entry->d_name) || isDirectory(fd, entry)) {
            continue;
        }
        names.append(QFile::decodeName(entry->d_name));
    }
    closedir(dir);
}

}  // namespace brevolta
