// The file system's notices on Windows, through Qt's watcher: the file and its folder, whose
// notices say a file there was made, deleted or renamed.
#include "platform/file_notices.h"

#include "core/io/file_io.h"

#include <QFileInfo>
#include <QFileSystemWatcher>

namespace brevolta {

struct FileNotices::Private {
    std::function<void()> noticed;
    QFileSystemWatcher watcher;
    QString name;  // the path as the notices take it
};

FileNotices::FileNotices(std::function<void()> noticed) : d_(std::make_unique<Private>()) {
    d_->noticed = std::move(noticed);
    QObject::connect(&d_->watcher, &QFileSystemWatcher::fileChanged, &d_->watcher,
                     [this] { d_->noticed(); });
    QObject::connect(&d_->watcher, &QFileSystemWatcher::directoryChanged, &d_->watcher,
                     [this] { d_->noticed(); });
}

FileNotices::~FileNotices() = default;

bool FileNotices::watch(const QByteArray& nativePath) {
    stop();
    // A name that is not in the system's encoding has no text to watch it by.
    const QString name = textPath(nativePath);
    if (name.isEmpty()) {
        return false;
    }
    d_->name = name;
    if (!d_->watcher.addPath(QFileInfo(name).absolutePath())) {
        d_->name.clear();
        return false;
    }
    renew();
    return true;
}

void FileNotices::stop() {
    const QStringList watched = d_->watcher.files() + d_->watcher.directories();
    if (!watched.isEmpty()) {
        d_->watcher.removePaths(watched);
    }
    d_->name.clear();
}

bool FileNotices::renew() {
    if (d_->name.isEmpty()) {
        return false;
    }
    if (!d_->watcher.files().contains(d_->name) && QFileInfo::exists(d_->name)) {
        d_->watcher.addPath(d_->name);
    }
    return true;
}

}  // namespace brevolta
