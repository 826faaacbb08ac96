#pragma once

#include <QByteArray>
#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

namespace brevolta {

// Says when a file may have changed: at the file system's notices for the file and its
// folder, and once a second besides, where notices do not come (network folders, a name the
// notices cannot be asked for). What changed is for the caller to find out.
class FileWatch : public QObject {
    Q_OBJECT

public:
    static constexpr int kLookInterval = 1000;

    explicit FileWatch(QObject* parent = nullptr);

    // Watches the file at a native path (the file system's own bytes), in place of any other.
    void watch(const QByteArray& nativePath);
    void stop();
    bool isWatching() const { return timer_.isActive(); }

Q_SIGNALS:
    void changed();

private:
    // A notice or the once-a-second look.
    void noticed();
    // A file deleted or renamed drops out of the notices; one made again at the path is
    // watched again.
    void renew();

    QFileSystemWatcher watcher_;
    QTimer timer_;
    QByteArray path_;
    QString name_;  // the path as the notices take it, or empty when they cannot
};

}  // namespace brevolta
