// The main window of an installed program: the shared files in a prefix the player cannot
// write, config.ini and the welcome file in the player's own folders.
#include "main_window_fixture.h"
#include "reference/reference_page.h"
#include "support/first_exit_config.h"

#include <QDirIterator>
#include <QFileInfo>

namespace brevolta::testing {
namespace {

// BREVOLTA_TEST_SOURCE_DIR must expand to a string literal, because it is joined to the relative
// part at compile time.
const QString kShippedPages = QStringLiteral(BREVOLTA_TEST_SOURCE_DIR "/../base/gilds");

// Splits at CRLF only, so a bare LF stays inside its line and makes a comparison fail. Latin-1
// turns each byte into one character, so bytes in code page 1251 pass through without loss.
QStringList configLines(const QString& path) {
    QStringList lines = QString::fromLatin1(readBytes(path)).split(QStringLiteral("\r\n"));
    // A final CRLF leaves one empty string after the split. Only that one is dropped: "a\r\n\r\n"
    // gives "a" and "", so a blank last line still shows.
    if (!lines.isEmpty() && lines.constLast().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

// Lists paths relative to dir, hidden entries and subfolders included. Two lists compared show
// entries added, removed or renamed, not changed contents.
QStringList treeOf(const QString& dir) {
    QStringList out;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        out << it.next().mid(dir.size());
    }
    // QDirIterator promises no order, so unsorted lists of the same tree could differ.
    out.sort();
    return out;
}

// Each test starts with the guild pages in the share folder and no configuration or welcome folder
// in a fresh home. SetUp points the program at these places before a test calls start(), and
// TearDown checks that the share folder kept its entries.
class InstalledLayoutTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        ASSERT_TRUE(user_.isValid());
        // The prefix's share folder as the package leaves it: the guild pages, nothing else.
        ASSERT_TRUE(QDir().mkpath(appDir() + QStringLiteral("base/gilds")));
        for (const QString& name : QDir(kShippedPages).entryList(QDir::Files)) {
            ASSERT_TRUE(QFile::copy(kShippedPages + u'/' + name,
                                    appDir() + QStringLiteral("base/gilds/") + name));
        }
        // Taken after the pages are copied and before the program runs, so any later difference
        // comes from the test's run.
        shareBefore_ = treeOf(appDir());

        // Every folder ends in a separator because file names are appended to it directly, as
        // configPath() does.
        ProgramFolders installed;
        installed.appDir = appDir();
        installed.configDir = home() + QStringLiteral(".config/brevolta/");
        installed.welcomeDir = home() + QStringLiteral("run/brevolta/");
        installed.makeFoldersOnWrite = true;
        folders = installed;
    }

    void TearDown() override {
        MainWindowTest::TearDown();
        // Compared after the base class has finished, so entries made during its teardown count
        // too.
        EXPECT_EQ(treeOf(appDir()), shareBefore_) << "the share folder was written to";
    }

