#include "platform/file_watch.h"

#include "platform/error_boundary.h"

namespace brevolta {

FileWatch::FileWatch(QObject* parent)
    : QObject(parent), notices_([this] { runGuarded([this] { noticed(); }); }) {
    connectGuarded(&timer_, &QTimer::timeout, this, &FileWatch::noticed);
}

void FileWatch::watch(const QByteArray& nativePath) {
    if (nativePath == path_ && isWatching()) {
        return;
    }
    stop();
    path_ = nativePath;
    setHasNotices(notices_.watch(nativePath));
    timer_.start();
}

void FileWatch::stop() {
    timer_.stop();
    notices_.stop();
    path_.clear();
    hasNotices_ = false;
}

void FileWatch::noticed() {
    // A file deleted or renamed drops out of the notices; one made again at the path is
    // watched again.
    setHasNotices(notices_.renew());
    Q_EMIT changed();
}

void FileWatch::setHasNotices(bool has) {
    hasNotices_ = has;
    timer_.setInterval(has ? kLookInterval : kLookIntervalWithoutNotices);
}

}  // namespace brevolta
