#pragma once

#include "core/io/system_files.h"

#include <QByteArray>
#include <QByteArrayView>

// The system's side of saving a file whole: which file a save replaces, and the new file that
// takes its place. file_replacement_posix.cpp and file_replacement_windows.cpp implement it.
namespace brevolta::os {

// The file a save writes, as the path finally names it.
struct Replaced {
    QByteArray path;  // absolute, links followed
    bool exists = false;
    FileStatus status;
};

// Finds the file an absolute path names, following links as opening the path for writing
// would: on POSIX a link in a sticky folder that every user may write is followed only where
// it is the player's or the folder owner's (Linux's protected_symlinks rule), else the error
// is accessError(), as the system's own open gives. A path where nothing is yet names a new
// file.
Error findReplaced(const QByteArray& absolutePath, Replaced& replaced);

// Whether this process may write the existing file: its rights, a read-only attribute.
Error checkWritable(const Replaced& replaced);

// A new file in the folder of the file it is to replace, which takes that file's place only
// when committed and is removed in every other case, a crash or a kill included where the
// system allows (an unnamed file on Linux, a file marked for deletion on Windows).
class TemporaryFile {
public:
    TemporaryFile() = default;
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Makes it, with the mode and the owner of an existing target where the system has them.
    Error create(const Replaced& target);
    int fd() const { return fd_; }
    // Flushes it to the disk and puts it in the target's place; once that went well there is
    // nothing left to remove.
    Error commit(const Replaced& target);

private:
    void remove();

    int fd_ = -1;
    // Empty while it has no name.
    QByteArray name_;
};

// The name of a temporary file of this program's in the folder, a new one each time: short,
// so that it fits in any folder the target's own name fits in.
QByteArray temporaryName(const QByteArray& folder);
bool isTemporaryName(QByteArrayView name);

// Removes the temporary files of this program's own that a save cut short (a crash, a kill)
// left in the folder: those of the player's that no running save holds.
void removeStaleTemporaries(const QByteArray& folder);

}  // namespace brevolta::os
