// The find bar as a person uses it: Ctrl+F, typing, Enter and F3 with and without Shift, Esc,
// copying, all as keys into the control that has the focus, the controls found by name.
#include "main_window_fixture.h"

#include "logview/find_bar.h"
#include "widgets/group_bar.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <vector>

namespace brevolta::testing {
namespace {

// The colour found text is marked with, where it is not the selection.
const QRgb kMarked = qRgb(255, 228, 92);

class FindBarTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // Shown as "Hello one", "HELLO two", "nothing here", "say hello three" and the
        // Cyrillic line, after the heading and its empty paragraph.
        writeBytes(logPath(QStringLiteral("a.log")),
                   "<say> Hello one\r\n<clan> HELLO two\r\n<say> nothing here\r\n"
                   "<war> say hello three\r\n" +
                       toCp1251(u"<info> Привет и ПРИВЕТ, ёжик Ёжик\r\n"));
        writeBytes(logPath(QStringLiteral("b.log")),
                   "<clan> hello b\r\n<say> other\r\n<clan> and hello\r\n");
    }

    void startPlaying() { startWithLogDir(); }

    FindBar* bar() const { return control<FindBar>("Pan_find"); }
    QString count() const { return control<QLabel>("Lbl_find_count")->text(); }

    // Until every match of the text is counted.
    void waitForCount() {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !bar()->isSearching(); }));
    }

    // a.log shown, Ctrl+F pressed in the view and the text typed into the field.
    void findInA(const QString& text) {
        clickFile(QStringLiteral("a.log"));
        ASSERT_EQ(focusedName(), QStringLiteral("RzRichEdit1"));
        pressKey(Qt::Key_F, Qt::ControlModifier);
        ASSERT_EQ(focusedName(), QStringLiteral("Edit_find"));
        typeText(text);
        waitForCount();
    }

    int markedPixels() const {
        const QImage image = view()->viewport()->grab().toImage();
        int marked = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                marked += (image.pixel(x, y) & 0xFFFFFF) == (kMarked & 0xFFFFFF);
            }
        }
        return marked;
    }
};

