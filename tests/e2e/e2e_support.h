#pragma once

// What the end-to-end tests share: a program folder of their own, a private session bus, and
// the X display the program's windows live on, seen and driven as a person (or the desktop)
// does.
#include "support/session_bus.h"
#include "version.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <memory>
#include <optional>
#include <utility>

#include <grp.h>
#include <unistd.h>

namespace brevolta::e2e {

using test_support::SessionBus;

// Asks again every 50 ms until done() holds or timeoutMs have passed.
template <typename Done>
bool waitFor(Done done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(50);
    }
    return true;
}

// A program folder of its own: the executable copied in, no config.ini, and a runtime
// folder of its own so the single-instance guard sees only this test's instances.
class ProgramFolder {
public:
    ProgramFolder() {
        EXPECT_TRUE(dir_.isValid());
        exe_ = dir_.filePath(QStringLiteral("brevolta"));
        EXPECT_TRUE(QFile::copy(QStringLiteral(BREVOLTA_EXECUTABLE), exe_));
        QFile::setPermissions(exe_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir(dir_.path()).mkdir(QStringLiteral("run"));
        QFile::setPermissions(dir_.filePath(QStringLiteral("run")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString path(const QString& name) const { return dir_.filePath(name); }
    QString dataHome() const { return dir_.filePath(QStringLiteral("data")); }

    // An environment variable set for the program's next starts.
    void setEnvironment(const QString& name, const QString& value) {
        extraEnv_.insert(name, value);
    }

    // From now on the program runs as the given user, who owns the folder, the executable,
    // the runtime folder and a copy of the display's key: a player without root's right to
    // write any file.
    void handTo(uid_t uid, gid_t gid) {
        const QString xauthority = qEnvironmentVariable("XAUTHORITY");
        if (!xauthority.isEmpty() &&
            QFile::copy(xauthority, dir_.filePath(QStringLiteral("Xauthority")))) {
            xauthority_ = dir_.filePath(QStringLiteral("Xauthority"));
        }
        for (const QString& name :
             {QString(), QStringLiteral("brevolta"), QStringLiteral("run"), xauthority_}) {
            const QString file = name.startsWith(u'/') ? name : dir_.filePath(name);
            EXPECT_EQ(::chown(QFile::encodeName(file).constData(), uid, gid), 0)
                << file.toStdString();
        }
        user_ = {uid, gid};
    }

    // Starts the program on the given session bus, or with none: then an address nobody
    // listens on, so that neither a desktop's bus nor one started on demand can take part.
    // In the session of the given session manager, or outside any.
    std::unique_ptr<QProcess> start(const SessionBus* bus = nullptr,
                                    const QString& sessionManager = QString()) const {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.filePath(QStringLiteral("run")));
        // The player's data folder (the journals of saves in place) is the test's too.
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   bus ? bus->address()
                       : QStringLiteral("unix:path=") + dir_.filePath(QStringLiteral("no-bus")));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("SESSION_MANAGER"));
        if (!sessionManager.isEmpty()) {
            env.insert(QStringLiteral("SESSION_MANAGER"), sessionManager);
        }
        if (!xauthority_.isEmpty()) {
            env.insert(QStringLiteral("XAUTHORITY"), xauthority_);
        }
        env.insert(extraEnv_);
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const std::optional<std::pair<uid_t, gid_t>> user = user_;
        process->setChildProcessModifier([user] {
            // As a terminal starts a program: every signal at its default and let through,
            // whatever the test runner was started with.
            for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
                ::signal(number, SIG_DFL);
            }
            sigset_t none;
            ::sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            if (user && (::setgroups(0, nullptr) != 0 || ::setgid(user->second) != 0 ||
                         ::setuid(user->first) != 0)) {
                ::_exit(126);
            }
        });
        process->start(exe_, {});
        EXPECT_TRUE(process->waitForStarted(10000));
        return process;
    }

private:
    QTemporaryDir dir_;
    QString exe_;
    QString xauthority_;
    QProcessEnvironment extraEnv_;
    std::optional<std::pair<uid_t, gid_t>> user_;
};

