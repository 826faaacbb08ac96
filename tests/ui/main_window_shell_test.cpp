// The application shell: start-up, layout from config.ini, keys, tray, status bar, shutdown.
#include "main_window_fixture.h"

#include "core/io/profile_ini.h"
#include "dialogs/about_dialog.h"
#include "dialogs/settings_dialog.h"
#include "version.h"
#include "widgets/group_bar.h"
#include "widgets/percent_splitter.h"
#include "widgets/status_pane.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTabWidget>

#include <functional>

namespace brevolta::testing {
namespace {

using ShellTest = MainWindowTest;

// The test writes no config.ini before start(), so everything it checks is what the window shows
// without saved settings.
TEST_F(ShellTest, FirstStartShowsTheWindowThePanesAndTheWelcomeDocument) {
    start();
    EXPECT_EQ(window->windowTitle(), QLatin1String(kCaption));
    EXPECT_TRUE(window->firstActivationDone());

    // From the left: folder, file, count, busy; the reference hint pane is hidden.
    StatusPane* panes[] = {statusPane("RzStatusPane3"), statusPane("RzStatusPane2"),
                           statusPane("RzStatusPane1"), statusPane("RzStatusPane4")};
    const QString texts[] = {QString(), QStringLiteral("Файл не выбран."),
                             QStringLiteral("Finde: - xx файла/ов "),
                             QStringLiteral("Ожидание...")};
    // Each pane must lie strictly to the right of the one before it, so the array order is the
    // order on screen. The index streamed into each check names the failing pane.
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(panes[i]->isVisible()) << i;
        EXPECT_EQ(panes[i]->text(), texts[i]) << i;
        if (i > 0) {
            EXPECT_LT(panes[i - 1]->x(), panes[i]->x()) << i;
        }
    }
    EXPECT_FALSE(statusPane("RzStatusPane5")->isVisible());
    EXPECT_EQ(statusPane("RzStatusPane3")->width(), 40);

    const QStringList paragraphs = viewParagraphs();
    ASSERT_GE(paragraphs.size(), 3);
    EXPECT_EQ(paragraphs[0], QStringLiteral("Выберите файл для чтения."));
    EXPECT_EQ(paragraphs[1], QString());
    EXPECT_EQ(paragraphs[2], QStringLiteral("Пользуйтесь клавишей F2 для обновления текста."));
    // The welcome text must reach the view without a temp.rtf being left in the application
    // folder.
    EXPECT_FALSE(QFile::exists(appDir() + QStringLiteral("temp.rtf")));

    EXPECT_FALSE(control<QTabWidget>("RzPageControl1")->isTabVisible(1));
    EXPECT_EQ(control<QTabWidget>("RzPageControl1")->currentIndex(), 0);
    EXPECT_TRUE(errors.empty());
}

TEST_F(ShellTest, FirstStartUsesTheDefaultLayout) {
    start();
    EXPECT_EQ(window->pos(), QPoint(5, 272));
    EXPECT_EQ(window->size(), QSize(891, 669));
    // The layout kept in the state must agree with the real window size, since both are read after
    // the same start.
    EXPECT_EQ(state.winLayout.winHeight, 669);
    EXPECT_EQ(state.winLayout.winWidth, 891);
    EXPECT_EQ(control<PercentSplitter>("RzSplitter3")->percent(), 14);
    EXPECT_EQ(control<PercentSplitter>("RzSplitter1")->percent(), 49);
    EXPECT_EQ(state.messageFontName, QStringLiteral("Arial"));
    EXPECT_EQ(view()->fontName(), QStringLiteral("Arial"));
}

TEST_F(ShellTest, LayoutComesFromConfig) {
    writeConfig(
        "[Form]\r\nWinState=wsNormal\r\nWinLeft=0x20\r\nWinTop=40\r\nWinHeight=500\r\n"
        "WinWidth=700\r\nPan_logs_percent=25\r\nPan_edit_logs_percent=60\r\n");
    start();
    // WinLeft=0x20 is read as hexadecimal, 2 * 16 = 32, while WinTop=40 is decimal; both spellings
    // must work in the same section.
    EXPECT_EQ(window->pos(), QPoint(32, 40));
    EXPECT_EQ(window->size(), QSize(700, 500));
    EXPECT_EQ(control<PercentSplitter>("RzSplitter3")->percent(), 25);
    // Outside its limits: moved to the nearest one.
    EXPECT_EQ(control<PercentSplitter>("RzSplitter1")->percent(), 50);
}

TEST_F(ShellTest, SavedMaximizedStartsMaximizedAndStaysSoThroughTheTray) {
    writeConfig("[Form]\r\nWinState=wsMaximized\r\n");
    start();
    EXPECT_TRUE(window->isMaximized());
    // Esc needs a focused control to arrive at. A click below the files gives the tree the focus
    // without choosing a file.
    clickIntoTreeBelowTheFiles();
    pressKey(Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->isInTray());
    restoreByTrayIcon();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isMaximized());
    // The window's own record of its state must survive hiding as well as Qt's flag, so both are
    // checked after the trip through the tray.
    EXPECT_EQ(window->windowShowState(), WindowShowState::Maximized);
}

