#include "platform/file_watch.h"

#include <QFile>
#include <QFileInfo>

namespace brevolta {

FileWatch::FileWatch(QObject* parent) : QObject(parent) {
    timer_.setInterval(kLookInterval);
    connect(&timer_, &QTimer::timeout, this, [this] {
        renew();
        Q_EMIT changed();
    });
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] {
        renew();
        Q_EMIT changed();
    });
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
        renew();
        Q_EMIT changed();
    });
}

void FileWatch::watch(const QByteArray& nativePath) {
    if (nativePath == path_ && isWatching()) {
        return;
    }
    stop();
    path_ = nativePath;
    const QString name = QFile::decodeName(nativePath);
    // A name that is not in the system's encoding does not come back the same from text.
    name_ = QFile::encodeName(name) == nativePath ? name : QString();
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

void FileWatch::renew() {
    if (!name_.isEmpty() && !watcher_.files().contains(name_) && QFileInfo::exists(name_)) {
        watcher_.addPath(name_);
    }
}

}  // namespace brevolta
