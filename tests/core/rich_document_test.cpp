/*
 * Tests RichDocument, which keeps paragraphs of code page 1251 bytes together with runs of
 * formats, and its copies as plain text, RTF and HTML. Text goes in through appendText() and
 * endParagraph(), and one paragraph is always open at the end; append() joins another document
 * onto it. RTF copies are read back with readRtf() and compared with the original, so writer and
 * reader are checked against each other. A random test compares documents built in pieces with the
 * same calls made on one document. The last test covers the table that gives each distinct format
 * its index.
 */
#include "core/logview/rich_document.h"

#include "core/base/cp1251.h"
#include "core/logview/rtf_reader.h"

#include "support/text_format_printer.h"
#include "support/text_formats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace brevolta {

namespace {

using test_support::colored;

// Copies the text of each paragraph, without its formats. A document with nothing in it gives one
// empty entry, not an empty list.
std::vector<QByteArray> paragraphs(const RichDocument& doc) {
    std::vector<QByteArray> out;
    for (qsizetype p = 0; p < doc.paragraphCount(); ++p) {
        out.push_back(doc.paragraphText(p).toByteArray());
    }
    return out;
}

// Three paragraphs: "red blue", an empty one, "auto".
class RichDocumentTest : public ::testing::Test {
protected:
    // The second endParagraph() follows the first directly, which makes the empty paragraph in the
    // middle. The last paragraph is left open, so "auto" has no paragraph end after it.
    void SetUp() override {
        doc_.appendText("red ", red_);
        doc_.appendText("blue", blue_);
        doc_.endParagraph(blue_);
        doc_.endParagraph(big_);
        doc_.appendText("auto", TextFormat{});
    }

