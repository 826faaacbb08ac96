// Choosing the log folder and a file, loading it, the filters and saving the view.
#include "main_window_fixture.h"

#include "support/test_bytes.h"
#include "support/without_root_rights.h"
#include "widgets/group_bar.h"
#include "widgets/status_pane.h"

#include <QFrame>
#include <QLineEdit>
#include <QPushButton>

#include <sys/stat.h>
#include <unistd.h>

namespace brevolta::testing {
namespace {

using test_support::cp;

// Shared log folder for the tests below. Its four files must exist before a test calls
// startWithLogDir(), because the tree is filled from the folder at that point; the expected count
// of 4 in several tests depends on this set.
class LogsTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // One line for each shape the tests need: a tag at the start, a tag after other text, a
        // line starting with a time, a line with no tag, and a tag that none of the filters
        // clicked here picks.
        writeBytes(logPath(QStringLiteral("chat.log")),
                   cp("<clan> Привет клану\r\nxx <say> hi\r\n12:30 magic\r\nplain line\r\n"
                      "<info> note\r\n"));
        // Cyrillic letters and a brace pair in the name check that listing and loading take the
        // name literally.
        writeBytes(logPath(QStringLiteral("Журнал {1}.log")), cp("<say> один\r\n<war> два\r\n"));
        writeBytes(logPath(QStringLiteral("empty.log")), QByteArray());
        // Bare LF endings, with the tag in the middle of the line; tests use this file to see
        // endings normalised.
        writeBytes(logPath(QStringLiteral("lf.log")), "a <clan> b\nc\n");
    }
};

TEST_F(LogsTest, StartListsTheStoredFolder) {
    startWithLogDir();
    // The text at start differs from the one after Open_dir ("2 файл/ов"): it has a lead-in, outer
    // spaces and a backslash, so the two can't share one expected string.
    EXPECT_EQ(statusPane("RzStatusPane1")->text(), QStringLiteral(" Найдено - 4 файл\\ов "));
    EXPECT_EQ(statusPane("RzStatusPane3")->text(), logDir());
    EXPECT_EQ(tree()->topLevelItemCount(), 4);
    EXPECT_NE(node(QStringLiteral("Журнал {1}.log")), nullptr);
    EXPECT_TRUE(tree()->selectedItems().isEmpty());
}

TEST_F(LogsTest, ChoosingAFileShowsItRenderedAndKeepsItsLines) {
    startWithLogDir();
    clickFile(QStringLiteral("chat.log"));
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(state.selectedFileName, QStringLiteral("chat.log"));
    // The state holds the path as encoded file-system bytes, not as a QString, hence encodeName
    // before comparing.
    EXPECT_EQ(state.selectedFilePath, QFile::encodeName(logPath(QStringLiteral("chat.log"))));
    EXPECT_EQ(statusPane("RzStatusPane2")->text(), QStringLiteral(" Выбран - chat.log "));
    EXPECT_EQ(statusPane("RzStatusPane4")->text(), QStringLiteral("Ожидание..."));
    // With no filter on, the kept lines equal the file byte for byte because chat.log already ends
    // each line with CR LF.
    EXPECT_EQ(filteredText(), readBytes(logPath(QStringLiteral("chat.log"))));
    // The rendered buffer is empty again once the load has finished, so nothing can rely on
    // finding the text there afterwards.
    EXPECT_TRUE(state.renderedRtf->bytes.isEmpty());
    EXPECT_TRUE(viewParagraphs().value(0).contains(QStringLiteral("chat.log")));
    // The view drops as many characters from the start of the line as the tag and its space take,
    // wherever the tag stands. "<clan> " takes 7, leaving "Привет клану". In "xx <say> hi" the 6
    // characters of "<say> " are cut from the front, "xx <sa", which leaves "y> hi". Untagged
    // lines stay whole.
    const QStringList expected = {QStringLiteral("Привет клану"), QStringLiteral("y> hi"),
                                  QStringLiteral("12:30 magic"), QStringLiteral("plain line"),
                                  QStringLiteral("note")};
    EXPECT_EQ(shownLines(), expected);
    // hasFocus() is false for every widget while the window is inactive, so the focus is checked
    // only when the platform activated the window.
    EXPECT_TRUE(view()->hasFocus() || !window->isActiveWindow());
    EXPECT_TRUE(view()->isEnabled());
    EXPECT_FALSE(view()->isUpdating());
}

