// The file system's notices on Linux: one inotify queue, with a watch on the file and one on
// its folder for the file's own name, read when the event loop sees the queue readable.
#include "platform/file_notices.h"

#include <QPointer>
#include <QSocketNotifier>

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace brevolta {

namespace {

constexpr std::uint32_t kFileEvents = IN_MODIFY | IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF;
constexpr std::uint32_t kFolderEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

}  // namespace

struct FileNotices::Private {
    std::function<void()> noticed;
    int queue = -1;
    int fileWatch = -1;
    int folderWatch = -1;
    QByteArray path;
    QByteArray name;  // the file's name in its folder
    std::unique_ptr<QSocketNotifier> reader;
    QPointer<QSocketNotifier> retired;  // a reader stopped, until the event loop deletes it

    void addFileWatch() { fileWatch = ::inotify_add_watch(queue, path.constData(), kFileEvents); }

    // Every event queued; true when one is about the file.
    bool readEvents() {
        bool aboutTheFile = false;
        alignas(inotify_event) std::array<char, std::size_t{16} * 1024> buffer;
        for (;;) {
            const ssize_t got = ::read(queue, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                return aboutTheFile;
            }
            for (ssize_t at = 0; at < got;) {
                inotify_event event{};
                std::memcpy(&event, buffer.data() + at, sizeof event);
                const char* eventName = buffer.data() + at + sizeof event;
                at += static_cast<ssize_t>(sizeof event + event.len);
                if (event.mask & IN_Q_OVERFLOW) {
                    // Events were lost: any of them may have been the file's.
                    aboutTheFile = true;
                } else if (event.wd == fileWatch) {
                    aboutTheFile = true;
                    if (event.mask & IN_IGNORED) {
                        fileWatch = -1;
                    }
                } else if (event.wd == folderWatch) {
                    if (event.mask & IN_IGNORED) {
                        folderWatch = -1;
                    }
                    // The folder itself gone or moved, or the file's own name made, deleted
                    // or moved.
                    aboutTheFile = aboutTheFile ||
                                   (event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) ||
                                   (event.len > 0 && name == QByteArray(eventName));
                }
            }
        }
    }
};

FileNotices::FileNotices(std::function<void()> noticed) : d_(std::make_unique<Private>()) {
    d_->noticed = std::move(noticed);
}

FileNotices::~FileNotices() {
    stop();
    delete d_->retired;
}

bool FileNotices::watch(const QByteArray& nativePath) {
    stop();
    const qsizetype slash = nativePath.lastIndexOf('/');
    const QByteArray folder = slash < 0    ? QByteArray(".")
                              : slash == 0 ? QByteArray("/")
                                           : nativePath.first(slash);
    d_->name = nativePath.mid(slash + 1);
    d_->path = nativePath;
    if (d_->name.isEmpty()) {
        return false;
    }
    d_->queue = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (d_->queue < 0) {
        return false;
    }
    d_->folderWatch =
        ::inotify_add_watch(d_->queue, folder.constData(), kFolderEvents | IN_ONLYDIR);
    d_->addFileWatch();
    if (d_->folderWatch < 0 && d_->fileWatch < 0) {
        stop();
        return false;
    }
    d_->reader = std::make_unique<QSocketNotifier>(d_->queue, QSocketNotifier::Read);
    QObject::connect(d_->reader.get(), &QSocketNotifier::activated, d_->reader.get(), [this] {
        if (d_->readEvents()) {
            d_->noticed();
        }
    });
    // Without the folder's watch a file made again at the name would go unseen.
    return d_->folderWatch >= 0;
}

void FileNotices::stop() {
    if (d_->reader) {
        // Stopped from inside its own notice, maybe: the reader goes once that has returned.
        d_->reader->setEnabled(false);
        d_->retired = d_->reader.release();
        d_->retired->deleteLater();
    }
    if (d_->queue >= 0) {
        ::close(d_->queue);
    }
    d_->queue = -1;
    d_->fileWatch = -1;
    d_->folderWatch = -1;
    d_->path.clear();
    d_->name.clear();
}

bool FileNotices::renew() {
    if (d_->queue < 0) {
        return false;
    }
    if (d_->fileWatch < 0) {
        d_->addFileWatch();
    }
    return d_->folderWatch >= 0;
}

}  // namespace brevolta
