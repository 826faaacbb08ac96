#include "core/io/fresh_file.h"

#include "core/base/app_error.h"
#include "core/io/file_io.h"

#include <QFileInfo>

namespace brevolta {

namespace {

// Another program may put something under the name again between its removal and the new
// file; after a few rounds of that the name is given up.
constexpr int kAttempts = 4;

}  // namespace

FreshFile::FreshFile(const QString& path) : path_(path), file_(path) {
    QString reason;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // Made only where nothing has the name: an existing file is not emptied, and a link
        // there, even one to nowhere, is not followed.
        if (file_.open(QIODevice::ReadWrite | QIODevice::NewOnly)) {
            return;
        }
        reason = file_.errorString();
        const QFileInfo existing(path_);
        if (!existing.exists() && !existing.isSymLink()) {
            // Nothing has the name: the folder refuses the file, or is not there.
            break;
        }
        // The name itself goes, never what a link names.
        QFile old(path_);
        if (!old.remove()) {
            reason = old.errorString();
            break;
        }
    }
    throw AppError(cannotCreateFileMessage(path_, reason));
}

void FreshFile::write(QByteArrayView bytes) {
    if (file_.write(bytes.data(), bytes.size()) != bytes.size() || !file_.flush()) {
        throw AppError(cannotWriteFileMessage(path_, file_.errorString()));
    }
}

QByteArray FreshFile::readBack() {
    if (!file_.seek(0)) {
        throw AppError(cannotOpenFileMessage(path_, file_.errorString()));
    }
    QByteArray bytes = file_.readAll();
    if (file_.error() != QFileDevice::NoError) {
        throw AppError(cannotOpenFileMessage(path_, file_.errorString()));
    }
    return bytes;
}

void FreshFile::remove() {
    file_.remove();
}

}  // namespace brevolta
