// The installer, run silently under Wine as a player's own install (no administrator rights):
// the program lands in the player's programs folder with a Start-menu entry, starts from there
// and ends cleanly, writing config.ini beside itself; the uninstaller takes away what was
// installed and leaves config.ini.
#include "support/first_exit_config.h"
#include "wine_e2e/wine_support.h"

namespace brevolta::wine_e2e {
namespace {

bool uninstallEntryExists() {
    return Wine::instance().run(
        QStringLiteral("wine"),
        {QStringLiteral("reg"), QStringLiteral("query"),
         QStringLiteral(
             "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Brevolta")});
}

TEST(WindowsInstaller, InstallsSilentlyRunsAndUninstallsLeavingConfigIni) {
    e2e::Display display;
    ASSERT_TRUE(display.isOpen()) << "no X display";
    ASSERT_TRUE(Wine::instance().isReady()) << "the Wine prefix could not be made";
    const QString installer = QStringLiteral(BREVOLTA_WINDOWS_INSTALLER);
    ASSERT_TRUE(QFile::exists(installer)) << installer.toStdString() << " (make windows)";

    const QString installed =
        Wine::instance().localAppData() + QStringLiteral("/Programs/Brevolta");
    const QString shortcut = Wine::instance().startMenuPrograms() + QStringLiteral("/Brevolta.lnk");
    auto setup = Wine::instance().start(installer, {QStringLiteral("/S")});
    ASSERT_TRUE(setup->waitForFinished(120000)) << "the installer did not end";
    EXPECT_EQ(setup->exitCode(), 0);
    for (const char* file : {"brevolta.exe", "Qt6Core.dll", "Qt6Gui.dll", "Qt6Widgets.dll",
                             "plugins/platforms/qwindows.dll", "translations/qtbase_ru.qm",
                             "base/gilds/a_celitelei.htm", "uninstall.exe"}) {
        EXPECT_TRUE(QFile::exists(installed + u'/' + QLatin1String(file))) << file;
    }
    EXPECT_TRUE(QFile::exists(shortcut));
    EXPECT_TRUE(uninstallEntryExists());

    auto program = Wine::instance().start(installed + QStringLiteral("/brevolta.exe"));
    const auto window = display.findWindow(program->processId(), 60000);
    ASSERT_TRUE(window) << "the installed program did not show its window";
    closeAndWait(display, *window, *program);
    const QString config = installed + QStringLiteral("/config.ini");
    EXPECT_EQ(e2e::fileLines(config), test_support::firstExitConfigLines());

    // The uninstaller runs from a copy of its own and ends at once: what it removes goes
    // meanwhile.
    auto uninstall = Wine::instance().start(installed + QStringLiteral("/uninstall.exe"),
                                            {QStringLiteral("/S")});
    ASSERT_TRUE(uninstall->waitForFinished(60000));
    EXPECT_TRUE(waitFor(
        [&] {
            return !QFile::exists(installed + QStringLiteral("/brevolta.exe")) &&
                   !QFile::exists(installed + QStringLiteral("/uninstall.exe"));
        },
        60000))
        << "the program was not uninstalled";
    EXPECT_TRUE(waitFor([&] { return !QFile::exists(shortcut); }, 20000));
    EXPECT_EQ(QDir(installed).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("config.ini")});
    EXPECT_FALSE(uninstallEntryExists());
    EXPECT_EQ(e2e::fileLines(config), test_support::firstExitConfigLines())
        << "config.ini must stay";
}

}  // namespace
}  // namespace brevolta::wine_e2e