    const TextFormat red_ = colored(qRgb(255, 0, 0));
    const TextFormat blue_ = colored(qRgb(0, 0, 255));
    // Used only for the end of the empty paragraph, so no character of the fixture's document has
    // this format. The size of 40 half-points is 20 points.
    const TextFormat big_ = [] {
        TextFormat f;
        f.halfPoints = 40;
        f.italic = true;
        f.underline = true;
        return f;
    }();
    RichDocument doc_;
};

TEST_F(RichDocumentTest, ParagraphsAndRuns) {
    EXPECT_EQ(paragraphs(doc_), (std::vector<QByteArray>{"red blue", "", "auto"}));
    // Eight bytes, none and four: paragraph ends are not counted in the text size.
    EXPECT_EQ(doc_.textSize(), 12);
    EXPECT_TRUE(doc_.hasText());
    // A position is a paragraph's index and an offset inside it, so the end lies behind the four
    // bytes of the third paragraph.
    EXPECT_EQ(doc_.endPosition(), (DocPosition{2, 4}));

    EXPECT_EQ(doc_.formatAt(0), red_);
    // The blank after "red" still belongs to the red text. The change comes at offset 4, where the
    // second run starts too.
    EXPECT_EQ(doc_.formatAt(3), red_);
    EXPECT_EQ(doc_.formatAt(4), blue_);

    const auto first = doc_.runsFor(0);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(doc_.format(first[0].format), red_);
    EXPECT_EQ(first[1].start, 4);
    EXPECT_EQ(doc_.format(first[1].format), blue_);

    // An empty paragraph is covered by one run.
    EXPECT_EQ(doc_.runsFor(1).size(), 1u);
    const auto last = doc_.runsFor(2);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(doc_.format(last[0].format), TextFormat{});
}

// Appending an empty text leaves a document without text, but a paragraph end alone counts as text
// even though it adds no byte. Clearing goes back to a single empty paragraph in the default
// format.
TEST_F(RichDocumentTest, EmptyAndCleared) {
    RichDocument empty;
    EXPECT_FALSE(empty.hasText());
    EXPECT_EQ(empty.paragraphCount(), 1);
    EXPECT_EQ(empty.runsFor(0).size(), 1u);
    empty.appendText("", red_);
    EXPECT_FALSE(empty.hasText());
    empty.endParagraph(red_);
    EXPECT_TRUE(empty.hasText());

    doc_.clear();
    EXPECT_FALSE(doc_.hasText());
    EXPECT_EQ(paragraphs(doc_), std::vector<QByteArray>{""});
    EXPECT_EQ(doc_.formatAt(0), TextFormat{});
}

// The first paragraph of the added document doesn't start a new one; it continues the open "auto".
// Its red therefore starts four bytes into paragraph 2, and only its second paragraph becomes a
// new one, number 3.
TEST_F(RichDocumentTest, AppendContinuesTheOpenParagraph) {
    RichDocument more;
    more.appendText(" more", red_);
    more.endParagraph(red_);
    more.appendText("tail", blue_);
    doc_.append(more);
    EXPECT_EQ(paragraphs(doc_), (std::vector<QByteArray>{"red blue", "", "auto more", "tail"}));
    EXPECT_EQ(doc_.formatAt(doc_.paragraphStart(2)), TextFormat{});
    EXPECT_EQ(doc_.formatAt(doc_.paragraphStart(2) + 4), red_);
    EXPECT_EQ(doc_.formatAt(doc_.paragraphStart(3)), blue_);
}

// Everything a document shows, written out: each paragraph's text, the format of every byte,
// the format it starts in, its runs; the format at the end and the long paragraphs.
std::string shown(const RichDocument& doc) {
    std::string out;
    auto format = [&out](const TextFormat& f) {
        out += '[' + std::to_string(f.color) + (f.autoColor ? "a" : "") + (f.italic ? "i" : "") +
               (f.underline ? "u" : "") + std::to_string(f.halfPoints) + ']';
    };
    for (qsizetype p = 0; p < doc.paragraphCount(); ++p) {
        out += '|' + doc.paragraphText(p).toByteArray().toStdString() + '|';
        format(doc.paragraphFormat(p));
        // Runs one past the last byte, so the format at the paragraph's end is written too, and an
        // empty paragraph still shows one.
        for (qsizetype i = 0; i <= doc.paragraphLength(p); ++i) {
            format(doc.formatAt(p, i));
        }
        for (const RichDocument::Run& run : doc.runsFor(p)) {
            // Written relative to the paragraph, so that a wrong run start is easy to place in the
            // output.
            out += std::to_string(run.start - doc.paragraphStart(p));
            format(doc.format(run.format));
        }
        out += '\n';
    }
    format(doc.endFormat());
    for (const qsizetype p : doc.longParagraphs()) {
        out += ' ' + std::to_string(p);
    }
    return out + " text " + std::to_string(doc.textSize());
}

// A document read in pieces is the pieces' documents appended: each must go on exactly as
// the calls that made it would have gone on from the one before, whatever falls on a cut
// (a paragraph waiting for text, a mark's format, text continuing the open paragraph).
TEST(RichDocumentAppend, GoesOnAsTheCallsWouldHave) {
    const std::vector<TextFormat> formats = {TextFormat{}, colored(qRgb(255, 0, 0)),
                                             colored(qRgb(0, 0, 255), 30), [] {
                                                 TextFormat f;
                                                 f.italic = true;
                                                 return f;
                                             }()};
    struct Call {
        int kind;  // 0 text, 1 empty text, 2 paragraph end
        std::size_t format;
        QByteArray text;
    };
    // A fixed seed makes every test run use the same sequences, so the round named in a failure
    // can be repeated.
    std::mt19937 random(21);
    for (int round = 0; round < 3000; ++round) {
        std::vector<Call> calls(random() % 14);
        for (Call& c : calls) {
            // The two remainders weight the kinds: 0 and 3 give text, 1 and 4 give empty text and
            // only 2 ends a paragraph. Paragraphs therefore often take several calls, and cuts
            // often fall inside them.
            c.kind = static_cast<int>(random() % 5 % 3);
            c.format = random() % formats.size();
            // About one call in fifty has one byte more than kLongParagraph, so the list of long
            // paragraphs gets entries to compare. The other texts have one to three bytes.
            c.text = random() % 50 == 0 ? QByteArray(RichDocument::kLongParagraph + 1, 'L')
                                        : QByteArray(1 + static_cast<int>(random() % 3), 't');
        }
        // Makes the calls from one index up to but not including another. The whole document and
        // the pieces share it, so they can differ only through append().
        auto play = [&](RichDocument& doc, std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) {
                const Call& c = calls[i];
                if (c.kind == 2) {
                    doc.endParagraph(formats[c.format]);
                } else {
                    doc.appendText(c.kind == 0 ? c.text : QByteArray(), formats[c.format]);
                }
            }
        };
        RichDocument whole;
        play(whole, 0, calls.size());
        // Cut into up to three parts anywhere.
        std::vector<std::size_t> cuts = {0, random() % (calls.size() + 1),
                                         random() % (calls.size() + 1), calls.size()};
        // The two random cuts may come out in either order. Unsorted, a part could run backwards,
        // make no calls and leave the parts overlapping. Equal cuts are fine: they give an empty
        // piece, and appending it must change nothing.
        std::sort(cuts.begin(), cuts.end());
        RichDocument joined;
        for (std::size_t part = 0; part + 1 < cuts.size(); ++part) {
            RichDocument piece;
            play(piece, cuts[part], cuts[part + 1]);
            joined.append(piece);
        }
        // Stops at the first round that differs, since later rounds would only repeat long
        // outputs.
        ASSERT_EQ(shown(joined), shown(whole)) << "round " << round;
    }
}

