// The real executable in a fresh program folder on the test's X display.
#include "e2e/e2e_support.h"
#include "e2e/player_input.h"
#include "support/first_exit_config.h"

namespace brevolta::e2e {
namespace {

TEST(ProgramEndToEnd, FirstStartSecondInstanceAndCloseWriteTheDefaults) {
    Display display;
    ASSERT_TRUE(display.isOpen()) << "no X display";
    ProgramFolder folder;

    auto first = folder.start();
    const auto window = display.findWindow(first->processId(), 30000);
    ASSERT_TRUE(window) << "the main window did not appear";

    // A second start ends at once with code 0 and leaves the first running.
    auto second = folder.start();
    ASSERT_TRUE(second->waitForFinished(15000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_FALSE(QFile::exists(folder.path(QStringLiteral("config.ini"))));

    display.requestClose(*window);
    ASSERT_TRUE(first->waitForFinished(20000)) << "the close request did not end the program";
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first->exitCode(), 0);

    EXPECT_EQ(fileLines(folder.path(QStringLiteral("config.ini"))),
              test_support::firstExitConfigLines());
    EXPECT_FALSE(QFile::exists(folder.path(QStringLiteral("temp.rtf"))));

    // Once the first has ended, a new instance starts at once.
    auto third = folder.start();
    const auto thirdWindow = display.findWindow(third->processId(), 30000);
    EXPECT_TRUE(thirdWindow);
    third->kill();
    third->waitForFinished(10000);
}

TEST(ProgramEndToEnd, AKilledInstanceFreesTheGuard) {
    Display display;
    ASSERT_TRUE(display.isOpen()) << "no X display";
    ProgramFolder folder;

    auto first = folder.start();
    ASSERT_TRUE(display.findWindow(first->processId(), 30000));
    first->kill();  // SIGKILL: no clean-up of the program's own runs
    ASSERT_TRUE(first->waitForFinished(10000));

    auto next = folder.start();
    const auto window = display.findWindow(next->processId(), 30000);
    EXPECT_TRUE(window) << "a new instance must start once the killed one is gone";
    if (window) {
        display.requestClose(*window);
        EXPECT_TRUE(next->waitForFinished(20000));
    }
}

// A link planted as temp.rtf in the program folder, pointing to a file the player may not
// write (root's, in the audit, with the program run as root): the welcome document is shown
// all the same, the file pointed to keeps every byte, and the link is gone.
TEST(ProgramEndToEnd, APlantedTempRtfLinkIsNeverWrittenThrough) {
    Display display;
    ASSERT_TRUE(display.isOpen()) << "no X display";
    ProgramFolder folder;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString victim = elsewhere.filePath(QStringLiteral("passwd"));
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("root:x:0:0:root:/root:/bin/bash\n");
    }
    ASSERT_TRUE(QFile::setPermissions(
        victim, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const QString link = folder.path(QStringLiteral("temp.rtf"));
    ASSERT_TRUE(QFile::link(victim, link));

    auto program = folder.start();
    const auto window = display.findWindow(program->processId(), 30000);
    ASSERT_TRUE(window) << "the main window did not appear";
    ASSERT_TRUE(display.activate(*window));
    ASSERT_TRUE(click(*window, kViewText));
    const QStringList shown = copyView(display, *window);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.constFirst(), QStringLiteral("Выберите файл для чтения."));

    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "root:x:0:0:root:/root:/bin/bash\n");
    EXPECT_FALSE(QFileInfo(link).isSymLink() || QFileInfo::exists(link));

    display.requestClose(*window);
    ASSERT_TRUE(program->waitForFinished(20000));
    EXPECT_EQ(program->exitCode(), 0);
}

// The settings and About dialogs stand centred over the main window, frames included, from
// their first opening on: the window manager frames a dialog only after it is placed.
TEST(ProgramEndToEnd, DialogsOpenCentredOverTheWindowEveryTime) {
    Display display;
    ASSERT_TRUE(display.isOpen()) << "no X display";
    ProgramFolder folder;
    auto program = folder.start();
    const auto window = display.findWindow(program->processId(), 30000);
    ASSERT_TRUE(window) << "the main window did not appear";
    QRect main;
    ASSERT_TRUE(
        waitFor([&] { return !(main = display.framedGeometry(*window)).isEmpty(); }, 10000));

    struct Dialog {
        const char* menu;  // the menu's caption in the menu bar, as the click finds it
        QPoint menuAt;
        QString title;
    };
    const Dialog dialogs[] = {{"Программа", {40, 10}, QStringLiteral("Настройки")},
                              {"Помощь", {110, 10}, QStringLiteral("О программе...")}};
    for (const Dialog& d : dialogs) {
        for (int opening = 1; opening <= 2; ++opening) {
            SCOPED_TRACE(std::string(d.menu) + " opening " + std::to_string(opening));
            ASSERT_TRUE(click(*window, d.menuAt));
            const auto menu = display.findPopup(program->processId(), 10000);
            ASSERT_TRUE(menu) << "the menu did not open";
            ASSERT_TRUE(click(*menu, {30, 12}));
            const auto dialog = display.findWindowTitled(program->processId(), d.title, 10000);
            ASSERT_TRUE(dialog) << "the dialog did not open";
            QRect framed;
            QPoint offset;
            EXPECT_TRUE(waitFor(
                [&] {
                    framed = display.framedGeometry(*dialog);
                    offset = framed.center() - main.center();
                    return !framed.isEmpty() && std::abs(offset.x()) <= 1 &&
                           std::abs(offset.y()) <= 1;
                },
                10000))
                << "the dialog's frame " << framed.x() << ',' << framed.y() << ' ' << framed.width()
                << 'x' << framed.height() << " is off the centre by " << offset.x() << ','
                << offset.y();
            ASSERT_TRUE(display.pressKey(*dialog, QStringLiteral("Escape")));
            ASSERT_TRUE(waitFor([&] { return !display.isViewable(*dialog); }, 10000));
        }
    }
    display.requestClose(*window);
    EXPECT_TRUE(program->waitForFinished(20000));
}

}  // namespace
}  // namespace brevolta::e2e
