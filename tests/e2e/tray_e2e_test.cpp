// The tray of the real executable on each kind of desktop: a StatusNotifierItem host on a
// session bus of the test's own, an X11 system tray, and none at all. Esc is pressed on the
// keyboard into the window, and the window is brought back the way that desktop lets a person
// do it.
#include "e2e/e2e_support.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include <string>

namespace brevolta::e2e {
namespace {

using test_support::StandInWatcher;

// An X11 system tray (XEmbed) on the test's display: trayer, a small stand-alone tray.
class X11Tray {
public:
    explicit X11Tray(Display& display) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(
            QStringLiteral("trayer"),
            {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
             QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
             QStringLiteral("--height"), QStringLiteral("24")});
        EXPECT_TRUE(process_.waitForStarted(10000)) << "trayer did not start";
        EXPECT_TRUE(waitFor([&] { return display.hasSystemTray(); }, 20000))
            << "trayer did not take the system tray";
    }
    ~X11Tray() {
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

private:
    QProcess process_;
};

// A StatusNotifierItem host's left click: the item's Activate, called over the bus.
// Empty when the item answered, else the bus's error.
std::string activateItem(const SessionBus& bus, const QString& item) {
    QDBusConnection connection =
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("tray-e2e"));
    QDBusMessage call = QDBusMessage::createMethodCall(item, QStringLiteral("/StatusNotifierItem"),
                                                       QStringLiteral("org.kde.StatusNotifierItem"),
                                                       QStringLiteral("Activate"));
    call << 0 << 0;
    const QDBusMessage reply = connection.call(call, QDBus::Block, 10000);
    QDBusConnection::disconnectFromBus(QStringLiteral("tray-e2e"));
    return reply.type() == QDBusMessage::ReplyMessage ? std::string()
                                                      : reply.errorMessage().toStdString();
}

// Closes the window as the player does and returns the WinState that the exit wrote.
std::string closeAndReadWinState(Display& display, Window window, QProcess& program,
                                 const ProgramFolder& folder) {
    display.requestClose(window);
    EXPECT_TRUE(program.waitForFinished(20000)) << "the close request did not end the program";
    EXPECT_EQ(program.exitCode(), 0);
    return keyValue(fileLines(folder.path(QStringLiteral("config.ini"))),
                    QStringLiteral("WinState"))
        .toStdString();
}

TEST(TrayEndToEnd, OnAStatusNotifierItemTrayALeftClickBringsTheWindowBack) {
    Display display;
    ASSERT_TRUE(display.isOpen()) << "no X display";
    SessionBus bus;
    StandInWatcher watcher(bus, /*hostRegistered=*/true);
    ProgramFolder folder;

    auto program = folder.start(&bus);
    const auto window = display.findWindow(program->processId(), 30000);
    ASSERT_TRUE(window) << "the main window did not appear";
    const QString item = watcher.nextItem(20000);
    ASSERT_FALSE(item.isEmpty()) << "the tray icon did not register with the watcher";

    // Twice: a window brought back can be hidden and brought back again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(display.pressKey(*window, QStringLiteral("Escape")));
        ASSERT_TRUE(waitFor([&] { return !display.isViewable(*window); }, 10000))
            << "Esc did not hide the window";
        EXPECT_NE(display.wmState(*window), IconicState) << "hidden to the tray, not minimized";

        EXPECT_EQ(activateItem(bus, item), std::string());
        EXPECT_TRUE(waitFor([&] { return display.isViewable(*window); }, 10000))
            << "a left click on the tray icon did not bring the window back";
    }
    EXPECT_EQ(closeAndReadWinState(display, *window, *program, folder), "wsNormal");
}

// Which session bus the program finds beside the X11 tray: none, or one whose watcher has no
// host, where the icon still lives in the X11 tray.
struct X11TrayDesktop {
    const char* name;
    bool bus;
};

class X11TrayTest : public ::testing::TestWithParam<X11TrayDesktop> {};

TEST_P(X11TrayTest, ADoubleClickOnTheIconBringsTheWindowBack) {
    Display display;
    ASSERT_TRUE(display.isOpen()) << "no X display";
    std::optional<SessionBus> bus;
    std::optional<StandInWatcher> watcher;
    if (GetParam().bus) {
        bus.emplace();
        watcher.emplace(*bus, /*hostRegistered=*/false);
    }
    X11Tray tray(display);
    ProgramFolder folder;

    auto program = folder.start(bus ? &*bus : nullptr);
    const auto window = display.findWindow(program->processId(), 30000);
    ASSERT_TRUE(window) << "the main window did not appear";
    const auto icon = display.findTrayIcon(program->processId(), 20000);
    ASSERT_TRUE(icon) << "the tray icon did not dock in the X11 tray";

    ASSERT_TRUE(display.pressKey(*window, QStringLiteral("Escape")));
    ASSERT_TRUE(waitFor([&] { return !display.isViewable(*window); }, 10000))
        << "Esc did not hide the window";
    EXPECT_NE(display.wmState(*window), IconicState) << "hidden to the tray, not minimized";

    ASSERT_TRUE(display.doubleClick(*icon));
    EXPECT_TRUE(waitFor([&] { return display.isViewable(*window); }, 10000))
        << "a double click on the tray icon did not bring the window back";
    EXPECT_EQ(closeAndReadWinState(display, *window, *program, folder), "wsNormal");
}

INSTANTIATE_TEST_SUITE_P(Desktops, X11TrayTest,
                         ::testing::Values(X11TrayDesktop{"no_session_bus", false},
                                           X11TrayDesktop{"watcher_without_host", true}),
                         [](const ::testing::TestParamInfo<X11TrayDesktop>& p) {
                             return std::string(p.param.name);
                         });