TEST_F(FindBarTest, CtrlFFromAnyControlOpensTheBarWithTheFocusInItsField) {
    startPlaying();
    clickFile(QStringLiteral("a.log"));
    EXPECT_FALSE(bar()->isVisible());
    struct Place {
        const char* name;
        std::function<void()> reach;
    };
    const Place places[] = {
        {"the view", [this] { test_support::click(view()->viewport()); }},
        {"the tree", [this] { clickFile(QStringLiteral("a.log")); }},
        {"the custom filter edit", [this] { clickItem("Custom"); }},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        place.reach();
        pressKey(Qt::Key_F, Qt::ControlModifier);
        EXPECT_TRUE(bar()->isVisible());
        EXPECT_EQ(focusedName(), QStringLiteral("Edit_find"));
        pressKey(Qt::Key_Escape);
        EXPECT_FALSE(bar()->isVisible());
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(FindBarTest, TypingFindsAsYouTypeInAnyCaseAndSelectsTheFirstMatch) {
    startPlaying();
    clickFile(QStringLiteral("a.log"));
    pressKey(Qt::Key_F, Qt::ControlModifier);
    struct Typed {
        QString keys;
        QString count;
        QString selected;
    };
    // Each line's keys follow those before; the current match stays while it still fits.
    const Typed steps[] = {
        {QStringLiteral("hel"), QStringLiteral("1 из 3"), QStringLiteral("Hel")},
        {QStringLiteral("lo"), QStringLiteral("1 из 3"), QStringLiteral("Hello")},
        {QStringLiteral(" t"), QStringLiteral("1 из 2"), QStringLiteral("HELLO t")},
        {QStringLiteral("x"), QStringLiteral("0 из 0"), QString()},
    };
    for (const Typed& step : steps) {
        SCOPED_TRACE(step.keys.toStdString());
        typeText(step.keys);
        waitForCount();
        EXPECT_EQ(count(), step.count);
        if (!step.selected.isNull()) {
            EXPECT_EQ(view()->selectedText(), step.selected);
        }
    }
    // Back to a text that is there: found again from the match the view still shows.
    pressKey(Qt::Key_Backspace);
    pressKey(Qt::Key_Backspace);
    pressKey(Qt::Key_Backspace);
    waitForCount();
    EXPECT_EQ(count(), QStringLiteral("2 из 3"));
    EXPECT_EQ(view()->selectedText(), QStringLiteral("HELLO"));
    EXPECT_EQ(focusedName(), QStringLiteral("Edit_find"));
}

TEST_F(FindBarTest, CyrillicInAnyCaseYoIncluded) {
    startPlaying();
    findInA(QStringLiteral("пРИВЕТ"));
    EXPECT_EQ(count(), QStringLiteral("1 из 2"));
    pressKey(Qt::Key_A, Qt::ControlModifier);
    typeText(QStringLiteral("ЁЖИК"));
    waitForCount();
    EXPECT_EQ(count(), QStringLiteral("1 из 2"));
    EXPECT_EQ(view()->selectedText(), QStringLiteral("ёжик"));
    pressKey(Qt::Key_Return);
    EXPECT_EQ(view()->selectedText(), QStringLiteral("Ёжик"));
}

struct Stroke {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* count;
    const char* selected;
};

TEST_F(FindBarTest, EnterAndF3GoOnShiftGoesBackBothWrapAtTheEnds) {
    const Stroke strokes[] = {
        {Qt::Key_Return, Qt::NoModifier, "2 из 3", "HELLO"},
        {Qt::Key_Enter, Qt::KeypadModifier, "3 из 3", "hello"},
        {Qt::Key_Return, Qt::NoModifier, "1 из 3", "Hello"},
        {Qt::Key_Return, Qt::ShiftModifier, "3 из 3", "hello"},
        {Qt::Key_Return, Qt::ShiftModifier, "2 из 3", "HELLO"},
        {Qt::Key_F3, Qt::NoModifier, "3 из 3", "hello"},
        {Qt::Key_F3, Qt::NoModifier, "1 из 3", "Hello"},
        {Qt::Key_F3, Qt::ShiftModifier, "3 из 3", "hello"},
        {Qt::Key_F3, Qt::ShiftModifier, "2 из 3", "HELLO"},
    };
    startPlaying();
    findInA(QStringLiteral("hello"));
    ASSERT_EQ(count(), QStringLiteral("1 из 3"));
    for (const Stroke& s : strokes) {
        SCOPED_TRACE(::testing::Message() << "key " << s.key << " to " << s.count);
        pressKey(s.key, s.modifiers);
        EXPECT_EQ(count(), QString::fromUtf8(s.count));
        EXPECT_EQ(view()->selectedText(), QString::fromUtf8(s.selected));
        EXPECT_EQ(focusedName(), QStringLiteral("Edit_find"));
    }
    EXPECT_TRUE(window->isVisible());
}

TEST_F(FindBarTest, F3InTheViewMovesFromTheCaretAndOpensAClosedBar) {
    startPlaying();
    findInA(QStringLiteral("hello"));
    pressKey(Qt::Key_Escape);
    ASSERT_EQ(focusedName(), QStringLiteral("RzRichEdit1"));
    ASSERT_FALSE(bar()->isVisible());
    // The caret to the start of "nothing here": the next match is the third.
    pressKey(Qt::Key_Down);
    pressKey(Qt::Key_Down);
    pressKey(Qt::Key_Home);
    pressKey(Qt::Key_F3);
    EXPECT_TRUE(bar()->isVisible());
    EXPECT_EQ(focusedName(), QStringLiteral("RzRichEdit1"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return count() == QStringLiteral("3 из 3"); }))
        << count().toStdString();
    EXPECT_EQ(view()->selectedText(), QStringLiteral("hello"));
    pressKey(Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(count(), QStringLiteral("2 из 3"));
}

TEST_F(FindBarTest, TheButtonsAndTheCaseToggleAsClicked) {
    startPlaying();
    findInA(QStringLiteral("hello"));
    test_support::click(control<QPushButton>("Btn_find_next"));
    EXPECT_EQ(count(), QStringLiteral("2 из 3"));
    test_support::click(control<QPushButton>("Btn_find_previous"));
    test_support::click(control<QPushButton>("Btn_find_previous"));
    EXPECT_EQ(count(), QStringLiteral("3 из 3"));
    // A click leaves the focus in the field, so typing goes on there.
    EXPECT_EQ(focusedName(), QStringLiteral("Edit_find"));

    auto* matchCase = control<QToolButton>("Btn_find_case");
    EXPECT_EQ(matchCase->text(), QStringLiteral("Аа"));
    test_support::click(matchCase);
    waitForCount();
    // Only the lower-case one is left, and it was the current one.
    EXPECT_EQ(count(), QStringLiteral("1 из 1"));
    EXPECT_EQ(view()->selectedText(), QStringLiteral("hello"));
    test_support::click(matchCase);
    waitForCount();
    EXPECT_EQ(count(), QStringLiteral("3 из 3"));

    test_support::click(control<QToolButton>("Btn_find_close"));
    EXPECT_FALSE(bar()->isVisible());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(FindBarTest, EscInTheBarClosesOnlyTheBarAndEscElsewhereStillHidesToTheTray) {
    startPlaying();
    findInA(QStringLiteral("hello"));
    pressKey(Qt::Key_Return);
    // From the field, and from the case toggle reached with Tab.
    pressKey(Qt::Key_Escape);
    EXPECT_FALSE(bar()->isVisible());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isInTray());
    EXPECT_EQ(focusedName(), QStringLiteral("RzRichEdit1"));
    // The match stays selected, the marks go.
    EXPECT_EQ(view()->selectedText(), QStringLiteral("HELLO"));
    EXPECT_EQ(markedPixels(), 0);

    pressKey(Qt::Key_F, Qt::ControlModifier);
    auto* edit = control<QLineEdit>("Edit_find");
    EXPECT_EQ(edit->text(), QStringLiteral("hello"));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("hello"));
    waitForCount();
    EXPECT_EQ(count(), QStringLiteral("2 из 3"));
    pressKey(Qt::Key_Tab);
    pressKey(Qt::Key_Tab);
    pressKey(Qt::Key_Tab);
    ASSERT_EQ(focusedName(), QStringLiteral("Btn_find_case"));
    pressKey(Qt::Key_Escape);
    EXPECT_FALSE(bar()->isVisible());
    EXPECT_TRUE(window->isVisible());

    // In the view Esc hides the program, the bar open or not.
    pressKey(Qt::Key_F, Qt::ControlModifier);
    test_support::click(view()->viewport());
    ASSERT_EQ(focusedName(), QStringLiteral("RzRichEdit1"));
    pressKey(Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->isInTray());
    restoreByTrayIcon();
    ASSERT_TRUE(window->isVisible());
    EXPECT_TRUE(bar()->isVisible());
    EXPECT_EQ(control<QLineEdit>("Edit_find")->text(), QStringLiteral("hello"));
    EXPECT_TRUE(errors.empty());
}

TEST_F(FindBarTest, F2InTheFieldRebuildsTheViewOnceAndTheTextIsSearchedAgain) {
    startPlaying();
    findInA(QStringLiteral("hello"));
    // The file gains a line; F2 in the field shows it, and it is counted.
    writeBytes(logPath(QStringLiteral("a.log")), "<say> hello again\r\n<say> Hello one\r\n");
    pressKey(Qt::Key_F2);
    waitForCount();
    EXPECT_EQ(shownLines(),
              (QStringList{QStringLiteral("hello again"), QStringLiteral("Hello one")}));
    EXPECT_EQ(count(), QStringLiteral("? из 2"));
    EXPECT_EQ(control<QLineEdit>("Edit_find")->text(), QStringLiteral("hello"));
    // F2 leaves the focus in the view as ever; F3 from its caret at the end wraps to the first.
    EXPECT_EQ(focusedName(), QStringLiteral("RzRichEdit1"));
    pressKey(Qt::Key_F3);
    EXPECT_EQ(count(), QStringLiteral("1 из 2"));
    EXPECT_EQ(view()->selectedText(), QStringLiteral("hello"));

    // Once: with the file gone, each rebuild is one error box.
    ASSERT_TRUE(QFile::remove(logPath(QStringLiteral("a.log"))));
    pressKey(Qt::Key_F, Qt::ControlModifier);
    pressKey(Qt::Key_F2);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(FindBarTest, AnotherFileAndAFilterAreSearchedWithTheSameText) {
    startPlaying();
    findInA(QStringLiteral("hello"));
    ASSERT_EQ(count(), QStringLiteral("1 из 3"));
    clickFile(QStringLiteral("b.log"));
    waitForCount();
    EXPECT_EQ(count(), QStringLiteral("? из 2"));
    clickItem("Say");
    waitForCount();
    EXPECT_EQ(shownLines(), QStringList{QStringLiteral("other")});
    EXPECT_EQ(count(), QStringLiteral("0 из 0"));
    clickItem("Filter_clear");
    waitForCount();
    EXPECT_EQ(count(), QStringLiteral("? из 2"));
    EXPECT_EQ(control<QLineEdit>("Edit_find")->text(), QStringLiteral("hello"));
}

TEST_F(FindBarTest, MatchesOnScreenAreMarkedAndAnEmptyTextMarksNothing) {
    startPlaying();
    findInA(QStringLiteral("hello"));
    // Two of the three are marked; the current one is drawn as the selection.
    EXPECT_GT(markedPixels(), 0);
    EXPECT_EQ(count(), QStringLiteral("1 из 3"));
    pressKey(Qt::Key_A, Qt::ControlModifier);
    pressKey(Qt::Key_Backspace);
    waitForCount();
    EXPECT_EQ(count(), QString());
    EXPECT_EQ(markedPixels(), 0);
    typeText(QStringLiteral("zzz"));
    waitForCount();
    EXPECT_EQ(count(), QStringLiteral("0 из 0"));
    EXPECT_EQ(markedPixels(), 0);
}

// The field's clear button, there once the bar is open, empties it as keys would: the count
// and the marks go with the text, and typing goes on in the field.
TEST_F(FindBarTest, TheFieldsClearButtonEmptiesItAndTakesTheMarksAway) {
    startPlaying();
    findInA(QStringLiteral("hello"));
    ASSERT_GT(markedPixels(), 0);
    auto* field = control<QLineEdit>("Edit_find");
    QWidget* clear = test_support::clearButtonOf(field);
    ASSERT_NE(clear, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([clear] { return clear->isEnabled(); }));
    test_support::click(clear);
    waitForCount();
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(count(), QString());
    EXPECT_EQ(markedPixels(), 0);
    EXPECT_EQ(focusedName(), QStringLiteral("Edit_find"));
    typeText(QStringLiteral("two"));
    waitForCount();
    EXPECT_EQ(count(), QStringLiteral("1 из 1"));
}

TEST_F(FindBarTest, CtrlCAfterAFindCopiesTheMatchAsTheViewShowsIt) {
    startPlaying();
    findInA(QStringLiteral("hello"));
    pressKey(Qt::Key_Return);
    ASSERT_EQ(view()->selectedText(), QStringLiteral("HELLO"));
    QClipboard* clipboard = QGuiApplication::clipboard();

    // In the field, with nothing selected there: the match.
    clipboard->setText(QStringLiteral("before"));
    pressKey(Qt::Key_End);
    pressKey(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), QStringLiteral("HELLO"));

    // With text selected in the field, the field copies its own.
    pressKey(Qt::Key_Left, Qt::ShiftModifier);
    pressKey(Qt::Key_Left, Qt::ShiftModifier);
    pressKey(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), QStringLiteral("lo"));

    // Esc, then Ctrl+C in the view.
    pressKey(Qt::Key_Return, Qt::ShiftModifier);
    pressKey(Qt::Key_Escape);
    ASSERT_EQ(focusedName(), QStringLiteral("RzRichEdit1"));
    clipboard->setText(QStringLiteral("before"));
    pressKey(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), QStringLiteral("Hello"));
}

