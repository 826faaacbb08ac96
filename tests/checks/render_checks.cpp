#include "checks/render_checks.h"

#include "checks/describe.h"
#include "checks/document_checks.h"
#include "core/logview/color_texts.h"
#include "core/logview/render_log.h"
#include "core/logview/rtf_reader.h"
#include "core/text/line_list.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace brevolta::checks {

namespace {

QByteArrayView autoLabel() {
    return "\xC0\xE2\xF2\xEE\xEE\xF2\xE2\xE5\xF2\xF7\xE8\xEA:";
}
QByteArrayView headingText() {
    return " \xCE\xF2\xEA\xF0\xFB\xF2 \xE4\xEB\xFF \xF7\xF2\xE5\xED\xE8\xFF \xF4\xE0\xE9\xEB: ";
}

struct TagRule {
    Category category;
    const char* tag;
};

// The categories in the order every line is tested in, Magic last.
constexpr std::array<TagRule, 8> kTagRules = {{
    {Category::Clan, "<clan>"},
    {Category::Privat, "<privat>"},
    {Category::Auto, "<auto>"},
    {Category::Group, "<group>"},
    {Category::Say, "<say>"},
    {Category::War, "<war>"},
    {Category::Info, "<info>"},
    {Category::System, "<system>"},
}};

// How a paragraph of the rendered log is drawn.
enum class Look : std::uint8_t {
    Plain,    // nothing of its own: empty paragraphs
    Heading,  // italic, underlined, green, 15 points
    Tagged,   // its category's colour (black here), 10 points
    Label,    // an auto line: the italic, underlined label, then text drawn as before it
    NoColor,  // a line of no category: the view's own colour, 10 points
};

struct ExpectedParagraph {
    QByteArray text;
    Look look = Look::Plain;
};

// The paragraphs the view shows for one log line, in order.
std::vector<ExpectedParagraph> expectedParagraphs(QByteArrayView line) {
    std::vector<ExpectedParagraph> out;
    const CategoryMask mask = referenceCategories(line);
    for (const TagRule& rule : kTagRules) {
        if ((mask & categoryBit(rule.category)) == 0) {
            continue;
        }
        const qsizetype removed = std::min(
            static_cast<qsizetype>(std::char_traits<char>::length(rule.tag)) + 1, line.size());
        ExpectedParagraph p;
        p.look = Look::Tagged;
        if (rule.category == Category::Auto) {
            p.text = autoLabel().toByteArray() + ' ';
            p.look = Look::Label;
        }
        p.text += line.sliced(removed);
        out.push_back(std::move(p));
    }
    if ((mask & categoryBit(Category::Magic)) != 0) {
        out.push_back({line.toByteArray(), Look::Tagged});
    } else if (mask == 0) {
        out.push_back({line.toByteArray(), Look::NoColor});
    }
    return out;
}

std::string checkLook(const RichDocument& doc, qsizetype p, Look look) {
    const QByteArrayView text = doc.paragraphText(p);
    const qsizetype start = doc.paragraphStart(p);
    auto fail = [p](const char* what) {
        return "paragraph " + std::to_string(p) + " is not drawn " + what;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const TextFormat& f = doc.formatAt(start + i);
        switch (look) {
            case Look::Plain:
                break;
            case Look::Heading:
                if (!f.italic || !f.underline || f.autoColor || f.color != qRgb(0, 192, 0) ||
                    f.halfPoints != 30) {
                    return fail("as the heading");
                }
                break;
            case Look::Tagged:
                if (f.italic || f.underline || f.autoColor || f.color != qRgb(0, 0, 0) ||
                    f.halfPoints != 20) {
                    return fail("in its category's colour");
                }
                break;
            case Look::Label:
                if (i < autoLabel().size() &&
                    (!f.italic || !f.underline || f.autoColor || f.halfPoints != 20)) {
                    return fail("with the auto label");
                }
                break;
            case Look::NoColor:
                if (f.italic || f.underline || !f.autoColor || f.halfPoints != 20) {
                    return fail("in the view's own colour");
                }
                break;
        }
    }
    return {};
}

// Input layout for the round trip: the first byte gives the length (0 to 16) of the file
// name that follows, the rest is the log.
struct RoundTripInput {
    QByteArray fileName;
    QByteArrayView log;
};

RoundTripInput splitRoundTripInput(QByteArrayView data) {
    RoundTripInput in;
    if (data.isEmpty()) {
        return in;
    }
    const qsizetype nameLength =
        std::min<qsizetype>(static_cast<unsigned char>(data[0]) % 17, data.size() - 1);
    in.fileName = data.sliced(1, nameLength).toByteArray();
    // A file name holds no line breaks or NUL here; the reader drops raw line breaks.
    for (char& c : in.fileName) {
        if (c == '\r' || c == '\n' || c == '\0') {
            c = '_';
        }
    }
    in.log = data.sliced(1 + nameLength);
    return in;
}

}  // namespace

