// The Windows program from the portable folder, run under Wine on the test's X display as a
// player runs it on Windows: first start, a second start, a player's session over a folder of
// logs in code page 1251 named by a Windows path, the tray, the end of the session, and a
// config.ini the program may not write.
#include "e2e/player_input.h"
#include "support/first_exit_config.h"
#include "wine_e2e/wine_support.h"

namespace brevolta::wine_e2e {
namespace {

using e2e::click;
using e2e::copyView;
using e2e::Display;
using e2e::fileLines;
using e2e::shownLines;
using e2e::writeCp1251;

// Where the controls are in the first-start layout under Wine with the fonts the prefix
// maps the Windows ones to, in the window's own coordinates (the file column at 14 %, the
// group bar above the tree at 49 %).
constexpr QPoint kFirstFileRow{45, 352};
constexpr QPoint kSecondFileRow{45, 367};
constexpr QPoint kThirdFileRow{45, 382};
constexpr QPoint kFilterGroupCaption{50, 60};
constexpr QPoint kClanItem{40, 84};          // with the filter group open
constexpr QPoint kFileGroupCaption{50, 90};  // with the filter group closed
constexpr QPoint kSaveFileItem{50, 133};     // with the file group open, the filter group closed
constexpr QPoint kViewText{400, 300};

// Every test ends the instances it starts: the single-instance guard is the Wine prefix's,
// shared by the whole run.
class WindowsProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(display_.isOpen()) << "no X display";
        ASSERT_TRUE(Wine::instance().isReady()) << "the Wine prefix could not be made";
    }

    std::optional<Window> mainWindow(const QProcess& program, int timeoutMs = 60000) {
        return display_.findWindow(program.processId(), timeoutMs);
    }

    Display display_;
};

bool hasOnlyCrLfLineEnds(const QByteArray& bytes) {
    return !bytes.isEmpty() && bytes.endsWith("\r\n") && bytes.count('\n') == bytes.count("\r\n") &&
           bytes.count('\r') == bytes.count("\r\n");
}

TEST_F(WindowsProgram, FirstStartSecondStartAndCloseWriteTheDefaults) {
    ProgramFolder folder;
    auto first = folder.start();
    const auto window = mainWindow(*first);
    ASSERT_TRUE(window) << "the main window did not appear";
    // The first start's client area, with no config.ini.
    EXPECT_EQ(display_.size(*window), QSize(891, 669));

    // A second start ends at once with code 0, makes no window and leaves the first running.
    auto second = folder.start();
    ASSERT_TRUE(second->waitForFinished(30000)) << "the second start did not end";
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_FALSE(display_.findWindow(second->processId(), 0, /*onScreen=*/false))
        << "the second start made a window";
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_FALSE(QFile::exists(folder.path(QStringLiteral("config.ini"))));

    closeAndWait(display_, *window, *first);
    const QByteArray config = fileBytes(folder.path(QStringLiteral("config.ini")));
    EXPECT_TRUE(hasOnlyCrLfLineEnds(config)) << config.constData();
    EXPECT_EQ(fileLines(folder.path(QStringLiteral("config.ini"))),
              test_support::firstExitConfigLines());
    EXPECT_FALSE(QFile::exists(folder.path(QStringLiteral("temp.rtf"))));
}

TEST_F(WindowsProgram, AKilledInstanceFreesTheGuard) {
    ProgramFolder folder;
    auto first = folder.start();
    ASSERT_TRUE(mainWindow(*first)) << "the main window did not appear";
    first->kill();  // the process ends with no clean-up of its own
    ASSERT_TRUE(first->waitForFinished(20000));

    auto next = folder.start();
    const auto window = mainWindow(*next);
    ASSERT_TRUE(window) << "a new start must run once the killed instance is gone";
    closeAndWait(display_, *window, *next);
}