TEST_F(LogsTest, LfLinesAreKeptWithCrLfAndAnEmptyFileShowsTheHeadingOnly) {
    startWithLogDir();
    clickFile(QStringLiteral("lf.log"));
    // Each LF becomes CR LF in the kept lines, so they differ from the bytes on disk.
    EXPECT_EQ(filteredText(), QByteArray("a <clan> b\r\nc\r\n"));
    clickFile(QStringLiteral("empty.log"));
    EXPECT_TRUE(filteredText().isEmpty());
    EXPECT_TRUE(shownLines().isEmpty());
    EXPECT_TRUE(viewParagraphs().value(0).contains(QStringLiteral("empty.log")));
}

TEST_F(LogsTest, EverySelectionReadsTheFileAgain) {
    startWithLogDir();
    clickFile(QStringLiteral("chat.log"));
    writeBytes(logPath(QStringLiteral("chat.log")), "new line\r\n");
    // Going through another file makes the next click a real change of selection, which must read
    // the rewritten content rather than reuse the earlier one.
    clickFile(QStringLiteral("empty.log"));
    clickFile(QStringLiteral("chat.log"));
    EXPECT_EQ(shownLines(), QStringList{QStringLiteral("new line")});
}

TEST_F(LogsTest, AFileGoneSinceListingShowsTheOpenErrorAndKeepsTheView) {
    startWithLogDir();
    clickFile(QStringLiteral("chat.log"));
    const QStringList before = viewParagraphs();
    const QByteArray lines = filteredText();
    // The tree isn't refreshed after the removal, so lf.log can still be clicked and the failure
    // comes from opening it.
    QFile::remove(logPath(QStringLiteral("lf.log")));
    clickFile(QStringLiteral("lf.log"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], QStringLiteral("Cannot open file \"") + logPath(QStringLiteral("lf.log")) +
                             QStringLiteral("\". No such file or directory."));
    EXPECT_EQ(viewParagraphs(), before);
    EXPECT_EQ(filteredText(), lines);
    // The selected name moves to the new file before the open fails, so from here on it names
    // lf.log while the view and the kept lines still belong to chat.log.
    EXPECT_EQ(state.selectedFileName, QStringLiteral("lf.log"));
    // The failing path has to undo what loading switched off; otherwise the view would stay
    // disabled or frozen and the tree would stop repainting.
    EXPECT_TRUE(view()->isEnabled());
    EXPECT_FALSE(view()->isUpdating());
    EXPECT_TRUE(tree()->updatesEnabled());
}

TEST_F(LogsTest, ArrowKeysLoadEveryFilePassedOver) {
    startWithLogDir();
    clickFile(tree()->topLevelItem(0)->text(0));
    for (int i = 1; i < tree()->topLevelItemCount(); ++i) {
        // Loading moved the focus into the view; a click on the chosen file brings it back.
        clickFile(tree()->currentItem()->text(0));
        // The key press goes to the focused widget, so without focus in the tree the arrow would
        // scroll the view and the checks below would mean nothing.
        ASSERT_EQ(focusedWidget(), tree());
        pressKey(Qt::Key_Down);
        const QString name = tree()->topLevelItem(i)->text(0);
        EXPECT_EQ(state.selectedFileName, name);
        // Brings both kinds of file to CR LF. The first replace turns "\n" into "\r\n" but also
        // "\r\n" into "\r\r\n"; the second folds the latter back. The order matters, and the
        // result is right for lf.log as well as chat.log.
        EXPECT_EQ(filteredText(),
                  readBytes(logPath(name)).replace("\n", "\r\n").replace("\r\r\n", "\r\n"));
    }
}

