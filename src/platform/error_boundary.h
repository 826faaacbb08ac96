#pragma once

#include <QApplication>
#include <QString>

#include <functional>
#include <optional>

namespace brevolta {

// The application title: the executable's file name up to its first dot, every letter
// after the first in lower case ("brevolta").
QString applicationTitle();
// The same rule for any executable path.
QString titleFromFilePath(const QString& filePath);

// Shows an error's message in the critical error box captioned with the application title,
// a full stop added at the end.
void showErrorBox(const QString& message);
// The simple message box: the text, one OK button, captioned with the application title.
void showMessageBox(const QString& text);

// Tests replace the boxes to see what would be shown instead of blocking on a modal box.
// The handler gets the full text shown (full stop included for errors). Pass {} to restore.
using MessageBoxHandler = std::function<void(const QString& title, const QString& text)>;
void setErrorBoxHandler(MessageBoxHandler handler);
void setMessageBoxHandler(MessageBoxHandler handler);

// Runs fn and shows any error it throws in the error box; returns false when it threw.
bool runGuarded(const std::function<void()>& fn);
// Runs fn and returns the message of any error it throws, as the error box would say it,
// without showing it; nothing when fn ran through.
std::optional<QString> errorThrownBy(const std::function<void()>& fn);

// Connects a signal to a handler of receiver through runGuarded: an error the handler raises
// ends in the error box and never unwinds through Qt's signal delivery, so the signal's other
// slots still run. The handler takes the leading arguments of the signal, or none.
template <class Sender, class Signal, class Receiver, class Owner, class... Args>
QMetaObject::Connection connectGuarded(const Sender* sender, Signal signal, Receiver* receiver,
                                       void (Owner::*handler)(Args...)) {
    return QObject::connect(sender, signal, receiver, [receiver, handler](Args... args) {
        runGuarded([&] { (receiver->*handler)(args...); });
    });
}

// The application object: every event is delivered inside a guard, so an error raised by a
// handler ends that handler, shows the error box and lets the event loop go on. No exception
// ever crosses the event loop.
class GuardedApplication : public QApplication {
    Q_OBJECT

public:
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Delivers an event to receiver through the application object's own delivery, inside
    // the guard; false when a handler threw.
    static bool notifyGuarded(QObject* receiver, QEvent* event);
};

}  // namespace brevolta
