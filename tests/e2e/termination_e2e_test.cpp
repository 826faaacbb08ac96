// The real executable ended from outside its windows, as a logout (SIGTERM), Ctrl+C in its
// terminal (SIGINT) or that terminal closed (SIGHUP) ends it: with the window shown, hidden in
// the tray and under the settings dialog, it writes config.ini with what the player chose in
// that run and exits with code 0, a box of the first showing open included. Where config.ini
// cannot be written the first signal shows why and the program stays; a second one, or the
// session's end, ends it without asking again.
#include "e2e/e2e_support.h"
#include "e2e/player_input.h"

#include <QSize>

#include <csignal>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>

namespace brevolta::e2e {
namespace {

using test_support::StandInWatcher;

// The title of the program's boxes: the executable's name, as the error box gives it.
const QString kBoxTitle = QStringLiteral("brevolta");
const QString kSettingsTitle = QStringLiteral("Настройки");
// Where the menu bar shows "Программа", in the window's own coordinates.
constexpr QPoint kProgramMenu{30, 10};

// The program ended by itself, as a clean exit does: within 20 s, not killed, code 0.
::testing::AssertionResult endsCleanly(QProcess& program) {
    if (!program.waitForFinished(20000)) {
        return ::testing::AssertionFailure() << "it is still running";
    }
    if (program.exitStatus() != QProcess::NormalExit) {
        return ::testing::AssertionFailure() << "it was killed";
    }
    if (program.exitCode() != 0) {
        return ::testing::AssertionFailure() << "it ended with code " << program.exitCode();
    }
    return ::testing::AssertionSuccess();
}
// The size the player drags the window to: not the design size, so only this run's exit can
// have written it.
const QSize kChosenSize{960, 720};

enum class Place { Shown, InTray, SettingsOpen };

struct Case {
    int signalNumber;
    Place place;
};

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    const char* place = info.param.place == Place::Shown    ? "Shown"
                        : info.param.place == Place::InTray ? "InTray"
                                                            : "SettingsOpen";
    return std::string(::sigabbrev_np(info.param.signalNumber)) + place;
}

class EndBySignalTest : public ::testing::TestWithParam<Case> {};

TEST_P(EndBySignalTest, WritesThisRunsSettingsAndExitsWithZero) {
    const Case& c = GetParam();
    Display display;
    ASSERT_TRUE(display.isOpen()) << "no X display";
    // A StatusNotifierItem host to hide in.
    SessionBus bus;
    StandInWatcher watcher(bus, /*hostRegistered=*/true);
    ProgramFolder folder;

    auto program = folder.start(&bus);
    const auto window = display.findWindow(program->processId(), 30000);
    ASSERT_TRUE(window) << "the main window did not appear";
    ASSERT_FALSE(watcher.nextItem(20000).isEmpty()) << "the tray icon did not register";

    // The player drags the window to a size of their own.
    ASSERT_TRUE(
        xdotool({QStringLiteral("windowsize"), QStringLiteral("--sync"), QString::number(*window),
                 QString::number(kChosenSize.width()), QString::number(kChosenSize.height())}));
    const QSize chosen = display.size(*window);
    ASSERT_NE(chosen, QSize(891, 669)) << "the window manager kept the design size";

    // Each place is reached by keys or clicks the program answers only after it has taken the
    // new size, which comes before them from the same display.
    switch (c.place) {
        case Place::Shown:
            ASSERT_TRUE(display.activate(*window));
            ASSERT_TRUE(click(*window, kViewText));
            ASSERT_FALSE(copyView(display, *window).isEmpty());
            break;
        case Place::InTray:
            ASSERT_TRUE(display.pressKey(*window, QStringLiteral("Escape")));
            ASSERT_TRUE(waitFor([&] { return !display.isViewable(*window); }, 10000))
                << "Esc did not hide the window";
            break;
        case Place::SettingsOpen: {
            ASSERT_TRUE(display.activate(*window));
            ASSERT_TRUE(click(*window, kProgramMenu));
            ASSERT_TRUE(display.findPopup(program->processId(), 10000)) << "the menu did not open";
            ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"),
                                 QStringLiteral("Down"), QStringLiteral("Return")}));
            ASSERT_TRUE(display.findWindowTitled(program->processId(), kSettingsTitle, 10000))
                << "the settings dialog did not open";
            break;
        }
    }

    ASSERT_EQ(::kill(static_cast<pid_t>(program->processId()), c.signalNumber), 0);
    ASSERT_TRUE(endsCleanly(*program)) << "the signal did not end the program";

    const QStringList config = fileLines(folder.path(QStringLiteral("config.ini")));
    ASSERT_FALSE(config.isEmpty()) << "no config.ini";
    EXPECT_EQ(config.constFirst(), QStringLiteral("[Form]"));
    EXPECT_EQ(keyValue(config, QStringLiteral("WinState")), QStringLiteral("wsNormal"));
    EXPECT_EQ(keyValue(config, QStringLiteral("WinWidth")), QString::number(chosen.width()));
    EXPECT_EQ(keyValue(config, QStringLiteral("WinHeight")), QString::number(chosen.height()));
    EXPECT_EQ(config.constLast(), QStringLiteral("font_name=Arial"));
    EXPECT_FALSE(QFile::exists(folder.path(QStringLiteral("temp.rtf"))));
}

