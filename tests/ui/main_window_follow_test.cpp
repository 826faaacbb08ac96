// Follow: the group bar's toggle, and the shown log followed while another writer appends.
#include "main_window_fixture.h"

#include "dialogs/about_dialog.h"
#include "dialogs/color_edit.h"
#include "dialogs/settings_dialog.h"
#include "platform/file_watch.h"
#include "support/test_bytes.h"
#include "widgets/group_bar.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>

#include <cstdio>

namespace brevolta::testing {
namespace {

using test_support::cp;

// Many lines, so the view scrolls.
QByteArray longLog() {
    QByteArray text;
    // Numbers 0, 3, 6 and so on get the clan tag, 100 lines in all, and the other 200 get say. The
    // filter and find tests rely on this numbering as well as on the length.
    for (int i = 0; i < 300; ++i) {
        text += (i % 3 == 0 ? "<clan> line " : "<say> line ") + QByteArray::number(i) + "\r\n";
    }
    return text;
}

class FollowTest : public MainWindowTest {
protected:
    void SetUp() override {
        // The base goes first, as it checks the temporary folders the two logs are written into.
        // Both logs exist before a test starts the window.
        MainWindowTest::SetUp();
        writeBytes(logPath(QStringLiteral("today.log")), longLog());
        writeBytes(logPath(QStringLiteral("other.log")), "<info> other\r\n");
    }

    GroupBarGroup* fileGroup() const { return control<GroupBarGroup>("RzGroup2"); }
    // Taken by its position in the group, while clickFollow goes by the action's name; moving the
    // group's items breaks the caption and colour checks but not the clicks.
    GroupBarItem* followItem() const { return fileGroup()->item(2); }
    FileWatch* watch() const { return control<FileWatch>("Watch_log"); }

    void clickFollow() { clickItem("Follow"); }

    // Another writer appends to the log, as the game does.
    void appendToLog(const QString& name, const QByteArray& bytes) {
        // Append mode adds at the current end and keeps what is there, where writeBytes would
        // truncate. The file is opened and closed on every call, so the bytes have left the stdio
        // buffer before the caller starts to wait.
        FILE* file = std::fopen(QFile::encodeName(logPath(name)).constData(), "ab");
        ASSERT_NE(file, nullptr);
        // The length comes from the array and not from a terminator, so a NUL inside the bytes is
        // written too.
        ASSERT_EQ(std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), file),
                  static_cast<std::size_t>(bytes.size()));
        std::fclose(file);
    }

    // Waits for the watch to have looked at the file once more.
    void waitForALook() {
        // The spy hears signals from here on, so a look that took place before the call doesn't
        // count. A failed ASSERT leaves this helper alone: the test is marked failed but runs on.
        QSignalSpy looked(watch(), &FileWatch::changed);
        ASSERT_TRUE(looked.wait(3 * FileWatch::kLookInterval));
    }

    // Runs the event loop until the condition holds, or gives false after 5 seconds. A condition
    // that is already true returns at once, so callers pick one that the old text can't meet.
    bool waitFor(const std::function<bool()>& condition) {
        return QTest::qWaitFor(condition, 5000);
    }

    // Also true when the whole text fits and the bar has no range, which is why the followed log
    // has to be long.
    bool atEnd() const {
        return view()->verticalScrollBar()->value() == view()->verticalScrollBar()->maximum();
    }

    // Starts with the folder chosen, today.log shown and Follow on.
    void startFollowing() {
        // The file is chosen before Follow goes on, so the toggle finds a log to watch. The state
        // is asserted after both clicks, to tell a failed start from a failed follow.
        startWithLogDir();
        clickFile(QStringLiteral("today.log"));
        ASSERT_EQ(state.selectedFileName, QStringLiteral("today.log"));
        clickFollow();
        ASSERT_TRUE(state.followLog);
    }
};

TEST_F(FollowTest, TheToggleIsOffAtFirstAndDrawnLikeAFilterItem) {
    // Started without a config.ini, so no folder or file is chosen and the toggle is seen on its
    // own.
    start();
    EXPECT_EQ(followItem()->caption(), QStringLiteral("  Follow"));
    EXPECT_EQ(followItem()->textColor(), QColor(0, 0, 128));
    EXPECT_EQ(fileGroup()->itemCount(), 4);
    clickFollow();
    EXPECT_TRUE(state.followLog);
    EXPECT_EQ(followItem()->caption(), QStringLiteral("! Follow"));
    EXPECT_EQ(followItem()->textColor(), QColor(255, 0, 0));
    clickFollow();
    EXPECT_FALSE(state.followLog);
    EXPECT_EQ(followItem()->caption(), QStringLiteral("  Follow"));
    EXPECT_EQ(followItem()->textColor(), QColor(0, 0, 128));
    // Without a file shown there is nothing to watch.
    EXPECT_FALSE(watch()->isWatching());
}