TEST_F(ShellTest, SavedMinimizedStartsInTheTrayAndActivatesAtTheFirstRestore) {
    writeConfig("[Form]\r\nWinState=wsMinimized\r\n");
    start();
    EXPECT_FALSE(window->isVisible());
    // A window that starts hidden has not been activated yet. That step waits for the first
    // restore, which also turns the recorded state from Minimized into Normal.
    EXPECT_FALSE(window->firstActivationDone());
    EXPECT_EQ(window->windowShowState(), WindowShowState::Minimized);
    restoreByTrayIcon();
    ASSERT_TRUE(window->isVisible());
    EXPECT_TRUE(window->firstActivationDone());
    EXPECT_EQ(window->windowShowState(), WindowShowState::Normal);
    // value(0) returns an empty string when there are no paragraphs, so a missing welcome text
    // fails this check and does not stop the program.
    EXPECT_EQ(viewParagraphs().value(0), QStringLiteral("Выберите файл для чтения."));
}

TEST_F(ShellTest, EscFromEveryControlHidesToTheTrayAndTheFilterPanelStaysOpen) {
    writeBytes(logPath(QStringLiteral("a.log")), "<say> one\r\n");
    startWithLogDir();
    clickFile(QStringLiteral("a.log"));
    clickItem("Custom");
    typeText(QStringLiteral("abc"));
    auto* edit = control<QLineEdit>("Edit_filter_custom");
    // Snapshot taken before the first Esc; it is compared after three rounds of hiding and
    // restoring, so a rebuild in any of them would have to reproduce it to pass unnoticed.
    const QByteArray lines = filteredText();
    struct Target {
        const char* name;
        std::function<void()> focus;
    };
    // Each entry pairs a control's name with the action that gives it the focus. The name is
    // checked before Esc is pressed, so a focus that went elsewhere stops the test and does not
    // count as a pass.
    const Target targets[] = {
        // The chosen file clicked again: the tree keeps the focus.
        {"TV_logs", [this] { clickFile(QStringLiteral("a.log")); }},
        {"RzRichEdit1", [this] { clickIntoView(); }},
        {"Edit_filter_custom", [edit] { test_support::click(edit); }},
    };
    for (const Target& target : targets) {
        SCOPED_TRACE(target.name);
        target.focus();
        ASSERT_EQ(focusedName(), QLatin1String(target.name));
        pressKey(Qt::Key_Escape);
        EXPECT_FALSE(window->isVisible());
        restoreByTrayIcon();
        ASSERT_TRUE(window->isVisible());
    }
    // isVisibleTo() tells whether the panel is shown relative to the window, so the answer depends
    // on the panel and its parents below the window.
    EXPECT_TRUE(control<QFrame>("Pan_filter_custom")->isVisibleTo(window.get()));
    EXPECT_EQ(edit->text(), QStringLiteral("abc"));
    // The activation did not run again: the shown file's lines are still there.
    EXPECT_EQ(filteredText(), lines);
    // Two empty snapshots would be equal as well, so the comparison above proves something only if
    // there was text.
    EXPECT_FALSE(lines.isEmpty());
}

