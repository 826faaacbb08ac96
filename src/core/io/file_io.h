#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <sys/types.h>

#include <cstddef>
#include <functional>

namespace brevolta {

// Whole-file reads and writes with the program's error messages. A path given as text is
// opened as QFile::encodeName makes it; one given as bytes (a native path) is opened as it
// stands, so a name in any encoding opens, and messages show it as nativePathText does.

// "Cannot open file "<path>". <reason>" / "Cannot create file "<path>". <reason>".
QString cannotOpenFileMessage(const QString& path, const QString& reason);
QString cannotCreateFileMessage(const QString& path, const QString& reason);

// The system's text for an errno value, e.g. "No such file or directory".
QString systemErrorReason(int errnoValue);

// Reads a whole regular file. Only a regular file is a log: a folder, a pipe or a device
// fails with the open error (opening a pipe would block the program forever). Other
// programs may go on writing while it is read; what was there at the read is what is seen.
QByteArray readWholeFile(const QString& path);
QByteArray readWholeFile(const QByteArray& nativePath);

// Which file a path named when it was opened: a file replaced under the same name, or
// renamed away and another put in its place, has another identity.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;

    bool operator==(const FileIdentity&) const = default;
};

// The same read, telling which file was read. opened() is called once the file is open, is
// known to be a regular file and fits in memory, just before its bytes are read: what a
// caller holds only until then (the document a view shows while the next is read) can go
// there, so it is not held beside the new bytes.
QByteArray readWholeFile(const QByteArray& nativePath, FileIdentity& identity,
                         const std::function<void()>& opened = {});

// Opens a native path for reading, going on where a signal broke the open off; returns the
// descriptor or -1 with errno set. Non-blocking, so that a pipe put at the path returns at
// once instead of stopping the program; the caller checks what it opened.
int openForReading(const QByteArray& nativePath);

// Reads into buffer until it is full or the file ends, going on where a signal broke a
// read off; returns the bytes read or -errno. With an offset of 0 or more it reads from there
// and leaves the file's own position alone, so several threads can read pieces of one file
// at once.
qsizetype readInto(int fd, char* buffer, qsizetype size, qsizetype offset = -1);

// A native path as the player reads it: each of its names as fileNameText reads it.
QString nativePathText(QByteArrayView nativePath);

// Whether the path names a regular file, or a link to one.
bool isRegularFile(const QByteArray& nativePath);

// Creates the file or empties it, then writes all bytes. Fails with the create error when
// the file cannot be opened for writing, with a write error when a write fails after that.
void writeWholeFile(const QString& path, QByteArrayView bytes);

// Writes the bytes to a new file in the target's folder, flushes it to the disk and only
// then puts it in the target's place, so that a failure at any point leaves an existing
// target exactly as it was. Same errors as writeWholeFile; a folder the process may not
// create a file in fails with the create error.
void replaceFileSafely(const QString& path, QByteArrayView bytes);

// The same for a file the player saves, which no valid target refuses: where the folder
// refuses the player a new file (its rights, a sticky folder) or a new file should not take
// the target's place (a target with other hard links, which must keep seeing it), the
// existing target is written in place once the whole new content is ready, with its room on
// the disk made first, so a full disk leaves its old content whole. Any other failure to make
// the new file (a full disk, a quota, too many open files) is reported as the create error
// and leaves the target as it was.
void saveFileSafely(const QString& path, QByteArrayView bytes);
void saveFileSafely(const QByteArray& nativePath, QByteArrayView bytes);

// "Cannot write to file "<path>". <reason>".
QString cannotWriteFileMessage(const QString& path, const QString& reason);

// Writes a file piece by piece through a buffer, so a large text needs no second copy in
// memory. The constructor creates or empties the file (the create error); write() and
// finish() fail with the write error. A writer dropped before finish() just closes.
class FileWriter {
public:
    explicit FileWriter(const QString& path);
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    void write(QByteArrayView bytes);
    void finish();

private:
    void flushBuffer();

    QString path_;
    int fd_ = -1;
    QByteArray buffer_;
};

namespace detail {

// The system calls the readers and writers go through; tests replace them to make a call
// fail.
using WriteCall = ssize_t (*)(int fd, const void* data, std::size_t size);
using SyncCall = int (*)(int fd);
using OpenCall = int (*)(const char* name, int flags, mode_t mode);
using FallocateCall = int (*)(int fd, int mode, off_t offset, off_t length);
extern WriteCall writeCall;
extern SyncCall syncCall;
extern OpenCall openCall;
extern FallocateCall fallocateCall;

}  // namespace detail

}  // namespace brevolta