// Runs xdotool with the given arguments on the test's display; true when it succeeded.
// xdotool reads the letters of what it types through the C library's locale, which is plain
// ASCII where none is set (minimal systems, containers, cron): it runs in C.UTF-8, which
// every Debian system has, whatever the caller's locale.
inline bool xdotool(const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// The X display, and the program's windows on it.
class Display {
public:
    Display() : display_(XOpenDisplay(nullptr)) {
        // Windows come and go while the tree is searched: a request on one that is gone
        // fails, and the search goes on.
        XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
    }
    ~Display() {
        if (display_) {
            XCloseDisplay(display_);
        }
    }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    bool isOpen() const { return display_ != nullptr; }

    // The main window of the given process: the one with the program's caption, on screen
    // (or, with onScreen false, made but perhaps not shown).
    std::optional<Window> findWindow(qint64 pid, int timeoutMs, bool onScreen = true) {
        return waitForWindow(timeoutMs, [&](Window w) {
            return ownedBy(w, pid) && name(w) == kCaption && (!onScreen || isViewable(w));
        });
    }

    // The program's icon in an X11 system tray: its small window there, on screen.
    std::optional<Window> findTrayIcon(qint64 pid, int timeoutMs) {
        return waitForWindow(timeoutMs, [&](Window w) {
            XWindowAttributes a{};
            return ownedBy(w, pid) && name(w) != kCaption &&
                   XGetWindowAttributes(display_, w, &a) && a.map_state == IsViewable &&
                   a.width <= 64 && a.height <= 64;
        });
    }

    // A window of the given process on screen, other than the main window, whose title
    // (_NET_WM_NAME, UTF-8) is name: a dialog or a message box.
    std::optional<Window> findWindowTitled(qint64 pid, const QString& title, int timeoutMs) {
        return waitForWindow(timeoutMs, [&](Window w) {
            return ownedBy(w, pid) && isViewable(w) && utf8Name(w) == title;
        });
    }

    // A popup of the given process on screen (a menu): a window the window manager does not
    // frame.
    std::optional<Window> findPopup(qint64 pid, int timeoutMs) {
        return waitForWindow(timeoutMs, [&](Window w) {
            XWindowAttributes a{};
            return ownedBy(w, pid) && XGetWindowAttributes(display_, w, &a) &&
                   a.map_state == IsViewable && a.override_redirect;
        });
    }

    // The screen's size.
    QSize screenSize() {
        return {XDisplayWidth(display_, XDefaultScreen(display_)),
                XDisplayHeight(display_, XDefaultScreen(display_))};
    }

    // The window with the frame the window manager drew around it, on the screen; empty
    // until the window manager has framed it.
    QRect framedGeometry(Window window) {
        XWindowAttributes a{};
        int x = 0;
        int y = 0;
        Window child = 0;
        if (!XGetWindowAttributes(display_, window, &a) ||
            !XTranslateCoordinates(display_, window, XDefaultRootWindow(display_), 0, 0, &x, &y,
                                   &child)) {
            return {};
        }
        const Atom extentsAtom = XInternAtom(display_, "_NET_FRAME_EXTENTS", False);
        Atom actualType = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        QRect framed;
        if (XGetWindowProperty(display_, window, extentsAtom, 0, 4, False, XA_CARDINAL, &actualType,
                               &format, &items, &after, &data) == Success &&
            data) {
            if (items == 4 && format == 32) {
                const auto* e = reinterpret_cast<unsigned long*>(data);
                framed = QRect(x, y, a.width, a.height)
                             .adjusted(-static_cast<int>(e[0]), -static_cast<int>(e[2]),
                                       static_cast<int>(e[1]), static_cast<int>(e[3]));
            }
            XFree(data);
        }
        return framed;
    }

    // The window's size on the X server.
    QSize size(Window window) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(display_, window, &a)) {
            return {};
        }
        return {a.width, a.height};
    }

    bool isViewable(Window window) {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(display_, window, &attributes) &&
               attributes.map_state == IsViewable;
    }

    // The window's state as the window manager keeps it (WM_STATE): NormalState, IconicState,
    // or WithdrawnState when it is not managed at all (hidden).
    long wmState(Window window) {
        const Atom wmStateAtom = XInternAtom(display_, "WM_STATE", False);
        return static_cast<long>(
            firstValue(window, wmStateAtom, wmStateAtom).value_or(WithdrawnState));
    }

    // A key pressed on the keyboard while the window has the focus, as a person does: the
    // window is made the active one first, through the window manager.
    bool pressKey(Window window, const QString& key) {
        return xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                        QString::number(window), QStringLiteral("key"),
                        QStringLiteral("--clearmodifiers"), key});
    }

    // What a taskbar does when the player clicks the program's entry: it asks the window
    // manager to make the window active, restoring it when it is minimized.
    bool activate(Window window) {
        return xdotool(
            {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window)});
    }

    // A double click of the left mouse button in the middle of the window.
    bool doubleClick(Window window) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(display_, window, &a)) {
            return false;
        }
        return xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"),
                        QString::number(window), QString::number(a.width / 2),
                        QString::number(a.height / 2), QStringLiteral("click"),
                        QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
                        QStringLiteral("80"), QStringLiteral("1")});
    }

    // The window the window manager made the active one (_NET_ACTIVE_WINDOW), if any.
    std::optional<Window> activeWindow() {
        const Atom active = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
        const std::optional<unsigned long> value =
            firstValue(XDefaultRootWindow(display_), active, XA_WINDOW);
        if (!value || *value == None) {
            return std::nullopt;
        }
        return static_cast<Window>(*value);
    }

    // Whether some window owns the X11 system tray of the first screen.
    bool hasSystemTray() {
        return XGetSelectionOwner(display_, XInternAtom(display_, "_NET_SYSTEM_TRAY_S0", False)) !=
               None;
    }

    // The class the window gives itself (WM_CLASS), by which a desktop ties it to its menu
    // entry's StartupWMClass.
    QByteArray windowClass(Window window) {
        XClassHint hint{};
        QByteArray out;
        if (XGetClassHint(display_, window, &hint)) {
            out = hint.res_class;
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        return out;
    }

    // What a window manager sends when the player closes the window.
    void requestClose(Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] =
            static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, window, False, NoEventMask, &event);
        XFlush(display_);
    }

