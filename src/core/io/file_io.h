#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <functional>

namespace brevolta {

// Whole-file reads and writes with the program's error messages. A path given as text is
// opened as the system spells it (QFile::encodeName on POSIX, the UTF-16 itself on Windows);
// one given as bytes (a native path) is opened as it stands, so every name the system lists
// opens: on POSIX the file system's bytes in any encoding, on Windows the UTF-16 path written
// as UTF-8 with any unpaired surrogate kept (core/io/wide_path.h). Messages show a path made
// absolute, with the system's separators, its names as nativePathText reads them.

// "Cannot open file "<path>". <reason>" / "Cannot create file "<path>". <reason>".
QString cannotOpenFileMessage(const QString& path, const QString& reason);
QString cannotCreateFileMessage(const QString& path, const QString& reason);

// The system's text for an error code (errno on POSIX, GetLastError() on Windows), e.g. "No
// such file or directory", without a full stop at its end.
QString systemErrorReason(int error);
// The error code of the last call of this thread that failed.
int lastSystemError();

// Reads a whole regular file. Only a regular file is a log: a folder, a pipe or a device
// fails with the open error (opening a pipe would block the program forever). Other
// programs may go on writing while it is read; what was there at the read is what is seen.
QByteArray readWholeFile(const QString& path);
QByteArray readWholeFile(const QByteArray& nativePath);

// Which file a path named when it was opened: a file replaced under the same name, or
// renamed away and another put in its place, has another identity. The device and the inode
// on POSIX, the volume's serial number and the file's index on Windows.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    bool operator==(const FileIdentity&) const = default;
};

// The same read, telling which file was read. opened() is called once the file is open, is
// known to be a regular file and fits in memory, just before its bytes are read: what a
// caller holds only until then (the document a view shows while the next is read) can go
// there, so it is not held beside the new bytes.
QByteArray readWholeFile(const QByteArray& nativePath, FileIdentity& identity,
                         const std::function<void()>& opened = {});

// Opens a native path for reading, going on where a signal broke the open off; returns the
// descriptor or -1 (the error in lastSystemError()). Non-blocking, so that a pipe put at the
// path returns at once instead of stopping the program; the caller checks what it opened.
// Other programs may go on writing, renaming and deleting the file while it is open.
int openForReading(const QByteArray& nativePath);
// Closes what openForReading opened.
void closeFile(int fd);

// Reads into buffer until it is full or the file ends, going on where a signal broke a
// read off; returns the bytes read or -error. With an offset of 0 or more it reads from there,
// so several threads can read pieces of one file at once; the file's own position is then
// left alone on POSIX and moved on Windows.
qsizetype readInto(int fd, char* buffer, qsizetype size, qsizetype offset = -1);

// A native path as the player reads it: each of its names as fileNameText reads it.
QString nativePathText(QByteArrayView nativePath);

// Whether the path names a regular file, or a link to one.
bool isRegularFile(const QByteArray& nativePath);

// Whether nothing is at the path to read: no file, or a link to none. Any other failure to
// look (no right to the folder) is not "missing": reading reports it.
bool isMissingFile(const QString& path);

// A native path as text, for what takes paths as text (a watch on the file); empty where no
// text names it exactly (a name in code page 1251 on Linux).
QString textPath(const QByteArray& nativePath);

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
// the disk made first, so a full disk leaves its old content whole, and its old content kept
// in a journal until the new one is whole, so a crash leaves one or the other. Any other
// failure to make the new file (a full disk, a quota, too many open files) is reported as the
// create error and leaves the target as it was.
//
// A target reached through a symbolic link is the link's target, the link stays; a link in a
// sticky folder that every user may write is followed only where it is the player's or the
// folder owner's, as Linux follows links when opening a file (otherwise the create error
// "Permission denied").
void saveFileSafely(const QString& path, QByteArrayView bytes);
void saveFileSafely(const QByteArray& nativePath, QByteArrayView bytes);

// Where saves in place keep their journals: a folder of the player's alone, made when first
// needed. By default the program's folder in the player's data folder; set it once at start
// (tests: a folder of their own).
void setSaveJournalFolder(const QString& folder);
QString saveJournalFolder();

// Puts back the old content of every target whose save in place was cut short (a crash, a
// kill, a power cut) and removes the journals. Call at start, before any file is read.
void finishInterruptedSaves();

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

}  // namespace brevolta
