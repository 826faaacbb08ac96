/*
 * Exercises MessageView, a read-only view of a RichDocument, by sending keys, mouse and wheel
 * events to a shown widget and reading back caret, selection, visible paragraphs, scroll bar and
 * layout counts. Helpers build documents by appending text and ending paragraphs, and
 * setDocument() hands them to the view. Geometry means something only once the window is exposed,
 * so the base fixture waits for that before a test body runs. A derived fixture puts one paragraph
 * of up to 300,000 characters between two short ones and checks that it is cut into pieces of
 * which few are laid out at a time.
 */
#include "logview/message_view.h"

#include "core/base/app_error.h"
#include "core/base/cp1251.h"
#include "support/text_formats.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <functional>
#include <initializer_list>

namespace brevolta {
namespace {

using test_support::colored;

// Sizes are in half points, so sized(40) means 20 points. The other fields keep their defaults.
TextFormat sized(std::uint16_t halfPoints) {
    TextFormat f;
    f.halfPoints = halfPoints;
    return f;
}

// One paragraph per text, all in one format; the last text fills the open paragraph.
RichDocument makeDocument(std::initializer_list<const char*> paragraphs,
                          const TextFormat& format = {}) {
    RichDocument doc;
    qsizetype i = 0;
    for (const char* text : paragraphs) {
        // A new document already has one open paragraph, so a paragraph is ended before each text
        // except the first: three texts take two ends and give three paragraphs.
        if (i++ > 0) {
            doc.endParagraph(format);
        }
        doc.appendText(QByteArrayView(text), format);
    }
    return doc;
}

RichDocument manyLines(qsizetype count) {
    RichDocument doc;
    doc.reserveText(count * 16);
    QByteArray line;
    for (qsizetype i = 0; i < count; ++i) {
        line = "line " + QByteArray::number(i);
        doc.appendText(line, TextFormat{});
        // The last line is left open. Ending it as well would add an empty paragraph, and
        // paragraphCount() would be count + 1.
        if (i + 1 < count) {
            doc.endParagraph(TextFormat{});
        }
    }
    return doc;
}

// Gives each test its own view of 420 by 300 pixels. Wrapping and the number of lines on screen
// depend on this size, so the limits in the tests are chosen for it.
class MessageViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        view_.resize(420, 300);
        view_.show();
        // A failed assertion in SetUp() keeps the test body from running, so no test measures a
        // window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view_));
    }

    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(&view_, k, mods);
    }

    // Viewport point of the caret after it was put at pos.
    QPoint pointOf(DocPosition pos) {
        // This moves the caret and the selection's anchor and may scroll the view. Points for a
        // mouse gesture therefore have to be collected before its press, and a later scroll makes
        // them stale.
        view_.setCaretPosition(pos);
        const QRect r = view_.cursorRect();
        EXPECT_FALSE(r.isEmpty());
        // The caret's left edge at half its height is a point that a click maps back to the same
        // position.
        return QPoint(r.x(), r.center().y());
    }

    void sendMouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons,
                   Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // A move event is caused by no button; the buttons held during it are passed separately.
        // On release the caller passes NoButton there, since the left button is no longer down.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), view_.viewport()->mapToGlobal(QPointF(at)), button,
                          buttons, mods);
        // The event goes straight to the viewport, so a point outside it can be delivered too, as
        // the drag past the bottom needs.
        QApplication::sendEvent(view_.viewport(), &event);
    }

    MessageView view_;
};

// What the player sees before anything is loaded: an empty white page with a vertical
// scroll bar and never a horizontal one. A new font name changes the face, not the size.
TEST_F(MessageViewTest, StartsAsAnEmptyWhitePageAndANewFaceKeepsTheSize) {
    EXPECT_FALSE(view_.hasLines());
    view_.clearFocus();  // no caret
    const QImage page = view_.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int white = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            white += page.pixelColor(x, y) == QColor(Qt::white) ? 1 : 0;
        }
    }
    // The count must equal the whole area, so a single pixel of another colour, such as a caret,
    // would fail the test.
    EXPECT_EQ(white, page.width() * page.height());
    EXPECT_TRUE(view_.verticalScrollBar()->isVisible());
    EXPECT_FALSE(view_.horizontalScrollBar()->isVisible());

    view_.setDocument(makeDocument({"Hello"}));
    const int lineHeight = view_.cursorRect().height();
    // The view's font is 19 pixels high, and a line cannot be lower than its font.
    EXPECT_GE(lineHeight, 19);
    view_.setFontName(QStringLiteral("Courier New"));
    EXPECT_EQ(view_.fontName(), QStringLiteral("Courier New"));
    // Faces of the same pixel size differ a little in ascent and descent, hence the tolerance of
    // four pixels.
    EXPECT_NEAR(view_.cursorRect().height(), lineHeight, 4);
}

TEST_F(MessageViewTest, ShowsOnlyTheParagraphsOnScreen) {
    view_.setDocument(manyLines(1000));
    EXPECT_FALSE(view_.grab().isNull());
    EXPECT_EQ(view_.firstVisibleParagraph(), 0);
    // The first paragraph is 0 here, so this index also tells how many lines follow the top one,
    // and it is reused below after scrolling.
    const qsizetype last = view_.lastVisibleParagraph();
    // 300 pixels of 19-pixel text: about a dozen lines.
    EXPECT_GT(last, 5);
    EXPECT_LT(last, 30);

    view_.verticalScrollBar()->setValue(500);
    EXPECT_EQ(view_.firstVisibleParagraph(), 500);
    // The lines are equally high, so the same number must fit wherever the view stands: if 0 to 14
    // were visible before, it is 500 to 514 now.
    EXPECT_EQ(view_.lastVisibleParagraph(), 500 + last);
    EXPECT_FALSE(view_.grab().isNull());

    // A wheel notch scrolls three lines of the view's font.
    QWheelEvent wheel(QPointF(50, 50), view_.viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view_.viewport(), &wheel);
    // An angle delta of -120 is one notch downwards. With a setting of three lines the top
    // paragraph becomes 503.
    EXPECT_EQ(view_.firstVisibleParagraph(), 500 + QApplication::wheelScrollLines());
    EXPECT_EQ(view_.verticalScrollBar()->value(), view_.firstVisibleParagraph());

    // The caret out of sight has no rectangle; moving it there scrolls.
    EXPECT_TRUE(view_.cursorRect().isEmpty());
    // Paragraph 20 lies far above the present top of about 503, so the view has to scroll up to
    // show the caret.
    view_.setCaretPosition({20, 2});
    EXPECT_LE(view_.firstVisibleParagraph(), 20);
    EXPECT_GE(view_.lastVisibleParagraph(), 20);
    EXPECT_TRUE(view_.viewport()->rect().contains(view_.cursorRect()));
}

