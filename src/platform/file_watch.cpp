#include "platform/file_watch.h"

#include "core/io/file_io.h"
#include "platform/error_boundary.h"

#include <QFile>
#include <QFileInfo>

namespace brevolta {

FileWatch::FileWatch(QObject* parent) : QObject(parent) {
    timer_.setInterval(kLookInterval);
    connectGuarded(&timer_, &QTimer::timeout, this, &FileWatch::noticed);
    connectGuarded(&watcher_, &QFileSystemWatcher::fileChanged, this, &FileWatch::noticed);
    connectGuarded(&watcher_, &QFileSystemWatcher::directoryChanged, this, &FileWatch::noticed);
}

void FileWatch::watch(const QByteArray& nativePath) {
    if (nativePath == path_ && isWatching()) {
        return;
    }
    stop();
    path_ = nativePath;
    // A name that is not in the system's encoding has no text to watch it by.
    name_ = textPath(nativePath);
    if (!name_.isEmpty()) {
        watcher_.addPath(QFileInfo(name_).absolutePath());
    }
    renew();
    timer_.start();
}

void FileWatch::stop() {
    timer_.stop();
    const QStringList watched = watcher_.files() + watcher_.directories();
    if (!watched.isEmpty()) {
        watcher_.removePaths(watched);
    }
    path_.clear();
    name_.clear();
}

void FileWatch::noticed() {
    renew();
    Q_EMIT changed();
}

void FileWatch::renew() {
    if (!name_.isEmpty() && !watcher_.files().contains(name_) && QFileInfo::exists(name_)) {
        watcher_.addPath(name_);
    }
}

}  // namespace brevolta
