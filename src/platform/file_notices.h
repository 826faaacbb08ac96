#pragma once

#include <QByteArray>

#include <functional>
#include <memory>

namespace brevolta {

// The file system's notices of changes to one file: to its bytes and to its name in its
// folder (made, deleted, moved onto or away). Changes to the folder's other files are not
// told. One kind of notices for each kind of system behind this.
class FileNotices {
public:
    // noticed is called on the thread that made the object, from its event loop, once for
    // every batch of notices.
    explicit FileNotices(std::function<void()> noticed);
    ~FileNotices();
    FileNotices(const FileNotices&) = delete;
    FileNotices& operator=(const FileNotices&) = delete;

    // Starts the notices for the file at a native path (the file system's own bytes), in
    // place of any other; the file need not exist yet. False when the system gives none for
    // it (its limit of notice queues or watches reached, a name it cannot take): then only a
    // look at the file tells what changed.
    bool watch(const QByteArray& nativePath);
    void stop();
    // After a notice: a file made again at the name is watched again. Whether the notices
    // still come.
    bool renew();

private:
    struct Private;
    std::unique_ptr<Private> d_;
};

}  // namespace brevolta