TEST_F(MessageViewTest, LongParagraphsWrapAtTheViewWidth) {
    // Sixty words make 10 * 6 + 50 * 7 = 410 characters, many times what fits on one line of a
    // 420-pixel view.
    QByteArray longText;
    for (int i = 0; i < 60; ++i) {
        longText += "word" + QByteArray::number(i) + ' ';
    }
    RichDocument doc;
    doc.appendText(longText, TextFormat{});
    doc.endParagraph(TextFormat{});
    doc.appendText("short", TextFormat{});
    // A word longer than the line still breaks.
    doc.endParagraph(TextFormat{});
    doc.appendText(QByteArray(300, 'x'), TextFormat{});
    view_.setDocument(std::move(doc));

    EXPECT_EQ(view_.paragraphLineCount(1), 1);
    const int narrow = view_.paragraphLineCount(0);
    EXPECT_GT(narrow, 3);
    EXPECT_GT(view_.paragraphLineCount(2), 1);

    view_.resize(1200, 300);
    // At 1200 pixels more words fit on a line, so the long paragraph needs fewer lines while the
    // short one still needs one.
    EXPECT_LT(view_.paragraphLineCount(0), narrow);
    EXPECT_EQ(view_.paragraphLineCount(1), 1);

    // Down walks through the wrapped lines of one paragraph before leaving it.
    view_.resize(420, 300);
    view_.setCaretPosition({0, 0});
    // One step down from the very start must land in the second screen line: same paragraph, but
    // an offset above zero.
    key(Qt::Key_Down);
    EXPECT_EQ(view_.caretPosition().paragraph, 0);
    EXPECT_GT(view_.caretPosition().offset, 0);
    // End stops at the end of the visual line, not of the paragraph.
    key(Qt::Key_End);
    EXPECT_EQ(view_.caretPosition().paragraph, 0);
    EXPECT_LT(view_.caretPosition().offset, view_.document().paragraphLength(0));
}

TEST_F(MessageViewTest, ScrollBarRangeFollowsTheParagraphCount) {
    view_.setDocument(manyLines(5));
    // Five lines fit into the view, so there is nothing to scroll.
    EXPECT_EQ(view_.verticalScrollBar()->maximum(), 0);

    view_.setDocument(manyLines(200));
    QScrollBar* bar = view_.verticalScrollBar();
    const int maximum = bar->maximum();
    const qsizetype onScreen = view_.lastVisibleParagraph() + 1;
    // The range ends somewhere between these limits because the last line on screen may be cut
    // off. With 15 lines on screen the maximum would be from 185 to 199.
    EXPECT_LE(maximum, 199);
    EXPECT_GE(maximum, 200 - onScreen);
    EXPECT_GT(bar->pageStep(), 1);

    for (int i = 0; i < 7; ++i) {
        view_.appendEmptyLine();
    }
    // The added empty lines are as high as the others, so the range grows by one step for each of
    // them.
    EXPECT_EQ(bar->maximum(), maximum + 7);

    // At the bottom the last paragraph is on screen.
    bar->setValue(bar->maximum());
    EXPECT_EQ(view_.lastVisibleParagraph(), view_.document().paragraphCount() - 1);
}

