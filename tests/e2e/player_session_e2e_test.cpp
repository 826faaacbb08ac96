// A player's session with the real executable under a window manager: config.ini names a
// folder of logs in code page 1251; the player clicks a file in the tree, types a text into
// the custom filter and presses Enter once, steps through the view with the arrow keys and
// hides the window with Esc, brings it back as a taskbar does, and reads what the view shows
// through select-all and copy from the X clipboard; copies part of a file and pastes its RTF
// into a real RTF reader; finds a word.
#include "e2e/e2e_support.h"
#include "e2e/player_input.h"
#include "support/pandoc.h"

namespace brevolta::e2e {
namespace {

TEST(PlayerSession, ChooseFilterHideRestoreAndReadTheView) {
    Display display;
    ASSERT_TRUE(display.isOpen()) << "no X display";
    ProgramFolder folder;
    const QString logs = makeLogsFolder(folder);
    ASSERT_FALSE(logs.isEmpty());
    writeCp1251(logs + QStringLiteral("alpha.log"),
                QStringLiteral("<say> Доброе утро\r\n<clan> Привет клану\r\n"));
    writeCp1251(logs + QStringLiteral("beta.log"),
                QStringLiteral("<clan> Привет из беты\r\n<war> Атака на замок\r\n"
                               "<say> Всем привет\r\n<clan> Сбор у ворот\r\n"));

    const QString word = QStringLiteral("Привет");
    ASSERT_TRUE(giveLettersKeys(word));

    auto program = folder.start();
    const auto window = display.findWindow(program->processId(), 30000);
    ASSERT_TRUE(window) << "the main window did not appear";
    ASSERT_TRUE(display.activate(*window));

    // The second file of the tree, clicked: the view shows it whole, tags left out.
    ASSERT_TRUE(click(*window, kSecondFileRow));
    EXPECT_EQ(shownLines(copyView(display, *window), QStringLiteral("beta.log")),
              (QStringList{QStringLiteral("Привет из беты"), QStringLiteral("Атака на замок"),
                           QStringLiteral("Всем привет"), QStringLiteral("Сбор у ворот")}));

    // "Фильтры" → "Custom", a word typed, one Enter: only its lines, in its letter case.
    ASSERT_TRUE(click(*window, kFilterGroupCaption));
    ASSERT_TRUE(click(*window, kCustomItem));
    ASSERT_TRUE(typeText(*window, word));
    ASSERT_TRUE(display.pressKey(*window, QStringLiteral("Return")));
    ASSERT_TRUE(click(*window, kViewText));
    const QStringList filtered = {QStringLiteral("Привет из беты")};
    EXPECT_EQ(shownLines(copyView(display, *window), QStringLiteral("beta.log")), filtered);

    // Esc after the arrow keys: the window leaves the screen.
    for (const char* key : {"Down", "Down", "Right", "Up", "Escape"}) {
        ASSERT_TRUE(display.pressKey(*window, QLatin1String(key)));
    }
    EXPECT_TRUE(waitFor([&] { return !display.isViewable(*window); }, 10000))
        << "Esc did not hide the window";

    // Back as a taskbar brings it, still showing the filtered file.
    ASSERT_TRUE(display.activate(*window));
    ASSERT_TRUE(waitFor([&] { return display.isViewable(*window); }, 10000))
        << "the window did not come back";
    EXPECT_EQ(shownLines(copyView(display, *window), QStringLiteral("beta.log")), filtered);

    display.requestClose(*window);
    ASSERT_TRUE(program->waitForFinished(20000)) << "the close request did not end the program";
    EXPECT_EQ(program->exitCode(), 0);
    const QStringList config = fileLines(folder.path(QStringLiteral("config.ini")));
    EXPECT_TRUE(config.contains(QStringLiteral("WinState=wsNormal")))
        << config.join(u'|').toStdString();
    EXPECT_TRUE(config.contains(QStringLiteral("PathDir_log=") + logs))
        << config.join(u'|').toStdString();
}

// Part of a file selected with the mouse and the keys and copied: the RTF another program
// pastes from the X clipboard is 7-bit, and pandoc reads from it the text the clipboard's
// plain form holds, Cyrillic, Latin and RTF's own characters alike.
TEST(PlayerSession, CopyPartOfTheViewAndPandocReadsItsRtfAsThePlainText) {
    Display display;
    ASSERT_TRUE(display.isOpen()) << "no X display";
    ProgramFolder folder;
    const QString logs = makeLogsFolder(folder);
    ASSERT_FALSE(logs.isEmpty());
    writeCp1251(logs + QStringLiteral("alpha.log"), QStringLiteral("<say> Доброе утро\r\n"));
    writeCp1251(logs + QStringLiteral("beta.log"),
                QStringLiteral("<clan> [Вася] Привет, {мир}! Путь: C:\\Games\\Logs\\\r\n"
                               "<say> Latin text, кириллица: \\par {\\b} }{\r\n"
                               "<system> Соединение установлено. Ёлка, №5\r\n"
                               "<info> Эта строка не выделена\r\n"));

    auto program = folder.start();
    const auto window = display.findWindow(program->processId(), 30000);
    ASSERT_TRUE(window) << "the main window did not appear";
    ASSERT_TRUE(display.activate(*window));
    ASSERT_TRUE(click(*window, kSecondFileRow));
    ASSERT_EQ(shownLines(copyView(display, *window), QStringLiteral("beta.log")).size(), 4);

    // A click in the view; the caret to the first line of the file (below the heading and its
    // empty line) and a word on; then, Shift held, two lines down and to the end of that line.
    ASSERT_TRUE(click(*window, kViewText));
    for (const char* key :
         {"ctrl+Home", "Down", "Down", "ctrl+Right", "shift+Down", "shift+Down", "shift+End"}) {
        ASSERT_TRUE(display.pressKey(*window, QLatin1String(key))) << key;
    }
    ASSERT_TRUE(setClipboardText(kNothingCopied));
    ASSERT_TRUE(display.pressKey(*window, QStringLiteral("ctrl+c")));
    QString plain;
    ASSERT_TRUE(waitForCopied(plain)) << "nothing was copied";
    EXPECT_EQ(plain.remove(u'\r'), QStringLiteral("Вася] Привет, {мир}! Путь: C:\\Games\\Logs\\\n"
                                                  "Latin text, кириллица: \\par {\\b} }{\n"
                                                  "Соединение установлено. Ёлка, №5"));

    const QByteArray rtf = clipboardBytes(QStringLiteral("text/rtf"));
    ASSERT_FALSE(rtf.isEmpty()) << "the clipboard offers no RTF";
    EXPECT_TRUE(test_support::isSevenBit(rtf)) << rtf.constData();
    QString read;
    ASSERT_TRUE(test_support::pandocPlainText(rtf, read));
    EXPECT_EQ(test_support::comparableLines(read), test_support::comparableLines(plain))
        << rtf.constData();

    display.requestClose(*window);
    ASSERT_TRUE(program->waitForFinished(20000)) << "the close request did not end the program";
    EXPECT_EQ(program->exitCode(), 0);
}

// The find bar: Ctrl+F, a word typed in lower case, Enter twice, Esc in the bar (which closes
// the bar and leaves the window), then Ctrl+C in the view copies the current match as the log
// writes it; Esc there hides the window as ever.
TEST(PlayerSession, FindAWordCopyTheMatchAndEscOnlyClosesTheBar) {
    Display display;
    ASSERT_TRUE(display.isOpen()) << "no X display";
    ProgramFolder folder;
    const QString logs = makeLogsFolder(folder);
    ASSERT_FALSE(logs.isEmpty());
    writeCp1251(logs + QStringLiteral("alpha.log"), QStringLiteral("<say> Доброе утро\r\n"));
    writeCp1251(logs + QStringLiteral("beta.log"),
                QStringLiteral("<clan> Привет из беты\r\n<war> Атака на замок\r\n"
                               "<say> Всем привет\r\n<info> ПРИВЕТ от сервера\r\n"));

    const QString word = QStringLiteral("привет");
    ASSERT_TRUE(giveLettersKeys(word));

    auto program = folder.start();
    const auto window = display.findWindow(program->processId(), 30000);
    ASSERT_TRUE(window) << "the main window did not appear";
    ASSERT_TRUE(display.activate(*window));
    ASSERT_TRUE(click(*window, kSecondFileRow));

    // The first match from the top, then the next two: the third is the capital one.
    ASSERT_TRUE(display.pressKey(*window, QStringLiteral("ctrl+f")));
    ASSERT_TRUE(typeText(*window, word));
    ASSERT_TRUE(display.pressKey(*window, QStringLiteral("Return")));
    ASSERT_TRUE(display.pressKey(*window, QStringLiteral("Return")));
    ASSERT_TRUE(display.pressKey(*window, QStringLiteral("Escape")));

    // Ctrl+C to whatever has the focus now, the window not activated again: only a window
    // that stayed on screen with the focus in its view copies anything.
    ASSERT_TRUE(setClipboardText(kNothingCopied));
    ASSERT_TRUE(xdotool(
        {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+c")}));
    QString copied;
    EXPECT_TRUE(waitForCopied(copied)) << "nothing was copied";
    EXPECT_EQ(copied, QStringLiteral("ПРИВЕТ"));
    EXPECT_TRUE(display.isViewable(*window));
    EXPECT_EQ(display.wmState(*window), NormalState);

    ASSERT_TRUE(display.pressKey(*window, QStringLiteral("Escape")));
    EXPECT_TRUE(waitFor([&] { return !display.isViewable(*window); }, 10000))
        << "Esc in the view did not hide the window";

    ASSERT_TRUE(display.activate(*window));
    ASSERT_TRUE(waitFor([&] { return display.isViewable(*window); }, 10000));
    display.requestClose(*window);
    ASSERT_TRUE(program->waitForFinished(20000)) << "the close request did not end the program";
    EXPECT_EQ(program->exitCode(), 0);
}

}  // namespace
}  // namespace brevolta::e2e
