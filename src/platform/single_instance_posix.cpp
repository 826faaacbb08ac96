#include "platform/single_instance.h"

#include "platform/program_folders.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QSocketNotifier>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <memory>

namespace brevolta {

namespace {

constexpr char kShowRequest[] = "show\n";

int retryOnSignal(const auto& call) {
    int rc = -1;
    do {
        rc = call();
    } while (rc < 0 && errno == EINTR);
    return rc;
}

// The folder made for the player alone, or an empty path where it cannot be had: one that
// another user made (in a cache folder that others may write), or a link, is none of ours.
QString privateFolder() {
    const QString folder = instanceFolder();
    if (!makePrivateFolder(folder)) {
        return {};
    }
    const QByteArray path = QFile::encodeName(folder);
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::geteuid()) {
        return {};
    }
    // Ours but open to others (made by hand, an older version): closed again.
    if ((info.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0) {
        return {};
    }
    return folder;
}

bool socketAddress(const QString& path, sockaddr_un& address) {
    const QByteArray encoded = QFile::encodeName(path);
    address = {};
    address.sun_family = AF_UNIX;
    if (encoded.size() >= static_cast<qsizetype>(sizeof(address.sun_path))) {
        return false;  // too long for a socket's name: no show requests, the guard still holds
    }
    std::memcpy(address.sun_path, encoded.constData(), static_cast<std::size_t>(encoded.size()));
    return true;
}

QString socketPath(const QString& folder, const QString& name) {
    return QDir(folder).filePath(name + QStringLiteral(".socket"));
}

// The holder's listening socket, made as soon as the guard is taken so that a start right
// after this one finds it; its connections wait until the event loop takes them.
int listenForShowRequests(const QString& folder, const QString& name) {
    sockaddr_un address{};
    if (!socketAddress(socketPath(folder, name), address)) {
        return -1;
    }
    // The name a holder killed before left behind. Only the guard's holder gets here, and only
    // the player can write into the folder.
    ::unlink(address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(fd, 8) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

InstanceMutex::~InstanceMutex() {
    for (const qintptr fd : {lock_, showChannel_}) {
        if (fd != kNone) {
            ::close(static_cast<int>(fd));
        }
    }
}

QString instanceFolder() {
    return playersRuntimeFolder(QProcessEnvironment::systemEnvironment()) +
           QStringLiteral("/brevolta");
}

bool IsAlreadyRunning(InstanceMutex& mutex, const QString& name) {
    if (mutex.isHeld()) {
        return false;
    }
    const QString folder = privateFolder();
    if (folder.isEmpty()) {
        return false;  // no guard at all: start anyway
    }
    const QByteArray path =
        QFile::encodeName(QDir(folder).filePath(name + QStringLiteral(".lock")));
    // The file is never removed: unlinking it would let a new instance lock a fresh file
    // while an old one still holds the removed one.
    const int fd = retryOnSignal(
        [&] { return ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600); });
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid()) {
        ::close(fd);
        return false;
    }
    if (retryOnSignal([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) == 0) {
        // Kept open until the process ends; the system drops the lock with it.
        mutex.lock_ = fd;
        const int channel = listenForShowRequests(folder, name);
        if (channel >= 0) {
            mutex.showChannel_ = channel;
        }
        return false;
    }
    const bool heldByAnother = errno == EWOULDBLOCK;
    ::close(fd);
    return heldByAnother;
}

bool askRunningInstanceToShow(const QString& name) {
    sockaddr_un address{};
    if (!socketAddress(socketPath(instanceFolder(), name), address)) {
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    bool sent = false;
    if (retryOnSignal([&] {
            return ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
        }) == 0) {
        const auto length = static_cast<ssize_t>(sizeof(kShowRequest) - 1);
        sent = retryOnSignal([&] {
                   return static_cast<int>(
                       ::send(fd, kShowRequest, sizeof(kShowRequest) - 1, MSG_NOSIGNAL));
               }) == length;
    }
    ::close(fd);
    return sent;
}

ShowRequests::ShowRequests(InstanceMutex& mutex, QObject* parent) : QObject(parent) {
    if (mutex.showChannel_ == InstanceMutex::kNone) {
        return;
    }
    const int server = static_cast<int>(mutex.showChannel_);
    listening_ = true;
    auto* incoming = new QSocketNotifier(server, QSocketNotifier::Read, this);
    connect(incoming, &QSocketNotifier::activated, this, [this, server] {
        const int client = ::accept4(server, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client >= 0) {
            readRequest(client);
        }
    });
}

void ShowRequests::readRequest(int client) {
    auto* readable = new QSocketNotifier(client, QSocketNotifier::Read, this);
    auto received = std::make_shared<QByteArray>();
    connect(readable, &QSocketNotifier::activated, this, [this, client, readable, received] {
        char buffer[64];
        const ssize_t got = ::recv(client, buffer, sizeof(buffer), 0);
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
            return;
        }
        if (got > 0) {
            received->append(buffer, got);
        }
        // A request is one short line; anything else, or the end, closes the connection.
        const bool complete = received->endsWith('\n');
        if (got <= 0 || complete || received->size() > 64) {
            if (*received == kShowRequest) {
                Q_EMIT showRequested();
            }
            readable->setEnabled(false);
            readable->deleteLater();
            ::close(client);
        }
    });
}

ShowRequests::~ShowRequests() = default;

}  // namespace brevolta
