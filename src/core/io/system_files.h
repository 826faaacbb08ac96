#pragma once

#include "core/io/file_io.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>

// The system's side of the file layer: paths, opening, looking at, reading and writing files,
// in the system's own terms. system_files_posix.cpp and system_files_windows.cpp implement it;
// file_io.cpp does the byte work on top of it, the same on both.
//
// Descriptors are ints on both systems (on Windows the C runtime's, each over a handle of its
// own), so that what holds one needs no type of the system's. Every call goes on by itself
// where a signal broke it off.
namespace brevolta::os {

// An error as the system names it: errno on POSIX, GetLastError() on Windows; 0 is none.
using Error = int;

// The error of the last call that failed in this thread.
Error lastError();
// The system's text for an error, without a full stop at its end.
QString errorReason(Error error);

// Errors the file layer reports of its own accord, each as the system itself would name it.
Error folderError();     // a folder where a file was asked for
Error memoryError();     // more than the machine could hold
Error nameTakenError();  // a new file's name was taken
Error accessError();     // refused by the rights
Error ioError();         // the device failed

// Why a folder gives no new file to a process that may still write a file in it: its rights,
// or an attribute or a rule of the file system. Any other failure (a full disk, a quota, too
// many open files, an input/output error) would hit the target too.
bool refusesNewFiles(Error error);
bool isNameTaken(Error error);
bool isMissing(Error error);
// A call a signal broke off, to be made again (POSIX only).
bool isInterrupted(Error error);

// --- Paths -------------------------------------------------------------------------------
// A native path is bytes: on POSIX the file system's own, on Windows the UTF-16 path written
// as UTF-8 (unpaired surrogates kept, so that every name the system lists comes back).

QByteArray nativePath(const QString& path);
// The reverse, as near as text comes: QFile::decodeName on POSIX, the UTF-16 on Windows.
QString pathText(const QByteArray& nativePath);
// The path as messages show it: made absolute, with the system's separators.
QString shownPath(const QString& path);
bool isSeparator(char c);
// The folder part of an absolute path, without its last separator unless it is a root.
QByteArray folderOf(const QByteArray& absolutePath);
QByteArray absolutePath(const QByteArray& nativePath);

// --- Files -------------------------------------------------------------------------------

enum class Kind { Regular, Folder, Other };

struct FileStatus {
    Kind kind = Kind::Other;
    std::int64_t size = 0;
    FileIdentity identity;
    // The names the file has; more than one where it is linked from elsewhere.
    std::int64_t links = 1;
    // When the file was made, in the system's own units; 0 where the file system does not
    // say. Tells a file from one made later that got its inode number again.
    std::int64_t created = 0;
    // POSIX only (0 on Windows): the mode bits, the owner and the group.
    std::uint32_t mode = 0;
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
};

// How a file open for reading lets other programs at it.
enum class Sharing {
    // Others may go on writing it, renaming or deleting it (a look at a followed file).
    LetOthersWrite,
    // Writing by others is refused while it is open (a log being loaded). POSIX has no such
    // refusal: there others always may write.
    DenyWriters,
};

// Each returns a descriptor, or -1 with lastError() set. Nothing blocks: a pipe put at the
// path opens at once (for writing, only where a reader waits) and the caller checks the kind.
int openForReading(const QByteArray& nativePath, Sharing sharing);
// For writing in place: neither made nor emptied.
int openExisting(const QByteArray& nativePath);
// Made, or emptied when it exists.
int createOrEmpty(const QByteArray& nativePath);

void close(int fd);
// Closes, telling whether the system reported a late error (a full disk on a network file).
Error closeReporting(int fd);

// One read: the bytes read (0 at the end), or -1 with lastError(). With an offset of 0 or more
// it reads from there; on POSIX the file's own position then stays where it was.
std::int64_t read(int fd, char* buffer, std::int64_t size, std::int64_t offset);

bool status(int fd, FileStatus& status);
// The status of what a path finally names, links followed.
bool statusOfPath(const QByteArray& nativePath, FileStatus& status);
Error seek(int fd, std::int64_t offset);
Error truncate(int fd, std::int64_t size);

Error removeFile(const QByteArray& nativePath);
// Renames a file, over one that has the new name.
Error renameFile(const QByteArray& from, const QByteArray& to);
// Makes a folder for the player alone, and the missing ones above it.
Error makePrivateFolder(const QByteArray& nativePath);
// Makes what was renamed or removed in the folder lasting (nothing to do on Windows).
void syncFolder(const QByteArray& nativePath);

// --- Calls a test can make fail ----------------------------------------------------------
// The calls where a write fails in ways a test cannot bring about for real: a full disk, a
// flush that fails, a file system that reserves no room, a folder that refuses a new file.
// The file layer makes them through systemCalls(); the base class makes the system's own.

class SystemCalls {
public:
    virtual ~SystemCalls() = default;
    // One write at the file's position: the bytes written, or -1 with error set.
    virtual std::int64_t write(int fd, const char* data, std::int64_t size, Error& error);
    // Flushes the file to the disk; a file system that cannot flush is no error.
    virtual Error sync(int fd);
    // Reserves room for size bytes without changing the file's size.
    virtual Error reserve(int fd, std::int64_t size);
    // Makes a new file for writing that must not exist yet, with the POSIX mode given (the
    // umask applies; Windows has none); -1 with error set.
    virtual int createNew(const QByteArray& nativePath, std::uint32_t mode, Error& error);
    // The same for a file without a name in the folder; -1 with error set, noUnnamedFiles()
    // where the system or the file system has none.
    virtual int createUnnamed(const QByteArray& folder, std::uint32_t mode, Error& error);
    // The most one load may hold: everything the machine could hold at once, its memory and
    // the room to page it out.
    virtual std::uint64_t memoryLimit();
};

SystemCalls& systemCalls();
// Writes all bytes through systemCalls(), going on after short and broken-off writes.
Error writeAll(int fd, const char* data, std::int64_t size);
// Whether reserve() failed only because the file system cannot reserve room that way.
bool cannotReserve(Error error);
// The error of createUnnamed() on a system or a file system without unnamed files.
Error noUnnamedFiles();

// While one lives, the file layer's calls go to the given ones (for tests).
class ScopedSystemCalls {
public:
    explicit ScopedSystemCalls(SystemCalls& calls);
    ~ScopedSystemCalls();
    ScopedSystemCalls(const ScopedSystemCalls&) = delete;
    ScopedSystemCalls& operator=(const ScopedSystemCalls&) = delete;

private:
    SystemCalls* saved_;
};

}  // namespace brevolta::os
