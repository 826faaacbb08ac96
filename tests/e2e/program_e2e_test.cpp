// The real executable in a fresh program folder on the test's X display.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>
#include <optional>

namespace {

constexpr char kCaption[] = "Brevolta ver. 1.0.0.6";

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

    std::unique_ptr<QProcess> start() const {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.filePath(QStringLiteral("run")));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(exe_, {});
        EXPECT_TRUE(process->waitForStarted(10000));
        return process;
    }

private:
    QTemporaryDir dir_;
    QString exe_;
};

// The X window of the given process with the program's caption.
class Display {
public:
    Display() : display_(XOpenDisplay(nullptr)) {}
    ~Display() {
        if (display_) {
            XCloseDisplay(display_);
        }
    }
    bool isOpen() const { return display_ != nullptr; }

    std::optional<Window> findWindow(qint64 pid, int timeoutMs) {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            if (auto w = search(XDefaultRootWindow(display_), pid)) {
                return w;
            }
            QThread::msleep(50);
        }
        return std::nullopt;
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
    std::optional<Window> search(Window window, qint64 pid) {
        if (matches(window, pid)) {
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
            found = search(children[i], pid);
        }
        if (children) {
            XFree(children);
        }
        return found;
    }

    bool matches(Window window, qint64 pid) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display_, window, &attributes) ||
            attributes.map_state != IsViewable) {
            return false;
        }
        char* name = nullptr;
        bool titled = false;
        if (XFetchName(display_, window, &name) && name) {
            titled = QByteArray(name) == kCaption;
            XFree(name);
        }
        if (!titled) {
            return false;
        }
        const Atom pidAtom = XInternAtom(display_, "_NET_WM_PID", True);
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        bool same = false;
        if (pidAtom != None &&
            XGetWindowProperty(display_, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                               &items, &after, &data) == Success &&
            data) {
            same = items == 1 &&
                   *reinterpret_cast<unsigned long*>(data) == static_cast<unsigned long>(pid);
            XFree(data);
        }
        return same;
    }

    ::Display* display_;
};

QStringList fileLines(const QString& path) {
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

TEST(ProgramEndToEnd, FirstStartSecondInstanceAndCloseWriteTheDefaults) {
    Display display;
    ASSERT_TRUE(display.isOpen()) << "no X display";
    ProgramFolder folder;

    auto first = folder.start();
    const auto window = display.findWindow(first->processId(), 30000);
    ASSERT_TRUE(window) << "the main window did not appear";

    // A second start ends at once with code 0 and leaves the first running.
    auto second = folder.start();
    ASSERT_TRUE(second->waitForFinished(15000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_FALSE(QFile::exists(folder.path(QStringLiteral("config.ini"))));

    display.requestClose(*window);
    ASSERT_TRUE(first->waitForFinished(20000)) << "the close request did not end the program";
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first->exitCode(), 0);

    const QStringList expected = {
        QStringLiteral("[Form]"),
        QStringLiteral("WinLeft=5"),
        QStringLiteral("WinTop=272"),
        QStringLiteral("WinHeight=669"),
        QStringLiteral("WinWidth=891"),
        QStringLiteral("WinState=wsNormal"),
        QStringLiteral("Pan_logs_View=0"),
        QStringLiteral("Pan_edit_logs_View=0"),
        QStringLiteral("Pan_logs_percent=14"),
        QStringLiteral("Pan_edit_logs_percent=49"),
        QStringLiteral("PathDir_log="),
        QStringLiteral("[txt]"),
        QStringLiteral("color_clan=0"),
        QStringLiteral("color_privat=0"),
        QStringLiteral("color_group=0"),
        QStringLiteral("color_say=0"),
        QStringLiteral("color_info=0"),
        QStringLiteral("color_system=0"),
        QStringLiteral("color_war=0"),
        QStringLiteral("color_magic=0"),
        QStringLiteral("font_name=Arial"),
    };
    EXPECT_EQ(fileLines(folder.path(QStringLiteral("config.ini"))), expected);
    EXPECT_FALSE(QFile::exists(folder.path(QStringLiteral("temp.rtf"))));

    // Once the first has ended, a new instance starts at once.
    auto third = folder.start();
    const auto thirdWindow = display.findWindow(third->processId(), 30000);
    EXPECT_TRUE(thirdWindow);
    third->kill();
    third->waitForFinished(10000);
}

TEST(ProgramEndToEnd, AKilledInstanceFreesTheGuard) {
    Display display;
    ASSERT_TRUE(display.isOpen()) << "no X display";
    ProgramFolder folder;

    auto first = folder.start();
    ASSERT_TRUE(display.findWindow(first->processId(), 30000));
    first->kill();  // SIGKILL: no clean-up of the program's own runs
    ASSERT_TRUE(first->waitForFinished(10000));

    auto next = folder.start();
    const auto window = display.findWindow(next->processId(), 30000);
    EXPECT_TRUE(window) << "a new instance must start once the killed one is gone";
    if (window) {
        display.requestClose(*window);
        EXPECT_TRUE(next->waitForFinished(20000));
    }
}

}  // namespace