TEST(TrayEndToEnd, WithoutATrayEscMinimizesAndTheTaskbarRestores) {
    Display display;
    ASSERT_TRUE(display.isOpen()) << "no X display";
    ASSERT_FALSE(display.hasSystemTray());
    ProgramFolder folder;

    auto program = folder.start();
    const auto window = display.findWindow(program->processId(), 30000);
    ASSERT_TRUE(window) << "the main window did not appear";

    ASSERT_TRUE(display.pressKey(*window, QStringLiteral("Escape")));
    ASSERT_TRUE(waitFor([&] { return display.wmState(*window) == IconicState; }, 10000))
        << "Esc did not minimize the window";
    ASSERT_TRUE(display.activate(*window));
    EXPECT_TRUE(waitFor([&] { return display.isViewable(*window); }, 10000));
    EXPECT_EQ(closeAndReadWinState(display, *window, *program, folder), "wsNormal");
}

TEST(TrayEndToEnd, WithoutATrayTheFirstRestoreEndsAMinimizedStart) {
    Display display;
    ASSERT_TRUE(display.isOpen()) << "no X display";
    ASSERT_FALSE(display.hasSystemTray());
    ProgramFolder folder;
    {
        QFile config(folder.path(QStringLiteral("config.ini")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("[Form]\r\nWinState=wsMinimized\r\n");
    }

    auto program = folder.start();
    const auto window = display.findWindow(program->processId(), 30000, /*onScreen=*/false);
    ASSERT_TRUE(window) << "the main window was not made";
    ASSERT_TRUE(waitFor([&] { return display.wmState(*window) == IconicState; }, 10000))
        << "the program did not start minimized";
    EXPECT_FALSE(display.isViewable(*window));

    ASSERT_TRUE(display.activate(*window));
    EXPECT_TRUE(waitFor([&] { return display.isViewable(*window); }, 10000));
    EXPECT_EQ(closeAndReadWinState(display, *window, *program, folder), "wsNormal");
}

// A second start while the program runs, hidden or not: the running one shows its window as
// its tray icon would, in front and active; the second ends at once, with code 0 and no
// window of its own.
struct SecondStartCase {
    const char* name;
    bool tray;
    // How the window is put away before: Esc, or a start in the tray; else it stays shown
    // behind another window.
    enum { Escape, StartInTray, Behind } before;
};

class SecondStartTest : public ::testing::TestWithParam<SecondStartCase> {};

TEST_P(SecondStartTest, TheRunningInstanceShowsItsWindow) {
    const SecondStartCase& c = GetParam();
    Display display;
    ASSERT_TRUE(display.isOpen()) << "no X display";
    std::optional<X11Tray> tray;
    if (c.tray) {
        tray.emplace(display);
    }
    ProgramFolder folder;
    if (c.before == SecondStartCase::StartInTray) {
        QFile config(folder.path(QStringLiteral("config.ini")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("[Form]\r\nWinState=wsMinimized\r\n");
    }

    auto first = folder.start();
    if (c.tray) {
        ASSERT_TRUE(display.findTrayIcon(first->processId(), 20000));
    }
    // A start in the tray makes its window only when it first shows it.
    std::optional<Window> window;
    if (c.before != SecondStartCase::StartInTray) {
        window = display.findWindow(first->processId(), 30000);
        ASSERT_TRUE(window) << "the main window did not appear";
    }
    std::unique_ptr<QProcess> other;
    switch (c.before) {
        case SecondStartCase::Escape:
            ASSERT_TRUE(display.pressKey(*window, QStringLiteral("Escape")));
            ASSERT_TRUE(waitFor([&] { return !display.isViewable(*window); }, 10000))
                << "Esc did not put the window away";
            break;
        case SecondStartCase::StartInTray:
            ASSERT_FALSE(display.findWindow(first->processId(), 500));
            break;
        case SecondStartCase::Behind: {
            // Another program's window takes the front and the focus.
            other = std::make_unique<QProcess>();
            other->start(QStringLiteral("xmessage"), {QStringLiteral("another program")});
            ASSERT_TRUE(other->waitForStarted(10000));
            ASSERT_TRUE(waitFor([&] { return display.activeWindow() != window; }, 10000));
            break;
        }
    }

    auto second = folder.start();
    ASSERT_TRUE(second->waitForFinished(15000)) << "the second start did not end";
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_FALSE(display.findWindow(second->processId(), 0, /*onScreen=*/false))
        << "the second start made a window";

    if (!window) {
        window = display.findWindow(first->processId(), 10000);
        ASSERT_TRUE(window) << "the running instance did not show its window";
    }
    EXPECT_TRUE(waitFor([&] { return display.isViewable(*window); }, 10000))
        << "the running instance did not show its window";
    EXPECT_TRUE(waitFor([&] { return display.activeWindow() == window; }, 10000))
        << "the window did not come to the front";
    EXPECT_EQ(first->state(), QProcess::Running);
    if (other) {
        other->kill();
        other->waitForFinished(5000);
    }
    EXPECT_EQ(closeAndReadWinState(display, *window, *first, folder), "wsNormal");
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, SecondStartTest,
    ::testing::Values(SecondStartCase{"hidden_to_the_tray", true, SecondStartCase::Escape},
                      SecondStartCase{"started_in_the_tray", true, SecondStartCase::StartInTray},
                      SecondStartCase{"minimized_without_a_tray", false, SecondStartCase::Escape},
                      SecondStartCase{"behind_another_window", false, SecondStartCase::Behind}),
    [](const ::testing::TestParamInfo<SecondStartCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace brevolta::e2e
