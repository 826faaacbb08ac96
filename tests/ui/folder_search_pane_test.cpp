// The folder search as a person uses it: Ctrl+Shift+F or the "Файл" group's item, typing,
// the results' rows, Enter and a double click on a result, Esc while a search runs and after,
// all as keys and clicks into the control that has the focus.
#include "main_window_fixture.h"

#include "logview/folder_search_pane.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeView>

namespace brevolta::testing {
namespace {

class FolderSearchPaneTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        writeBytes(logPath(QStringLiteral("2026-12-01.log")),
                   toCp1251(u"<say> Ратибор: Привет всем\r\n<clan> Милана: пока\r\n"
                            u"<clan> Ёжик: ПРИВЕТ, клан\r\n"));
        writeBytes(logPath(QStringLiteral("2026-12-02.log")), toCp1251(u"<say> Тишина\r\n"));
        writeBytes(logPath(QStringLiteral("2026-12-03.log")),
                   toCp1251(u"<war> Велимир: бой\n<say> Забава: привет-привет\r\n"));
    }

    FolderSearchPane* pane() const { return control<FolderSearchPane>("Pan_find_all"); }
    QTreeView* results() const { return control<QTreeView>("TV_find_all"); }
    QString count() const { return control<QLabel>("Lbl_find_all_count")->text(); }

    void waitForResults() {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !pane()->isSearching(); }));
    }

    // The results as shown, a row a line: a file's row, then its lines indented.
    QStringList shownResults() const {
        QStringList rows;
        const QAbstractItemModel* model = results()->model();
        for (int f = 0; f < model->rowCount(); ++f) {
            const QModelIndex file = model->index(f, 0);
            rows << file.data().toString();
            for (int l = 0; l < model->rowCount(file); ++l) {
                rows << QStringLiteral("  ") + model->index(l, 0, file).data().toString();
            }
        }
        return rows;
    }

    // The folder search opened by its key, where the focus is, and the text typed.
    void searchFor(const QString& text) {
        pressKey(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_EQ(focusedName(), QStringLiteral("Edit_find_all"));
        typeText(text);
        waitForResults();
    }
};

TEST_F(FolderSearchPaneTest, TypingFindsTheTextInEveryLogInAnyCase) {
    startWithLogDir();
    clickFile(QStringLiteral("2026-12-02.log"));
    EXPECT_FALSE(pane()->isVisible());
    searchFor(QStringLiteral("привет"));
    EXPECT_TRUE(pane()->isVisible());
    EXPECT_EQ(count(), QStringLiteral("4 совпадения в 2 файлах"));
    EXPECT_EQ(shownResults(), (QStringList{QStringLiteral("2026-12-01.log (2)"),
                                           QStringLiteral("  1: <say> Ратибор: Привет всем"),
                                           QStringLiteral("  3: <clan> Ёжик: ПРИВЕТ, клан"),
                                           QStringLiteral("2026-12-03.log (2)"),
                                           QStringLiteral("  2: <say> Забава: привет-привет")}));

    // Each key searches again; with "Аа" on the case counts.
    typeText(QStringLiteral(" в"));
    waitForResults();
    EXPECT_EQ(count(), QStringLiteral("1 совпадение в 1 файле"));
    test_support::click(control<QToolButton>("Btn_find_all_case"));
    waitForResults();
    EXPECT_EQ(count(), QStringLiteral("0 совпадений"));
    EXPECT_EQ(focusedName(), QStringLiteral("Edit_find_all"));
    EXPECT_TRUE(errors.empty());
}

// The field's clear button empties it, and the results of the old text go with it.
TEST_F(FolderSearchPaneTest, TheFieldsClearButtonEmptiesItAndTheResults) {
    startWithLogDir();
    searchFor(QStringLiteral("привет"));
    ASSERT_FALSE(shownResults().isEmpty());
    auto* field = control<QLineEdit>("Edit_find_all");
    QWidget* clear = test_support::clearButtonOf(field);
    ASSERT_NE(clear, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([clear] { return clear->isEnabled(); }));
    test_support::click(clear);
    waitForResults();
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(shownResults(), QStringList());
    EXPECT_EQ(focusedName(), QStringLiteral("Edit_find_all"));
}

TEST_F(FolderSearchPaneTest, TheFileGroupsItemOpensThePane) {
    startWithLogDir();
    clickItem("Find_all");
    EXPECT_TRUE(pane()->isVisible());
    EXPECT_EQ(focusedName(), QStringLiteral("Edit_find_all"));
}