TEST_F(LogsTest, OpenDirListsTheChosenFolderAndKeepsTheChosenFile) {
    startWithLogDir();
    clickFile(QStringLiteral("chat.log"));
    QTemporaryDir other;
    writeBytes(other.filePath(QStringLiteral("a.log")), "x\r\n");
    // The folder holds two matches and two decoys: the extension is compared without regard to
    // case, so B.LOG counts, while notes.txt and the directory folder.log do not.
    writeBytes(other.filePath(QStringLiteral("B.LOG")), "y\r\n");
    writeBytes(other.filePath(QStringLiteral("notes.txt")), "z\r\n");
    QDir(other.path()).mkdir(QStringLiteral("folder.log"));

    dialogs->folders.push(QString());  // cancel changes nothing
    clickItem("Open_dir");
    EXPECT_EQ(state.logDir, logDir());
    EXPECT_EQ(tree()->topLevelItemCount(), 4);

    dialogs->folders.push(other.path());
    clickItem("Open_dir");
    // The stored folder gets a closing slash, which the dialog's answer lacks.
    EXPECT_EQ(state.logDir, other.path() + QLatin1Char('/'));
    EXPECT_EQ(statusPane("RzStatusPane1")->text(), QStringLiteral("2 файл/ов"));
    EXPECT_EQ(statusPane("RzStatusPane3")->text(), state.logDir);
    EXPECT_EQ(tree()->topLevelItemCount(), 2);
    // Only the view is emptied by the folder change. The selected name, its status pane and the
    // kept lines still come from chat.log, although that file is not in the new folder.
    EXPECT_FALSE(view()->hasLines());
    EXPECT_EQ(state.selectedFileName, QStringLiteral("chat.log"));
    EXPECT_EQ(statusPane("RzStatusPane2")->text(), QStringLiteral(" Выбран - chat.log "));
    EXPECT_FALSE(filteredText().isEmpty());
}

// --- Filters ------------------------------------------------------------------------------

class FiltersTest : public LogsTest {
protected:
    GroupBarItem* item(int index) const { return control<GroupBarGroup>("RzGroup1")->item(index); }
    // A switched-on item has "! " before its name and is red; a switched-off one has two spaces
    // and is navy. Both prefixes are two characters long, and the caption must match exactly. The
    // index is printed on failure to tell which item was wrong.
    void expectItem(int index, const QString& caption, bool on) {
        EXPECT_EQ(item(index)->caption(), caption) << index;
        EXPECT_EQ(item(index)->textColor(), on ? QColor(255, 0, 0) : QColor(0, 0, 128)) << index;
    }
};

TEST_F(FiltersTest, CategoriesCombineByUnionAndTheLastOffShowsTheWholeFile) {
    startWithLogDir();
    clickFile(QStringLiteral("chat.log"));
    clickItem("Clan");
    expectItem(0, QStringLiteral("! Clan"), true);
    EXPECT_EQ(state.activeFilterCount, 1);
    EXPECT_EQ(filteredText(), cp("<clan> Привет клану\r\n"));
    // A filter click leaves the focus in the tree, unlike choosing a file, which moves it into the
    // view.
    EXPECT_TRUE(tree()->hasFocus() || !window->isActiveWindow());

    clickItem("Say");
    EXPECT_EQ(state.activeFilterCount, 2);
    // A line is kept if one of the active categories matches, and the result follows the order of
    // the file, not the order of the clicks. The tag counts even in mid-line, as in "xx <say> hi".
    EXPECT_EQ(filteredText(), cp("<clan> Привет клану\r\nxx <say> hi\r\n"));

    // Switching off the last category means no filtering at all, so the whole file returns instead
    // of an empty list.
    clickItem("Clan");
    clickItem("Say");
    expectItem(0, QStringLiteral("  Clan"), false);
    EXPECT_EQ(state.activeFilterCount, 0);
    EXPECT_EQ(filteredText(), readBytes(logPath(QStringLiteral("chat.log"))));
    EXPECT_EQ(statusPane("RzStatusPane4")->text(), QStringLiteral("Ожидание..."));
}