// A word that is nowhere, typed on after one that was found: the earlier match must not stay
// selected beside "0 из 0", as if it were a find of the new word.
TEST_F(FindBarTest, AWordFoundNowhereTakesTheEarlierMatchsSelectionAway) {
    startPlaying();
    findInA(QStringLiteral("hello"));
    ASSERT_TRUE(view()->hasSelection());
    ASSERT_EQ(view()->selectedText().toLower(), QStringLiteral("hello"));
    const DocPosition matchStart = view()->selectionStart();

    typeText(QStringLiteral("zz"));
    waitForCount();
    EXPECT_EQ(count(), QStringLiteral("0 из 0"));
    EXPECT_FALSE(view()->hasSelection());
    EXPECT_EQ(view()->caretPosition(), matchStart);

    // Back to a word that is there: found and selected again.
    pressKey(Qt::Key_Backspace);
    pressKey(Qt::Key_Backspace);
    waitForCount();
    EXPECT_EQ(view()->selectedText().toLower(), QStringLiteral("hello"));
    // A selection of the player's own is left alone.
    pressKey(Qt::Key_Escape);
    pressKey(Qt::Key_Right, Qt::ShiftModifier);
    const QString own = view()->selectedText();
    pressKey(Qt::Key_F, Qt::ControlModifier);
    typeText(QStringLiteral("qqq"));
    waitForCount();
    EXPECT_EQ(count(), QStringLiteral("0 из 0"));
    EXPECT_EQ(view()->selectedText(), own);
}