TEST_F(FolderSearchPaneTest, EnterOnAResultShowsItsLineWithTheMatchSelected) {
    startWithLogDir();
    clickFile(QStringLiteral("2026-12-02.log"));
    searchFor(QStringLiteral("привет"));
    // Down from the field to the first line found, down to the second, Enter.
    pressKey(Qt::Key_Down);
    ASSERT_EQ(focusedName(), QStringLiteral("TV_find_all"));
    pressKey(Qt::Key_Down);
    pressKey(Qt::Key_Return);
    EXPECT_EQ(tree()->currentItem(), node(QStringLiteral("2026-12-01.log")));
    EXPECT_EQ(state.selectedFileName, QStringLiteral("2026-12-01.log"));
    EXPECT_EQ(statusPane("RzStatusPane2")->text(), QStringLiteral(" Выбран - 2026-12-01.log "));
    EXPECT_EQ(focusedName(), QStringLiteral("RzRichEdit1"));
    EXPECT_EQ(view()->selectedText(), QStringLiteral("ПРИВЕТ"));
    EXPECT_EQ(view()->selectionStart().paragraph, 4);
    pressKey(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("ПРИВЕТ"));

    // A double click on a line of another file opens that one.
    const QModelIndex file = results()->model()->index(1, 0);
    const QModelIndex line = results()->model()->index(0, 0, file);
    const QRect row = results()->visualRect(line);
    ASSERT_FALSE(row.isEmpty());
    ASSERT_TRUE(test_support::reaches(results()->viewport(), row.center()));
    QTest::mouseDClick(results()->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    EXPECT_EQ(state.selectedFileName, QStringLiteral("2026-12-03.log"));
    EXPECT_EQ(view()->selectedText(), QStringLiteral("привет"));
    EXPECT_TRUE(pane()->isVisible());
    EXPECT_TRUE(errors.empty());
}

TEST_F(FolderSearchPaneTest, AResultOnFilteredLinesClearsTheFiltersFirst) {
    startWithLogDir();
    clickFile(QStringLiteral("2026-12-01.log"));
    clickItem("Clan");
    ASSERT_EQ(shownLines().size(), 2);
    searchFor(QStringLiteral("всем"));
    pressKey(Qt::Key_Return);  // from the field to the line found
    pressKey(Qt::Key_Return);
    EXPECT_EQ(view()->selectedText(), QStringLiteral("всем"));
    EXPECT_EQ(shownLines().size(), 3);
    EXPECT_EQ(state.activeFilterCount, 0);
    EXPECT_FALSE(state.filters.anySet());
    const GroupBarItem* clan = control<GroupBarGroup>("RzGroup1")->item(0);
    EXPECT_EQ(clan->caption(), QStringLiteral("  Clan"));
    EXPECT_EQ(statusPane("RzStatusPane4")->text(),
              QStringLiteral("Фильтры сняты, чтобы показать строку 1"));
}

TEST_F(FolderSearchPaneTest, AFileThatCannotBeReadIsListedWithItsError) {
    startWithLogDir();
    // Listed in the tree, gone before the search.
    ASSERT_TRUE(QFile::remove(logPath(QStringLiteral("2026-12-02.log"))));
    searchFor(QStringLiteral("привет"));
    const QStringList rows = shownResults();
    ASSERT_EQ(rows.size(), 7);
    EXPECT_EQ(rows[3], QStringLiteral("2026-12-02.log"));
    EXPECT_EQ(rows[4], QStringLiteral("  Cannot open file \"%1\". No such file or directory")
                           .arg(logPath(QStringLiteral("2026-12-02.log"))));
    EXPECT_EQ(rows[5], QStringLiteral("2026-12-03.log (2)"));
    // Enter on the error opens nothing: down from the field past the first file's lines and
    // the second file's row.
    const QString before = state.selectedFileName;
    for (int row = 0; row < 4; ++row) {
        pressKey(Qt::Key_Down);
    }
    ASSERT_EQ(results()->currentIndex().data().toString(), rows[4].mid(2));
    pressKey(Qt::Key_Return);
    EXPECT_EQ(state.selectedFileName, before);
    EXPECT_TRUE(errors.empty());
}

TEST_F(FolderSearchPaneTest, EscStopsASearchUnderWayThenClosesThePane) {
    // Read a byte at a time, the search of a larger log lasts long enough to be stopped.
    QByteArray big;
    for (int i = 0; i < 20000; ++i) {
        big += "<say> line " + QByteArray::number(i) + " word\r\n";
    }
    writeBytes(logPath(QStringLiteral("2026-12-04.log")), big);
    startWithLogDir();
    FolderSearchOptions slow;
    slow.limits.pieceBytes = 1;
    pane()->setSearchOptions(slow);
    clickFile(QStringLiteral("2026-12-01.log"));
    pressKey(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    typeText(QStringLiteral("word"));
    ASSERT_TRUE(pane()->isSearching());

    pressKey(Qt::Key_Escape);
    waitForResults();
    EXPECT_TRUE(count().endsWith(QStringLiteral("(поиск прерван)"))) << count().toStdString();
    EXPECT_TRUE(pane()->isVisible());
    EXPECT_TRUE(window->isVisible()) << "Esc in the pane hid the program";

    pressKey(Qt::Key_Escape);
    EXPECT_FALSE(pane()->isVisible());
    EXPECT_EQ(focusedName(), QStringLiteral("RzRichEdit1"));
    EXPECT_TRUE(window->isVisible());
    // Esc outside the pane is the window's again.
    pressKey(Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(FolderSearchPaneTest, TabGoesThroughThePanesControls) {
    startWithLogDir();
    searchFor(QStringLiteral("привет"));
    for (const char* next : {"Btn_find_all_case", "Btn_find_all_close", "TV_find_all"}) {
        pressKey(Qt::Key_Tab);
        EXPECT_EQ(focusedName(), QLatin1String(next));
    }
    pressKey(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focusedName(), QStringLiteral("Btn_find_all_close"));
}

TEST_F(FolderSearchPaneTest, WithoutALogFolderThePaneSaysSo) {
    start();
    pressKey(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    typeText(QStringLiteral("x"));
    EXPECT_FALSE(pane()->isSearching());
    EXPECT_EQ(count(), QStringLiteral("Папка логов не выбрана"));
    EXPECT_EQ(shownResults(), QStringList());
}

TEST_F(FolderSearchPaneTest, AnotherFolderIsSearchedOnceChosen) {
    startWithLogDir();
    searchFor(QStringLiteral("привет"));
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    writeBytes(other.path() + QStringLiteral("/x.log"), toCp1251(u"<say> привет\r\n"));
    dialogs->folders.push(other.path());
    clickItem("Open_dir");
    waitForResults();
    EXPECT_EQ(shownResults(),
              (QStringList{QStringLiteral("x.log (1)"), QStringLiteral("  1: <say> привет")}));
}

}  // namespace
}  // namespace brevolta::testing