TEST_F(FiltersTest, MagicAndAFilterMatchingNothing) {
    startWithLogDir();
    clickFile(QStringLiteral("chat.log"));
    clickItem("Magic");
    EXPECT_EQ(filteredText(), QByteArray("12:30 magic\r\n"));
    // Magic must go off first: categories add up, so its line would otherwise remain and the empty
    // result for System couldn't be seen.
    clickItem("Magic");
    clickItem("System");
    EXPECT_TRUE(filteredText().isEmpty());
    EXPECT_TRUE(shownLines().isEmpty());
    // Even with no matching line the heading with the file name is still drawn.
    EXPECT_TRUE(viewParagraphs().value(0).contains(QStringLiteral("chat.log")));
}

TEST_F(FiltersTest, ANewlyChosenFileIsShownThroughTheFiltersThatAreOn) {
    startWithLogDir();
    clickFile(QStringLiteral("chat.log"));
    clickItem("Say");
    // Say stays on across the change of file, so of the two lines in the new file the "<war>" one
    // is left out at loading.
    clickFile(QStringLiteral("Журнал {1}.log"));
    EXPECT_EQ(filteredText(), cp("<say> один\r\n"));
    EXPECT_EQ(shownLines(), QStringList{QStringLiteral("один")});
}

TEST_F(FiltersTest, CustomTextFiltersCaseSensitivelyAndSwitchesTheCategoriesOff) {
    startWithLogDir();
    clickFile(QStringLiteral("chat.log"));
    clickItem("Clan");
    clickItem("Custom");
    EXPECT_TRUE(control<QFrame>("Pan_filter_custom")->isVisibleTo(window.get()));
    // typeText writes to whichever widget has the focus, so the test stops here if the edit didn't
    // receive it.
    ASSERT_EQ(focusedName(), QStringLiteral("Edit_filter_custom"));
    typeText(QStringLiteral("Привет"));
    // Shift+Return in the edit confirms the panel just as the OK button does further down.
    pressKey(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_FALSE(control<QFrame>("Pan_filter_custom")->isVisibleTo(window.get()));
    expectItem(0, QStringLiteral("  Clan"), false);
    expectItem(8, QStringLiteral("! Custom"), true);
    // The count is 1, not 2: the custom filter replaces Clan rather than joining it.
    EXPECT_EQ(state.activeFilterCount, 1);
    EXPECT_EQ(filteredText(), cp("<clan> Привет клану\r\n"));

    // Clicking Custom while it is on reopens the panel instead of switching the filter off. Ctrl+A
    // then selects the earlier text, so that typing replaces it.
    clickItem("Custom");
    pressKey(Qt::Key_A, Qt::ControlModifier);
    typeText(QStringLiteral("привет"));
    EXPECT_EQ(control<QLineEdit>("Edit_filter_custom")->text(), QStringLiteral("привет"));
    test_support::click(control<QPushButton>("Btn_filter_custom_ok"));
    // A lower-case "привет" doesn't match "Привет", so no line is left.
    EXPECT_TRUE(filteredText().isEmpty());

    // A category action switches the custom filter off.
    clickItem("Say");
    expectItem(8, QStringLiteral("  Custom"), false);
    EXPECT_EQ(state.activeFilterCount, 1);
    EXPECT_EQ(filteredText(), QByteArray("xx <say> hi\r\n"));
    // With Say off the count falls to 0 and the whole file returns; the custom filter that Say
    // displaced does not come back.
    clickItem("Say");
    EXPECT_EQ(state.activeFilterCount, 0);
    EXPECT_EQ(filteredText(), readBytes(logPath(QStringLiteral("chat.log"))));
}

TEST_F(FiltersTest, EmptyCustomTextShowsTheHeadingThenF2ShowsTheWholeFile) {
    startWithLogDir();
    clickFile(QStringLiteral("chat.log"));
    clickItem("Custom");
    pressKey(Qt::Key_A, Qt::ControlModifier);
    pressKey(Qt::Key_Delete);
    EXPECT_TRUE(control<QLineEdit>("Edit_filter_custom")->text().isEmpty());
    test_support::click(control<QPushButton>("Btn_filter_custom_ok"));
    // An empty text still counts as an active filter, and it matches no line rather than every
    // line.
    expectItem(8, QStringLiteral("! Custom"), true);
    EXPECT_TRUE(filteredText().isEmpty());
    clickIntoView();
    pressKey(Qt::Key_F2);
    EXPECT_EQ(filteredText(), readBytes(logPath(QStringLiteral("chat.log"))));
    // F2 loads the whole file past the filter but leaves the switch on, so here the caption and
    // the shown lines deliberately disagree.
    expectItem(8, QStringLiteral("! Custom"), true);
}

TEST_F(FiltersTest, FilterClearResetsEverythingAndLoadsTheWholeFile) {
    startWithLogDir();
    clickFile(QStringLiteral("chat.log"));
    clickItem("Clan");
    clickItem("War");
    clickItem("Filter_clear");
    for (int i = 0; i < 9; ++i) {
        EXPECT_TRUE(item(i)->caption().startsWith(QStringLiteral("  "))) << i;
    }
    EXPECT_EQ(state.activeFilterCount, 0);
    EXPECT_FALSE(state.filters.anySet());
    EXPECT_EQ(filteredText(), readBytes(logPath(QStringLiteral("chat.log"))));
    // Clicking Clan must switch it on now. Had the clear reset just the captions and not the state
    // behind them, this click would switch it off.
    clickItem("Clan");
    expectItem(0, QStringLiteral("! Clan"), true);
}

TEST_F(FiltersTest, NothingHappensWithoutAUsableFile) {
    startWithLogDir();
    // No file is chosen yet, so a category click doesn't toggle and Custom doesn't open its panel.
    clickItem("Clan");
    clickItem("Custom");
    EXPECT_EQ(state.activeFilterCount, 0);
    expectItem(0, QStringLiteral("  Clan"), false);
    EXPECT_FALSE(control<QFrame>("Pan_filter_custom")->isVisibleTo(window.get()));

    clickFile(QStringLiteral("chat.log"));
    clickItem("Custom");
    // The file disappears while the panel is open. Confirming then closes the panel, leaves the
    // filter off and reports nothing, whereas choosing a missing file in the tree does raise an
    // error.
    QFile::remove(logPath(QStringLiteral("chat.log")));
    test_support::click(control<QPushButton>("Btn_filter_custom_ok"));
    EXPECT_FALSE(control<QFrame>("Pan_filter_custom")->isVisibleTo(window.get()));
    expectItem(8, QStringLiteral("  Custom"), false);
    EXPECT_TRUE(errors.empty());
}

TEST_F(FiltersTest, AnUnreadableFileKeepsTheToggleAndShowsTheError) {
    startWithLogDir();
    clickFile(QStringLiteral("chat.log"));
    // Write permission alone: the file still exists, so the click passes the check for a missing
    // file and fails at opening.
    QFile::setPermissions(logPath(QStringLiteral("chat.log")), QFileDevice::WriteOwner);
    // Root reads as "nobody", who may enter the log folder but not read the log.
    ASSERT_EQ(::chmod(QFile::encodeName(logDir()).constData(), 0755), 0);
    {
        // The reduced rights last until the end of this block, so the rest of the test runs with
        // the normal ones again.
        const test_support::WithoutRootRights rights;
        ASSERT_TRUE(rights.inEffect());
        clickItem("Clan");
    }
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], QStringLiteral("Cannot open file \"%1\". Permission denied.")
                             .arg(logPath(QStringLiteral("chat.log"))));
    // The switch is set before the file is read and isn't rolled back on failure, so the item
    // stays on and is counted.
    expectItem(0, QStringLiteral("! Clan"), true);
    EXPECT_EQ(state.activeFilterCount, 1);
}