TEST_F(MessageViewTest, MovesThroughAHugeDocumentByKeys) {
    // Large enough that work done for every paragraph on each key press would make the test crawl.
    constexpr qsizetype kCount = 1'600'000;
    view_.setDocument(manyLines(kCount));
    view_.setFocus();
    QScrollBar* bar = view_.verticalScrollBar();

    key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(view_.caretPosition(), view_.document().endPosition());
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(view_.lastVisibleParagraph(), kCount - 1);
    // Thirty is a generous bound for a screen that holds about a dozen lines; the view must really
    // stand at the end.
    EXPECT_GT(view_.firstVisibleParagraph(), kCount - 30);
    EXPECT_TRUE(view_.viewport()->rect().contains(view_.cursorRect()));
    EXPECT_FALSE(view_.grab().isNull());

    const qsizetype firstAtEnd = view_.firstVisibleParagraph();
    key(Qt::Key_PageDown);
    EXPECT_EQ(view_.caretPosition().paragraph, kCount - 1);
    // With the last paragraph already on screen, Page Down has nowhere to go and must not scroll
    // past the end.
    EXPECT_EQ(view_.firstVisibleParagraph(), firstAtEnd);

    key(Qt::Key_PageUp);
    EXPECT_LT(view_.firstVisibleParagraph(), firstAtEnd);
    EXPECT_LT(view_.caretPosition().paragraph, kCount - 1);
    EXPECT_TRUE(view_.viewport()->rect().contains(view_.cursorRect()));

    key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(view_.caretPosition(), DocPosition{});
    EXPECT_EQ(view_.firstVisibleParagraph(), 0);

    // A page down moves the view and the caret by a screenful, about the same amount.
    key(Qt::Key_PageDown);
    const qsizetype first = view_.firstVisibleParagraph();
    // One Page Down from the top must move by a real screenful, so a step of just a few lines
    // would fail.
    EXPECT_GT(first, 5);
    EXPECT_GE(view_.caretPosition().paragraph, first);
    EXPECT_LE(view_.caretPosition().paragraph, view_.lastVisibleParagraph());

    // The caret was left far above the scrolled view: moving it brings it back.
    const qsizetype caretPara = view_.caretPosition().paragraph;
    // Moving the scroll bar leaves the caret where it was, which is what the next key press relies
    // on.
    bar->setValue(800'000);
    EXPECT_EQ(view_.firstVisibleParagraph(), 800'000);
    key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(view_.caretPosition().paragraph, caretPara + 1);
    EXPECT_TRUE(view_.viewport()->rect().contains(view_.cursorRect()));
    // The selection starts at the old caret and ends one paragraph below, so it holds exactly one
    // line break. A caret that had jumped to the scrolled place would select hundreds of
    // thousands.
    EXPECT_EQ(view_.selectedText().count(QLatin1Char('\n')), 1);
}

// Every screen shown or line appended lays pieces out; the view keeps a few hundred of them
// once the event loop runs, also while it is hidden and gets no event of its own (a log
// followed with the window in the tray).
TEST_F(MessageViewTest, KeepsFewLayoutsWhateverLaidThemOut) {
    // Far below what the steps lay out: 2000 appended lines, or 2000 screens of about a dozen
    // lines each, would leave thousands of pieces if none were dropped.
    constexpr qsizetype kFew = 600;
    constexpr int kSteps = 2000;
    struct Case {
        const char* name;
        std::function<void(MessageView&)> step;
        bool hidden;
    };
    const Case cases[] = {
        {"page down through the log", [](MessageView& v) { QTest::keyClick(&v, Qt::Key_PageDown); },
         false},
        {"lines appended to a hidden view",
         [](MessageView& v) {
             // The callback changes the document and returns the index of the paragraph that was
             // last before. With 40,000 paragraphs one more is added, and 40,001 - 2 = 39,999.
             v.changeTail([](RichDocument& doc) {
                 doc.endParagraph(TextFormat{});
                 doc.appendText("appended", TextFormat{});
                 return doc.paragraphCount() - 2;
             });
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Twenty lines a step are more than one screen holds, so the 2000 page downs do not run
        // into the end, where they would lay out nothing new.
        view_.setDocument(manyLines(kSteps * 20));
        view_.setVisible(!c.hidden);
        view_.setFocus();
        for (int i = 0; i < kSteps; ++i) {
            c.step(view_);
        }
        // The surplus is dropped when the event loop runs, so the loop gets one turn before the
        // count is read.
        QCoreApplication::processEvents();
        EXPECT_LE(view_.layoutCacheStats().pieces, kFew);
    }
}

TEST_F(MessageViewTest, SelectsByKeyboard) {
    // A case puts the caret at start, sends the keys in order, and gives the text that must then
    // be selected and the place where the caret must end.
    struct Case {
        const char* name;
        DocPosition start;
        std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
        const char* selected;
        DocPosition caret;
    };
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    // "Hello world" has 11 characters, so from offset 10 the first Shift+Right takes the "d", the
    // second the paragraph end as "\n" and the third the "S", which leaves the caret at {1, 1}.
    const Case cases[] = {
        {"shift right", {0, 0}, {{Qt::Key_Right, shift}, {Qt::Key_Right, shift}}, "He", {0, 2}},
        {"shift end", {0, 6}, {{Qt::Key_End, shift}}, "world", {0, 11}},
        {"over the paragraph end",
         {0, 10},
         {{Qt::Key_Right, shift}, {Qt::Key_Right, shift}, {Qt::Key_Right, shift}},
         "d\nS",
         {1, 1}},
        {"shift left back over the end", {1, 0}, {{Qt::Key_Left, shift}}, "\n", {0, 11}},
        {"shift down", {0, 0}, {{Qt::Key_Down, shift}}, "Hello world\n", {1, 0}},
        {"ctrl shift right", {0, 0}, {{Qt::Key_Right, ctrlShift}}, "Hello ", {0, 6}},
        {"ctrl shift left", {1, 11}, {{Qt::Key_Left, ctrlShift}}, "line", {1, 7}},
        {"shift ctrl end", {1, 7}, {{Qt::Key_End, ctrlShift}}, "line\nlast", {2, 4}},
        {"shift home", {2, 3}, {{Qt::Key_Home, shift}}, "las", {2, 0}},
        {"plain move drops the selection",
         {0, 0},
         {{Qt::Key_Right, shift}, {Qt::Key_Right, Qt::NoModifier}},
         "",
         {0, 1}},
        {"left collapses to the start",
         {0, 0},
         {{Qt::Key_End, shift}, {Qt::Key_Left, Qt::NoModifier}},
         "",
         {0, 0}},
        {"right at the end stays", {2, 4}, {{Qt::Key_Right, shift}}, "", {2, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh document for each case keeps the caret and selection of the case before from
        // leaking into it.
        view_.setDocument(makeDocument({"Hello world", "Second line", "last"}));
        view_.setCaretPosition(c.start);
        for (const auto& [k, mods] : c.keys) {
            key(k, mods);
        }
        EXPECT_EQ(view_.selectedText(), QString::fromLatin1(c.selected));
        // An empty expected text stands for no selection at all, so hasSelection() must agree with
        // whether the string has a first character.
        EXPECT_EQ(view_.hasSelection(), *c.selected != '\0');
        EXPECT_EQ(view_.caretPosition(), c.caret);
    }

    key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(view_.selectedText(), QStringLiteral("Hello world\nSecond line\nlast"));

    // Positions from outside are kept inside the document.
    view_.setCaretPosition({99, 99});
    // There are three paragraphs, so 99 goes to the last one, index 2, and its offset to the
    // length of "last", 4.
    EXPECT_EQ(view_.caretPosition(), (DocPosition{2, 4}));
    view_.setCaretPosition({1, -5});
    EXPECT_EQ(view_.caretPosition(), (DocPosition{1, 0}));
}

TEST_F(MessageViewTest, CopiesTheSelectionAsTextHtmlAndRtf) {
    RichDocument doc;
    doc.appendText("Red text", colored(qRgb(255, 0, 0)));
    doc.endParagraph(colored(qRgb(255, 0, 0)));
    doc.appendText(toCp1251(u"Привет"), TextFormat{});
    view_.setDocument(std::move(doc));
    QClipboard* clipboard = QGuiApplication::clipboard();
    // A known text is put on the clipboard first, so a copy that wrongly emptied or replaced it
    // without a selection would be seen.
    clipboard->setText(QStringLiteral("before"));

    // Nothing selected: the clipboard keeps what it had.
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), QStringLiteral("before"));

    for (const Qt::Key k : {Qt::Key_C, Qt::Key_Insert}) {
        // Cleared in each round, so that the result of Ctrl+C cannot make the check for
        // Ctrl+Insert pass.
        clipboard->clear();
        // Offset 4 skips "Red ", so the selection begins inside a coloured run and must carry its
        // colour into HTML and RTF.
        view_.setCaretPosition({0, 4});
        key(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
        key(k, Qt::ControlModifier);
        const QMimeData* mime = clipboard->mimeData();
        ASSERT_NE(mime, nullptr);
        // The document holds code page 1251 bytes, while the clipboard must offer them as Unicode
        // with the paragraph end as a line feed.
        EXPECT_EQ(mime->text(), QStringLiteral("text\nПривет"));
        EXPECT_TRUE(mime->hasHtml());
        EXPECT_TRUE(mime->html().contains(QStringLiteral("#ff0000")));
        const QByteArray rtf = mime->data(QStringLiteral("text/rtf"));
        EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
        EXPECT_TRUE(rtf.contains("\\red255\\green0\\blue0"));
        // Programs ask for RTF under either name, so the same bytes have to be there under both.
        EXPECT_EQ(mime->data(QStringLiteral("application/rtf")), rtf);
    }
}

TEST_F(MessageViewTest, TypingChangesNothing) {
    view_.setDocument(makeDocument({"Hello", "world"}));
    view_.setCaretPosition({0, 2});
    // A reference, not a copy: it sees whatever the keys below might do to the view's document.
    // The text in before is the copy to compare with.
    const RichDocument& doc = view_.document();
    const QString before = doc.plainText({}, doc.endPosition());
    for (const Qt::Key k : {Qt::Key_A, Qt::Key_Z, Qt::Key_Space, Qt::Key_Backspace, Qt::Key_Delete,
                            Qt::Key_Return, Qt::Key_Tab}) {
        key(k);
    }
    QTest::keyClicks(&view_, QStringLiteral("typed"));
    key(Qt::Key_X, Qt::ControlModifier);
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(doc.plainText({}, doc.endPosition()), before);
    EXPECT_EQ(view_.document().paragraphCount(), 2);
    // The caret has to stay too, since Backspace, Return or a paste would move it in an editor.
    EXPECT_EQ(view_.caretPosition(), (DocPosition{0, 2}));
}

TEST_F(MessageViewTest, AppendEmptyLineAddsOneParagraphAndPutsTheCaretAfterIt) {
    view_.appendEmptyLine();
    EXPECT_TRUE(view_.hasLines());
    // An empty view already has one paragraph, so the first appended line makes it two and also
    // makes hasLines() true.
    EXPECT_EQ(view_.document().paragraphCount(), 2);

    view_.setDocument(manyLines(500));
    // A caret near the top shows that appending moves it to the new last paragraph and scrolls
    // there.
    view_.setCaretPosition({3, 1});
    view_.appendEmptyLine();
    EXPECT_EQ(view_.document().paragraphCount(), 501);
    EXPECT_EQ(view_.document().paragraphLength(500), 0);
    // Index 499 still holds the old last line. The new paragraph comes after it at index 500 and
    // nothing is overwritten.
    EXPECT_EQ(view_.document().paragraphText(499), QByteArrayView("line 499"));
    EXPECT_EQ(view_.caretPosition(), (DocPosition{500, 0}));
    EXPECT_FALSE(view_.hasSelection());
    EXPECT_TRUE(view_.viewport()->rect().contains(view_.cursorRect()));
    EXPECT_EQ(view_.lastVisibleParagraph(), 500);
}

TEST_F(MessageViewTest, ClearEmptiesTheView) {
    view_.setDocument(manyLines(50));
    view_.selectAll();
    view_.clear();
    EXPECT_FALSE(view_.hasLines());
    // A cleared document still has its one open paragraph, so hasLines() and not the paragraph
    // count tells whether the view is empty.
    EXPECT_EQ(view_.document().paragraphCount(), 1);
    EXPECT_FALSE(view_.hasSelection());
    EXPECT_EQ(view_.caretPosition(), DocPosition{});
    EXPECT_EQ(view_.verticalScrollBar()->maximum(), 0);
}

TEST_F(MessageViewTest, LoadsStreamsAsRtfOrPlainText) {
    struct Case {
        const char* name;
        QByteArray bytes;
        qsizetype position;
        std::vector<QByteArray> paragraphs;
    };
    // The text "skipped" and its line break take 7 + 2 = 9 bytes, so a stream at position 9 starts
    // exactly at "kept".
    const Case cases[] = {
        {"plain text lines", "first line\r\nsecond\r\n", 0, {"first line", "second"}},
        {"from the stream position", "skipped\r\nkept\r\n", 9, {"kept"}},
        {"rtf", "{\\rtf1\\ansi\\ansicpg1251\r\n\\pard one\\par two}\r\n", 0, {"one", "two"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Old content and a caret far down make sure that loading replaces the text and goes back
        // to the top.
        view_.setDocument(manyLines(30));
        view_.setCaretPosition({20, 1});
        MemoryStream stream;
        stream.bytes = c.bytes;
        stream.position = c.position;
        view_.loadFromStream(stream);
        // Loading reads up to the end of the stream and leaves its position there, whatever
        // position it started from.
        EXPECT_EQ(stream.position, c.bytes.size());
        const RichDocument& doc = view_.document();
        // A lower bound is enough: text that ends with a line break may leave one more, empty
        // paragraph. It also guards the indexes used in the loop.
        ASSERT_GE(doc.paragraphCount(), static_cast<qsizetype>(c.paragraphs.size()));
        for (std::size_t i = 0; i < c.paragraphs.size(); ++i) {
            EXPECT_EQ(doc.paragraphText(static_cast<qsizetype>(i)).toByteArray(), c.paragraphs[i]);
        }
        EXPECT_EQ(view_.caretPosition(), DocPosition{});
        EXPECT_EQ(view_.firstVisibleParagraph(), 0);
    }
}

TEST_F(MessageViewTest, LoadsFilesAndKeepsTheContentWhenTheFileIsMissing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("doc.rtf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "{\\rtf1\\ansi\r\n{\\colortbl ;\\red0\\green0\\blue255;}\r\n\\pard\\cf1 blue\\par}\r\n");
    file.close();

    view_.loadFromFile(path);
    EXPECT_EQ(view_.document().paragraphText(0), QByteArrayView("blue"));
    // In RTF the empty first entry of the colour table is number 0, so \cf1 picks the blue entry
    // after it.
    EXPECT_EQ(view_.document().formatAt(0).color, qRgb(0, 0, 255));

    try {
        view_.loadFromFile(dir.filePath(QStringLiteral("missing.rtf")));
        // Reached if no exception was thrown. The call is caught by hand so that the message can
        // be checked as well as the type.
        ADD_FAILURE() << "no error";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Cannot open file \""))) << e.what();
    }
    // The failed load must leave the earlier document in place, not an empty or half-replaced one.
    EXPECT_EQ(view_.document().paragraphText(0), QByteArrayView("blue"));
}

TEST_F(MessageViewTest, UpdateBracketsNestAndRepaintOnceAtTheEnd) {
    // Counts the paint events sent to the viewport. Returning false lets each event go on to its
    // normal handling, so watching changes nothing.
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) {
                ++paints;
            }
            return false;
        }
    } counter;
    view_.viewport()->installEventFilter(&counter);

    view_.beginUpdate();
    view_.beginUpdate();
    // Disabling a widget, clearing it and giving it a new document would each ask for a repaint,
    // so the bracket has several requests to hold back.
    view_.setEnabled(false);
    view_.clear();
    view_.setDocument(manyLines(100));
    view_.endUpdate();
    // Two begins and one end leave one bracket open, so the view must still count as updating.
    EXPECT_TRUE(view_.isUpdating());
    const int before = counter.paints;
    // Even an immediate repaint must not paint while the bracket is open; processing the events
    // afterwards covers repaints that were queued.
    view_.viewport()->repaint();
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, before);

    view_.endUpdate();
    view_.setEnabled(true);
    EXPECT_FALSE(view_.isUpdating());
    // The last end asks for a repaint that arrives through the event loop, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > before; }));

    // An unmatched end does not push the count below zero.
    view_.endUpdate();
    // If the count went down to -1 here, the next beginUpdate() would only bring it to 0 and the
    // view would not be updating.
    EXPECT_FALSE(view_.isUpdating());
    view_.beginUpdate();
    EXPECT_TRUE(view_.isUpdating());
    view_.endUpdate();
    EXPECT_FALSE(view_.isUpdating());
    // The counter is a local object and the view outlives it, so the filter is taken off before
    // the test ends.
    view_.viewport()->removeEventFilter(&counter);
}

TEST_F(MessageViewTest, SelectsWithTheMouse) {
    view_.setDocument(makeDocument({"Hello world", "Second line"}));
    // Both points are taken before the press because pointOf() moves the caret. The caret is then
    // put back to the start, so the press is what brings it to {0, 2}.
    const QPoint start = pointOf({0, 2});
    const QPoint end = pointOf({1, 3});
    view_.setCaretPosition({0, 0});

    sendMouse(QEvent::MouseButtonPress, start, Qt::LeftButton);
    EXPECT_EQ(view_.caretPosition(), (DocPosition{0, 2}));
    EXPECT_FALSE(view_.hasSelection());
    sendMouse(QEvent::MouseMove, end, Qt::LeftButton);
    sendMouse(QEvent::MouseButtonRelease, end, Qt::NoButton);
    // From offset 2 of "Hello world" to offset 3 of "Second line", with the paragraph end counted
    // as one line feed.
    EXPECT_EQ(view_.selectedText(), QStringLiteral("llo world\nSec"));

    // Shift+click extends from the same anchor.
    sendMouse(QEvent::MouseButtonPress, pointOf({0, 8}), Qt::LeftButton);
    sendMouse(QEvent::MouseButtonRelease, pointOf({0, 8}), Qt::NoButton);
    // This sets the anchor again, so the Shift+click below has to extend from {0, 2} and not from
    // the click at {0, 8}.
    view_.setCaretPosition({0, 2});
    sendMouse(QEvent::MouseButtonPress, end, Qt::LeftButton, Qt::ShiftModifier);
    sendMouse(QEvent::MouseButtonRelease, end, Qt::NoButton, Qt::ShiftModifier);
    EXPECT_EQ(view_.selectedText(), QStringLiteral("llo world\nSec"));

    // A double-click selects the word under the mouse.
    const QPoint inWord = pointOf({1, 9}) + QPoint(2, 0);
    // In "Second line" the word "line" covers offsets 7 to 10. The point lies two pixels to the
    // right of offset 9 and so inside its "n".
    QTest::mouseDClick(view_.viewport(), Qt::LeftButton, Qt::NoModifier, inWord);
    EXPECT_EQ(view_.selectedText(), QStringLiteral("line"));

    // The right button leaves the selection for the owner's menu.
    QTest::mouseClick(view_.viewport(), Qt::RightButton, Qt::NoModifier, start);
    // The caret must not follow a right click at the first line, or a menu's Copy would find
    // nothing selected.
    EXPECT_EQ(view_.selectedText(), QStringLiteral("line"));
}

TEST_F(MessageViewTest, DragPastTheBottomScrollsAndExtends) {
    view_.setDocument(manyLines(300));
    const QPoint start = pointOf({0, 0});
    sendMouse(QEvent::MouseButtonPress, start, Qt::LeftButton);
    // Twenty pixels below the viewport's edge, where a held button must keep the text scrolling.
    const QPoint below(start.x(), view_.viewport()->height() + 20);
    sendMouse(QEvent::MouseMove, below, Qt::LeftButton);
    const qsizetype firstCaret = view_.caretPosition().paragraph;
    // No further mouse event is sent, so the scrolling has to go on by itself while the event loop
    // runs.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view_.firstVisibleParagraph() > 3; }));
    sendMouse(QEvent::MouseButtonRelease, below, Qt::NoButton);
    EXPECT_GT(view_.caretPosition().paragraph, firstCaret);
    // The anchor stays at the start of the document although that line has been scrolled out of
    // view.
    EXPECT_EQ(view_.selectedText().left(6), QStringLiteral("line 0"));
}

TEST_F(MessageViewTest, ContextMenuGoesToTheOwner) {
    view_.setContextMenuPolicy(Qt::CustomContextMenu);
    QSignalSpy spy(&view_, &QWidget::customContextMenuRequested);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10),
                            view_.viewport()->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(view_.viewport(), &event);
    // The event is sent to the viewport, but the request must come from the view itself, and once,
    // since its owner connects to the view.
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(MessageViewTest, LineHeightsFollowTheFormatSizes) {
    RichDocument doc;
    doc.appendText("default", TextFormat{});
    doc.endParagraph(TextFormat{});
    doc.appendText("small", sized(20));
    doc.endParagraph(sized(20));
    doc.appendText("large", sized(60));
    // The empty last paragraph takes the height of the format in effect there.
    doc.endParagraph(sized(60));
    view_.setDocument(std::move(doc));

    // The caret is as high as the line format it stands in, so its height serves as the measure of
    // the text size.
    auto heightAt = [&](DocPosition p) {
        view_.setCaretPosition(p);
        return view_.cursorRect().height();
    };
    const int byView = heightAt({0, 1});
    const int small = heightAt({1, 1});
    const int large = heightAt({2, 1});
    const int emptyLarge = heightAt({3, 0});
    // The sizes are 10 and 30 points, a ratio of three; asking for more than two leaves room for
    // rounding in the font.
    EXPECT_GT(large, small * 2);
    EXPECT_EQ(emptyLarge, large);
    // The view's own 19-pixel size sits between 10 and 30 points.
    EXPECT_GT(byView, small);
    EXPECT_LT(byView, large);
}

// Counts pixels near a colour in an image region.
int pixelsNear(const QImage& image, QColor color, QRect area = {}) {
    // A null rectangle, the default, stands for the whole image.
    if (area.isNull()) {
        area = image.rect();
    }
    int n = 0;
    // QRect's bottom() and right() are the last row and column inside it, so both loops include
    // them.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The tolerance of 40 on each channel accepts strokes softened a little by
            // antialiasing while it still tells the colours used here apart.
            if (std::abs(c.red() - color.red()) < 40 && std::abs(c.green() - color.green()) < 40 &&
                std::abs(c.blue() - color.blue()) < 40) {
                ++n;
            }
        }
    }
    return n;
}