// Each paragraph end inside the range becomes one newline, so the empty paragraph shows as two in
// a row. The two positions may come in either order, and equal ones give an empty string.
TEST_F(RichDocumentTest, PlainTextBetweenPositions) {
    EXPECT_EQ(doc_.plainText({0, 0}, doc_.endPosition()), QStringLiteral("red blue\n\nauto"));
    EXPECT_EQ(doc_.plainText({0, 4}, {2, 2}), QStringLiteral("blue\n\nau"));
    EXPECT_EQ(doc_.plainText({2, 2}, {0, 4}), QStringLiteral("blue\n\nau"));
    EXPECT_EQ(doc_.plainText({0, 1}, {0, 3}), QStringLiteral("ed"));
    EXPECT_EQ(doc_.plainText({0, 2}, {0, 2}), QString());
    // Offsets past a paragraph's end stop at its end.
    EXPECT_EQ(doc_.plainText({0, 6}, {0, 99}), QStringLiteral("ue"));

    RichDocument cyr;
    cyr.appendText(toCp1251(u"Привет"), TextFormat{});
    EXPECT_EQ(cyr.plainText({0, 0}, cyr.endPosition()), QStringLiteral("Привет"));
}

// The texts hold braces, a backslash and the word \par, which would change the structure if they
// were copied without escaping. "i am {x}" is eight bytes long, so offset 8 is the first blue one.
TEST_F(RichDocumentTest, RtfCopyReadsBackWithItsFormats) {
    RichDocument doc;
    const TextFormat italicRed = [this] {
        TextFormat f = red_;
        f.italic = true;
        return f;
    }();
    doc.appendText("i am {x}", italicRed);
    doc.appendText(" \\par", blue_);
    doc.endParagraph(blue_);
    doc.appendText(toCp1251(u"Ёж"), colored(qRgb(1, 2, 3), 30));

    const QByteArray rtf = doc.toRtf({0, 0}, doc.endPosition());
    RichDocument back;
    ASSERT_TRUE(readRtf(rtf, back));
    EXPECT_EQ(paragraphs(back), paragraphs(doc));
    EXPECT_EQ(back.formatAt(0), italicRed);
    EXPECT_EQ(back.formatAt(8), blue_);
    EXPECT_EQ(back.formatAt(back.paragraphStart(1)), colored(qRgb(1, 2, 3), 30));
}