// --- Saving the view ----------------------------------------------------------------------

TEST_F(LogsTest, SaveWritesTheCurrentLinesAndProposesTheShownFile) {
    startWithLogDir();
    clickFile(QStringLiteral("lf.log"));
    // The name has no extension, and the file is expected under exactly this name: nothing is
    // appended.
    const QString target = logPath(QStringLiteral("saved"));
    dialogs->saveFiles.push(target);
    clickItem("Save_file");
    ASSERT_EQ(dialogs->saveRequests.size(), 1u);
    EXPECT_EQ(dialogs->saveRequests[0].fileName, QStringLiteral("lf.log"));
    EXPECT_EQ(dialogs->saveRequests[0].filter, QStringLiteral("Log files (*.log)"));
    EXPECT_EQ(dialogs->saveRequests[0].folder, logDir());
    // Saving writes the kept lines, not a copy of the file, so the LF log comes out with CR LF.
    EXPECT_EQ(readBytes(target), QByteArray("a <clan> b\r\nc\r\n"));

    // Over the shown log itself: a CR LF log comes out byte for byte the same.
    clickFile(QStringLiteral("chat.log"));
    const QByteArray original = readBytes(logPath(QStringLiteral("chat.log")));
    dialogs->saveFiles.push(logPath(QStringLiteral("chat.log")));
    clickItem("Save_file");
    EXPECT_EQ(readBytes(logPath(QStringLiteral("chat.log"))), original);
    EXPECT_TRUE(errors.empty());
}

