#include "platform/single_instance.h"

#include <QWinEventNotifier>

#include <windows.h>

#include <string>

namespace brevolta {

namespace {

// Named objects of the logon session: other sessions, other users' included, have their own.
std::wstring sessionName(const QString& name) {
    return (QStringLiteral("Local\\") + name).toStdWString();
}

std::wstring showEventName(const QString& name) {
    return sessionName(name + QStringLiteral(".Show"));
}

HANDLE handleOf(qintptr value) {
    return reinterpret_cast<HANDLE>(value);
}

}  // namespace

InstanceMutex::~InstanceMutex() {
    for (const qintptr handle : {lock_, showChannel_}) {
        if (handle != kNone) {
            ::CloseHandle(handleOf(handle));
        }
    }
}

QString instanceFolder() {
    return {};
}

bool IsAlreadyRunning(InstanceMutex& mutex, const QString& name) {
    if (mutex.isHeld()) {
        return false;
    }
    // Creating and finding it taken are one step: ERROR_ALREADY_EXISTS.
    HANDLE lock = ::CreateMutexW(nullptr, FALSE, sessionName(name).c_str());
    if (!lock) {
        return false;  // no guard at all (refused access included): start anyway
    }
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(lock);
        return true;
    }
    mutex.lock_ = reinterpret_cast<qintptr>(lock);
    // An auto-reset event: each request wakes the holder once.
    if (HANDLE show = ::CreateEventW(nullptr, FALSE, FALSE, showEventName(name).c_str())) {
        mutex.showChannel_ = reinterpret_cast<qintptr>(show);
    }
    return false;
}

bool askRunningInstanceToShow(const QString& name) {
    HANDLE show = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, showEventName(name).c_str());
    if (!show) {
        return false;
    }
    // This start was the player's, so it may come to the foreground; the running instance
    // may now take that right over.
    ::AllowSetForegroundWindow(ASFW_ANY);
    const bool sent = ::SetEvent(show) != 0;
    ::CloseHandle(show);
    return sent;
}

ShowRequests::ShowRequests(InstanceMutex& mutex, QObject* parent) : QObject(parent) {
    if (mutex.showChannel_ == InstanceMutex::kNone) {
        return;
    }
    // The handle stays the mutex's, open until the process ends.
    auto* notifier = new QWinEventNotifier(handleOf(mutex.showChannel_), this);
    connect(notifier, &QWinEventNotifier::activated, this, [this] { Q_EMIT showRequested(); });
    listening_ = true;
}

ShowRequests::~ShowRequests() = default;

}  // namespace brevolta
