// Follow in the real executable: the player switches it on in the group bar, another program
// appends to the log shown, in whole lines and in a line written in two parts, and the view,
// read through the X clipboard, shows the new lines without a key pressed.
#include "e2e/e2e_support.h"
#include "e2e/player_input.h"

namespace brevolta::e2e {
namespace {

// Another program appends text to the file, in code page 1251, as the game does.
void appendByAnotherProgram(const QString& path, const QString& text, const QString& scratch) {
    writeCp1251(scratch, text);
    QProcess shell;
    shell.start(QStringLiteral("sh"),
                {QStringLiteral("-c"), QStringLiteral("cat \"$0\" >> \"$1\""), scratch, path});
    ASSERT_TRUE(shell.waitForFinished(10000));
    ASSERT_EQ(shell.exitCode(), 0);
}

// The view's lines once they are the expected ones, or the last ones read.
QStringList waitForShown(Display& display, Window window, const QString& fileName,
                         const QStringList& expected) {
    QStringList shown;
    waitFor(
        [&] {
            shown = shownLines(copyView(display, window), fileName);
            return shown == expected;
        },
        15000);
    return shown;
}

TEST(Follow, LinesAnotherProgramAppendsAreShown) {
    Display display;
    ASSERT_TRUE(display.isOpen()) << "no X display";
    ProgramFolder folder;
    const QString logs = makeLogsFolder(folder);
    ASSERT_FALSE(logs.isEmpty());
    const QString today = logs + QStringLiteral("today.log");
    writeCp1251(logs + QStringLiteral("earlier.log"), QStringLiteral("<say> Вчера\r\n"));
    writeCp1251(today, QStringLiteral("<say> Доброе утро\r\n"));
    const QString scratch = folder.path(QStringLiteral("written.tmp"));

    auto program = folder.start();
    const auto window = display.findWindow(program->processId(), 30000);
    ASSERT_TRUE(window) << "the main window did not appear";
    ASSERT_TRUE(display.activate(*window));

    // today.log, the second file of the tree, then "Файл" → "Follow".
    ASSERT_TRUE(click(*window, kSecondFileRow));
    ASSERT_TRUE(click(*window, kFileGroupCaption));
    ASSERT_TRUE(click(*window, kFollowItem));
    ASSERT_TRUE(click(*window, kViewText));
    QStringList expected = {QStringLiteral("Доброе утро")};
    EXPECT_EQ(shownLines(copyView(display, *window), QStringLiteral("today.log")), expected);

    appendByAnotherProgram(today, QStringLiteral("<clan> Сбор у ворот\r\n<say> Иду\r\n"), scratch);
    expected << QStringLiteral("Сбор у ворот") << QStringLiteral("Иду");
    EXPECT_EQ(waitForShown(display, *window, QStringLiteral("today.log"), expected), expected);

    // A line in two writes shows once its end has come, whole.
    appendByAnotherProgram(today, QStringLiteral("<say> Полови"), scratch);
    appendByAnotherProgram(today, QStringLiteral("на строки\r\n"), scratch);
    expected << QStringLiteral("Половина строки");
    EXPECT_EQ(waitForShown(display, *window, QStringLiteral("today.log"), expected), expected);

    display.requestClose(*window);
    ASSERT_TRUE(program->waitForFinished(20000)) << "the close request did not end the program";
    EXPECT_EQ(program->exitCode(), 0);
    const QStringList config = fileLines(folder.path(QStringLiteral("config.ini")));
    EXPECT_EQ(config.constLast(), QStringLiteral("follow_log=1"))
        << config.join(u'|').toStdString();
}

}  // namespace
}  // namespace brevolta::e2e
