// The tray icon's clicks on each kind of notification area, and the start minimized where there
// is none: the window is hidden by a real Esc, and the tray's clicks arrive as the tray icon's
// activations, in the order a desktop reports them.
#include "main_window_fixture.h"

#include <QSystemTrayIcon>
#include <QWindow>

#include <ostream>
#include <vector>

namespace brevolta::testing {
namespace {

using Reason = QSystemTrayIcon::ActivationReason;

// What a person does on the icon, as the desktop's tray reports it to the program.
struct TrayClicks {
    const char* name;
    NotificationArea area;
    std::vector<Reason> reasons;
    bool restores;
};

void PrintTo(const TrayClicks& clicks, std::ostream* out) {
    *out << clicks.name;
}

class TrayClickTest : public MainWindowTest, public ::testing::WithParamInterface<TrayClicks> {
protected:
    // Esc where the focus is, as the player presses it.
    void pressEsc() {
        clickIntoTreeBelowTheFiles();
        pressKey(Qt::Key_Escape);
    }
};

TEST_P(TrayClickTest, OnlyTheRestoringClickBringsTheWindowBack) {
    const TrayClicks& clicks = GetParam();
    startWithLogDir(clicks.area);
    ASSERT_TRUE(window->isVisible());
    pressEsc();
    ASSERT_FALSE(window->isVisible());
    ASSERT_TRUE(window->isInTray());

    clickTrayIcon(clicks.reasons);
    EXPECT_EQ(window->isVisible(), clicks.restores);
    EXPECT_EQ(window->isInTray(), !clicks.restores);
    if (clicks.restores) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        EXPECT_EQ(window->windowShowState(), WindowShowState::Normal);
    }
    EXPECT_TRUE(errors.empty());
}

// An X11 tray reports a double click as the press's Trigger followed by DoubleClick; a
// StatusNotifierItem host reports a left click as Activate (Trigger), the right one as
// ContextMenu and the middle one as SecondaryActivate.
INSTANTIATE_TEST_SUITE_P(
    Clicks, TrayClickTest,
    ::testing::Values(
        TrayClicks{"X11_double_click",
                   NotificationArea::DoubleClicks,
                   {QSystemTrayIcon::Trigger, QSystemTrayIcon::DoubleClick},
                   true},
        TrayClicks{
            "X11_single_click", NotificationArea::DoubleClicks, {QSystemTrayIcon::Trigger}, false},
        TrayClicks{"X11_right_and_middle_click",
                   NotificationArea::DoubleClicks,
                   {QSystemTrayIcon::Context, QSystemTrayIcon::MiddleClick},
                   false},
        TrayClicks{
            "SNI_left_click", NotificationArea::SingleClicksOnly, {QSystemTrayIcon::Trigger}, true},
        TrayClicks{"SNI_right_and_middle_click",
                   NotificationArea::SingleClicksOnly,
                   {QSystemTrayIcon::Context, QSystemTrayIcon::MiddleClick},
                   false}),
    [](const ::testing::TestParamInfo<TrayClicks>& p) { return std::string(p.param.name); });

using MinimizedStartTest = MainWindowTest;

// The taskbar's restore as the window system reports it: the platform window's state changes
// and the main window hears of it the way it hears of a window manager's change.
void restoreFromTheTaskbar(QWidget* window) {
    window->windowHandle()->setWindowStates(Qt::WindowNoState);
}

TEST_F(MinimizedStartTest, TheSingleClickTrayShowsTheWindowAndActivatesItOnce) {
    writeBytes(logPath(QStringLiteral("a.log")), "line\r\n");
    writeConfig("[Form]\r\nWinState=wsMinimized\r\nPathDir_log=" + toCp1251(logDir()) + "\r\n");
    start(NotificationArea::SingleClicksOnly);
    ASSERT_FALSE(window->isVisible());
    EXPECT_FALSE(window->firstActivationDone());

    restoreByTrayIcon();
    ASSERT_TRUE(window->isVisible());
    EXPECT_TRUE(window->firstActivationDone());
    EXPECT_EQ(window->windowShowState(), WindowShowState::Normal);
    // No layout was saved for it: the window comes at its design size.
    EXPECT_EQ(window->size(), QSize(891, 669));
    EXPECT_EQ(tree()->topLevelItemCount(), 1);
    EXPECT_TRUE(errors.empty());
}

TEST_F(MinimizedStartTest, WithoutATrayTheFirstRestoreEndsTheMinimizedStart) {
    writeBytes(logPath(QStringLiteral("a.log")), "line\r\n");
    writeBytes(logPath(QStringLiteral("b.log")), "line\r\n");
    writeConfig("[Form]\r\nWinState=wsMinimized\r\nPathDir_log=" + toCp1251(logDir()) + "\r\n");
    start(NotificationArea::None);
    ASSERT_TRUE(window->isMinimized());
    EXPECT_FALSE(window->firstActivationDone());
    EXPECT_EQ(window->windowShowState(), WindowShowState::Minimized);

    restoreFromTheTaskbar(window.get());
    QTRY_VERIFY_WITH_TIMEOUT(window->firstActivationDone(), 5000);
    EXPECT_FALSE(window->isMinimized());
    EXPECT_EQ(window->windowShowState(), WindowShowState::Normal);
    EXPECT_EQ(tree()->topLevelItemCount(), 2);
    EXPECT_EQ(window->size(), QSize(891, 669));

    // Minimized and restored again: no second activation, and the window stays normal.
    clickIntoTreeBelowTheFiles();
    pressKey(Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(window->isMinimized(), 5000);
    restoreFromTheTaskbar(window.get());
    QTRY_VERIFY_WITH_TIMEOUT(!window->isMinimized(), 5000);
    EXPECT_EQ(tree()->topLevelItemCount(), 2);

    chooseMenu("File1", "Exit1");
    EXPECT_TRUE(
        readBytes(appDir() + QStringLiteral("config.ini")).contains("WinState=wsNormal\r\n"));
    EXPECT_TRUE(errors.empty());
}

// Esc minimizes where there is no tray, and the window keeps its own state there, as it does
// in the tray: an exit from the taskbar while it is minimized writes that state.
TEST_F(MinimizedStartTest, WithoutATrayAnExitWhileMinimizedWritesTheWindowsOwnState) {
    const struct {
        QByteArray saved;
        QByteArray written;
    } cases[] = {
        {"wsNormal", "WinState=wsNormal\r\n"},
        {"wsMaximized", "WinState=wsMaximized\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved.toStdString());
        writeConfig("[Form]\r\nWinState=" + c.saved + "\r\n");
        start(NotificationArea::None);
        clickIntoTreeBelowTheFiles();
        pressKey(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(window->isMinimized(), 5000);
        EXPECT_FALSE(window->isInTray());
        EXPECT_TRUE(window->close());
        EXPECT_TRUE(readBytes(appDir() + QStringLiteral("config.ini")).contains(c.written));
        window.reset();
    }
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace brevolta::testing