// In a narrow window every control of the bar keeps its room: none is drawn over another,
// whatever the count says.
TEST_F(FindBarTest, InANarrowWindowNoControlOfTheBarOverlapsAnother) {
    startPlaying();
    findInA(QStringLiteral("hello"));
    for (const int windowWidth : {620, 520}) {
        window->resize(windowWidth, window->height());
        for (const char* text : {"hello", "e", "nowhere at all"}) {
            SCOPED_TRACE(std::to_string(windowWidth) + " " + text);
            // Ctrl+F again selects the field's text, which the new one replaces.
            pressKey(Qt::Key_F, Qt::ControlModifier);
            typeText(QString::fromLatin1(text));
            waitForCount();
            QCoreApplication::processEvents();
            std::vector<QWidget*> shown;
            for (QWidget* child : bar()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (child->isVisible()) {
                    shown.push_back(child);
                }
            }
            ASSERT_GE(shown.size(), 6u);
            for (QWidget* a : shown) {
                EXPECT_TRUE(bar()->rect().contains(a->geometry())) << a->objectName().toStdString();
                EXPECT_GE(a->width(), a->minimumSizeHint().width())
                    << a->objectName().toStdString();
                for (QWidget* b : shown) {
                    EXPECT_TRUE(a == b || !a->geometry().intersects(b->geometry()))
                        << a->objectName().toStdString() << " over "
                        << b->objectName().toStdString();
                }
            }
        }
    }
}

}  // namespace
}  // namespace brevolta::testing
