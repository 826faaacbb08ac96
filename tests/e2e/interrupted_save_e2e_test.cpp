// A save in place that a kill cut short, met by the next start of the real executable: the
// log has its old content back before the window shows anything of it.
#include "e2e/e2e_support.h"
#include "e2e/player_input.h"

#include "core/io/file_io.h"
#include "core/io/save_journal.h"
#include "core/io/system_files.h"

namespace brevolta::e2e {
namespace {

TEST(InterruptedSaveEndToEnd, TheNextStartPutsTheOldContentBackBeforeShowingIt) {
    Display display;
    ASSERT_TRUE(display.isOpen()) << "no X display";
    ProgramFolder folder;
    const QString logs = makeLogsFolder(folder);
    ASSERT_FALSE(logs.isEmpty());
    writeCp1251(logs + QStringLiteral("earlier.log"), QStringLiteral("<say> Вчера\r\n"));
    const QString today = logs + QStringLiteral("today.log");
    writeCp1251(today, QStringLiteral("<say> Доброе утро\r\n<clan> Сбор у ворот\r\n"));

    // What the save had done when it was killed: its journal made, its first bytes written
    // over the log's old content.
    const QString journals = folder.dataHome() + QStringLiteral("/brevolta/save-journal");
    setSaveJournalFolder(journals);
    {
        const QByteArray native = os::nativePath(today);
        const int fd = os::openExisting(native);
        ASSERT_GE(fd, 0);
        SaveJournal journal;
        ASSERT_EQ(journal.begin(native, fd, QFileInfo(today).size()), 0);
        const QByteArray cut = toCp1251(QStringLiteral("<say> Только нач"));
        ASSERT_EQ(os::writeAll(fd, cut.constData(), cut.size()), 0);
        os::close(fd);
    }
    ASSERT_FALSE(QDir(journals).isEmpty(QDir::Files));

    auto program = folder.start();
    const auto window = display.findWindow(program->processId(), 30000);
    ASSERT_TRUE(window) << "the main window did not appear";
    ASSERT_TRUE(display.activate(*window));
    ASSERT_TRUE(click(*window, kSecondFileRow));
    ASSERT_TRUE(click(*window, kViewText));
    EXPECT_EQ(shownLines(copyView(display, *window), QStringLiteral("today.log")),
              (QStringList{QStringLiteral("Доброе утро"), QStringLiteral("Сбор у ворот")}));
    EXPECT_TRUE(QDir(journals).isEmpty(QDir::Files));

    display.requestClose(*window);
    ASSERT_TRUE(program->waitForFinished(20000));
    EXPECT_EQ(program->exitCode(), 0);
}

}  // namespace
}  // namespace brevolta::e2e