TEST_F(MessageViewTest, PaintsColoursAndTheSelection) {
    RichDocument doc;
    TextFormat heading = colored(qRgb(0, 192, 0), 30);
    heading.italic = true;
    heading.underline = true;
    doc.appendText(toCp1251(u"Открыт для чтения файл: x.log"), heading);
    doc.endParagraph(TextFormat{});
    doc.endParagraph(TextFormat{});
    doc.appendText("Clan red line", colored(qRgb(255, 0, 0)));
    doc.endParagraph(colored(qRgb(255, 0, 0)));
    doc.appendText(
        "A long navy line in the view's own colour that wraps at the width of the view for sure",
        TextFormat{});
    doc.endParagraph(TextFormat{});
    TextFormat label = colored(qRgb(0, 0, 255));
    label.italic = true;
    label.underline = true;
    doc.appendText(toCp1251(u"Автоответчик:"), label);
    doc.appendText(" selected reply", sized(20));
    view_.setDocument(std::move(doc));
    view_.setFocus();
    // The label has 13 characters with its colon, and the blank after it is at offset 13. Offset
    // 14 is therefore the "s", and Shift+End selects "selected reply".
    view_.setCaretPosition({4, 14});
    key(Qt::Key_End, Qt::ShiftModifier);

    const QImage image = view_.grab().toImage();
    // The grabbed image covers the whole widget, so counting is limited to the viewport, where
    // frame and scroll bar cannot add pixels.
    const QRect vp(view_.viewport()->mapTo(&view_, QPoint(0, 0)), view_.viewport()->size());
    EXPECT_GT(pixelsNear(image, QColor(255, 0, 0), vp), 20);
    EXPECT_GT(pixelsNear(image, QColor(0, 192, 0), vp), 20);
    EXPECT_GT(pixelsNear(image, QColor(0, 0, 128), vp), 20);
    EXPECT_GT(pixelsNear(image, QColor(0, 0, 255), vp), 20);
    EXPECT_GT(pixelsNear(image, view_.palette().color(QPalette::Highlight), vp), 100);
    EXPECT_GT(view_.paragraphLineCount(3), 1);
}