TEST_F(ShellTest, WithoutANotificationAreaEscMinimizesInstead) {
    start(NotificationArea::None);
    clickIntoTreeBelowTheFiles();
    pressKey(Qt::Key_Escape);
    EXPECT_FALSE(window->isInTray());
    // The minimized state may come back from the window system later, so it is polled for up to
    // five seconds.
    QTRY_VERIFY_WITH_TIMEOUT(window->isMinimized(), 5000);
}

TEST_F(ShellTest, F2FromEveryControlRebuildsTheViewOnce) {
    writeBytes(logPath(QStringLiteral("a.log")), "<say> one\r\n");
    startWithLogDir();
    struct Target {
        const char* name;
        std::function<void()> focus;
    };
    const Target targets[] = {
        {"TV_logs", [this] { clickIntoTreeBelowTheFiles(); }},
        {"RzRichEdit1", [this] { clickIntoView(); }},
    };
    // The count is a running baseline: with n paragraphs at the start, F2 in the tree must give n
    // + 1 and F2 in the view n + 2. A key handled twice would show up as a step of two.
    qsizetype paragraphs = view()->document().paragraphCount();
    for (const Target& target : targets) {
        SCOPED_TRACE(target.name);
        target.focus();
        ASSERT_EQ(focusedName(), QLatin1String(target.name));
        pressKey(Qt::Key_F2);
        // No file chosen: nothing is loaded and one empty line is added.
        const qsizetype now = view()->document().paragraphCount();
        EXPECT_EQ(now, paragraphs + 1);
        paragraphs = now;
    }
    EXPECT_TRUE(errors.empty());

    // The custom edit is open only on a file; with the file gone, each rebuild shows one
    // error box.
    clickFile(QStringLiteral("a.log"));
    // The order matters: the file is chosen, the custom edit opened on it, and only then is the
    // file deleted, so that F2 is pressed in the edit while its file can no longer be opened.
    clickItem("Custom");
    ASSERT_EQ(focusedName(), QStringLiteral("Edit_filter_custom"));
    ASSERT_TRUE(QFile::remove(logPath(QStringLiteral("a.log"))));
    pressKey(Qt::Key_F2);
    // This has to be an assertion because errors[0] is read next. A count of two would mean that
    // one key press rebuilt the view twice.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Cannot open file")))
        << errors[0].toStdString();
}