INSTANTIATE_TEST_SUITE_P(Signals, EndBySignalTest,
                         ::testing::Values(Case{SIGTERM, Place::Shown}, Case{SIGINT, Place::Shown},
                                           Case{SIGHUP, Place::Shown}, Case{SIGTERM, Place::InTray},
                                           Case{SIGINT, Place::InTray}, Case{SIGHUP, Place::InTray},
                                           Case{SIGTERM, Place::SettingsOpen},
                                           Case{SIGINT, Place::SettingsOpen},
                                           Case{SIGHUP, Place::SettingsOpen}),
                         caseName);

// A config.ini the player may not write: the program runs as "nobody" where the tests run as
// root, whom the file's rights bind.
QByteArray readOnlyConfig(ProgramFolder& folder) {
    const QString configPath = folder.path(QStringLiteral("config.ini"));
    {
        QFile config(configPath);
        EXPECT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("[Form]\r\nPathDir_log=\r\n");
    }
    const QByteArray nativeConfig = QFile::encodeName(configPath);
    if (::geteuid() == 0) {
        folder.handTo(65534, 65534);
        EXPECT_EQ(::chown(nativeConfig.constData(), 65534, 65534), 0);
    }
    EXPECT_EQ(::chmod(nativeConfig.constData(), 0444), 0);
    return "[Form]\r\nPathDir_log=\r\n";
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The first signal shows why config.ini cannot be written; a second one while that box is up
// ends the program with exit code 0 and the file as it was, where each signal used to add a
// box and the program never ended.
TEST(EndBySignal, ASecondSignalWhileTheBoxOfAReadOnlyConfigIsUpEndsTheProgram) {
    Display display;
    ASSERT_TRUE(display.isOpen()) << "no X display";
    ProgramFolder folder;
    const QByteArray before = readOnlyConfig(folder);

    auto program = folder.start();
    const qint64 pid = program->processId();
    ASSERT_TRUE(display.findWindow(pid, 30000)) << "the main window did not appear";

    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGTERM), 0);
    ASSERT_TRUE(display.findWindowTitled(pid, kBoxTitle, 20000)) << "no error box";
    EXPECT_EQ(program->state(), QProcess::Running);

    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGINT), 0);
    ASSERT_TRUE(endsCleanly(*program)) << "the second signal did not end the program";
    EXPECT_EQ(fileBytes(folder.path(QStringLiteral("config.ini"))), before);
}

