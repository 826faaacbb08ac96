#pragma once

#include <QObject>
#include <QString>

namespace brevolta {

// The single-instance guard: a lock named after the program, one per user logon, that the
// operating system releases whenever the process ends (a crash or kill -9 included). Testing
// for it and taking it are one atomic step. Its holder also keeps the channel on which a
// later start asks it to show its window. Only the player can make either: on Linux both
// live in a folder of the player's own, on Windows they are named objects of the logon
// session ("Local\<name>").
class InstanceMutex {
public:
    InstanceMutex() = default;
    InstanceMutex(const InstanceMutex&) = delete;
    InstanceMutex& operator=(const InstanceMutex&) = delete;
    ~InstanceMutex();  // the process keeps it until it ends; closing here is harmless

    bool isHeld() const { return lock_ != kNone; }

private:
    friend bool IsAlreadyRunning(InstanceMutex& mutex, const QString& name);
    friend class ShowRequests;
    static constexpr qintptr kNone = -1;
    // A descriptor or a handle, whichever the system gives.
    qintptr lock_ = kNone;
    qintptr showChannel_ = kNone;
};

// True when another instance holds the guard named name. Otherwise takes it into mutex, with
// the channel for show requests (or, when the guard cannot be made at all, leaves mutex
// empty and lets the program start).
bool IsAlreadyRunning(InstanceMutex& mutex, const QString& name = QStringLiteral("Brevolta"));

// Asks the instance that holds the guard named name to show its window and come to the
// front; returns at once. False when no instance could be reached (one that does not listen,
// or none at all).
bool askRunningInstanceToShow(const QString& name = QStringLiteral("Brevolta"));

// Where the guard's files live on systems that keep it in a folder (empty elsewhere): the
// player's own runtime folder, or the cache folder where there is no runtime folder of the
// player's own, each with a folder "brevolta" made for the player alone.
QString instanceFolder();

// The show requests that reach the instance holding the guard, from the event loop of the
// thread that made this object. It takes over the channel of mutex, which must be held.
class ShowRequests : public QObject {
    Q_OBJECT

public:
    explicit ShowRequests(InstanceMutex& mutex, QObject* parent = nullptr);
    ~ShowRequests() override;

    bool isListening() const { return listening_; }

Q_SIGNALS:
    // Another start asked for the window.
    void showRequested();

private:
    // A connection of another start: its one line read as it comes.
    void readRequest(int client);

    bool listening_ = false;
};

}  // namespace brevolta