// Other programs read the clipboard's RTF as 7-bit text: every byte above 127 goes as its
// character, with the code page byte as the stand-in for readers without Unicode.
TEST(RichDocumentRtf, CopyIsSevenBitAndEveryByteReadsBack) {
    RichDocument doc;
    QByteArray all;
    for (int b = 1; b < 256; ++b) {
        // Raw CR and LF are left out because RTF doesn't treat them as text, so they could not be
        // read back.
        if (b != '\r' && b != '\n') {
            all.append(static_cast<char>(b));
        }
    }
    TextFormat viewColor;
    viewColor.halfPoints = 20;
    doc.appendText(all, viewColor);
    doc.endParagraph(viewColor);
    doc.appendText(toCp1251(u"Открыт для чтения файл"), colored(qRgb(0, 192, 0), 30));

    const QByteArray rtf = doc.toRtf({0, 0}, doc.endPosition());
    EXPECT_TRUE(std::all_of(rtf.begin(), rtf.end(), [](char c) {
        // Without the cast a signed char above 127 would be negative, count as less than 0x80 and
        // pass the check.
        return static_cast<unsigned char>(c) < 0x80;
    })) << rtf.constData();
    EXPECT_TRUE(rtf.contains("\\uc1\\pard")) << rtf.constData();
    EXPECT_TRUE(rtf.contains("\\u1054\\'ce\\u1090\\'f2\\u1082\\'ea")) << rtf.constData();
    // Bytes and characters that are easily mixed up: 0xA8 is U+0401, decimal 1025, and 0x88 is the
    // euro sign, 8364. Byte 0x98 has no character in the code page and goes as 152, its own value.
    for (const char* form : {"\\u1025\\'a8", "\\u8364\\'88", "\\u8470\\'b9", "\\u160\\'a0",
                             "\\u152\\'98", "\\u1103\\'ff", "\\{", "\\}", "\\\\"}) {
        EXPECT_TRUE(rtf.contains(form)) << form;
    }

    RichDocument back;
    ASSERT_TRUE(readRtf(rtf, back));
    EXPECT_EQ(paragraphs(back), paragraphs(doc));
    EXPECT_EQ(back.formatAt(0), viewColor);
    EXPECT_EQ(back.formatAt(back.paragraphStart(1)), colored(qRgb(0, 192, 0), 30));
}

// Characters beyond code page 1251 and UTF-16 units above 32767, as text from elsewhere may
// hold them.
TEST(RichDocumentRtf, UnicodeFormsAndTheirStandIns) {
    struct Case {
        const char* name;
        std::u16string_view text;
        const char* rtf;
    };
    const Case cases[] = {
        {"ascii and markup", u"a{b}\\c", "a\\{b\\}\\\\c"},
        {"cyrillic", u"Ёж", "\\u1025\\'a8\\u1078\\'e6"},
        {"not in the code page", u"中", "\\u20013\\'3f"},
        {"latin-1 letter the code page lacks", u"é", "\\u233\\'3f"},
        {"unit above 32767 is negative", u"\uFF01", "\\u-255\\'3f"},
        {"largest and smallest negative", u"\uFFFF\u8000", "\\u-1\\'3f\\u-32768\\'3f"},
        {"outside the basic plane: two surrogates", u"x\U0001F600y",
         "x\\u-10179\\'3f\\u-8704\\'3fy"},
        {"a lone surrogate", u"\xD800", "\\u-10240\\'3f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringView text(c.text.data(), static_cast<qsizetype>(c.text.size()));
        QByteArray rtf;
        appendRtfUnicode(rtf, text);
        EXPECT_EQ(rtf, QByteArray(c.rtf));
        // Our reader turns them back into code page text: a surrogate pair is one character.
        RichDocument back;
        ASSERT_TRUE(readRtf("{\\rtf1\\ansi\\uc1 " + rtf + "}", back));
        EXPECT_EQ(back.paragraphText(0), toCp1251(text));
    }
}

// The range starts behind "red " and ends inside "auto". The red format belongs to no copied
// character and so must not reach the colour table.
TEST_F(RichDocumentTest, RtfCopyOfAPart) {
    const QByteArray rtf = doc_.toRtf({0, 4}, {2, 2});
    RichDocument back;
    ASSERT_TRUE(readRtf(rtf, back));
    EXPECT_EQ(paragraphs(back), (std::vector<QByteArray>{"blue", "", "au"}));
    EXPECT_EQ(back.formatAt(0), blue_);
    // Only the colour used is in the table.
    EXPECT_FALSE(rtf.contains("\\red255"));
    EXPECT_TRUE(rtf.contains("\\blue255"));
}

TEST_F(RichDocumentTest, ViewSizeWritesNoSize) {
    // Size 0 is the view's own font size: neither copy names a size for it.
    RichDocument doc;
    doc.appendText("x", TextFormat{});
    const QByteArray rtf = doc.toRtf({0, 0}, doc.endPosition());
    EXPECT_FALSE(rtf.contains("\\fs")) << rtf.constData();
    EXPECT_FALSE(doc.toHtml({0, 0}, doc.endPosition()).contains(QStringLiteral("font-size")));
}

// Sizes are held in half-points, so 21 must come out as 10.5pt, with a decimal point and no
// rounding.
TEST_F(RichDocumentTest, HtmlCopy) {
    RichDocument doc;
    doc.appendText("<b>&", colored(qRgb(255, 0, 0), 21));
    const QString html = doc.toHtml({0, 0}, doc.endPosition());
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;b&gt;&amp;"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("font-size:10.5pt;")));
    EXPECT_TRUE(html.contains(QStringLiteral("color:#ff0000;")));

    const QString part = doc_.toHtml({0, 0}, doc_.endPosition());
    // One closing tag for each paragraph, the empty one and the unfinished last one included.
    EXPECT_EQ(part.count(QStringLiteral("</p>")), 3);
    // The fixture's only italic format sits on the empty paragraph's end, and no text in the copy
    // carries it.
    EXPECT_FALSE(part.contains(QStringLiteral("font-style:italic;")));
}

}  // namespace
}  // namespace brevolta

