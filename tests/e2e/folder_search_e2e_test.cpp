// The folder search in the real executable: the player presses Ctrl+Shift+F, types a word in
// lower case, goes down into the results and presses Enter; the view then shows the file that
// holds the result with its match selected, which Ctrl+C copies as the log writes it. Esc in
// the pane closes the pane, not the program.
#include "e2e/e2e_support.h"
#include "e2e/player_input.h"

namespace brevolta::e2e {
namespace {

TEST(FolderSearch, AResultChosenByKeysIsShownInItsFileAndCopied) {
    Display display;
    ASSERT_TRUE(display.isOpen()) << "no X display";
    ProgramFolder folder;
    const QString logs = makeLogsFolder(folder);
    ASSERT_FALSE(logs.isEmpty());
    writeCp1251(logs + QStringLiteral("2026-12-01.log"),
                QStringLiteral("<say> Доброе утро\r\n<clan> Сбор у ворот\r\n"));
    writeCp1251(logs + QStringLiteral("2026-12-02.log"),
                QStringLiteral("<war> Атака на замок\r\n<say> Видели ДРАКОНА у реки\r\n"));
    writeCp1251(logs + QStringLiteral("2026-12-03.log"), QStringLiteral("<say> Тихо\r\n"));
    const QString word = QStringLiteral("дракона");
    ASSERT_TRUE(giveLettersKeys(word));

    auto program = folder.start();
    const auto window = display.findWindow(program->processId(), 30000);
    ASSERT_TRUE(window) << "the main window did not appear";
    ASSERT_TRUE(display.activate(*window));

    ASSERT_TRUE(display.pressKey(*window, QStringLiteral("ctrl+shift+f")));
    ASSERT_TRUE(typeText(*window, word));
    // The results come in the background: until the first is there, the keys find none, and
    // Ctrl+Shift+F puts the focus back into the field to go down from again.
    QString copied;
    ASSERT_TRUE(waitFor(
        [&] {
            EXPECT_TRUE(setClipboardText(kNothingCopied));
            for (const char* key : {"ctrl+shift+f", "Down", "Return", "ctrl+c"}) {
                EXPECT_TRUE(display.pressKey(*window, QLatin1String(key)));
            }
            return waitForCopied(copied) && copied == QStringLiteral("ДРАКОНА");
        },
        20000))
        << "copied: " << copied.toStdString();

    // The view shows that file whole, and the window goes on after Esc in the pane.
    ASSERT_TRUE(display.pressKey(*window, QStringLiteral("ctrl+shift+f")));
    ASSERT_TRUE(display.pressKey(*window, QStringLiteral("Escape")));
    ASSERT_TRUE(click(*window, kViewText));
    EXPECT_EQ(
        shownLines(copyView(display, *window), QStringLiteral("2026-12-02.log")),
        (QStringList{QStringLiteral("Атака на замок"), QStringLiteral("Видели ДРАКОНА у реки")}));
    EXPECT_TRUE(display.isViewable(*window)) << "Esc in the pane hid the program";

    display.requestClose(*window);
    ASSERT_TRUE(program->waitForFinished(20000)) << "the close request did not end the program";
    EXPECT_EQ(program->exitCode(), 0);
}

}  // namespace
}  // namespace brevolta::e2e
