#include "platform/termination_signals.h"

#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

namespace brevolta {

namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};

// The end the handler writes into; -1 while no object listens. An int read and written whole
// is all an asynchronous signal handler may touch.
std::atomic<int> writeEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

// Only async-signal-safe calls here: one write() of the signal's number, errno kept for the
// code the signal interrupted. A full pipe drops the byte: so many requests to end are one.
void onTerminationSignal(int signalNumber) {
    const int savedErrno = errno;
    const int fd = writeEnd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(signalNumber);
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

}  // namespace

struct TerminationSignals::Listener {
    std::array<int, 2> fds{-1, -1};  // [0] read by the event loop, [1] written by the handler
    // What each signal did before; only those taken are given back.
    std::array<struct sigaction, kSignals.size()> previous{};
    std::array<bool, kSignals.size()> taken{};
    std::unique_ptr<QSocketNotifier> notifier;

    ~Listener() {
        notifier.reset();
        for (std::size_t i = 0; i < kSignals.size(); ++i) {
            if (taken[i]) {
                ::sigaction(kSignals[i], &previous[i], nullptr);
            }
        }
        if (writeEnd.load() == fds[1]) {
            writeEnd.store(-1);
        }
        for (const int fd : fds) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
};

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    if (writeEnd.load() >= 0) {
        return;  // another object holds the signals
    }
    auto listener = std::make_unique<Listener>();
    // Both ends close on exec, so a program started from here inherits neither. Neither
    // blocks: the handler must never wait, and the event loop reads until nothing is left.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0,
                     listener->fds.data()) != 0) {
        listener->fds = {-1, -1};
        return;
    }
    writeEnd.store(listener->fds[1]);

    // Both before the first signal can come: the notifier sees a byte written before the
    // event loop runs as soon as it does.
    listener->notifier = std::make_unique<QSocketNotifier>(static_cast<qintptr>(listener->fds[0]),
                                                           QSocketNotifier::Read);
    connect(listener->notifier.get(), &QSocketNotifier::activated, this, [this] {
        std::array<unsigned char, 64> bytes{};
        for (;;) {
            const ssize_t count = ::read(listener_->fds[0], bytes.data(), bytes.size());
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                break;
            }
            for (ssize_t i = 0; i < count; ++i) {
                Q_EMIT received(bytes[static_cast<std::size_t>(i)]);
            }
        }
    });

    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    ::sigemptyset(&action.sa_mask);
    // System calls the signal interrupts go on where they can, in Qt's threads too.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        struct sigaction& before = listener->previous[i];
        if (::sigaction(kSignals[i], nullptr, &before) != 0) {
            continue;
        }
        // A signal the program was started with ignored stays ignored: `nohup` leaves SIGHUP
        // so, a shell's background job SIGINT.
        if (before.sa_handler == SIG_IGN) {
            continue;
        }
        listener->taken[i] = ::sigaction(kSignals[i], &action, nullptr) == 0;
    }
    listener_ = std::move(listener);
}

TerminationSignals::~TerminationSignals() = default;

bool TerminationSignals::isListening() const {
    return listener_ != nullptr;
}

}  // namespace brevolta