// A log line of a few hundred thousand characters between two short ones, in words or in
// one run without blanks.
QByteArray longWords(qsizetype size) {
    QByteArray text;
    text.reserve(size + 16);
    for (int i = 0; text.size() < size; ++i) {
        text += "word" + QByteArray::number(i) + ' ';
    }
    // The last word may overshoot the size and is cut, so the text has exactly the length asked
    // for. The cases at the piece limit depend on that.
    text.truncate(size);
    return text;
}

QByteArray longRun(qsizetype size) {
    QByteArray text(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        // The letters run from a to z and start again, so a selection that is off by one character
        // differs from the expected text.
        text[i] = static_cast<char>('a' + i % 26);
    }
    return text;
}

// Ctrl and the wheel scale what the view draws, the document's own sizes and the view's font
// alike, while the document keeps them; the line read at the top stays there, and a caret on
// screen stays on screen.
TEST_F(MessageViewTest, CtrlAndTheWheelZoomAroundThePlaceRead) {
    RichDocument doc = manyLines(400);
    // A last paragraph in a size of its own (20 points).
    doc.endParagraph(TextFormat{});
    doc.appendText(QByteArrayView("large"), sized(40));
    view_.setDocument(std::move(doc));
    view_.setFocus();
    const auto wheel = [this](int delta, Qt::KeyboardModifiers mods) {
        const QPoint at(50, 50);
        QWheelEvent event(at, view_.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta),
                          Qt::NoButton, mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view_.viewport(), &event);
    };
    QSignalSpy zoomed(&view_, &MessageView::zoomChanged);

    // Into the document: the caret keeps its place near the top of the view.
    for (int i = 0; i < 5; ++i) {
        key(Qt::Key_PageDown);
    }
    const qsizetype top = view_.firstVisibleParagraph();
    const DocPosition caret = view_.caretPosition();
    // The view must be well inside the document; at the very top the check that the first
    // paragraph stays would prove little.
    ASSERT_GT(top, 50);
    const int plain = view_.cursorRect().height();
    ASSERT_FALSE(view_.cursorRect().isEmpty());

    // Half a notch at a time, as a fine wheel turns: one step after the second half.
    wheel(60, Qt::ControlModifier);
    EXPECT_EQ(view_.zoom(), 100);
    wheel(60, Qt::ControlModifier);
    // Two halves, 60 + 60 = 120, make one notch and one zoom step. The first half alone must be
    // remembered and change nothing.
    EXPECT_EQ(view_.zoom(), 110);
    wheel(240, Qt::ControlModifier);
    // 240 is two notches in one event: from 110 through 125 to 150, with a signal for each step,
    // which makes three so far.
    EXPECT_EQ(view_.zoom(), 150);
    EXPECT_EQ(zoomed.count(), 3);
    EXPECT_EQ(view_.firstVisibleParagraph(), top);
    EXPECT_EQ(view_.caretPosition(), caret);
    ASSERT_FALSE(view_.cursorRect().isEmpty()) << "the caret left the screen";
    // At 150 percent a line of 24 pixels would become 36; the tolerance covers the rounding of
    // font sizes.
    EXPECT_NEAR(view_.cursorRect().height(), plain * 1.5, 3);

    // The sized paragraph grows in proportion too; the document keeps its size.
    key(Qt::Key_End, Qt::ControlModifier);
    // Measured while the zoom is still 150 percent, and compared below with the height of the same
    // paragraph at 100.
    const int largeZoomed = view_.cursorRect().height();
    wheel(-120 * 5, Qt::ControlModifier);
    EXPECT_EQ(view_.zoom(), 80);
    view_.setZoom(100);
    const int large = view_.cursorRect().height();
    EXPECT_GT(large, plain);
    EXPECT_NEAR(largeZoomed, large * 1.5, 3);
    // Zooming changes what is drawn, so the size stored in the document must still be the 40 half
    // points given above.
    EXPECT_EQ(view_.document().paragraphFormat(view_.document().paragraphCount() - 1).halfPoints,
              40);

    // Without Ctrl the wheel scrolls and leaves the zoom.
    wheel(-120, Qt::NoModifier);
    EXPECT_EQ(view_.zoom(), 100);
    // 110, 125, 150, five steps down to 80, then 100.
    EXPECT_EQ(zoomed.count(), 9);
}

