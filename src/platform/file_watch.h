#pragma once

#include "platform/file_notices.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

namespace brevolta {

// Says when a file may have changed: at the file system's notices for the file and for its
// name in its folder, and at a look now and then besides: once a second where the notices
// come (a network folder does not tell of every change), and every few milliseconds where
// the system gives none (its limit of notice queues reached), so a line the game writes still
// shows at once. What changed is for the caller to find out.
class FileWatch : public QObject {
    Q_OBJECT

public:
    static constexpr int kLookInterval = 1000;
    static constexpr int kLookIntervalWithoutNotices = 20;

    explicit FileWatch(QObject* parent = nullptr);

    // Watches the file at a native path (the file system's own bytes), in place of any other.
    void watch(const QByteArray& nativePath);
    void stop();
    bool isWatching() const { return timer_.isActive(); }
    // Whether the file system's notices come for the file watched.
    bool hasNotices() const { return hasNotices_; }

Q_SIGNALS:
    void changed();

private:
    // A notice or a look.
    void noticed();
    void setHasNotices(bool has);

    FileNotices notices_;
    QTimer timer_;
    QByteArray path_;
    bool hasNotices_ = false;
};

}  // namespace brevolta