// The player reads the box and closes it: the program stays. Closing the window shows the box
// again and keeps the program, as every close of the player's does; a signal then ends it
// without asking again.
TEST(EndBySignal, AfterTheBoxOfAReadOnlyConfigWasReadASignalEndsTheProgram) {
    Display display;
    ASSERT_TRUE(display.isOpen()) << "no X display";
    ProgramFolder folder;
    const QByteArray before = readOnlyConfig(folder);

    auto program = folder.start();
    const qint64 pid = program->processId();
    const auto window = display.findWindow(pid, 30000);
    ASSERT_TRUE(window) << "the main window did not appear";

    auto readTheBox = [&] {
        const auto box = display.findWindowTitled(pid, kBoxTitle, 20000);
        ASSERT_TRUE(box) << "no error box";
        ASSERT_TRUE(display.pressKey(*box, QStringLiteral("Return")));
        ASSERT_TRUE(waitFor(
            [&] {
                return !display.findWindowTitled(pid, kBoxTitle, 0) && display.isViewable(*window);
            },
            10000))
            << "the box did not go";
        EXPECT_EQ(program->state(), QProcess::Running);
    };
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGTERM), 0);
    readTheBox();
    display.requestClose(*window);
    readTheBox();

    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGHUP), 0);
    ASSERT_TRUE(endsCleanly(*program)) << "the later signal did not end the program";
    EXPECT_EQ(fileBytes(folder.path(QStringLiteral("config.ini"))), before);
}

// A box of the first showing is up before the event loop runs: temp.rtf cannot be made. The
// signal closes it and the program saves and ends, where it used to spin at a full core for
// good and drop every later signal.
TEST(EndBySignal, ASignalUnderABoxOfTheFirstShowingSavesAndEnds) {
    Display display;
    ASSERT_TRUE(display.isOpen()) << "no X display";
    ProgramFolder folder;
    ASSERT_TRUE(QDir(folder.path(QString())).mkdir(QStringLiteral("temp.rtf")));

    auto program = folder.start();
    const qint64 pid = program->processId();
    ASSERT_TRUE(display.findWindowTitled(pid, kBoxTitle, 30000)) << "no error box";

    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGTERM), 0);
    ASSERT_TRUE(endsCleanly(*program)) << "the signal did not end the program";
    EXPECT_EQ(
        keyValue(fileLines(folder.path(QStringLiteral("config.ini"))), QStringLiteral("WinState")),
        QStringLiteral("wsNormal"));
}

// The desktop's session manager: tests/support/session_manager.cpp, driven by lines.
class SessionManager {
public:
    SessionManager() {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(BREVOLTA_SESSION_MANAGER), {});
        EXPECT_TRUE(process_.waitForStarted(10000)) << "the session manager did not start";
        const QString first = nextLine(10000);
        EXPECT_TRUE(first.startsWith(QStringLiteral("listening "))) << first.toStdString();
        address_ = first.mid(10);
    }
    ~SessionManager() {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    SessionManager(const SessionManager&) = delete;
    SessionManager& operator=(const SessionManager&) = delete;

    // What a program finds in SESSION_MANAGER.
    const QString& address() const { return address_; }

    void send(const char* command) {
        process_.write(QByteArray(command) + '\n');
        process_.waitForBytesWritten(5000);
    }

    // Its next report, or an empty text when none came in time.
    QString nextLine(int timeoutMs) {
        QDeadlineTimer deadline(timeoutMs);
        while (!process_.canReadLine()) {
            if (deadline.hasExpired() ||
                !process_.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
                if (!process_.canReadLine()) {
                    return {};
                }
            }
        }
        return QString::fromUtf8(process_.readLine()).trimmed();
    }

    // Reports until the given one; false when it did not come.
    bool waitForLine(const QString& wanted, int timeoutMs) {
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            const QString line = nextLine(static_cast<int>(deadline.remainingTime()));
            if (line.isEmpty()) {
                return false;
            }
            if (line == wanted) {
                return true;
            }
        }
    }

private:
    QProcess process_;
    QString address_;
};