// Puts a very long paragraph at index 1, between two short ones, and offers helpers to work around
// a boundary between two of its pieces. The positions in its tests are offsets into text_.
class LongParagraphTest : public MessageViewTest {
protected:
    static constexpr qsizetype kLong = 300'000;
    // Far less than the paragraph: a few screens' worth of pieces.
    static constexpr qsizetype kFewPieces = 10;

    void show(const QByteArray& text) {
        text_ = text;
        RichDocument doc;
        doc.appendText("first line", TextFormat{});
        doc.endParagraph(TextFormat{});
        doc.appendText(text_, TextFormat{});
        doc.endParagraph(TextFormat{});
        doc.appendText("last line", TextFormat{});
        view_.setDocument(std::move(doc));
        view_.setFocus();
        // Grabbing paints the view, so the pieces on screen are laid out before the counts are
        // read.
        EXPECT_FALSE(view_.grab().isNull());
    }

    void expectFewLaidOut() {
        const MessageView::LayoutCacheStats stats = view_.layoutCacheStats();
        EXPECT_LE(stats.pieces, kFewPieces);
        // The characters are limited too: the number of pieces alone would not show a piece longer
        // than the allowed length.
        EXPECT_LE(stats.characters, kFewPieces * MessageView::kMaxPieceLength);
    }

    // The start of a piece in the middle of the long paragraph, scrolled to a few lines
    // above the bottom of the view so that moving around it scrolls nothing.
    qsizetype boundary() {
        // The middle piece has others on both sides, so keys and drags can cross its start in
        // either direction.
        const qsizetype b = view_.pieceStart(1, view_.pieceCount(1) / 2);
        view_.setCaretPosition({1, b + 200});
        return b;
    }

    QString textBetween(qsizetype from, qsizetype to) const {
        // The generated texts are plain ASCII, so one byte is one character and document offsets
        // can be used directly.
        return QString::fromLatin1(text_.mid(from, to - from));
    }

    QRect caretRectAt(qsizetype offset) {
        view_.setCaretPosition({1, offset});
        return view_.cursorRect();
    }

    QByteArray text_;
};

