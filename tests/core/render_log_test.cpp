/*
 * Checks the RTF text made from a chat log byte by byte: the header line, the colour table, the
 * heading with the file name, the coloured paragraph lines and the two closing lines. Most tests
 * call renderLogDocument() on lines in memory, cut the result at CR LF with splitCrLf() and
 * compare the pieces; paragraphLines() drops the fixed lines around the paragraphs. The stream
 * tests go through RenderLog() instead and also check positions and what a failure leaves behind.
 * Expected text with Cyrillic letters passes through cp() first, because the document holds code
 * page 1251 bytes. The last test covers the fixed welcome document.
 */
#include "core/logview/render_log.h"

#include "core/app/viewer_state.h"
#include "core/base/app_error.h"
#include "core/base/cp1251.h"
#include "support/test_bytes.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace brevolta {
namespace {

using test_support::bytes;
using test_support::cp;

// Every slot needs a number, because an empty colour text is an error. "0" gives black, which
// keeps the table the same wherever colours don't matter.
ColorTexts allZero() {
    ColorTexts c;
    c.fill(QByteArray("0"));
    return c;
}

// Returns the lines without their CR LF. An empty document gives no lines, and two line ends in a
// row give an empty one.
std::vector<QByteArray> splitCrLf(const QByteArray& doc) {
    std::vector<QByteArray> lines;
    qsizetype start = 0;
    while (start < doc.size()) {
        const qsizetype end = doc.indexOf("\r\n", start);
        EXPECT_NE(end, -1) << "every line of a document ends in CR LF";
        // The expectation above only records the failure, so the loop has to be left here. With
        // end at -1 the next start would be 1 again and again, and the loop would not finish.
        if (end == -1) {
            break;
        }
        lines.push_back(doc.mid(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Entry 0 is the empty one before the first semicolon. Entries 1 to 8 come from the eight colour
// texts, and entry 9 is a fixed green that the heading selects with \cf9.
const QByteArray kAllZeroTable(
    "{\\colortbl ;\\red0\\green0\\blue0;\\red0\\green0\\blue0;\\red0\\green0\\blue0;\\red0\\green0"
    "\\blue0;\\red0\\green0\\blue0;\\red0\\green0\\blue0;\\red0\\green0\\blue0;"
    "\\red0\\green0\\blue0;"
    "\\red0\\green192\\blue0;}");

// Puts the name in as given, without escaping, so a caller whose name holds markup characters must
// pass it already escaped.
QByteArray heading(std::u16string_view fileName) {
    return cp(u"\\viewkind4\\uc1\\pard {\\i\\ul\\cf9\\f36\\fs30\\ Открыт для чтения файл: ") +
           cp(fileName) + " \\par }";
}

// The paragraph lines between the heading and the closing lines.
std::vector<QByteArray> paragraphLines(const QByteArray& doc) {
    std::vector<QByteArray> lines = splitCrLf(doc);
    EXPECT_GE(lines.size(), 5u);
    // The indexing below needs the five fixed lines. Returning an empty list lets the caller's
    // comparison fail instead of reading outside the vector.
    if (lines.size() < 5) {
        return {};
    }
    EXPECT_EQ(lines[lines.size() - 2], "\\par \\cf0 \\f0");
    EXPECT_EQ(lines.back(), "\\par }");
    // Skips header, colour table and heading at the front and the two closing lines at the end. A
    // document of seven lines therefore leaves two.
    return {lines.begin() + 3, lines.end() - 2};
}

// Renders a single log line with black colours and the name x.log.
QByteArray renderOne(QByteArrayView line) {
    // With its line end, so that the empty line is one line too.
    return renderLogDocument(LineList::fromBytes(line.toByteArray() + "\r\n"), allZero(), "x.log");
}

TEST(RenderLog, ParagraphLinesPerCategory) {
    struct Case {
        std::string_view line;
        std::vector<std::u16string_view> expected;
    };
    // A line gives one paragraph for each category it matches, in a fixed order and not in the
    // order of its tags: "<say> <clan> x" gives \cf1 before \cf4. Each category cuts a fixed
    // number of characters from the start of the line, wherever its tag stands. For <say> that is
    // six, so "xx <say> hi" becomes "y> hi". In the \cf8 rows the third character is a colon and
    // the line stays whole; "a:" has its colon one place too early and falls to \cf0, the
    // paragraph for lines that match nothing.
    const Case cases[] = {
        {"<clan> Hello", {u"\\par\\cf1\\f36\\fs20\\Hello\\f1"}},
        {"xx <say> hi", {u"\\par\\cf4\\f36\\fs20\\y> hi\\f1"}},
        {"<say>", {u"\\par\\cf4\\f36\\fs20\\\\f1"}},
        {"<say> <clan> x",
         {u"\\par\\cf1\\f36\\fs20\\clan> x\\f1", u"\\par\\cf4\\f36\\fs20\\<clan> x\\f1"}},
        {"<privat> <auto> x",
         {u"\\par\\cf2\\f36\\fs20\\<auto> x\\f1",
          u"\\par {\\ul\\i\\cf2\\f36\\fs20\\Автоответчик:} > <auto> x\\f1"}},
        {"12:30 <say> hi",
         {u"\\par\\cf4\\f36\\fs20\\<say> hi\\f1", u"\\par\\cf8\\f36\\fs20\\12:30 <say> hi\\f1"}},
        {"ab:c", {u"\\par\\cf8\\f36\\fs20\\ab:c\\f1"}},
        {"a:", {u"\\par\\cf0\\f36\\fs20\\a:\\f1"}},
        {"hello", {u"\\par\\cf0\\f36\\fs20\\hello\\f1"}},
        {"", {u"\\par\\cf0\\f36\\fs20\\\\f1"}},
        // More removed than the line has leaves nothing.
        {"<clan>", {u"\\par\\cf1\\f36\\fs20\\\\f1"}},
        {"<system>", {u"\\par\\cf6\\f36\\fs20\\\\f1"}},
        // Every category at once, in the test order, magic last.
        {"ab:<war><info><system><group><clan><privat><auto><say>",
         {u"\\par\\cf1\\f36\\fs20\\><info><system><group><clan><privat><auto><say>\\f1",
          u"\\par\\cf2\\f36\\fs20\\info><system><group><clan><privat><auto><say>\\f1",
          u"\\par {\\ul\\i\\cf2\\f36\\fs20\\Автоответчик:} "
          u"><info><system><group><clan><privat><auto><say>\\f1",
          u"\\par\\cf3\\f36\\fs20\\<info><system><group><clan><privat><auto><say>\\f1",
          u"\\par\\cf4\\f36\\fs20\\r><info><system><group><clan><privat><auto><say>\\f1",
          u"\\par\\cf7\\f36\\fs20\\r><info><system><group><clan><privat><auto><say>\\f1",
          u"\\par\\cf5\\f36\\fs20\\><info><system><group><clan><privat><auto><say>\\f1",
          u"\\par\\cf6\\f36\\fs20\\info><system><group><clan><privat><auto><say>\\f1",
          u"\\par\\cf8\\f36\\fs20\\ab:<war><info><system><group><clan><privat><auto><say>\\f1"}},
        // Tags are exact and case-sensitive.
        {"<Clan> <say > <sa y>", {u"\\par\\cf0\\f36\\fs20\\<Clan> <say > <sa y>\\f1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<QByteArray> expected;
        for (const auto e : c.expected) {
            // The automatic reply's label is Cyrillic, so the expected text has to be turned into
            // the document's code page before bytes are compared.
            expected.push_back(cp(e));
        }
        EXPECT_EQ(paragraphLines(renderOne(bytes(c.line))), expected);
    }
}

// One letter is one byte in this code page, so cutting six bytes removes "<say> " and nothing of
// the text. Letters above 127 are written as raw bytes, not as RTF escapes.
TEST(RenderLog, CyrillicLineKeepsItsBytes) {
    const QByteArray line = cp(u"<say> Привет, мир! Ёё");
    const std::vector<QByteArray> expected = {"\\par\\cf4\\f36\\fs20\\" + cp(u"Привет, мир! Ёё") +
                                              "\\f1"};
    EXPECT_EQ(paragraphLines(renderOne(line)), expected);
}

// With no lines the three opening lines are followed directly by the two closing ones. This
// differs from a log with one empty line, which has a paragraph of its own.
TEST(RenderLog, NoLinesGiveFiveLines) {
    const QByteArray doc = renderLogDocument(LineList(), allZero(), "x.log");
    const QByteArray expected = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049\r\n" +
                                kAllZeroTable + "\r\n" + heading(u"x.log") +
                                "\r\n\\par \\cf0 \\f0\r\n\\par }\r\n";
    EXPECT_EQ(doc, expected);
}

// The first line ends in CR LF and the second in a bare LF. Both count as line ends, and the last
// one adds no empty paragraph.
TEST(RenderLog, WholeDocumentForTwoLines) {
    const QByteArray doc =
        renderLogDocument(LineList::fromBytes("<clan> Hi\r\nplain\n"), allZero(), cp(u"чат 1.log"));
    const QByteArray expected = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049\r\n" +
                                kAllZeroTable + "\r\n" + heading(u"чат 1.log") +
                                "\r\n"
                                "\\par\\cf1\\f36\\fs20\\Hi\\f1\r\n"
                                "\\par\\cf0\\f36\\fs20\\plain\\f1\r\n"
                                "\\par \\cf0 \\f0\r\n"
                                "\\par }\r\n";
    EXPECT_EQ(doc, expected);
}

// The count is in bytes. It equals the number of characters only because the Cyrillic words take
// one byte per letter; as UTF-8 the same text would be longer.
TEST(RenderLog, HeadingStartIsSixtyFiveBytes) {
    const std::vector<QByteArray> lines = splitCrLf(renderOne("a"));
    ASSERT_GE(lines.size(), 3u);
    const QByteArray& h = lines[2];
    ASSERT_TRUE(h.endsWith("x.log \\par }"));
    EXPECT_EQ(h.size() - QByteArray("x.log \\par }").size(), 65);
    EXPECT_EQ(fromCp1251(h.first(65)),
              QStringLiteral("\\viewkind4\\uc1\\pard {\\i\\ul\\cf9\\f36\\fs30\\ "
                             "Открыт для чтения файл: "));
}

// The lowest byte of the number is red, the next green and the third blue. So 16711680, which is
// 0xFF0000, comes out as blue 255, and -1 has every bit set and gives white.
TEST(RenderLog, ColourTableFromColourTexts) {
    ColorTexts colors = allZero();
    colors[0] = "255";
    colors[1] = "16711680";
    colors[2] = "65280";
    colors[3] = "-1";
    const std::vector<QByteArray> lines = splitCrLf(renderLogDocument(LineList(), colors, "x.log"));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(
        lines[1],
        "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;\\red0\\green255\\blue0;"
        "\\red255\\green255\\blue255;\\red0\\green0\\blue0;\\red0\\green0\\blue0;\\red0\\green0"
        "\\blue0;\\red0\\green0\\blue0;\\red0\\green192\\blue0;}");
}

// For 0X12345678 the top byte 0x12 is dropped and 0x78, 0x56 and 0x34 give red 120, green 86 and
// blue 52. The value -16777216 is 0xFF000000 in 32 bits, so only the ignored byte is set and the
// entry is black.
TEST(RenderLog, ColourTextsInTableOrderAndForms) {
    // Each slot has its own place; the top byte plays no part; hex and blanks convert.
    const ColorTexts colors = {"1",          "$0200",   "0x30000", " 4",
                               "0X12345678", "x00FF00", "+7",      "-16777216"};
    const std::vector<QByteArray> lines = splitCrLf(renderLogDocument(LineList(), colors, "x.log"));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1],
              "{\\colortbl ;\\red1\\green0\\blue0;\\red0\\green2\\blue0;\\red0\\green0\\blue3;"
              "\\red4\\green0\\blue0;\\red120\\green86\\blue52;\\red0\\green255\\blue0;"
              "\\red7\\green0\\blue0;\\red0\\green0\\blue0;\\red0\\green192\\blue0;}");
}

// A blank after the number is an error although one before it converts, and 4294967296 is one more
// than 32 bits can hold. With slots 2 and 5 both bad the message quotes slot 2, so the texts are
// converted in table order and the first failure ends the work.
TEST(RenderLog, BadColourTextFailsWithFirstInTableOrder) {
    struct Case {
        ColorTexts colors;
        QString message;
    };
    ColorTexts trailing = allZero();
    trailing[0] = "255 ";
    ColorTexts twoBad = allZero();
    twoBad[2] = "abc";
    twoBad[5] = "";
    ColorTexts empty = allZero();
    empty[7] = "";
    ColorTexts tooBig = allZero();
    tooBig[4] = "4294967296";
    const Case cases[] = {
        {trailing, QStringLiteral("'255 ' is not a valid integer value")},
        {twoBad, QStringLiteral("'abc' is not a valid integer value")},
        {empty, QStringLiteral("'' is not a valid integer value")},
        {tooBig, QStringLiteral("'4294967296' is not a valid integer value")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        try {
            renderLogDocument(LineList::fromBytes("<clan> a"), c.colors, "x.log");
            // Reached only when nothing was thrown. Without it a colour text that wrongly converts
            // would let the case pass unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

TEST(RenderLog, MarkupCharactersInTextAreEscaped) {
    struct Case {
        std::string_view line;
        std::string_view expected;
    };
    // Six characters are cut before escaping. "<say>}" has just six, so its brace goes too and the
    // text is empty, while "<say> }" keeps its seventh character.
    const Case cases[] = {
        {"}", "\\par\\cf0\\f36\\fs20\\\\}\\f1"},
        {"{", "\\par\\cf0\\f36\\fs20\\\\{\\f1"},
        {"\\", "\\par\\cf0\\f36\\fs20\\\\\\\\f1"},
        {"a{b}c\\d", "\\par\\cf0\\f36\\fs20\\a\\{b\\}c\\\\d\\f1"},
        {"<say> }}} \\par {\\b x}", "\\par\\cf4\\f36\\fs20\\\\}\\}\\} \\\\par \\{\\\\b x\\}\\f1"},
        // Removal counts the line's own characters, before escaping.
        {"<say>}", "\\par\\cf4\\f36\\fs20\\\\f1"},
        {"<say> }", "\\par\\cf4\\f36\\fs20\\\\}\\f1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(paragraphLines(renderOne(bytes(c.line))),
                  std::vector<QByteArray>{bytes(c.expected)});
    }
}

TEST(RenderLog, LinesAfterAClosingBraceStayInTheDocument) {
    const QByteArray doc = renderLogDocument(LineList::fromBytes("} end\r\nnext"), allZero(), "x");
    const std::vector<QByteArray> expected = {"\\par\\cf0\\f36\\fs20\\\\} end\\f1",
                                              "\\par\\cf0\\f36\\fs20\\next\\f1"};
    EXPECT_EQ(paragraphLines(doc), expected);
}

// Each brace gets a backslash in front and the backslash is doubled. The expected name is written
// out in that form because heading() doesn't escape.
TEST(RenderLog, FileNameIsEscapedInTheHeading) {
    const std::vector<QByteArray> lines =
        splitCrLf(renderLogDocument(LineList(), allZero(), "a{b}\\c.log"));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2], heading(u"a\\{b\\}\\\\c.log"));
}

// The function adds to what the array already holds: the first "x" stays, and an empty text adds
// nothing.
TEST(RenderLog, AppendRtfEscaped) {
    QByteArray out("x");
    appendRtfEscaped(out, "");
    appendRtfEscaped(out, "plain");
    appendRtfEscaped(out, "\\{}");
    appendRtfEscaped(out, "a}b");
    EXPECT_EQ(out, "xplain\\\\\\{\\}a\\}b");
}

// Each line carries eight tags and a colon in third place, so it gives nine paragraphs and 2000
// lines give 18000. Escaping doubles the braces and backslashes: the eight braces take 16 bytes
// and the four backslashes take eight.
TEST(RenderLog, LongInputGrowsPastTheEstimate) {
    // Lines of many categories and many braces write far more than the first guess.
    QByteArray input;
    for (int i = 0; i < 2000; ++i) {
        input += "ab:<clan><privat><auto><group><say><war><info><system>{{{{}}}}\\\\\\\\\r\n";
    }
    const QByteArray doc = renderLogDocument(LineList::fromBytes(input), allZero(), "x.log");
    const std::vector<QByteArray> lines = paragraphLines(doc);
    ASSERT_EQ(lines.size(), 2000u * 9);
    EXPECT_EQ(lines.back(),
              "\\par\\cf8\\f36\\fs20\\ab:<clan><privat><auto><group><say><war><info><system>"
              "\\{\\{\\{\\{\\}\\}\\}\\}\\\\\\\\\\\\\\\\\\f1");
}

class RenderLogStreams : public ::testing::Test {
protected:
    void SetUp() override {
        state_.colors = allZero();
        state_.selectedFileName = QStringLiteral("лог.log");
    }
    ViewerState state_;
    MemoryStream source_;
    MemoryStream rendered_;
};

// The source must come out with its bytes unchanged and its position at the end. The old document
// is longer than nothing but must vanish completely, with the position left after the last new
// byte.
TEST_F(RenderLogStreams, ReadsWholeSourceAndReplacesTheDocument) {
    source_.bytes = "first\r\n<say> second\r\n";
    source_.position = 7;  // RenderLog reads from the start, wherever the stream stands
    rendered_.assign("old content that is longer than nothing");
    RenderLog(source_, state_.colors, state_.selectedFileName, rendered_);

    EXPECT_EQ(source_.bytes, "first\r\n<say> second\r\n");
    EXPECT_EQ(source_.position, source_.bytes.size());
    EXPECT_EQ(rendered_.position, rendered_.bytes.size());
    // The expected document is made from text without a final line end, which shows that the
    // source's last CR LF adds no paragraph. The file name is a QString here and reaches the
    // heading in code page 1251.
    EXPECT_EQ(rendered_.bytes, renderLogDocument(LineList::fromBytes("first\r\n<say> second"),
                                                 state_.colors, cp(u"лог.log")));
    const std::vector<QByteArray> lines = paragraphLines(rendered_.bytes);
    const std::vector<QByteArray> expected = {"\\par\\cf0\\f36\\fs20\\first\\f1",
                                              "\\par\\cf4\\f36\\fs20\\second\\f1"};
    EXPECT_EQ(lines, expected);
}

// The colours must be converted before the target stream is touched. If writing began first, a bad
// colour text would cost the reader the document shown so far; even the position 3 has to survive.
TEST_F(RenderLogStreams, ConversionErrorLeavesTheDocument) {
    source_.bytes = "<clan> a\r\n";
    rendered_.assign("previous");
    rendered_.position = 3;
    state_.color(ColorSlot::War) = "red";
    EXPECT_THROW(RenderLog(source_, state_.colors, state_.selectedFileName, rendered_), AppError);
    EXPECT_EQ(rendered_.bytes, "previous");
    EXPECT_EQ(rendered_.position, 3);
    EXPECT_EQ(source_.bytes, "<clan> a\r\n");
}

// The document can be made in pieces: head, paragraph lines and closing joined must equal the
// whole, byte for byte. The input mixes CR LF with a bare LF and holds an empty line, an automatic
// reply, braces and a last line without an end, so a difference in any of these would show. The
// head alone converts the colours and so throws on a bad one.
TEST(RenderLog, TheDocumentIsItsHeadItsParagraphLinesAndItsClosing) {
    const ColorTexts colors = {"255", "0", "65280", "0", "-1", "0", "0x10", "0"};
    const LineList lines =
        LineList::fromBytes(cp(u"<clan> один\r\n<privat> <auto> {x}\r\n\r\nab:c\nplain\\"));
    const QByteArray name = cp(u"Чат {1}.log");
    EXPECT_EQ(renderLogHead(colors, name) + renderParagraphLines(lines) + renderLogClosing(),
              renderLogDocument(lines, colors, name));
    EXPECT_EQ(renderLogHead(colors, name) + renderLogClosing(),
              renderLogDocument(LineList(), colors, name));
    EXPECT_THROW(renderLogHead({"0", "0", "0", "red"}, name), AppError);
}

// This document takes no colours from the settings and has its own table of eight. Both sentences
// use \cf8, the last entry, which is blue.
TEST(WelcomeDocument, SevenLinesExactly) {
    const std::vector<QByteArray> expected = {
        "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049",
        "{\\colortbl ;\\red104\\green184\\blue154;\\red208\\green65\\blue223;\\red70\\green148"
        "\\blue218;\\red187\\green89\\blue73;\\red43\\green217\\blue64;\\red114\\green93\\blue167;"
        "\\red255\\green0\\blue0;\\red0\\green0\\blue255;}",
        cp(u"\\viewkind4\\uc1\\pard\\cf8\\f0\\fs20 Выберите файл для чтения."),
        "\\par \\cf0 \\f0",
        cp(u"\\par \\cf8 \\f0 Пользуйтесь клавишей F2 для обновления текста."),
        "\\par \\cf0 \\f0",
        "\\par }",
    };
    const QByteArray doc = welcomeDocument();
    EXPECT_TRUE(doc.endsWith("\r\n"));
    EXPECT_EQ(splitCrLf(doc), expected);
}

}  // namespace
}  // namespace brevolta
