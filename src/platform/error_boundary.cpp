/*
 * Turns exceptions into message text and shows it, so that a failing handler does not end the
 * event loop. Event delivery and runGuarded both pass through guarded, which takes the text from
 * errorOf and hands it to showErrorBox; errorThrownBy stops at the text. Both kinds of box are
 * captioned from the executable's name and give way to a replaceable handler, kept in a
 * process-wide static without a lock.
 */
#include "platform/error_boundary.h"

#include "core/base/app_error.h"

#include <QFileInfo>
#include <QMessageBox>

#include <exception>
#include <new>
#include <optional>
#include <utility>

namespace brevolta {

namespace {

// Returned by reference, so setErrorBoxHandler assigns the same object that showErrorBox tests;
// while it is empty, the real box is shown.
MessageBoxHandler& errorBoxHandler() {
    static MessageBoxHandler handler;
    return handler;
}

MessageBoxHandler& messageBoxHandler() {
    static MessageBoxHandler handler;
    return handler;
}

template <class Fn>
std::optional<QString> errorOf(Fn&& fn) {
    try {
        std::forward<Fn>(fn)();
    } catch (const AppError& e) {
        return e.message();
    } catch (const std::bad_alloc&) {
        // Caught ahead of std::exception, its base class, which would otherwise take it and give
        // the library's what() text.
        return QStringLiteral("Out of memory");
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        // Nothing may cross the event loop, whatever was thrown.
        return QStringLiteral("Unknown error");
    }
    return std::nullopt;
}

// Runs fn; an error it throws is shown in the error box once the exception is gone, so
// the box's own event loop does not run inside the handler. Returns false when fn threw.
template <class Fn>
bool guarded(Fn&& fn) {
    const std::optional<QString> message = errorOf(std::forward<Fn>(fn));
    if (!message) {
        return true;
    }
    showErrorBox(*message);
    return false;
}

}  // namespace

QString titleFromFilePath(const QString& filePath) {
    QString name = QFileInfo(filePath).fileName();
    // The first dot counts, not the last: "/opt/BreVolta.1.exe" gives "Brevolta", and a name that
    // starts with a dot gives an empty title.
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0) {
        name.truncate(dot);
    }
    if (name.isEmpty()) {
        return name;
    }
    return name.left(1) + name.mid(1).toLower();
}

QString applicationTitle() {
    return titleFromFilePath(QCoreApplication::applicationFilePath());
}

void showErrorBox(const QString& message) {
    QString text = message;
    // "Unknown error" becomes "Unknown error."; an empty message stays empty.
    if (!text.isEmpty() && !text.endsWith(u'.')) {
        text += u'.';
    }
    const QString title = applicationTitle();
    if (const MessageBoxHandler& handler = errorBoxHandler()) {
        handler(title, text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void showMessageBox(const QString& text) {
    const QString title = applicationTitle();
    if (const MessageBoxHandler& handler = messageBoxHandler()) {
        handler(title, text);
        return;
    }
    // No parent: the box comes up in the middle of the screen.
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void setErrorBoxHandler(MessageBoxHandler handler) {
    errorBoxHandler() = std::move(handler);
}

void setMessageBoxHandler(MessageBoxHandler handler) {
    messageBoxHandler() = std::move(handler);
}

bool runGuarded(const std::function<void()>& fn) {
    return guarded(fn);
}

std::optional<QString> errorThrownBy(const std::function<void()>& fn) {
    return errorOf(fn);
}

// QApplication keeps the reference to argc, so argc and argv must outlive this object.
GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    return notifyGuarded(receiver, event);
}

bool GuardedApplication::notifyGuarded(QObject* receiver, QEvent* event) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (app == nullptr) {
        return false;
    }
    bool result = false;
    // The qualified name bypasses virtual dispatch: a plain app->notify would come back here
    // through the override and recurse without end.
    if (!guarded([&] { result = app->QApplication::notify(receiver, event); })) {
        return false;
    }
    return result;
}

}  // namespace brevolta