TEST_F(LogsTest, SaveBeforeAnyFileWritesZeroBytesAndCancelWritesNothing) {
    startWithLogDir();
    const QString target = logPath(QStringLiteral("none.log"));
    // With no answer queued the save dialog acts as cancelled.
    clickItem("Save_file");  // cancelled
    EXPECT_FALSE(QFile::exists(target));
    dialogs->saveFiles.push(target);
    clickItem("Save_file");
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_EQ(readBytes(target).size(), 0);
    // The cancelled attempt recorded a request too, so the last one is checked; with no file
    // chosen it proposes no name.
    EXPECT_EQ(dialogs->saveRequests.back().fileName, QString());
}

TEST_F(LogsTest, SaveIntoAMissingFolderFailsWithTheCreateError) {
    startWithLogDir();
    clickFile(QStringLiteral("chat.log"));
    const QString target = logDir() + QStringLiteral("missing/x.log");
    dialogs->saveFiles.push(target);
    clickItem("Save_file");
    ASSERT_EQ(errors.size(), 1u);
    // Only the start is compared, leaving the system's reason after it open. The missing folder is
    // not created on the way.
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Cannot create file \"") + target +
                                     QStringLiteral("\". ")))
        << errors[0].toStdString();
}

}  // namespace
}  // namespace brevolta::testing

#include "dialogs/about_dialog.h"
#include "dialogs/color_edit.h"
#include "dialogs/settings_dialog.h"

#include <QTimer>