// The menu bar as a player uses it, with the mouse: "Программа" → "Настройки" opens the
// settings dialog, "Помощь" → "О..." the About box.
TEST_F(ShellTest, TheMenuBarOpensTheDialogsItsItemsName) {
    start();
    // Both dialogs are local objects with the window as parent. They are destroyed when the test
    // body ends, before the fixture's window, and so leave its child list before it could delete
    // them.
    SettingsDialog settings(state, *window, window.get());
    AboutDialog about(window.get());
    window->setDialogs(&settings, &about);
    struct Case {
        const char* menu;
        QString title;
        const char* item;
        QString text;
        QDialog* opens;
    };
    const Case cases[] = {
        {"File1", QStringLiteral("Программа"), "N1", QStringLiteral("Настройки"), &settings},
        {"Abaut1", QStringLiteral("Помощь"), "N2", QStringLiteral("О..."), &about},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(control<QMenu>(c.menu)->title(), c.title);
        EXPECT_EQ(action(c.item)->text(), c.text);
        QWidget* shown = nullptr;
        // The callback is registered before the menu item is chosen, because a modal dialog runs
        // its own event loop until it is closed. It notes which dialog is active and then closes
        // it with Esc.
        whenModal([&shown] {
            shown = QApplication::activeModalWidget();
            pressKey(Qt::Key_Escape);
        });
        chooseMenu(c.menu, c.item);
        // If no modal dialog came up, shown is still null and this comparison fails.
        EXPECT_EQ(shown, c.opens);
        EXPECT_FALSE(c.opens->isVisible());
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(ShellTest, ExitWritesConfigOnceInOrderAndReleasesTheStreams) {
    start();
    // The file column collapsed at exit, by a click on its splitter's hot spot.
    auto* splitter = control<PercentSplitter>("RzSplitter3");
    test_support::clickAt(splitter, splitter->hotSpotRect().center());
    ASSERT_TRUE(splitter->isCollapsed());
    chooseMenu("File1", "Exit1");
    EXPECT_TRUE(errors.empty());
    // Both streams must be gone after a successful exit;
    // ConfigThatCannotBeWrittenKeepsTheProgramOpen checks that a refused exit keeps the first of
    // them.
    EXPECT_FALSE(state.filteredText);
    EXPECT_FALSE(state.renderedRtf);
    const QByteArray config = readBytes(appDir() + QStringLiteral("config.ini"));
    // startsWith() fixes the order of the keys as well as their values, which are the default
    // position and size of a first start.
    EXPECT_TRUE(
        config.startsWith("[Form]\r\nWinLeft=5\r\nWinTop=272\r\nWinHeight=669\r\n"
                          "WinWidth=891\r\nWinState=wsNormal\r\n"))
        << config.toStdString();
    // The collapsed file column is saved as View=1 with a share of 0, the open pane as View=0 with
    // its real share of 49.
    EXPECT_TRUE(
        config.contains("Pan_logs_View=1\r\nPan_edit_logs_View=0\r\n"
                        "Pan_logs_percent=0\r\nPan_edit_logs_percent=49\r\n"));
    EXPECT_TRUE(config.endsWith("color_magic=0\r\nfont_name=Arial\r\n"));
}

TEST_F(ShellTest, ACollapsedPaneStartsCollapsedAndReopensAtTheDesignShare) {
    writeConfig("[Form]\r\nPan_logs_View=1\r\nPan_logs_percent=0\r\n");
    start();
    EXPECT_TRUE(control<PercentSplitter>("RzSplitter3")->isCollapsed());
    EXPECT_EQ(control<PercentSplitter>("RzSplitter3")->percent(), 0);
    auto* splitter = control<PercentSplitter>("RzSplitter3");
    test_support::clickAt(splitter, splitter->hotSpotRect().center());
    EXPECT_FALSE(control<PercentSplitter>("RzSplitter3")->isCollapsed());
    // The saved share is 0, which gives no width to go back to, so reopening uses 20. This differs
    // from the 14 of a first start without config.ini.
    EXPECT_EQ(control<PercentSplitter>("RzSplitter3")->percent(), 20);
}

TEST_F(ShellTest, ConfigThatCannotBeWrittenKeepsTheProgramOpen) {
    start();
    // A folder where config.ini should be: no write can succeed, as root either.
    ASSERT_TRUE(QDir(appDir()).mkdir(QStringLiteral("config.ini")));
    // close() returns false when the window refuses the close event, which is how a failed save
    // keeps the program running.
    EXPECT_FALSE(window->close());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0],
              QStringLiteral("Unable to write to ") + appDir() + QStringLiteral("config.ini."));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(state.filteredText);
}

TEST_F(ShellTest, ClosingTheWindowSavesOnce) {
    start();
    EXPECT_TRUE(window->close());
    const QByteArray first = readBytes(appDir() + QStringLiteral("config.ini"));
    EXPECT_FALSE(first.isEmpty());
    // Deleting the file between the two calls makes a second save visible: it would create
    // config.ini again.
    QFile::remove(appDir() + QStringLiteral("config.ini"));
    window->close();
    EXPECT_FALSE(QFile::exists(appDir() + QStringLiteral("config.ini")));
}