CategoryMask referenceCategories(QByteArrayView line) {
    CategoryMask mask = 0;
    for (const TagRule& rule : kTagRules) {
        if (line.contains(QByteArrayView(rule.tag))) {
            mask |= categoryBit(rule.category);
        }
    }
    if (line.size() >= 3 && line[2] == ':') {
        mask |= categoryBit(Category::Magic);
    }
    return mask;
}

QByteArray referenceRendering(const LineList& lines, const ColorTexts& colors,
                              QByteArrayView fileName) {
    QByteArray out = renderLogHead(colors, fileName);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        appendParagraphLines(out, lines.at(i), referenceCategories(lines.at(i)));
    }
    return out + renderLogClosing();
}

std::string checkRenderRoundTrip(QByteArrayView data) {
    const RoundTripInput in = splitRoundTripInput(data);
    const LineList lines = LineList::fromBytes(in.log.toByteArray());
    ColorTexts colors;
    colors.fill(QByteArray("0"));

    const QByteArray rtf = referenceRendering(lines, colors, in.fileName);
    RichDocument doc;
    if (!readRtf(rtf, doc, 1)) {
        return "the rendered document does not read as RTF: " + describe(rtf);
    }
    // Rendered or read in pieces on several threads, the document is the same, and so it
    // is rendered from the log's bytes without a line list.
    for (const int pieces : {1, 2, 3, 16}) {
        const std::string inPieces = " in " + std::to_string(pieces) + " pieces";
        if (renderLogDocument(lines, colors, in.fileName, pieces) != rtf) {
            return "rendering" + inPieces + " gives another document than " + describe(rtf);
        }
        if (renderLogDocument(in.log, colors, in.fileName, pieces) != rtf) {
            return "rendering the bytes" + inPieces + " gives another document than " +
                   describe(rtf);
        }
        RichDocument read;
        if (!readRtf(rtf, read, pieces)) {
            return "reading" + inPieces + " refuses " + describe(rtf);
        }
        const std::string what = "reading" + inPieces;
        if (std::string failure = compareDocuments(doc, read, what.c_str()); !failure.empty()) {
            return failure + " of " + describe(rtf);
        }
        // Made straight from the log's bytes, the view's document is the one the RTF reads as.
        const RichDocument made = renderLogToDocument(in.log, colors, in.fileName, pieces);
        const std::string direct = "the document made" + inPieces;
        if (std::string failure = compareDocumentsExactly(doc, made, direct.c_str());
            !failure.empty()) {
            return failure + " of " + describe(rtf);
        }
        if (std::string failure = checkDocumentShape(made); !failure.empty()) {
            return direct + ": " + failure;
        }
    }

    std::vector<ExpectedParagraph> expected;
    expected.push_back({headingText().toByteArray() + in.fileName + ' ', Look::Heading});
    expected.emplace_back();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArrayView line = lines.at(i);
        if (categorize(line) != referenceCategories(line)) {
            return "categorize(" + describe(line) + ") gives " + std::to_string(categorize(line)) +
                   ", expected " + std::to_string(referenceCategories(line));
        }
        for (ExpectedParagraph& p : expectedParagraphs(line)) {
            expected.push_back(std::move(p));
        }
    }
    // "\par \cf0 \f0" ends the last line's paragraph, "\par }" one empty paragraph more, and
    // the document's open last paragraph stays empty.
    expected.emplace_back();
    expected.emplace_back();

    const auto count = static_cast<qsizetype>(expected.size());
    for (qsizetype p = 0; p < std::min(count, doc.paragraphCount()); ++p) {
        const ExpectedParagraph& e = expected[static_cast<std::size_t>(p)];
        if (doc.paragraphText(p) != QByteArrayView(e.text)) {
            return "paragraph " + std::to_string(p) + " reads " + describe(doc.paragraphText(p)) +
                   ", expected " + describe(e.text) + " in " + describe(rtf);
        }
        if (std::string failure = checkLook(doc, p, e.look); !failure.empty()) {
            return failure + " in " + describe(rtf);
        }
    }
    if (doc.paragraphCount() != count) {
        return std::to_string(doc.paragraphCount()) + " paragraphs, expected " +
               std::to_string(count) + " in " + describe(rtf);
    }
    return checkClipboardRtf(doc);
}

}  // namespace brevolta::checks