private:
    // The first window in the tree that matches, looked for again until one does or timeoutMs
    // have passed.
    template <typename Match>
    std::optional<Window> waitForWindow(int timeoutMs, const Match& match) {
        std::optional<Window> found;
        waitFor(
            [&] {
                found = search(XDefaultRootWindow(display_), match);
                return found.has_value();
            },
            timeoutMs);
        return found;
    }

    template <typename Match>
    std::optional<Window> search(Window window, const Match& match) {
        if (match(window)) {
            return window;
        }
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display_, window, &root, &parent, &children, &count)) {
            return std::nullopt;
        }
        std::optional<Window> found;
        for (unsigned int i = 0; i < count && !found; ++i) {
            found = search(children[i], match);
        }
        if (children) {
            XFree(children);
        }
        return found;
    }

    QString utf8Name(Window window) {
        const Atom property = XInternAtom(display_, "_NET_WM_NAME", False);
        const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
        Atom actualType = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        QString out;
        if (XGetWindowProperty(display_, window, property, 0, 256, False, utf8, &actualType,
                               &format, &items, &after, &data) == Success &&
            data) {
            if (format == 8) {
                out = QString::fromUtf8(reinterpret_cast<const char*>(data),
                                        static_cast<qsizetype>(items));
            }
            XFree(data);
        }
        return out;
    }

    QByteArray name(Window window) {
        char* text = nullptr;
        QByteArray out;
        if (XFetchName(display_, window, &text) && text) {
            out = text;
            XFree(text);
        }
        return out;
    }

    bool ownedBy(Window window, qint64 pid) {
        const Atom pidAtom = XInternAtom(display_, "_NET_WM_PID", True);
        return pidAtom != None &&
               firstValue(window, pidAtom, XA_CARDINAL) == static_cast<unsigned long>(pid);
    }

    // The first 32-bit value of a window's property of the given type, if it has one.
    std::optional<unsigned long> firstValue(Window window, Atom property, Atom type) {
        Atom actualType = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        std::optional<unsigned long> value;
        if (XGetWindowProperty(display_, window, property, 0, 1, False, type, &actualType, &format,
                               &items, &after, &data) == Success &&
            data) {
            if (items >= 1 && format == 32) {
                value = *reinterpret_cast<unsigned long*>(data);
            }
            XFree(data);
        }
        return value;
    }

    ::Display* display_;
};

inline QStringList fileLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QStringList lines = QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.constLast().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

// The value of a key in a file's lines (fileLines), or a null text where it has none.
inline QString keyValue(const QStringList& lines, const QString& key) {
    for (const QString& line : lines) {
        if (line.startsWith(key + u'=')) {
            return line.mid(key.size() + 1);
        }
    }
    return {};
}

}  // namespace brevolta::e2e