// A folder of logs in code page 1251, named in config.ini by its Windows path: the tree lists
// them in the Linux program's order (numbers by value, a Cyrillic name among them), a click shows a
// file, a category filter narrows it, and Save_file writes the lines shown, through the
// system's own save dialog.
TEST_F(WindowsProgram, ListShowFilterAndSaveALog) {
    ProgramFolder folder;
    const QString logs = Wine::instance().driveC() + QStringLiteral("/Games/Valmora logs/");
    ASSERT_TRUE(QDir().mkpath(logs));
    const QString logsPath = windowsPath(logs) + u'\\';
    writeCp1251(folder.path(QStringLiteral("config.ini")),
                QStringLiteral("[Form]\r\nPathDir_log=") + logsPath + QStringLiteral("\r\n"));
    writeCp1251(logs + QStringLiteral("chat 10.log"), QStringLiteral("<say> Десятый\r\n"));
    writeCp1251(logs + QStringLiteral("chat 9.log"),
                QStringLiteral("<clan> Привет клану\r\n<war> Атака на замок\r\n"
                               "<say> Всем привет\r\n<clan> Сбор у ворот\r\n"));
    writeCp1251(logs + QStringLiteral("Бой.log"), QStringLiteral("<war> В бой!\r\n"));
    writeCp1251(logs + QStringLiteral("notes.txt"), QStringLiteral("not a log\r\n"));

    auto program = folder.start();
    const auto window = mainWindow(*program);
    ASSERT_TRUE(window) << "the main window did not appear";
    ASSERT_TRUE(display_.activate(*window));

    // The rows in the order of the Linux program: Cyrillic names first, as the Russian
    // collation puts them, then "chat 9" before "chat 10", numbers by value.
    const struct {
        QPoint row;
        QString name;
        QStringList lines;
    } rows[] = {
        {kFirstFileRow, QStringLiteral("Бой.log"), {QStringLiteral("В бой!")}},
        {kSecondFileRow,
         QStringLiteral("chat 9.log"),
         {QStringLiteral("Привет клану"), QStringLiteral("Атака на замок"),
          QStringLiteral("Всем привет"), QStringLiteral("Сбор у ворот")}},
        {kThirdFileRow, QStringLiteral("chat 10.log"), {QStringLiteral("Десятый")}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name.toStdString());
        ASSERT_TRUE(click(*window, r.row));
        EXPECT_EQ(shownLines(copyView(display_, *window), r.name), r.lines);
    }

    // "chat 9.log" again, then "Фильтры" → "Clan": its clan lines only.
    ASSERT_TRUE(click(*window, kSecondFileRow));
    ASSERT_TRUE(click(*window, kFilterGroupCaption));
    ASSERT_TRUE(click(*window, kClanItem));
    ASSERT_TRUE(click(*window, kViewText));
    EXPECT_EQ(shownLines(copyView(display_, *window), QStringLiteral("chat 9.log")),
              (QStringList{QStringLiteral("Привет клану"), QStringLiteral("Сбор у ворот")}));

    // "Файл" → "Save_file"; in the save dialog a new name, as a full Windows path, and Enter.
    ASSERT_TRUE(click(*window, kFilterGroupCaption));
    ASSERT_TRUE(click(*window, kFileGroupCaption));
    ASSERT_TRUE(click(*window, kSaveFileItem));
    // The dialog is the window that takes the focus; its name box holds the proposed name,
    // which End and Shift+Home select (the system's name box knows no Ctrl+A).
    std::optional<Window> dialog;
    ASSERT_TRUE(waitFor(
        [&] {
            dialog = display_.activeWindow();
            return dialog && *dialog != *window;
        },
        30000))
        << "the save dialog did not appear";
    const QString saved = logs + QStringLiteral("clan only.log");
    ASSERT_TRUE(display_.pressKey(*dialog, QStringLiteral("End")));
    ASSERT_TRUE(display_.pressKey(*dialog, QStringLiteral("shift+Home")));
    ASSERT_TRUE(e2e::typeText(*dialog, windowsPath(saved)));
    ASSERT_TRUE(display_.pressKey(*dialog, QStringLiteral("Return")));
    EXPECT_TRUE(waitFor([&] { return QFile::exists(saved); }, 20000)) << "nothing was saved";
    EXPECT_TRUE(waitFor([&] { return !display_.isViewable(*dialog); }, 20000));
    EXPECT_EQ(fileBytes(saved),
              toCp1251(QStringLiteral("<clan> Привет клану\r\n<clan> Сбор у ворот\r\n")));

    closeAndWait(display_, *window, *program);
    const QStringList config = fileLines(folder.path(QStringLiteral("config.ini")));
    EXPECT_TRUE(config.contains(QStringLiteral("PathDir_log=") + logsPath))
        << config.join(u'|').toStdString();
}

// The search of the whole folder as a player types into it: every key starts a search and
// drops the one before while its threads still read; the program stays, and the result chosen
// by keys is shown in its file with the match selected, which Ctrl+C copies.
TEST_F(WindowsProgram, TypingIntoTheFolderSearchAndOpeningAResult) {
    ProgramFolder folder;
    const QString logs = Wine::instance().driveC() + QStringLiteral("/Games/Search logs/");
    ASSERT_TRUE(QDir().mkpath(logs));
    writeCp1251(
        folder.path(QStringLiteral("config.ini")),
        QStringLiteral("[Form]\r\nPathDir_log=") + windowsPath(logs) + QStringLiteral("\\\r\n"));
    for (int day = 0; day < 12; ++day) {
        QString text;
        for (int line = 0; line < 300; ++line) {
            text += QStringLiteral("<say> line %1 of day %2\r\n").arg(line).arg(day);
        }
        writeCp1251(logs + QStringLiteral("day %1.log").arg(day), text);
    }

    auto program = folder.start();
    const auto window = mainWindow(*program);
    ASSERT_TRUE(window) << "the main window did not appear";
    ASSERT_TRUE(display_.activate(*window));
    ASSERT_TRUE(display_.pressKey(*window, QStringLiteral("ctrl+shift+f")));
    for (const char* typed : {"line 1", "of day", "line 29"}) {
        ASSERT_TRUE(e2e::typeText(*window, QLatin1String(typed)));
        ASSERT_TRUE(display_.pressKey(*window, QStringLiteral("ctrl+a")));
        ASSERT_TRUE(display_.pressKey(*window, QStringLiteral("BackSpace")));
    }
    ASSERT_TRUE(e2e::typeText(*window, QStringLiteral("LINE 42 of day 3")));

    QString copied;
    ASSERT_TRUE(waitFor(
        [&] {
            EXPECT_TRUE(e2e::setClipboardText(e2e::kNothingCopied));
            for (const char* key : {"ctrl+shift+f", "Down", "Return", "ctrl+c"}) {
                EXPECT_TRUE(display_.pressKey(*window, QLatin1String(key)));
            }
            return e2e::waitForCopied(copied) && copied == QStringLiteral("line 42 of day 3");
        },
        30000))
        << "copied: " << copied.toStdString();
    EXPECT_EQ(program->state(), QProcess::Running);

    closeAndWait(display_, *window, *program);
    EXPECT_EQ(program->exitCode(), 0);
}