TEST_F(FollowTest, ConfigKeepsTheToggleOnlyOnceItWasSwitchedOn) {
    const QString config = appDir() + QStringLiteral("config.ini");
    start();
    // Leaving through the menu is what writes config.ini; it is read while the window object still
    // exists.
    chooseMenu("File1", "Exit1");
    EXPECT_FALSE(readBytes(config).contains("follow_log"));

    // The state belongs to the fixture and outlives the window. It is made new so that the next
    // start can learn the toggle from config.ini alone, and the window that was given it goes
    // first.
    window.reset();
    state = ViewerState();
    start();
    clickFollow();
    chooseMenu("File1", "Exit1");
    // endsWith pins the place as well as the value: the key is the last line, right after
    // font_name.
    EXPECT_TRUE(readBytes(config).endsWith("font_name=Arial\r\nfollow_log=1\r\n"));

    window.reset();
    state = ViewerState();
    start();
    // Checked before any click, so the mark can have come from the saved 1 alone. Switching off
    // then writes 0 and doesn't drop the key.
    EXPECT_EQ(followItem()->caption(), QStringLiteral("! Follow"));
    clickFollow();
    chooseMenu("File1", "Exit1");
    EXPECT_TRUE(readBytes(config).endsWith("font_name=Arial\r\nfollow_log=0\r\n"));
}

TEST_F(FollowTest, LinesAppendedByAnotherWriterAreShownAndKeptAtTheEnd) {
    startFollowing();
    clickIntoView();
    // Ctrl+End goes to the control with the focus, hence the click into the view before it.
    pressKey(Qt::Key_End, Qt::ControlModifier);
    ASSERT_TRUE(atEnd());
    const qsizetype before = shownLines().size();

    // viewParagraphs decodes the view's bytes as CP1251, so the Cyrillic has to be in that code
    // page in the file.
    appendToLog(QStringLiteral("today.log"), cp("<clan> Новая строка\r\n<say> hi\r\n"));
    ASSERT_TRUE(waitFor([&] { return shownLines().size() == before + 2; }));
    EXPECT_EQ(shownLines().mid(before),
              (QStringList{QStringLiteral("Новая строка"), QStringLiteral("hi")}));
    // The filtered text keeps the tags and line ends that the view leaves out, so with no filter
    // on it equals the file byte for byte.
    EXPECT_EQ(filteredText(), readBytes(logPath(QStringLiteral("today.log"))));
    EXPECT_TRUE(atEnd());
    // The caret that stood at the end follows it.
    EXPECT_EQ(view()->caretPosition(), view()->document().endPosition());
    EXPECT_TRUE(errors.empty());
}

TEST_F(FollowTest, ALineWrittenInPiecesShowsOnceItEnds) {
    startFollowing();
    const qsizetype before = shownLines().size();
    appendToLog(QStringLiteral("today.log"), "<say> half a li");
    // Lets the watch meet the unfinished piece by itself; without this pause both writes could be
    // read in one go and the test would prove nothing.
    waitForALook();
    appendToLog(QStringLiteral("today.log"), "ne\r");
    // The CR alone ends the line, so it shows before its LF has been written.
    ASSERT_TRUE(waitFor([&] { return shownLines().size() == before + 1; }));
    EXPECT_EQ(shownLines().constLast(), QStringLiteral("half a line"));
    // The LF of that CR LF comes in the next write: no empty line for it.
    appendToLog(QStringLiteral("today.log"), "\n<say> next\r\n");
    ASSERT_TRUE(waitFor([&] { return shownLines().size() == before + 2; }));
    EXPECT_EQ(shownLines().constLast(), QStringLiteral("next"));
    // The split CR LF has to come out whole in the filtered text, though the view made one line
    // end of it.
    EXPECT_EQ(filteredText(), readBytes(logPath(QStringLiteral("today.log"))));
}

