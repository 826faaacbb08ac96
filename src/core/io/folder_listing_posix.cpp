// Listing a folder on Linux and the other POSIX systems.
#include "core/io/folder_listing.h"

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace brevolta::os {

namespace {

// A folder, or a link to one.
bool isFolder(int dirFd, const dirent* entry) {
#ifdef _DIRENT_HAVE_D_TYPE
    if (entry->d_type == DT_DIR) {
        return true;
    }
    // Other types are settled without a stat; a link needs its target looked at, and DT_UNKNOWN
    // means the file system gave no type.
    if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) {
        return false;
    }
#endif
    struct stat st {};
    // Flags of 0 follow links; a dangling link fails here and so is listed as a file name.
    if (::fstatat(dirFd, entry->d_name, &st, 0) != 0) {
        return false;
    }
    return S_ISDIR(st.st_mode);
}

}  // namespace

QByteArrayList fileNamesIn(const QByteArray& folder,
                           const std::function<bool(QByteArrayView name)>& keep) {
    QByteArrayList found;
    DIR* dir = ::opendir(folder.constData());
    if (dir == nullptr) {
        return found;
    }
    const int fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArrayView name(entry->d_name);
        // keep runs first, so a name it rejects never costs a stat.
        if (name != "." && name != ".." && keep(name) && !isFolder(fd, entry)) {
            // Copied, because the next readdir may overwrite the entry.
            found.append(name.toByteArray());
        }
    }
    ::closedir(dir);
    return found;
}

bool nothingAt(const QByteArray& nativePath) {
    struct stat st {};
    // lstat does not follow links, so a dangling link counts as something; errors other than
    // ENOENT, such as EACCES, give false.
    return ::lstat(nativePath.constData(), &st) != 0 && errno == ENOENT;
}

}  // namespace brevolta::os