// A logout: the session manager asks the program to save itself (with leave to talk to the
// player), then tells it to die.
TEST(EndBySession, TheLogoutsSaveWritesConfigAndItsEndEndsTheProgram) {
    Display display;
    ASSERT_TRUE(display.isOpen()) << "no X display";
    SessionManager manager;
    ASSERT_FALSE(manager.address().isEmpty());
    ProgramFolder folder;
    const QString configPath = folder.path(QStringLiteral("config.ini"));

    auto program = folder.start(nullptr, manager.address());
    const auto window = display.findWindow(program->processId(), 30000);
    ASSERT_TRUE(window) << "the main window did not appear";
    ASSERT_TRUE(manager.waitForLine(QStringLiteral("registered"), 20000))
        << "the program did not join the session";
    ASSERT_TRUE(
        xdotool({QStringLiteral("windowsize"), QStringLiteral("--sync"), QString::number(*window),
                 QString::number(kChosenSize.width()), QString::number(kChosenSize.height())}));
    const QSize chosen = display.size(*window);
    ASSERT_TRUE(display.activate(*window));
    ASSERT_TRUE(click(*window, kViewText));
    ASSERT_FALSE(copyView(display, *window).isEmpty());

    manager.send("save any");
    ASSERT_TRUE(manager.waitForLine(QStringLiteral("save-done 1"), 20000))
        << "the program did not save for the session";
    // Saved, and still there until the session ends: another program may yet cancel it.
    QStringList config = fileLines(configPath);
    EXPECT_EQ(keyValue(config, QStringLiteral("WinWidth")), QString::number(chosen.width()));
    EXPECT_EQ(keyValue(config, QStringLiteral("WinHeight")), QString::number(chosen.height()));
    EXPECT_EQ(config.value(config.size() - 1), QStringLiteral("font_name=Arial"));
    EXPECT_EQ(program->state(), QProcess::Running);
    EXPECT_TRUE(display.isViewable(*window));

    manager.send("die");
    ASSERT_TRUE(endsCleanly(*program)) << "the session's end did not end the program";
    config = fileLines(configPath);
    EXPECT_EQ(keyValue(config, QStringLiteral("WinWidth")), QString::number(chosen.width()));
    EXPECT_EQ(keyValue(config, QStringLiteral("WinState")), QStringLiteral("wsNormal"));
}

// A logout where config.ini cannot be written (a folder has its name): the session's save
// shows why, the player reads it, and the session's end ends the program all the same,
// where the close it made used to show the box again and keep the program.
TEST(EndBySession, TheSessionsEndEndsTheProgramWhereConfigCannotBeWritten) {
    Display display;
    ASSERT_TRUE(display.isOpen()) << "no X display";
    SessionManager manager;
    ASSERT_FALSE(manager.address().isEmpty());
    ProgramFolder folder;
    ASSERT_TRUE(QDir(folder.path(QString())).mkdir(QStringLiteral("config.ini")));

    auto program = folder.start(nullptr, manager.address());
    const qint64 pid = program->processId();
    ASSERT_TRUE(display.findWindow(pid, 30000)) << "the main window did not appear";
    ASSERT_TRUE(manager.waitForLine(QStringLiteral("registered"), 20000))
        << "the program did not join the session";

    manager.send("save any");
    const auto box = display.findWindowTitled(pid, kBoxTitle, 20000);
    ASSERT_TRUE(box) << "no error box at the session's save";
    ASSERT_TRUE(display.pressKey(*box, QStringLiteral("Return")));
    // Qt tells the session a save failed only by cancelling the logout, which the program
    // does not ask for: it reports the save done.
    ASSERT_TRUE(manager.waitForLine(QStringLiteral("save-done 1"), 20000))
        << "the program did not answer the session's save";
    EXPECT_EQ(program->state(), QProcess::Running);

    manager.send("die");
    ASSERT_TRUE(endsCleanly(*program)) << "the session's end did not end the program";
    EXPECT_TRUE(QFileInfo(folder.path(QStringLiteral("config.ini"))).isDir());
    EXPECT_FALSE(display.findWindowTitled(pid, kBoxTitle, 0)) << "a second box was shown";
}

}  // namespace
}  // namespace brevolta::e2e
