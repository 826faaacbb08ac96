#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <sys/types.h>

#include <cstddef>

namespace brevolta {

// Whole-file reads and writes with the program's error messages. Paths are in the
// platform's native form (what QFile::encodeName gives), so every listed name opens.

// "Cannot open file "<path>". <reason>" / "Cannot create file "<path>". <reason>".
QString cannotOpenFileMessage(const QString& path, const QString& reason);
QString cannotCreateFileMessage(const QString& path, const QString& reason);

// The system's text for an errno value, e.g. "No such file or directory".
QString systemErrorReason(int errnoValue);

// Reads a whole regular file. Only a regular file is a log: a folder, a pipe or a device
// fails with the open error (opening a pipe would block the program forever). Other
// programs may go on writing while it is read; what was there at the read is what is seen.
QByteArray readWholeFile(const QString& path);

// Creates the file or empties it, then writes all bytes. Fails with the create error when
// the file cannot be opened for writing, with a write error when a write fails after that.
void writeWholeFile(const QString& path, QByteArrayView bytes);

// Writes the bytes to a new file in the target's folder, flushes it to the disk and only
// then puts it in the target's place, so that a failure at any point leaves an existing
// target exactly as it was. Same errors as writeWholeFile.
void replaceFileSafely(const QString& path, QByteArrayView bytes);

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

// The system calls the writers go through; tests replace them to make a write fail.
using WriteCall = ssize_t (*)(int fd, const void* data, std::size_t size);
using SyncCall = int (*)(int fd);
extern WriteCall writeCall;
extern SyncCall syncCall;

}  // namespace detail

}  // namespace brevolta
