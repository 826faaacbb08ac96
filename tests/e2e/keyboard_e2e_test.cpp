// A session of the real executable played with the keyboard alone: the file chosen in the
// tree, filters by their keys and through the group bar, the view enlarged, the settings
// dialog opened from the menu bar by F10 and the program ended from it.
#include "e2e/e2e_support.h"
#include "e2e/player_input.h"

namespace brevolta::e2e {
namespace {

TEST(KeyboardSession, FiltersZoomMenusAndExitWithoutTheMouse) {
    Display display;
    ASSERT_TRUE(display.isOpen()) << "no X display";
    ProgramFolder folder;
    const QString logs = makeLogsFolder(folder);
    ASSERT_FALSE(logs.isEmpty());
    writeCp1251(logs + QStringLiteral("alpha.log"),
                QStringLiteral("<clan> Привет клану\r\n<say> Доброе утро\r\n"
                               "<war> Атака на замок\r\n<clan> Сбор у ворот\r\n"));
    writeCp1251(logs + QStringLiteral("beta.log"), QStringLiteral("<say> Из беты\r\n"));

    auto program = folder.start();
    const auto window = display.findWindow(program->processId(), 30000);
    ASSERT_TRUE(window) << "the main window did not appear";
    ASSERT_TRUE(display.activate(*window));
    auto keys = [&](std::initializer_list<const char*> names) {
        for (const char* name : names) {
            ASSERT_TRUE(display.pressKey(*window, QLatin1String(name))) << name;
        }
    };
    const QString name = QStringLiteral("alpha.log");

    // Tab to the tree, Space on its first file: the view shows it, with the focus.
    keys({"Tab", "space"});
    EXPECT_EQ(shownLines(copyView(display, *window), name).size(), 4);

    // Ctrl+1 is Clan; the focus goes to the tree, and Tab twice (the group bar, the view)
    // back to the view.
    keys({"ctrl+1", "Tab", "Tab"});
    EXPECT_EQ(shownLines(copyView(display, *window), name),
              (QStringList{QStringLiteral("Привет клану"), QStringLiteral("Сбор у ворот")}));

    // War through the group bar, joining Clan: Shift+Tab from the view to the bar, "Фильтры"
    // opened, its fifth item run.
    keys({"shift+Tab", "Return", "Down", "Down", "Down", "Down", "Down", "Return", "Tab", "Tab"});
    EXPECT_EQ(shownLines(copyView(display, *window), name),
              (QStringList{QStringLiteral("Привет клану"), QStringLiteral("Атака на замок"),
                           QStringLiteral("Сбор у ворот")}));

    // Ctrl+R shows the whole file again; Ctrl+plus three times and Ctrl+minus once enlarge
    // the view by two steps.
    keys({"ctrl+r", "Tab", "Tab"});
    EXPECT_EQ(shownLines(copyView(display, *window), name).size(), 4);
    keys({"ctrl+plus", "ctrl+plus", "ctrl+KP_Add", "ctrl+minus"});

    // F10, Down, Enter: Программа → Настройки; Esc closes the dialog, not the program.
    keys({"F10", "Down", "Return"});
    const auto settings =
        display.findWindowTitled(program->processId(), QStringLiteral("Настройки"), 20000);
    ASSERT_TRUE(settings) << "F10 did not lead to the settings dialog";
    ASSERT_TRUE(display.pressKey(*settings, QStringLiteral("Escape")));
    EXPECT_TRUE(waitFor([&] { return !display.isViewable(*settings); }, 10000));
    EXPECT_TRUE(display.isViewable(*window));

    // F10, Down twice, Enter: Программа → Выход ends the program and keeps the zoom.
    keys({"F10", "Down", "Down", "Return"});
    ASSERT_TRUE(program->waitForFinished(20000)) << "Выход by the keys did not end the program";
    EXPECT_EQ(program->exitCode(), 0);
    const QStringList config = fileLines(folder.path(QStringLiteral("config.ini")));
    EXPECT_EQ(keyValue(config, QStringLiteral("view_zoom")), QStringLiteral("125"))
        << config.join(u'|').toStdString();
}

}  // namespace
}  // namespace brevolta::e2e
