#pragma once

#include <QString>

namespace brevolta {

// The single-instance guard: a lock named after the program, one per user logon, that the
// operating system releases whenever the process ends (a crash or kill -9 included). Testing
// for it and taking it are one atomic step.
class InstanceMutex {
public:
    InstanceMutex() = default;
    InstanceMutex(const InstanceMutex&) = delete;
    InstanceMutex& operator=(const InstanceMutex&) = delete;
    ~InstanceMutex();  // the process keeps it until it ends; closing here is harmless

    bool isHeld() const { return fd_ >= 0; }

private:
    friend bool IsAlreadyRunning(InstanceMutex& mutex, const QString& name);
    int fd_ = -1;
};

// Where the guard named name lives: "<name>.lock" in $XDG_RUNTIME_DIR (one per user logon),
// or "<name>-<uid>.lock" in /tmp when that is not set.
QString instanceLockPath(const QString& name);

// True when another instance holds the guard named name. Otherwise takes it into mutex
// (or, when it cannot be made at all, leaves mutex empty and lets the program start).
bool IsAlreadyRunning(InstanceMutex& mutex, const QString& name = QStringLiteral("Brevolta"));

}  // namespace brevolta
