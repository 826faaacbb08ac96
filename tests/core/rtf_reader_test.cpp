/*
 * Feeds RTF and plain text to the readers and checks the paragraphs and formats that end up in a
 * RichDocument. Much of the input comes from renderLogDocument, so those tests cover the round
 * trip from log lines to RTF and back, while others spell out the markup by hand. Text is compared
 * as Windows-1251 bytes, and formats are looked up by offset in the document's text. Tests share
 * only small helpers and no state: they build their own documents, and reuse one only where
 * replacing old content is the point. Later checks index paragraphs by number, so the paragraph
 * count or list is usually asserted first.
 */
#include "core/logview/rtf_reader.h"
#include "core/logview/rtf_serial_reader.h"

#include "checks/document_checks.h"
#include "core/logview/plain_text_reader.h"

#include "core/base/app_error.h"
#include "core/base/cp1251.h"
#include "core/logview/render_log.h"

#include "support/test_bytes.h"
#include "support/text_format_printer.h"

#include <gtest/gtest.h>

#include <random>
#include <string_view>
#include <vector>

namespace brevolta {

namespace {

using test_support::bytes;
using test_support::cp;

// Copies the texts into owned arrays, so the result stays valid when the document is a temporary,
// as in paragraphs(read(...)). Paragraph ends are not part of the texts, and an empty paragraph
// gives an empty entry, so trailing empties in the expected lists count.
std::vector<QByteArray> paragraphs(const RichDocument& doc) {
    std::vector<QByteArray> out;
    for (qsizetype p = 0; p < doc.paragraphCount(); ++p) {
        out.push_back(doc.paragraphText(p).toByteArray());
    }
    return out;
}

// For text whose colour the document sets: autoColor has to be cleared, or the colour would count
// as the automatic one. Sizes are in half-points, so 20 means 10 pt.
TextFormat fmt(QRgb color, std::uint16_t halfPoints, bool italic = false, bool underline = false) {
    TextFormat f;
    f.color = color;
    f.autoColor = false;
    f.halfPoints = halfPoints;
    f.italic = italic;
    f.underline = underline;
    return f;
}

// Leaves the colour fields at their defaults, which stand for the automatic colour; a test that
// expects italic or underline as well sets it on the result.
TextFormat autoFmt(std::uint16_t halfPoints) {
    TextFormat f;
    f.halfPoints = halfPoints;
    return f;
}

// The format of the text at the start of paragraph p.
const TextFormat& formatOf(const RichDocument& doc, qsizetype p) {
    return doc.formatAt(doc.paragraphStart(p));
}

// Uses EXPECT_TRUE because the ASSERT macros need a function returning void. After a refused read
// the caller therefore goes on with whatever the document holds, and its own checks may fail too.
RichDocument read(QByteArrayView rtf) {
    RichDocument doc;
    EXPECT_TRUE(readRtf(rtf, doc));
    return doc;
}

// Gives every category the same colour text, for tests that look only at the text and must not
// depend on colours.
ColorTexts allZero() {
    ColorTexts c;
    c.fill(QByteArray("0"));
    return c;
}

TEST(ReadRtf, WelcomeDocument) {
    const RichDocument doc = read(welcomeDocument());
    const std::vector<QByteArray> expected = {cp(u"Выберите файл для чтения."), "",
                                              cp(u"Пользуйтесь клавишей F2 для обновления текста."),
                                              "", ""};
    EXPECT_EQ(paragraphs(doc), expected);
    // The size is in half-points: 20 is 10 pt.
    const TextFormat blue10 = fmt(qRgb(0, 0, 255), 20);
    EXPECT_EQ(formatOf(doc, 0), blue10);
    EXPECT_EQ(formatOf(doc, 2), blue10);
    // One run per text paragraph: the whole line in one format.
    EXPECT_EQ(doc.runsFor(0).size(), 1u);
    EXPECT_EQ(doc.runsFor(2).size(), 1u);
}

TEST(ReadRtf, RenderedLogStructure) {
    ColorTexts colors = allZero();
    // Colour numbers keep red in the lowest byte: 255 is 0x0000FF and reads back as qRgb(255, 0,
    // 0), while 16711680 is 0xFF0000 and reads back as blue. A leading $ marks a hexadecimal
    // number.
    colors[0] = "255";       // clan: red
    colors[1] = "65280";     // privat: green
    colors[3] = "16711680";  // say: blue
    colors[7] = "$808080";   // magic: grey
    // Five lines become six paragraphs, because the <auto> line is shown a second time behind a
    // label. With the heading and an empty paragraph before them and two empty ones after, that
    // makes ten.
    const LineList lines =
        LineList::fromBytes(cp(u"<clan> Hello\r\nplain text\r\n<privat> <auto> back soon\r\n"
                               u"<say> hi\r\n12:30 spell"));
    const RichDocument doc = read(renderLogDocument(lines, colors, "x.log"));

    const std::vector<QByteArray> expected = {
        cp(u" Открыт для чтения файл: x.log "),
        "",
        "Hello",
        "plain text",
        "<auto> back soon",
        cp(u"Автоответчик: > <auto> back soon"),
        "hi",
        "12:30 spell",
        "",
        "",
    };
    // Stops the test on a mismatch, since the format checks below address paragraphs by these
    // positions.
    ASSERT_EQ(paragraphs(doc), expected);

    EXPECT_EQ(formatOf(doc, 0), fmt(qRgb(0, 192, 0), 30, true, true));
    EXPECT_EQ(formatOf(doc, 2), fmt(qRgb(255, 0, 0), 20));
    // A line that belongs to no category gets the automatic colour, not one from the colour list.
    EXPECT_EQ(formatOf(doc, 3), autoFmt(20));
    EXPECT_EQ(formatOf(doc, 4), fmt(qRgb(0, 255, 0), 20));
    // The auto label: underlined italic in the privat colour; the text after it keeps the
    // format the group started from, here the privat line's.
    EXPECT_EQ(formatOf(doc, 5), fmt(qRgb(0, 255, 0), 20, true, true));
    // The code page has one byte per character, so the label's size, 13, is also the offset of the
    // first character after it, the blank before the '>'.
    const qsizetype label = cp(u"Автоответчик:").size();
    EXPECT_EQ(doc.formatAt(doc.paragraphStart(5) + label), fmt(qRgb(0, 255, 0), 20));
    EXPECT_EQ(formatOf(doc, 6), fmt(qRgb(0, 0, 255), 20));
    EXPECT_EQ(formatOf(doc, 7), fmt(qRgb(128, 128, 128), 20));
}

TEST(ReadRtf, HeadingHoldsTheFileNameBetweenSpaces) {
    // Braces and backslashes in a name must be escaped by the renderer, or they would open groups
    // or start control words. An empty name leaves the two blanks side by side, and a log without
    // lines still gives the heading and three empty paragraphs.
    for (const std::u16string_view name : {u"x.log", u"a{b}\\c.log", u"чат.log", u""}) {
        const RichDocument doc = read(renderLogDocument(LineList(), allZero(), cp(name)));
        const std::vector<QByteArray> expected = {cp(u" Открыт для чтения файл: ") + cp(name) + " ",
                                                  "", "", ""};
        EXPECT_EQ(paragraphs(doc), expected);
    }
}

// A line rendered and read back shows the line without the characters its category removes.
TEST(ReadRtf, RenderedLinesRoundTrip) {
    // A line can be shown more than once, so the expected result is a list of paragraphs.
    struct Case {
        std::u16string_view line;
        std::vector<std::u16string_view> shown;
    };
    // A category removes a fixed number of characters from the front of the line, wherever its tag
    // stands. For clan it is 7: "<war> <clan> \f1" loses "<war> <" and shows "clan> \f1", and the
    // same line shows again for war, which removes 6. A line shorter than that, such as "<say>",
    // leaves an empty paragraph.
    const Case cases[] = {
        {u"Привет", {u"Привет"}},
        {u"[12:30] Вася: привет", {u"[12:30] Вася: привет"}},
        {u"<clan> Hello", {u"Hello"}},
        {u"<say> i am", {u"i am"}},
        {u"<say> par 1", {u"par 1"}},
        {u"<say> \\par 1", {u"\\par 1"}},
        {u"123", {u"123"}},
        {u"-5 abc", {u"-5 abc"}},
        {u" leading space", {u" leading space"}},
        {u"\\", {u"\\"}},
        {u"{", {u"{"}},
        {u"}", {u"}"}},
        {u"a{b}c\\d", {u"a{b}c\\d"}},
        {u"<say>", {u""}},
        {u"<clan>", {u""}},
        {u"", {u""}},
        {u"<say> \\'e0 \\u1040? {\\*\\x y} \\b", {u"\\'e0 \\u1040? {\\*\\x y} \\b"}},
        {u"<clan> }} end", {u"}} end"}},
        {u"<war> <clan> \\f1", {u"clan> \\f1", u"<clan> \\f1"}},
        {u"<privat> <auto> x", {u"<auto> x", u"Автоответчик: > <auto> x"}},
        {u"12:30 <say> hi", {u"<say> hi", u"12:30 <say> hi"}},
        {u"ab:c", {u"ab:c"}},
        {u"Ёжик <info>\t табуляция", {u"nfo>\t табуляция"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QString::fromUtf16(c.line.data(), static_cast<qsizetype>(c.line.size())).toStdString());
        const RichDocument doc =
            read(renderLogDocument(LineList::fromBytes(cp(c.line) + "\r\n"), allZero(), "x.log"));
        const std::vector<QByteArray> all = paragraphs(doc);
        // The four extra paragraphs are the heading and the empty one after it, and the two empty
        // ones at the end. The assertion also keeps the begin() + 2 to end() - 2 range below
        // valid.
        ASSERT_EQ(all.size(), c.shown.size() + 4);
        std::vector<QByteArray> expected;
        for (const auto s : c.shown) {
            expected.push_back(cp(s));
        }
        EXPECT_EQ(std::vector<QByteArray>(all.begin() + 2, all.end() - 2), expected);
        EXPECT_EQ(all[1], "");
        EXPECT_EQ(all[all.size() - 2], "");
        EXPECT_EQ(all.back(), "");
    }
}

TEST(ReadRtf, EveryByteOfALineRoundTrips) {
    QByteArray line;
    // The counter is an int because an 8-bit one would wrap before reaching 256. CR and LF are
    // left out as they would split the line, and the loop starts at 1, so the nul byte is not
    // covered here.
    for (int b = 1; b < 256; ++b) {
        if (b != '\r' && b != '\n') {
            line.append(static_cast<char>(b));
        }
    }
    const RichDocument doc = read(renderLogDocument(LineList::fromBytes(line), allZero(), "x"));
    ASSERT_EQ(doc.paragraphCount(), 5);
    EXPECT_EQ(doc.paragraphText(2), line);
}

TEST(ReadRtf, ManyLinesKeepTheirOrder) {
    QByteArray input;
    for (int i = 0; i < 500; ++i) {
        input += "<say> line " + QByteArray::number(i) + " {\\}\r\n";
    }
    const RichDocument doc = read(renderLogDocument(LineList::fromBytes(input), allZero(), "x"));
    // 500 lines plus the four fixed paragraphs; the first line is at index 2, after the heading
    // and the empty paragraph.
    ASSERT_EQ(doc.paragraphCount(), 504);
    for (int i = 0; i < 500; ++i) {
        ASSERT_EQ(doc.paragraphText(2 + i), "line " + QByteArray::number(i) + " {\\}");
    }
}

TEST(ReadRtf, ControlWordsAndGroups) {
    struct Case {
        const char* name;
        std::string_view rtf;
        std::vector<std::string_view> paragraphs;
    };
    const Case cases[] = {
        {"plain text", "{\\rtf1 hello}", {"hello"}},
        {"space ends a word", "{\\rtf1\\pard\\plain a b}", {"a b"}},
        {"par", "{\\rtf1 a\\par b\\par}", {"a", "b", ""}},
        {"line ends and tab", "{\\rtf1 a\r\nb\\tab c\\line d}", {"ab\tc", "d"}},
        {"backslash line end is a paragraph", "{\\rtf1 a\\\r\nb}", {"a", "b"}},
        {"escaped characters", "{\\rtf1 \\\\ \\{ \\}}", {"\\ { }"}},
        {"hex byte", "{\\rtf1 \\'e0\\'C0x}", {"\xE0\xC0x"}},
        {"bad hex is dropped", "{\\rtf1 a\\'zzb}", {"azzb"}},
        {"unicode with skip", "{\\rtf1\\uc1 \\u1040?\\u1103?}", {"\xC0\xFF"}},
        {"unicode skips a hex stand-in", "{\\rtf1\\uc1\\u8364\\'88!}", {"\x88!"}},
        {"unicode without skip", "{\\rtf1\\uc0\\u1040 x}", {"\xC0x"}},
        {"unicode skip of two", "{\\rtf1\\uc2\\u1041ab c}", {"\xC1 c"}},
        {"unicode outside the code page", "{\\rtf1\\u20013?}", {"?"}},
        {"negative unicode", "{\\rtf1\\u-3?}", {"?"}},
        {"unicode with a hex stand-in", "{\\rtf1\\uc1\\u1054\\'ce\\u1090\\'f2 x}", {"\xCE\xF2 x"}},
        {"surrogate pair is one character", "{\\rtf1\\uc1 a\\u-10179\\'3f\\u-8704\\'3fb}", {"a?b"}},
        {"surrogate pair written positive", "{\\rtf1 a\\u55357?\\u56832?b}", {"a?b"}},
        {"surrogate pair without stand-ins", "{\\rtf1\\uc0 a\\u-10179\\u-8704 b}", {"a?b"}},
        {"lone high surrogate", "{\\rtf1 a\\u-10179?b\\u-8704?c}", {"a?b?c"}},
        {"lone low surrogate", "{\\rtf1 a\\u-8704?b}", {"a?b"}},
        {"high surrogate, then a group", "{\\rtf1 a\\u-10179?{\\u-8704?}b}", {"a??b"}},
        {"two pairs in a row", "{\\rtf1\\u-10179?\\u-8704?\\u-10179?\\u-8703?}", {"??"}},
        {"no-break space",
         "{\\rtf1 a\\~b}",
         {"a\xA0"
          "b"}},
        {"unknown words skipped", "{\\rtf1\\b\\qc\\sa200\\lang1033 x}", {"x"}},
        {"ignorable destination", "{\\rtf1 a{\\*\\generator Foo 1.0;}b}", {"ab"}},
        {"font table", "{\\rtf1{\\fonttbl{\\f0\\fswiss Arial;}{\\f1 Times;}}x}", {"x"}},
        {"stylesheet and info", "{\\rtf1{\\stylesheet{\\s0 Normal;}}{\\info{\\title t}}y}", {"y"}},
        {"nested skipped groups", "{\\rtf1{\\*\\a{b{c}d}e}f}", {"f"}},
        {"binary data", "{\\rtf1 a\\bin3 {}\\b}", {"ab"}},
        {"binary length past the end", "{\\rtf1 a\\bin999 xyz", {"a"}},
        {"closing the outer group ends the document", "{\\rtf1 a} b\\par c", {"a"}},
        {"missing closing braces", "{\\rtf1 a{\\i b", {"ab"}},
        {"backslash at the end", "{\\rtf1 a\\", {"a"}},
        {"hex cut off at the end", "{\\rtf1 a\\'", {"a"}},
        {"hex cut off after one digit", "{\\rtf1 a\\'4", {"a4"}},
        {"word cut off at the end", "{\\rtf1 a\\pa", {"a"}},
        {"huge parameter", "{\\rtf1\\fs99999999999999999999 x\\cf99999999999999 y}", {"xy"}},
        {"letters only up to the word's end", "{\\rtf1\\par1x}", {"", "x"}},
        {"fs backslash starts text", "{\\rtf1\\fs20\\par 1}", {"par 1"}},
        {"fs space then word", "{\\rtf1\\fs20 \\par 1}", {"", "1"}},
        {"fs without parameter", "{\\rtf1\\fs\\par 1}", {"", "1"}},
        {"fs backslash then escape", "{\\rtf1\\fs20\\\\{x}", {"{x"}},
        {"other words keep backslash meaning", "{\\rtf1\\cf1\\par x}", {"", "x"}},
        {"nul byte is text", std::string_view("{\\rtf1 a\0b}", 11), {std::string_view("a\0b", 3)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RichDocument doc = read(bytes(c.rtf));
        std::vector<QByteArray> expected;
        for (const auto p : c.paragraphs) {
            expected.push_back(bytes(p));
        }
        EXPECT_EQ(paragraphs(doc), expected);
    }
}

// The words of a rendered log's paragraph lines are read by a shortcut when enough of the
// document follows them: every such stretch must read as the general tokenizer reads it, in
// text, in the colour table and in a skipped group, with numbers of every length.
TEST(ReadRtf, ParagraphLineWordsReadAsEveryOtherWord) {
    // Besides the exact form of a paragraph line, the list holds near misses: a missing number, a
    // number too long, a negative one, a blank or a letter where the backslash should be. Others
    // leave something behind for what follows, such as a changed colour table or half a surrogate
    // pair.
    const std::string_view stretches[] = {
        "\\par\\cf1\\f36\\fs20\\text\\f1\r\n",
        "\\par\\cf2\\f36\\fs20\\\r\n\\par\\cf0\\f36\\fs20\\empty then none",
        "\\par\\cf1234\\f36\\fs20\\four digits",
        "\\par\\cf1\\f3600\\fs20\\long font",
        "\\par\\cf1\\f36\\fs2000\\large",
        "\\par\\cf1\\f36\\fs20 blank closes",
        "\\par\\cf1\\f\\fs20\\no font number",
        "\\par\\cf1\\fs20\\no font",
        "\\par\\cf\\f36\\fs20\\no colour number",
        "\\par {\\ul\\i\\cf2\\f36\\fs20\\label:} text",
        "\\fs30\\ heading kept with its blank",
        "\\fs20 \\par x",
        "\\fs20\\\\ escaped",
        "\\fs0\\zero size",
        "\\fs99999\\huge",
        "\\fs20x letters after the number",
        "\\cf1x",
        "\\cf2 \\cf0 \\cf9 past the table",
        "\\cf-1 negative",
        "\\cf1234567890 ten digits",
        "\\cf12345678901234567890 twenty",
        "\\par1x",
        "\\pard\\plain x",
        "\\parx",
        "\\par-1x",
        "\\f36x\\f\\par y",
        "\\f1\\fs\\par z",
        "{\\*\\skip \\par\\cf1\\fs20\\hidden}after",
        "{\\colortbl ;\\red1\\green2\\blue3;\\par\\cf1\\fs20\\x;}",
        "\\uc1\\u1040\\par\\cf1 stand-in",
        "\\u-10179\\par\\cf1\\fs20\\pair cut",
    };
    // Entry 0 is empty and so the automatic colour, 1 is red and 2 is blue; \cf9 points past the
    // end.
    const QByteArray head = "{\\rtf1{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}";
    // Keeps enough bytes behind the second stretch for the shortcut to apply there too.
    const QByteArray tail(40, 'y');
    // Every ordered pair is tried, a stretch with itself included, so that the state one leaves
    // behind meets the start of each other one.
    for (const std::string_view a : stretches) {
        for (const std::string_view b : stretches) {
            const QByteArray rtf = head + bytes(a) + bytes(b) + tail + "}";
            SCOPED_TRACE(rtf.toStdString());
            RichDocument shortcut;
            RichDocument general;
            // The two readers must first agree on whether they accept the document; the comparison
            // after it reports the first way's differences as text, and an empty string means
            // none.
            ASSERT_EQ(rtf::readRtfSerially(rtf, shortcut), rtf::readRtfWordByWord(rtf, general));
            EXPECT_EQ(checks::compareDocumentsExactly(general, shortcut, "the shortcut"), "");
        }
    }
    // And what it reads: the text after "\fsN\" is the line's, its blank included.
    const RichDocument doc =
        read(head + "\\fs30\\ heading \\par\\cf1\\f36\\fs20\\line\\f1\r\n" + tail + "}");
    // The second paragraph runs on into the tail, because neither \f1 nor the raw line end after
    // it adds text.
    EXPECT_EQ(paragraphs(doc), (std::vector<QByteArray>{" heading ", "line" + tail}));
    EXPECT_EQ(formatOf(doc, 1), fmt(qRgb(255, 0, 0), 20));
}

TEST(ReadRtf, FormatsFromColourTableSizeAndStyle) {
    const RichDocument doc = read(
        "{\\rtf1{\\colortbl ;\\red10\\green20\\blue30;;\\green5;}"
        "a\\cf1 b\\cf2 c\\cf3 d\\cf9 e\\cf1\\cf0 f"
        "\\par\\fs30 \\i g\\i0 h\\ul i\\ul0 j\\ul k\\ulnone l{\\i\\cf1 m}n\\plain o}");
    // Joining the paragraph texts gives the same offsets as the document, since a paragraph end
    // takes up no position in it.
    QByteArray t;
    for (qsizetype p = 0; p < doc.paragraphCount(); ++p) {
        t += doc.paragraphText(p).toByteArray();
    }
    ASSERT_EQ(t, "abcdefghijklmno");
    // Each letter occurs once in the text, so its index names exactly one place to look up.
    auto at = [&](char c) { return doc.formatAt(t.indexOf(c)); };
    // Before any \fs the size is 24 half-points, or 12 pt.
    EXPECT_EQ(at('a'), autoFmt(24));
    EXPECT_EQ(at('b'), fmt(qRgb(10, 20, 30), 24));
    EXPECT_EQ(at('c'), autoFmt(24));  // an empty entry is the automatic colour
    // The entry names only \green5; components left out count as zero.
    EXPECT_EQ(at('d'), fmt(qRgb(0, 5, 0), 24));
    EXPECT_EQ(at('e'), autoFmt(24));  // past the table
    // With no text between \cf1 and \cf0, only the last one shows.
    EXPECT_EQ(at('f'), autoFmt(24));
    TextFormat italic = autoFmt(30);
    italic.italic = true;
    EXPECT_EQ(at('g'), italic);
    EXPECT_EQ(at('h'), autoFmt(30));
    TextFormat ul = autoFmt(30);
    ul.underline = true;
    EXPECT_EQ(at('i'), ul);
    EXPECT_EQ(at('j'), autoFmt(30));
    EXPECT_EQ(at('k'), ul);
    EXPECT_EQ(at('l'), autoFmt(30));
    // The group starts from the format around it, which gives the size 30, and adds italic and
    // colour 1 of its own.
    EXPECT_EQ(at('m'), fmt(qRgb(10, 20, 30), 30, true, false));
    EXPECT_EQ(at('n'), autoFmt(30));  // the group's end restores the format
    EXPECT_EQ(at('o'), autoFmt(24));  // \plain resets
}

TEST(ReadRtf, ParagraphMarkTakesTheCurrentFormat) {
    // \fs10 comes after the first \par and before the second, so the empty paragraph must get 10
    // from its own mark and not 40 from the text before. The last \par opens a third paragraph.
    const RichDocument doc = read("{\\rtf1\\fs40 a\\par\\fs10 \\par}");
    ASSERT_EQ(doc.paragraphCount(), 3);
    // The empty second paragraph is as high as the mark that ends it.
    EXPECT_EQ(doc.runsFor(1).front().start, doc.paragraphStart(1));
    EXPECT_EQ(doc.format(doc.runsFor(1).front().format).halfPoints, 10);
}

TEST(ReadRtf, RejectsWhatIsNotRtf) {
    // The header must be complete and stand at the very first byte: a leading blank, a missing
    // brace or backslash, or a cut-off word is enough for a refusal.
    for (const std::string_view bad : {"", "hello", "{\\rt", " {\\rtf1 a}", "{rtf1}", "\\rtf1"}) {
        RichDocument doc;
        EXPECT_FALSE(readRtf(bytes(bad), doc)) << bad;
    }
}

TEST(ReadRtf, DeepNestingIsRefused) {
    QByteArray deep("{\\rtf1 ");
    // The braces are never closed, so the depth alone must make the reader give up and return
    // false.
    deep.append(QByteArray(100000, '{'));
    deep.append("x");
    RichDocument doc;
    EXPECT_FALSE(readRtf(deep, doc));

    // Nesting a document of ours could plausibly have is fine.
    QByteArray ok("{\\rtf1 ");
    ok.append(QByteArray(900, '{'));
    ok.append("x");
    ok.append(QByteArray(900, '}'));
    ok.append("}");
    EXPECT_EQ(paragraphs(read(ok)), std::vector<QByteArray>{"x"});
}

TEST(ReadRtf, GarbageNeverBreaksIt) {
    // Random bytes, weighted towards markup, after a valid start; and damaged real documents.
    std::mt19937 rng(12345);
    const std::string_view alphabet = "\\{}'*u0123456789-abcfilpsr \r\n;\xE0\xFF";
    QByteArray rendered = renderLogDocument(
        LineList::fromBytes(cp(u"<clan> a{b}\r\n<privat> <auto> x\r\n12:00 \\ привет\r\n")),
        allZero(), "x.log");
    // Even rounds build a document from the header and up to 199 bytes, a quarter of them drawn
    // from all byte values and the rest from the markup alphabet. Odd rounds overwrite eight bytes
    // of a rendered log and then cut it.
    for (int round = 0; round < 3000; ++round) {
        QByteArray input;
        if (round % 2 == 0) {
            input = "{\\rtf1";
            const int n = static_cast<int>(rng() % 200);
            for (int i = 0; i < n; ++i) {
                input.append(rng() % 4 == 0 ? static_cast<char>(rng() % 256)
                                            : alphabet[rng() % alphabet.size()]);
            }
        } else {
            input = rendered;
            for (int i = 0; i < 8; ++i) {
                input[static_cast<qsizetype>(rng() % static_cast<unsigned>(input.size()))] =
                    static_cast<char>(rng() % 256);
            }
            // The + 1 lets the cut fall anywhere from an empty input to the full length.
            input.truncate(static_cast<qsizetype>(rng() % static_cast<unsigned>(input.size() + 1)));
        }
        RichDocument doc;
        // The result is ignored because either answer is allowed for such input. loadDocument then
        // fills the same document, so the checks below look at its result.
        readRtf(input, doc);
        loadDocument(input, doc);
        // The document stays consistent: paragraphs tile the text.
        qsizetype total = 0;
        // Each paragraph must start where the lengths before it add up to, and the sum must reach
        // the text size, which rules out gaps and overlaps. Even an empty paragraph must have a
        // run, as that is where its mark's format is found.
        for (qsizetype p = 0; p < doc.paragraphCount(); ++p) {
            ASSERT_EQ(doc.paragraphStart(p), total);
            total += doc.paragraphLength(p);
            ASSERT_FALSE(doc.runsFor(p).empty());
        }
        ASSERT_EQ(total, doc.textSize());
    }
}

TEST(ReadRtf, StartsAfresh) {
    // Old content and an ended paragraph are put in first; reading must replace them, not add to
    // them.
    RichDocument doc;
    doc.appendText("old", TextFormat{});
    doc.endParagraph(TextFormat{});
    EXPECT_EQ(paragraphs(read("{\\rtf1 new}")), std::vector<QByteArray>{"new"});
    ASSERT_TRUE(readRtf("{\\rtf1 new}", doc));
    EXPECT_EQ(paragraphs(doc), std::vector<QByteArray>{"new"});
}

TEST(ReadPlainText, LinesBecomeParagraphs) {
    struct Case {
        std::string_view text;
        std::vector<std::string_view> paragraphs;
    };
    // CR, LF and CR LF each end one line, so "\n\r" counts as two ends and leaves an empty
    // paragraph between. Unlike \par in RTF, a line end at the very end opens no further
    // paragraph: "a\r\n" is just "a". A nul ends the text, so "a\0b\r\nc" gives only "a", and
    // empty text still gives one empty paragraph.
    const Case cases[] = {
        {"", {""}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\r\n\r\n", {"a", ""}},
        {"\r\n", {""}},
        {"\n\n", {"", ""}},
        {std::string_view("a\0b\r\nc", 6), {"a"}},
        {std::string_view("\0x", 2), {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RichDocument doc;
        // Left in the document on purpose, to show that the reader clears what was there.
        doc.appendText("stale", TextFormat{});
        readPlainText(bytes(c.text), doc);
        std::vector<QByteArray> expected;
        for (const auto p : c.paragraphs) {
            expected.push_back(bytes(p));
        }
        EXPECT_EQ(paragraphs(doc), expected);
        // Plain text carries the default format, which must be there even when the text is empty.
        EXPECT_EQ(doc.formatAt(0), TextFormat{});
    }
}

TEST(LoadDocument, RtfElsePlainText) {
    RichDocument doc;
    loadDocument("{\\rtf1\\fs20 rich\\par}", doc);
    EXPECT_EQ(paragraphs(doc), (std::vector<QByteArray>{"rich", ""}));
    EXPECT_EQ(doc.formatAt(0).halfPoints, 20);

    // Without the RTF header at the start, markup inside the text is shown as it stands.
    loadDocument("plain {\\b}\r\nsecond", doc);
    EXPECT_EQ(paragraphs(doc), (std::vector<QByteArray>{"plain {\\b}", "second"}));

    // The header is valid but the nesting is refused halfway through, so the fallback must show
    // the whole source as a single paragraph, with nothing kept from the failed read.
    QByteArray deep("{\\rtf1 ");
    deep.append(QByteArray(5000, '{'));
    loadDocument(deep, doc);
    EXPECT_EQ(paragraphs(doc), std::vector<QByteArray>{deep});
}

}  // namespace
}  // namespace brevolta