TEST_F(FollowTest, AViewScrolledAwayKeepsItsPlaceAndSelection) {
    startFollowing();
    clickIntoView();
    pressKey(Qt::Key_Home, Qt::ControlModifier);
    pressKey(Qt::Key_Down);
    pressKey(Qt::Key_Down);
    pressKey(Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
    const QString selected = view()->selectedText();
    // An empty selection would make the last comparison pass with nothing kept.
    ASSERT_FALSE(selected.isEmpty());
    const int scrolled = view()->verticalScrollBar()->value();
    const DocPosition caret = view()->caretPosition();

    appendToLog(QStringLiteral("today.log"), "<clan> more\r\n");
    // Waits for the new line to be in the view first, as the place, caret and selection would
    // trivially be unchanged before that.
    ASSERT_TRUE(waitFor([&] { return shownLines().constLast() == QStringLiteral("more"); }));
    EXPECT_EQ(view()->verticalScrollBar()->value(), scrolled);
    EXPECT_EQ(view()->caretPosition(), caret);
    EXPECT_EQ(view()->selectedText(), selected);
}

TEST_F(FollowTest, NewLinesGoThroughTheFiltersThatAreOn) {
    startFollowing();
    clickItem("Clan");
    const QByteArray clanLines = filteredText();
    // The line to be dropped is written first, so once "shown" is in the view the other one has
    // been through the filter too.
    appendToLog(QStringLiteral("today.log"), "<say> not shown\r\n<clan> shown\r\n");
    ASSERT_TRUE(waitFor([&] { return shownLines().constLast() == QStringLiteral("shown"); }));
    EXPECT_EQ(filteredText(), clanLines + "<clan> shown\r\n");
    EXPECT_FALSE(shownLines().contains(QStringLiteral("not shown")));
}

TEST_F(FollowTest, TheCustomFilterAndF2AfterAnEmptyOne) {
    startFollowing();
    clickItem("Custom");
    ASSERT_EQ(focusedName(), QStringLiteral("Edit_filter_custom"));
    typeText(QStringLiteral("line 1"));
    pressKey(Qt::Key_Return);
    const QByteArray matching = filteredText();
    appendToLog(QStringLiteral("today.log"), "<say> line 1000\r\n<say> line 2000\r\n");
    ASSERT_TRUE(waitFor([&] { return shownLines().constLast() == QStringLiteral("line 1000"); }));
    EXPECT_EQ(filteredText(), matching + "<say> line 1000\r\n");

    // An empty custom text shows only the heading and lets nothing through; F2 then shows
    // the whole file, and from then on every new line.
    clickItem("Custom");
    ASSERT_EQ(focusedName(), QStringLiteral("Edit_filter_custom"));
    // Clears whatever text the edit opened with, so that Return applies an empty filter.
    pressKey(Qt::Key_A, Qt::ControlModifier);
    pressKey(Qt::Key_Delete);
    pressKey(Qt::Key_Return);
    EXPECT_TRUE(shownLines().isEmpty());
    appendToLog(QStringLiteral("today.log"), "<say> hidden\r\n");
    // Nothing is expected to change, so there is no condition to wait for; one look gives the
    // hidden line its chance to appear wrongly.
    waitForALook();
    EXPECT_TRUE(shownLines().isEmpty());
    pressKey(Qt::Key_F2);
    EXPECT_EQ(shownLines().constLast(), QStringLiteral("hidden"));
    appendToLog(QStringLiteral("today.log"), "<say> shown again\r\n");
    ASSERT_TRUE(waitFor([&] { return shownLines().constLast() == QStringLiteral("shown again"); }));
    EXPECT_EQ(filteredText(), readBytes(logPath(QStringLiteral("today.log"))));
    EXPECT_TRUE(viewParagraphs().constLast().isEmpty());
}

TEST_F(FollowTest, TheFindBarCountsTheMatchesOfNewLines) {
    startFollowing();
    clickIntoView();
    pressKey(Qt::Key_F, Qt::ControlModifier);
    typeText(QStringLiteral("line 1"));
    // Reads the label anew on each call. The checks compare its ending, the total, and leave open
    // which match is the current one.
    auto count = [this] { return control<QLabel>("Lbl_find_count")->text(); };
    // "line 1", "line 10" to "line 19" and "line 100" to "line 199".
    ASSERT_TRUE(waitFor([&] { return count().endsWith(QStringLiteral(" из 111")); }))
        << count().toStdString();
    appendToLog(QStringLiteral("today.log"), "<say> line 1000\r\n<say> line 2000\r\n");
    ASSERT_TRUE(waitFor([&] { return count().endsWith(QStringLiteral(" из 112")); }))
        << count().toStdString();
}

TEST_F(FollowTest, NewColoursSavedInTheSettingsGoOnInTheNewLines) {
    startFollowing();
    // Both dialogs are locals, so they are gone before TearDown destroys the window they were
    // given.
    SettingsDialog settings(state, *window, window.get());
    AboutDialog about(window.get());
    window->setDialogs(&settings, &about);
    // Set up before the menu is used, because chooseMenu doesn't return until the modal dialog has
    // closed. The captures by reference hold, as the function runs during that call.
    whenModal([&] {
        test_support::chooseGridColour(
            settings.findChild<ColorEdit*>(QStringLiteral("clEdit_clan")),
            test_support::gridCellOf(255));
        test_support::click(settings.findChild<QPushButton*>(QStringLiteral("btn_save")));
    });
    chooseMenu("File1", "N1");
    // The setting is kept as decimal text with red in the low byte: 255 is 0x0000FF, which the
    // format below has to show as QColor(255, 0, 0).
    ASSERT_EQ(state.color(ColorSlot::Clan), QByteArray("255"));
    appendToLog(QStringLiteral("today.log"), "<clan> red now\r\n");
    ASSERT_TRUE(waitFor([&] { return shownLines().constLast() == QStringLiteral("red now"); }));
    const RichDocument& doc = view()->document();
    // Three empty paragraphs follow the last log line here, so "red now" is the fourth from the
    // end. The text check below guards this count, as a wrong paragraph would give a wrong format.
    const TextFormat& added = doc.formatAt(doc.paragraphStart(doc.paragraphCount() - 4));
    EXPECT_EQ(fromCp1251(doc.paragraphText(doc.paragraphCount() - 4)), QStringLiteral("red now"));
    EXPECT_FALSE(added.autoColor);
    EXPECT_EQ(QColor(added.color), QColor(255, 0, 0));
    // The settings' rebuild added F2's empty line, which stays at the end.
    EXPECT_TRUE(viewParagraphs().constLast().isEmpty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(FollowTest, OffItWaitsAndOnItCatchesUpAtOnce) {
    startWithLogDir();
    clickFile(QStringLiteral("today.log"));
    const qsizetype before = shownLines().size();
    appendToLog(QStringLiteral("today.log"), "<war> while off\r\n");
    // Nothing watches the file while Follow is off.
    EXPECT_FALSE(watch()->isWatching());
    QCoreApplication::processEvents();
    EXPECT_EQ(shownLines().size(), before);
    clickFollow();
    // Checked without waitFor: the click itself has to bring in the missed line, not a later look
    // of the watch.
    EXPECT_EQ(shownLines().size(), before + 1);
    EXPECT_EQ(shownLines().constLast(), QStringLiteral("while off"));
    EXPECT_TRUE(watch()->isWatching());
}

TEST_F(FollowTest, AReplacedFileIsReadAnewAsF2ReadsIt) {
    startFollowing();
    // The shown file clicked again: the tree has the focus.
    clickFile(QStringLiteral("today.log"));
    ASSERT_EQ(focusedWidget(), tree());
    const QString fresh = logPath(QStringLiteral("fresh.tmp"));
    writeBytes(fresh, "<info> a new day\r\n");
    // The rename puts another file under the same name in one step, where writeBytes would refill
    // the old one. The new file is made in the log folder so that the rename stays within one file
    // system.
    ASSERT_EQ(::rename(QFile::encodeName(fresh).constData(),
                       QFile::encodeName(logPath(QStringLiteral("today.log"))).constData()),
              0);
    // Compares the whole list, so the 300 old lines have to be gone and not just followed by the
    // new one.
    ASSERT_TRUE(waitFor([&] { return shownLines() == QStringList{QStringLiteral("a new day")}; }));
    EXPECT_EQ(filteredText(), QByteArray("<info> a new day\r\n"));
    // F2's empty line at the end, and the focus left where the player had it.
    EXPECT_TRUE(viewParagraphs().constLast().isEmpty());
    // hasFocus is false in a window that isn't active, so the focus is checked just where the
    // window has kept its activation.
    EXPECT_TRUE(tree()->hasFocus() || !window->isActiveWindow());
    // And it goes on following the new file.
    appendToLog(QStringLiteral("today.log"), "<info> later\r\n");
    ASSERT_TRUE(waitFor([&] { return shownLines().size() == 2; }));
    EXPECT_TRUE(errors.empty());
}

TEST_F(FollowTest, ADeletedFileKeepsTheViewUntilItComesBack) {
    startFollowing();
    const QStringList shown = shownLines();
    QFile::remove(logPath(QStringLiteral("today.log")));
    // Two looks, so the view has to outlast repeated looks at the missing file and not just the
    // first.
    waitForALook();
    waitForALook();
    EXPECT_EQ(shownLines(), shown);
    EXPECT_TRUE(errors.empty());
    writeBytes(logPath(QStringLiteral("today.log")), "<say> started again\r\n");
    // The file that comes back replaces the old text: its one line is all that may be shown.
    ASSERT_TRUE(
        waitFor([&] { return shownLines() == QStringList{QStringLiteral("started again")}; }));
    EXPECT_TRUE(errors.empty());
}

TEST_F(FollowTest, AnotherFileChosenIsFollowedInstead) {
    startFollowing();
    // Follow isn't clicked again; the toggle stays on and moves to the newly chosen file.
    clickFile(QStringLiteral("other.log"));
    // The old file is written first, so its line would have had the chance to show by the time
    // "new file" does. Two lines in all prove it stayed out.
    appendToLog(QStringLiteral("today.log"), "<say> old file\r\n");
    appendToLog(QStringLiteral("other.log"), "<say> new file\r\n");
    ASSERT_TRUE(waitFor([&] { return shownLines().size() == 2; }));
    EXPECT_EQ(shownLines(), (QStringList{QStringLiteral("other"), QStringLiteral("new file")}));
}

TEST_F(FollowTest, AFolderChangeEmptiesTheViewAndNothingIsAddedToIt) {
    startFollowing();
    // The answer is queued before the click, since an empty queue counts as a cancel. Choosing the
    // same folder again is still a change that clears the view.
    dialogs->folders.push(logDir());
    clickItem("Open_dir");
    EXPECT_FALSE(watch()->isWatching());
    appendToLog(QStringLiteral("today.log"), "<say> after the change\r\n");
    QCoreApplication::processEvents();
    EXPECT_FALSE(view()->hasLines());
    // Chosen again, the file is shown whole and followed again.
    clickFile(QStringLiteral("today.log"));
    EXPECT_EQ(shownLines().constLast(), QStringLiteral("after the change"));
    EXPECT_TRUE(watch()->isWatching());
}

TEST_F(FollowTest, TheTextEndsAtItsFirstNul) {
    startFollowing();
    const qsizetype before = shownLines().size();
    // The length is given because a plain literal would end at the NUL: 9 bytes before it, the
    // NUL, "here" and CR LF make 16.
    appendToLog(QStringLiteral("today.log"), QByteArray("<say> cut\0here\r\n", 16));
    // The NUL ends the line as a line end would, so "cut" shows although its CR LF lies beyond it.
    ASSERT_TRUE(waitFor([&] { return shownLines().size() == before + 1; }));
    EXPECT_EQ(shownLines().constLast(), QStringLiteral("cut"));
    // A complete line, but it comes after the NUL and so has to stay hidden.
    appendToLog(QStringLiteral("today.log"), "<say> never\r\n");
    waitForALook();
    EXPECT_EQ(shownLines().size(), before + 1);
}

TEST_F(FollowTest, SavingOverTheFollowedFileShowsWhatWasSaved) {
    startFollowing();
    clickItem("Clan");
    const QByteArray clanLines = filteredText();
    dialogs->saveFiles.push(logPath(QStringLiteral("today.log")));
    clickItem("Save_file");
    // The append must wait until the save is complete, or the new line could be overwritten by it.
    ASSERT_TRUE(
        waitFor([&] { return readBytes(logPath(QStringLiteral("today.log"))) == clanLines; }));
    appendToLog(QStringLiteral("today.log"), "<clan> after saving\r\n");
    ASSERT_TRUE(
        waitFor([&] { return shownLines().constLast() == QStringLiteral("after saving"); }));
    // The saved lines appear once, with the new one after them: the file that shrank from 300
    // lines to its 100 clan lines was not added to the old text.
    EXPECT_EQ(filteredText(), clanLines + "<clan> after saving\r\n");
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace brevolta::testing