TEST_F(LongParagraphTest, IsCutIntoPiecesThatJoinUpToTheParagraph) {
    struct Case {
        const char* name;
        QByteArray text;
        bool cutsAfterBlanks;
    };
    const qsizetype max = MessageView::kMaxPieceLength;
    // The last two cases sit on the limit: a text of exactly the maximum length stays one piece,
    // and one character more must be cut.
    const Case cases[] = {
        {"words", longWords(kLong), true},
        {"no blanks", longRun(kLong), false},
        {"one piece long", longWords(max), true},
        {"one character more", longWords(max + 1), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        show(c.text);
        const qsizetype count = view_.pieceCount(1);
        EXPECT_EQ(count > 1, c.text.size() > max);
        EXPECT_EQ(view_.pieceCount(0), 1);
        EXPECT_EQ(view_.pieceStart(1, 0), 0);
        for (qsizetype k = 0; k < count; ++k) {
            const qsizetype start = view_.pieceStart(1, k);
            // A piece ends where the next one starts, and the last at the end of the text. Each
            // being non-empty and starting at the end of the one before, together they cover the
            // paragraph without a gap or overlap.
            const qsizetype end = k + 1 < count ? view_.pieceStart(1, k + 1) : c.text.size();
            EXPECT_GT(end, start) << k;
            EXPECT_LE(end - start, max) << k;
            if (k > 0 && c.cutsAfterBlanks) {
                EXPECT_EQ(c.text.at(start - 1), ' ') << k;
            }
        }
        // A piece starts a new screen line, so there cannot be fewer lines than pieces.
        EXPECT_GE(view_.paragraphLineCount(1), count);
        EXPECT_EQ(view_.paragraphLineCount(0), 1);
    }
}

TEST_F(LongParagraphTest, LaysOutOnlyThePiecesOnScreen) {
    show(longWords(kLong));
    ASSERT_GT(view_.pieceCount(1), 50);
    expectFewLaidOut();
    // An estimate of some 38 characters a line at this width.
    EXPECT_GT(view_.paragraphLineCount(1), kLong / 80);
    // At 38 characters a line the paragraph takes about 7,900 lines. The limits are 3,750 and
    // 20,000, wide enough for an estimate made from a few pieces.
    EXPECT_LT(view_.paragraphLineCount(1), kLong / 15);

    // Ctrl+End lays out the end, not the way there.
    QScrollBar* bar = view_.verticalScrollBar();
    key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(view_.caretPosition(), view_.document().endPosition());
    EXPECT_EQ(view_.lastVisibleParagraph(), 2);
    EXPECT_EQ(view_.firstVisibleParagraph(), 1);
    // The heights of pieces not laid out are estimates, yet at the end of the document the bar
    // must stand exactly at its maximum.
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(view_.viewport()->rect().contains(view_.cursorRect()));
    expectFewLaidOut();

    key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(view_.caretPosition(), DocPosition{});
    EXPECT_EQ(view_.firstVisibleParagraph(), 0);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_TRUE(view_.viewport()->rect().contains(view_.cursorRect()));
    expectFewLaidOut();

    // The scroll bar counts pieces, so it reaches into the middle of the paragraph.
    EXPECT_GE(bar->maximum(), view_.pieceCount(1));
    bar->setValue(bar->maximum() / 2);
    EXPECT_EQ(view_.firstVisibleParagraph(), 1);
    EXPECT_FALSE(view_.grab().isNull());
    EXPECT_EQ(bar->value(), bar->maximum() / 2);

    // A wheel notch moves the text three lines up.
    sendMouse(QEvent::MouseButtonPress, QPoint(20, 150), Qt::LeftButton);
    sendMouse(QEvent::MouseButtonRelease, QPoint(20, 150), Qt::NoButton);
    // The click before this puts the caret on screen, where its rectangle serves as a mark for how
    // far the wheel moves the text.
    const QRect beforeWheel = view_.cursorRect();
    ASSERT_FALSE(beforeWheel.isEmpty());
    QWheelEvent wheel(QPointF(50, 50), view_.viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view_.viewport(), &wheel);
    EXPECT_EQ(view_.firstVisibleParagraph(), 1);
    EXPECT_NEAR(beforeWheel.y() - view_.cursorRect().y(),
                QApplication::wheelScrollLines() * beforeWheel.height(), 3);

    // The caret far away: moving it there scrolls there.
    view_.setCaretPosition({1, kLong / 3});
    EXPECT_EQ(view_.firstVisibleParagraph(), 1);
    EXPECT_TRUE(view_.viewport()->rect().contains(view_.cursorRect()));
    const int valueAtCaret = bar->value();
    // A third of the way into the paragraph has to lie in the first half of the scroll range, as
    // the short lines around it hardly count.
    EXPECT_LT(valueAtCaret, bar->maximum() / 2);
    key(Qt::Key_PageDown);
    key(Qt::Key_PageDown);
    EXPECT_GT(view_.caretPosition().offset, kLong / 3);
    EXPECT_TRUE(view_.viewport()->rect().contains(view_.cursorRect()));
    EXPECT_GE(bar->value(), valueAtCaret);
    expectFewLaidOut();

    // Another width lays out the pieces on screen again, not the paragraph.
    const QRect before = view_.cursorRect();
    const int narrowLines = view_.paragraphLineCount(1);
    view_.resize(900, 300);
    EXPECT_FALSE(view_.grab().isNull());
    expectFewLaidOut();
    // The view becomes more than twice as wide, so the lines should drop to less than half; two
    // thirds leaves room for the estimate.
    EXPECT_LT(view_.paragraphLineCount(1), narrowLines * 2 / 3);
    EXPECT_EQ(view_.firstVisibleParagraph(), 1);
    view_.resize(420, 300);
    EXPECT_FALSE(view_.grab().isNull());
    expectFewLaidOut();
    // Resizing may have left the caret out of sight. Setting it to its own place scrolls it back,
    // so that its rectangle can be compared.
    view_.setCaretPosition(view_.caretPosition());
    EXPECT_EQ(view_.cursorRect().x(), before.x());
}

TEST_F(LongParagraphTest, TheCaretCrossesPieces) {
    for (const QByteArray& text : {longWords(kLong), longRun(kLong)}) {
        show(text);
        const qsizetype b = boundary();
        SCOPED_TRACE(b);
        // The place before a piece's last character. boundary() has scrolled so that moving around
        // here does not scroll, which lets the rectangles below be compared directly.
        const QRect end = caretRectAt(b - 1);
        ASSERT_FALSE(end.isEmpty());
        const int lineHeight = end.height();

        // Right from the last character of a piece to the first place of the next one,
        // which starts a new screen line.
        key(Qt::Key_Right);
        EXPECT_EQ(view_.caretPosition(), (DocPosition{1, b}));
        const QRect start = view_.cursorRect();
        EXPECT_LT(start.x(), 5);
        // The next piece must follow directly below, one line height down, with no gap at the cut.
        EXPECT_EQ(start.y(), end.y() + lineHeight);
        key(Qt::Key_Left);
        EXPECT_EQ(view_.caretPosition(), (DocPosition{1, b - 1}));
        EXPECT_EQ(view_.cursorRect(), end);

        // Down and Up keep the x over the boundary, from the middle of the piece's last line.
        key(Qt::Key_Home);
        const qsizetype lastLine = view_.caretPosition().offset;
        ASSERT_LT(lastLine, b);
        // Half way along the line: if it starts at 1000 and b is 1041, this is 1000 + 40 / 2 =
        // 1020. The middle keeps the caret away from both line ends.
        const qsizetype inLastLine = lastLine + (b - 1 - lastLine) / 2;
        const QRect middle = caretRectAt(inLastLine);
        key(Qt::Key_Down);
        EXPECT_GE(view_.caretPosition().offset, b);
        EXPECT_EQ(view_.cursorRect().y(), middle.y() + lineHeight);
        // The caret can stand only between characters, so the x on the other line may differ by
        // part of a character's width.
        EXPECT_LE(std::abs(view_.cursorRect().x() - middle.x()), 20);
        key(Qt::Key_Up);
        // Up must bring back the very same offset, so the wanted x has to be kept from before Down
        // and not taken from the rounded place.
        EXPECT_EQ(view_.caretPosition(), (DocPosition{1, inLastLine}));
        EXPECT_EQ(view_.cursorRect(), middle);

        // Home and End stay on the screen line either side of the boundary.
        view_.setCaretPosition({1, b + 3});
        key(Qt::Key_Home);
        EXPECT_EQ(view_.caretPosition(), (DocPosition{1, b}));
        // End stops before the blank the piece was cut after, as at any wrapped line.
        view_.setCaretPosition({1, b - 1});
        key(Qt::Key_End);
        EXPECT_EQ(view_.caretPosition().offset, text.at(b - 1) == ' ' ? b - 1 : b);
        key(Qt::Key_Down);
        key(Qt::Key_End);
        EXPECT_GT(view_.caretPosition().offset, b + 10);
        expectFewLaidOut();
    }
}

TEST_F(LongParagraphTest, SelectsAcrossPieces) {
    for (const QByteArray& text : {longWords(kLong), longRun(kLong)}) {
        show(text);
        const qsizetype b = boundary();
        SCOPED_TRACE(b);

        view_.setCaretPosition({1, b - 2});
        for (int i = 0; i < 4; ++i) {
            key(Qt::Key_Right, Qt::ShiftModifier);
        }
        // Four steps from b - 2 end at b + 2. The cut is a matter of layout, so it must add no
        // line break and lose no character.
        EXPECT_EQ(view_.selectedText(), textBetween(b - 2, b + 2));
        key(Qt::Key_Up, Qt::ShiftModifier);
        EXPECT_LT(view_.caretPosition().offset, b - 2);
        // Shift+Up takes the caret above the anchor at b - 2, so the selection now runs from the
        // caret to the anchor.
        EXPECT_EQ(view_.selectedText(), textBetween(view_.caretPosition().offset, b - 2));

        // With the mouse, from one piece into the next.
        view_.setCaretPosition({1, b + 200});
        // The caret was first put at b + 200 so that both places are on screen. If the second
        // pointOf() scrolled, the first point would no longer match its text.
        const QPoint from = pointOf({1, b - 7});
        const QPoint to = pointOf({1, b + 5});
        ASSERT_GT(to.y(), from.y());
        sendMouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        sendMouse(QEvent::MouseMove, to, Qt::LeftButton);
        sendMouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
        EXPECT_EQ(view_.selectedText(), textBetween(b - 7, b + 5));
        view_.copy();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), textBetween(b - 7, b + 5));

        // The highlight shows on both screen lines.
        const QImage image = view_.viewport()->grab().toImage();
        const QColor highlight = view_.palette().color(QPalette::Highlight);
        // Four pixels around the middle of each line are examined, so a highlight on just one of
        // the two lines would fail one check.
        EXPECT_GT(pixelsNear(image, highlight, QRect(0, from.y() - 2, image.width(), 4)), 10);
        EXPECT_GT(pixelsNear(image, highlight, QRect(0, to.y() - 2, image.width(), 4)), 10);

        // A double-click takes the word under the mouse whole, in the text without blanks
        // a word of all pieces.
        QTest::mouseDClick(view_.viewport(), Qt::LeftButton, Qt::NoModifier, to + QPoint(2, 0));
        // The expected word when the character at b + 5 is a blank: that one blank alone.
        // Otherwise both ends are replaced below.
        qsizetype wordFrom = b + 5;
        qsizetype wordTo = b + 6;
        if (text.at(b + 5) != ' ') {
            // In the text without blanks lastIndexOf() gives -1, so the word starts at 0.
            // indexOf() gives -1 as well, which the next lines turn into the text's size.
            wordFrom = text.lastIndexOf(' ', b + 5) + 1;
            wordTo = text.indexOf(' ', b + 5);
            wordTo = wordTo < 0 ? text.size() : wordTo;
        }
        EXPECT_EQ(view_.selectedText(), textBetween(wordFrom, wordTo));
        // Selecting the whole paragraph must not lay it out; finding the word's ends may not
        // depend on layouts.
        expectFewLaidOut();
    }
}