namespace brevolta {
namespace {

// Every format is kept once however many a document names, and each run keeps its own.
TEST(RichDocumentFormats, ManyDistinctFormatsKeepTheirOwnIndex) {
    constexpr int kCount = 20000;
    QByteArray rtf = "{\\rtf1\\ansi{\\colortbl ;";
    for (int i = 0; i < kCount; ++i) {
        // Red holds the low byte of the number and green the next one, so all 20000 colours
        // differ. Number 300 has red 44 and green 1.
        rtf += "\\red" + QByteArray::number(i & 0xFF) + "\\green" +
               QByteArray::number((i >> 8) & 0xFF) + "\\blue7;";
    }
    rtf += "}\r\n";
    for (int i = 0; i < kCount; ++i) {
        // Entry 0 of the colour table is the empty one before the first semicolon, so colour i is
        // selected as i + 1.
        rtf += "\\cf" + QByteArray::number(i + 1) + " x\\par\r\n";
    }
    rtf += "}";
    RichDocument doc;
    ASSERT_TRUE(readRtf(rtf, doc));
    // Checks a sample of 21 paragraphs spread over the whole range, as looking at each would add
    // little.
    for (int i = 0; i < kCount; i += 997) {
        const TextFormat& f = doc.formatAt(doc.paragraphStart(i));
        EXPECT_EQ(qRed(f.color), i & 0xFF) << i;
        EXPECT_EQ(qGreen(f.color), (i >> 8) & 0xFF) << i;
        EXPECT_EQ(qBlue(f.color), 7) << i;
    }
    FormatTable table;
    // Indexes are given out from 0 in order of first use, and interning an equal format again
    // returns the index it already has.
    EXPECT_EQ(table.intern(TextFormat{}), 0u);
    TextFormat red;
    red.autoColor = false;
    red.color = qRgb(255, 0, 0);
    EXPECT_EQ(table.intern(red), 1u);
    EXPECT_EQ(table.intern(red), 1u);
    EXPECT_EQ(table.find(red), std::optional<std::uint32_t>(1));
    red.italic = true;
    // Changing one field makes it a different format. find() reports that it is absent and, unlike
    // intern(), gives it no index.
    EXPECT_FALSE(table.find(red));
}

}  // namespace
}  // namespace brevolta