namespace brevolta::testing {
namespace {

// One file per case: its name and raw bytes, then the lines kept with their endings, then the
// lines as the view shows them with tags removed.
struct LineEndCase {
    const char* name;
    QByteArray bytes;
    QByteArray filtered;
    QStringList shown;
};

// Built on the plain window fixture rather than LogsTest, so the four shared logs are not written
// for these cases.
class LineEndsTest : public MainWindowTest, public ::testing::WithParamInterface<LineEndCase> {};

TEST_P(LineEndsTest, FileIsShownAndKeptAsALineList) {
    const LineEndCase& c = GetParam();
    writeBytes(logPath(QString::fromUtf8(c.name)), c.bytes);
    startWithLogDir();
    clickFile(QString::fromUtf8(c.name));
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(filteredText(), c.filtered);
    EXPECT_EQ(shownLines(), c.shown);
}

// The NUL case needs an explicit length, since a plain literal would end at the NUL; reading stops
// there, so "two" gets an ending and the rest is lost. In "a\n\rb" the LF ends "a", the CR ends an
// empty line, and "b" gains the ending it lacked. Braces are RTF syntax and must still appear as
// text. Tests are named by index because GoogleTest doesn't accept dots, spaces or braces in
// names.
INSTANTIATE_TEST_SUITE_P(
    Files, LineEndsTest,
    ::testing::Values(
        LineEndCase{"nul.log",
                    QByteArray("one\r\ntwo\0three\r\nfour\r\n", 21),
                    "one\r\ntwo\r\n",
                    {QStringLiteral("one"), QStringLiteral("two")}},
        LineEndCase{"cr.log", "a\rb\r", "a\r\nb\r\n", {QStringLiteral("a"), QStringLiteral("b")}},
        LineEndCase{"lfcr.log",
                    "a\n\rb",
                    "a\r\n\r\nb\r\n",
                    {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        LineEndCase{"Upper.LOG", "<war> x\r\n", "<war> x\r\n", {QStringLiteral("x")}},
        LineEndCase{"с пробелом и {скобками}.log",
                    "} end {\r\n",
                    "} end {\r\n",
                    {QStringLiteral("} end {")}}),
    [](const ::testing::TestParamInfo<LineEndCase>& param) { return std::to_string(param.index); });

TEST_F(LogsTest, SavingTheSettingsRebuildsTheViewInTheNewColours) {
    startWithLogDir();
    SettingsDialog settings(state, *window, window.get());
    AboutDialog about(window.get());
    // Real dialogs replace the ones the window had. They live on the stack and go away before the
    // window, which as their parent would otherwise delete them.
    window->setDialogs(&settings, &about);
    clickFile(QStringLiteral("chat.log"));
    const qsizetype paragraphs = view()->document().paragraphCount();

    // The action is set up before the menu is chosen, because the modal dialog holds up chooseMenu
    // until it closes.
    whenModal([&] {
        test_support::chooseGridColour(
            settings.findChild<ColorEdit*>(QStringLiteral("clEdit_clan")),
            test_support::gridCellOf(255));
        test_support::click(settings.findChild<QPushButton*>(QStringLiteral("btn_save")));
    });
    chooseMenu("File1", "N1");
    EXPECT_TRUE(errors.empty());
    // The colour is kept as decimal text with red in the lowest byte, so 255 is the pure red
    // checked below.
    EXPECT_EQ(state.color(ColorSlot::Clan), QByteArray("255"));
    // The clan line is now red, and F2-like rebuild added one empty line at the end.
    const RichDocument& doc = view()->document();
    // The clan line is the first in chat.log but paragraph 2 of the document, since the heading
    // part takes paragraphs 0 and 1.
    const TextFormat& clan = doc.formatAt(doc.paragraphStart(2));
    EXPECT_FALSE(clan.autoColor);
    EXPECT_EQ(QColor(clan.color), QColor(255, 0, 0));
    EXPECT_EQ(doc.paragraphCount(), paragraphs + 1);

    // Opening and closing the dialogs does not run the first activation again.
    whenModal([] { pressKey(Qt::Key_Escape); });
    chooseMenu("Abaut1", "N2");
    EXPECT_FALSE(about.isVisible());
    whenModal([] { pressKey(Qt::Key_Escape); });
    chooseMenu("File1", "N1");
    EXPECT_FALSE(settings.isVisible());
    EXPECT_EQ(tree()->topLevelItemCount(), 4);
    EXPECT_EQ(state.selectedFileName, QStringLiteral("chat.log"));
    // A repeated first activation would bring back this welcome text and lose the chosen file.
    EXPECT_NE(viewParagraphs().value(0), QStringLiteral("Выберите файл для чтения."));
}

TEST_F(LogsTest, AColourTextThatIsNotANumberKeepsTheViewAndShowsTheError) {
    // The faulty colour belongs to war, a category with no line in chat.log; rendering fails all
    // the same, so the value is converted whether or not a line uses it.
    writeConfig("[Form]\r\nPathDir_log=" + toCp1251(logDir()) + "\r\n[txt]\r\ncolor_war=abc\r\n");
    start();
    const QStringList welcome = viewParagraphs();
    clickFile(QStringLiteral("chat.log"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], QStringLiteral("'abc' is not a valid integer value."));
    EXPECT_EQ(viewParagraphs(), welcome);
    // The lines are read and kept before rendering fails, so they already belong to chat.log while
    // the view still shows the welcome text.
    EXPECT_EQ(filteredText(), readBytes(logPath(QStringLiteral("chat.log"))));
    EXPECT_TRUE(view()->isEnabled());
    EXPECT_FALSE(view()->isUpdating());
}

}  // namespace
}  // namespace brevolta::testing