    QString home() const { return user_.path() + u'/'; }
    // Reads folders, so it may be called only once SetUp has filled it.
    QString configPath() const { return folders->configDir + QStringLiteral("config.ini"); }

private:
    QTemporaryDir user_;
    QStringList shareBefore_;
};

TEST_F(InstalledLayoutTest, FirstStartAndExitKeepTheSettingsInThePlayersConfigFolder) {
    start();
    const QStringList paragraphs = viewParagraphs();
    ASSERT_GE(paragraphs.size(), 3);
    EXPECT_EQ(paragraphs[0], QStringLiteral("Выберите файл для чтения."));
    EXPECT_TRUE(QFileInfo(folders->welcomeDir).isDir());
    // The welcome file is already gone when start() returns, while its folder stays.
    EXPECT_FALSE(QFileInfo::exists(folders->welcomeDir + QStringLiteral("temp.rtf")));
    // The folder is made on the first exit, not before.
    EXPECT_FALSE(QFileInfo::exists(home() + QStringLiteral(".config")));

    EXPECT_TRUE(window->close());
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(configLines(configPath()), test_support::firstExitConfigLines());
    // The player's settings are the player's to read.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    // One shared bit is enough to fail: 0700 passes, 0750 does not.
    EXPECT_FALSE(QFileInfo(folders->configDir).permissions() & others);
    EXPECT_FALSE(QFileInfo(folders->welcomeDir).permissions() & others);
}

TEST_F(InstalledLayoutTest, TheConfigFileRulesHoldInThePlayersFolder) {
    ASSERT_TRUE(QDir().mkpath(folders->configDir));
    writeBytes(configPath(),
               "; kept by hand\r\n[Form]\r\nWinState=wsNormal\r\nWinLeft=0x20\r\n"
               "PathDir_log=" +
                   toCp1251(logDir()) +
                   "\r\n[Other]\r\nmine=1\r\n[txt]\r\ncolor_clan=255\r\nfont_name=Verdana\r\n");
    writeBytes(logPath(QStringLiteral("a.log")), "<say> one\r\n");
    start();
    // The hexadecimal 0x20 is read as 2 * 16 = 32, and the exit below writes it back in decimal.
    EXPECT_EQ(window->pos().x(), 32);
    EXPECT_EQ(state.messageFontName, QStringLiteral("Verdana"));
    ASSERT_NE(node(QStringLiteral("a.log")), nullptr);
    // Nothing of the program's lands beside the shared files.
    EXPECT_FALSE(QFileInfo::exists(appDir() + QStringLiteral("config.ini")));

    EXPECT_TRUE(window->close());
    const QStringList lines = configLines(configPath());
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.constFirst(), QStringLiteral("; kept by hand"));
    EXPECT_TRUE(lines.contains(QStringLiteral("WinLeft=32")));
    EXPECT_TRUE(lines.contains(QStringLiteral("color_clan=255")));
    const qsizetype other = lines.indexOf(QStringLiteral("[Other]"));
    // A missing section gives -1, and other + 1 would then point at the first line.
    ASSERT_GE(other, 0);
    EXPECT_EQ(lines.value(other + 1), QStringLiteral("mine=1"));
    // Keys the file had keep their place; the missing ones follow them in their section.
    const qsizetype txt = lines.indexOf(QStringLiteral("[txt]"));
    ASSERT_GT(txt, other);
    // The heading, the two keys from the file in their old order, then the first key added.
    EXPECT_EQ(lines.mid(txt, 4),
              QStringList({QStringLiteral("[txt]"), QStringLiteral("color_clan=255"),
                           QStringLiteral("font_name=Verdana"), QStringLiteral("color_privat=0")}));
    // [txt] was the last section, so the last key added to it ends the file.
    EXPECT_EQ(lines.constLast(), QStringLiteral("color_magic=0"));
}

// With a plain file named .config, the path .config/brevolta/ cannot be made. The failed save
// refuses the close, and a second close tries again from the start.
TEST_F(InstalledLayoutTest, AConfigFolderThatCannotBeMadeKeepsTheProgramOpen) {
    // A file where the configuration folder should be.
    writeBytes(home() + QStringLiteral(".config"), "not a folder");
    start();
    EXPECT_FALSE(window->close());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], QStringLiteral("Unable to write to ") + configPath() + u'.');
    EXPECT_TRUE(window->isVisible());

    QFile::remove(home() + QStringLiteral(".config"));
    // Emptied so that the check below sees only errors from the second close.
    errors.clear();
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(QFileInfo(configPath()).isFile());
}

TEST_F(InstalledLayoutTest, AWelcomeFolderThatCannotBeMadeShowsTheCreateError) {
    writeBytes(home() + QStringLiteral("run"), "not a folder");
    start();
    ASSERT_EQ(errors.size(), 1u);
    // Only the beginning is compared, as the system's reason follows it.
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Cannot create file \"") + folders->welcomeDir +
                                     QStringLiteral("temp.rtf\". ")))
        << errors[0].toStdString();
    // The program goes on, and its settings are kept.
    EXPECT_TRUE(window->close());
    // The configuration folder lies outside the blocked run path, so saving there still works.
    EXPECT_TRUE(QFileInfo(configPath()).isFile());
}

TEST_F(InstalledLayoutTest, TheGuildPagesAreFoundInTheShareFolder) {
    start();
    for (const char* name :
         {"a_volcshebnikov", "a_boevoi_iskustv", "a_boevoi_magii", "a_celitelei"}) {
        const QString page =
            control<ReferencePage>("TabSheet1")->guildPagePath(QLatin1String(name));
        EXPECT_TRUE(page.startsWith(appDir())) << page.toStdString();
        // The prefix check alone would accept a path to a page that does not exist.
        EXPECT_TRUE(QFileInfo(page).isFile()) << page.toStdString();
    }
}

}  // namespace
}  // namespace brevolta::testing