TEST_F(LongParagraphTest, TheScrollBarCountsPieces) {
    // Short lines around two long paragraphs: a scroll bar value is a piece.
    RichDocument doc;
    const qsizetype longAt[] = {3, 40};
    for (qsizetype p = 0; p < 80; ++p) {
        if (p > 0) {
            doc.endParagraph(TextFormat{});
        }
        const bool isLong = p == longAt[0] || p == longAt[1];
        // Each long paragraph has 30,000 characters of the same text, so both are cut into the
        // same number of pieces.
        doc.appendText(isLong ? longWords(kLong / 10) : "line " + QByteArray::number(p),
                       TextFormat{});
    }
    view_.setDocument(std::move(doc));
    const qsizetype pieces = view_.pieceCount(longAt[0]);
    ASSERT_GT(pieces, 3);
    ASSERT_EQ(view_.pieceCount(longAt[1]), pieces);
    // Turns a paragraph into the scroll bar value of its first piece. With 5 pieces in each long
    // paragraph, paragraph 20 is at 20 + 4 = 24 and paragraph 60 at 60 + 4 + 4 = 68.
    auto indexOf = [&](qsizetype p) {
        return p + (p > longAt[0] ? pieces - 1 : 0) + (p > longAt[1] ? pieces - 1 : 0);
    };
    QScrollBar* bar = view_.verticalScrollBar();
    EXPECT_GT(bar->maximum(), indexOf(60));
    EXPECT_LE(bar->maximum(), indexOf(79));

    // The numbers lie before, on and just after each long paragraph, where a wrong piece count
    // would shift the result.
    for (const qsizetype p : {0, 2, 3, 4, 20, 39, 40, 41, 60}) {
        SCOPED_TRACE(p);
        bar->setValue(static_cast<int>(indexOf(p)));
        EXPECT_EQ(view_.firstVisibleParagraph(), p);
    }
    // The last piece of the second long paragraph still belongs to that paragraph; one value
    // further would be paragraph 41.
    bar->setValue(static_cast<int>(indexOf(longAt[1]) + pieces - 1));
    EXPECT_EQ(view_.firstVisibleParagraph(), longAt[1]);

    // Scrolling by the caret moves the scroll bar to the piece on top.
    key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(bar->value(), bar->maximum());
    // The order goes upwards from the end of the document. Each caret place is thus above the
    // view, which scrolls just far enough to put that paragraph on top.
    for (const qsizetype p : {60, 41, 20, 4, 2}) {
        SCOPED_TRACE(p);
        view_.setCaretPosition({p, 0});
        EXPECT_EQ(view_.firstVisibleParagraph(), p);
        EXPECT_EQ(bar->value(), indexOf(p));
    }
}

}  // namespace
}  // namespace brevolta