// Section lines spelled with blanks in their brackets, as a hand edit leaves them: the
// window starts with their values, and closing writes every key back into them in place.
// Each value is one the window keeps, so the file after closing is the file before.
TEST_F(ShellTest, SectionLinesWithBlanksInTheirBracketsAreReadAndWrittenInPlace) {
    // The bytes are compared as a whole later, so the folder is encoded in code page 1251 here,
    // just as it must be when the window writes it.
    const QByteArray config =
        "[ Form ]\r\nWinState=wsNormal\r\nWinLeft=32\r\nWinTop=40\r\nWinHeight=500\r\n"
        "WinWidth=700\r\nPan_logs_View=0\r\nPan_edit_logs_View=0\r\nPan_logs_percent=25\r\n"
        "Pan_edit_logs_percent=40\r\nPathDir_log=" +
        toCp1251(logDir()) +
        "\r\n\r\n[ txt ]\r\ncolor_clan=1\r\ncolor_privat=2\r\ncolor_group=3\r\n"
        "color_say=255\r\ncolor_info=5\r\ncolor_system=6\r\ncolor_war=7\r\ncolor_magic=8\r\n"
        "font_name=Tahoma\r\n";
    writeConfig(config);
    start();
    EXPECT_EQ(window->pos(), QPoint(32, 40));
    EXPECT_EQ(window->size(), QSize(700, 500));
    EXPECT_EQ(control<PercentSplitter>("RzSplitter3")->percent(), 25);
    EXPECT_EQ(control<PercentSplitter>("RzSplitter1")->percent(), 40);
    EXPECT_EQ(state.logDir, logDir());
    EXPECT_EQ(state.color(ColorSlot::Say), "255");
    EXPECT_EQ(state.color(ColorSlot::Magic), "8");
    EXPECT_EQ(state.messageFontName, QStringLiteral("Tahoma"));
    EXPECT_EQ(view()->fontName(), QStringLiteral("Tahoma"));

    EXPECT_TRUE(window->close());
    EXPECT_TRUE(errors.empty());
    const QByteArray after = readBytes(appDir() + QStringLiteral("config.ini"));
    // Byte equality covers the blanks in the brackets, the empty line between the sections and the
    // key order. A section that was not recognised and got added again at the end would break it.
    EXPECT_EQ(after, config) << after.toStdString();
}

TEST_F(ShellTest, BusyPaneBlinksNavyAndFuchsia) {
    start();
    StatusPane* pane = statusPane("RzStatusPane4");
    const QColor first = pane->textColor();
    // The first colour may be either phase of the blinking. Waiting for a different one gives two
    // distinct colours, and the two checks below then leave room for no third.
    QTRY_VERIFY_WITH_TIMEOUT(pane->textColor() != first, 2000);
    const QSet<QRgb> seen = {first.rgb(), pane->textColor().rgb()};
    EXPECT_TRUE(seen.contains(QColor(0, 0, 128).rgb()));
    EXPECT_TRUE(seen.contains(QColor(255, 0, 255).rgb()));
}

}  // namespace
}  // namespace brevolta::testing

namespace brevolta::testing {
namespace {

TEST_F(ShellTest, TheMinimizeButtonHidesToTheTrayLikeEsc) {
    start();
    // The flag is added to the present state, so other flags such as maximized would be kept, as
    // with the button in the title bar.
    window->setWindowState(window->windowState() | Qt::WindowMinimized);
    QTRY_VERIFY_WITH_TIMEOUT(window->isInTray(), 2000);
    EXPECT_FALSE(window->isVisible());
    restoreByTrayIcon();
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowShowState(), WindowShowState::Normal);
}

// The view's own menu: a right click on the text, then "Copy".
TEST_F(ShellTest, CopyInTheViewsMenuPutsTheSelectionOnTheClipboard) {
    start();
    // An emptied clipboard cannot hold text from an earlier test that would let the checks below
    // pass.
    QGuiApplication::clipboard()->clear();
    clickIntoView();
    // The click before this gives the view the focus, without which Ctrl+A would not reach it and
    // nothing would be selected.
    pressKey(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(action("Copy1")->text(), QStringLiteral("Copy"));
    test_support::chooseContextMenuItem(view()->viewport(), view()->cursorRect().center(), "Copy1");
    EXPECT_FALSE(control<QMenu>("PopupMenu1")->isVisible());
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith(QStringLiteral("Выберите файл для чтения.")))
        << copied.toStdString();
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasHtml());
}

}  // namespace
}  // namespace brevolta::testing