// config.ini with the read-only attribute: the exit's write fails with the system's error box,
// and the program stays open; once the file may be written again, the next close ends it.
TEST_F(WindowsProgram, AReadOnlyConfigIniKeepsTheProgramOpen) {
    ProgramFolder folder;
    const QString configPath = folder.path(QStringLiteral("config.ini"));
    const QByteArray before = "[Form]\r\nWinState=wsNormal\r\n";
    {
        QFile config(configPath);
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(before);
    }
    // Wine gives a file whose owner may not write it the read-only attribute.
    ASSERT_TRUE(QFile::setPermissions(configPath, QFile::ReadOwner | QFile::ReadGroup));

    auto program = folder.start();
    const auto window = mainWindow(*program);
    ASSERT_TRUE(window) << "the main window did not appear";
    display_.requestClose(*window);

    // The error box: Ctrl+C copies its title, its text and its button.
    const auto box =
        display_.findWindowTitled(program->processId(), QStringLiteral("brevolta"), 30000);
    ASSERT_TRUE(box) << "no error box";
    ASSERT_TRUE(e2e::setClipboardText(e2e::kNothingCopied));
    ASSERT_TRUE(display_.pressKey(*box, QStringLiteral("ctrl+c")));
    QString copied;
    ASSERT_TRUE(e2e::waitForCopied(copied)) << "the box copied nothing";
    EXPECT_TRUE(copied.remove(u'\r').split(u'\n').contains(QStringLiteral("Unable to write to ") +
                                                           windowsPath(configPath) + u'.'))
        << copied.toStdString();
    ASSERT_TRUE(display_.pressKey(*box, QStringLiteral("Return")));
    EXPECT_TRUE(waitFor([&] { return !display_.isViewable(*box); }, 10000));
    EXPECT_TRUE(display_.isViewable(*window));
    EXPECT_EQ(program->state(), QProcess::Running);
    EXPECT_EQ(fileBytes(configPath), before);

    ASSERT_TRUE(QFile::setPermissions(configPath, QFile::ReadOwner | QFile::WriteOwner));
    closeAndWait(display_, *window, *program);
    EXPECT_TRUE(fileLines(configPath).contains(QStringLiteral("WinLeft=5")));
}

// The end of the Windows session (the system's query and end-session messages, which
// wineboot -e sends as a logoff does): the settings are saved before the program is ended.
TEST_F(WindowsProgram, TheEndOfTheSessionSavesTheSettings) {
    ProgramFolder folder;
    auto program = folder.start();
    const auto window = mainWindow(*program);
    ASSERT_TRUE(window) << "the main window did not appear";
    ASSERT_TRUE(Wine::instance().run(QStringLiteral("wineboot"), {QStringLiteral("-e")}));
    EXPECT_TRUE(program->waitForFinished(30000)) << "the program outlived the session";
    EXPECT_EQ(fileLines(folder.path(QStringLiteral("config.ini"))),
              test_support::firstExitConfigLines());
}

// Esc hides the program to the notification area (Wine's own, with no X11 tray on the
// display); a double click on its icon there brings the window back.
TEST_F(WindowsProgram, ADoubleClickOnTheTrayIconRestoresTheWindow) {
    ProgramFolder folder;
    auto program = folder.start();
    const auto window = mainWindow(*program);
    ASSERT_TRUE(window) << "the main window did not appear";
    ASSERT_TRUE(display_.pressKey(*window, QStringLiteral("Escape")));
    ASSERT_TRUE(waitFor([&] { return !display_.isViewable(*window); }, 10000))
        << "Esc did not hide the window";

    const auto tray = windowNamed(QStringLiteral("Wine System Tray"));
    ASSERT_TRUE(tray) << "no notification area";
    // The program's icon is the first there, at the left.
    ASSERT_TRUE(
        e2e::xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"),
                      QString::number(*tray), QStringLiteral("10"), QStringLiteral("10"),
                      QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                      QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")}));
    EXPECT_TRUE(waitFor([&] { return display_.isViewable(*window); }, 10000))
        << "the double click did not bring the window back";
    closeAndWait(display_, *window, *program);
}

}  // namespace
}  // namespace brevolta::wine_e2e
