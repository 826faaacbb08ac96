// Every stage that cuts its work into pieces for several threads (reading a line list,
// walking one in place, filtering, rendering, reading the rendered document, rendering
// straight into the document) must give the result of one pass, whatever the number of
// pieces and wherever the cuts fall.

#include "core/base/cp1251.h"
#include "core/base/parallel.h"
#include "core/logview/log_filter.h"
#include "core/logview/render_log.h"
#include "core/logview/rtf_parallel_reader.h"
#include "core/logview/rtf_reader.h"
#include "core/text/line_list.h"
#include "core/text/line_scan.h"

#include "checks/render_checks.h"
#include "support/mixed_log.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace brevolta {
namespace {

using namespace std::string_literals;

// As the program cuts the work: the stage's own default.
constexpr int kDefaultPieces = 0;

QByteArray bytesOf(const std::string& s) {
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

// Texts whose line ends fall on every side of the cuts between pieces: a CR LF cut in
// two, lone CRs and LFs at a cut, a NUL in a later piece, lines longer than a piece.
std::vector<QByteArray> boundaryTexts() {
    std::vector<std::string> texts = {
        "",
        "a",
        "\r\n",
        "\r",
        "\n",
        "ab\r\ncd\r\nef\r\n",
        "a\rb\nc\r\nd",
        "a\n\rb\r\r\n\n\r",
        "\r\n\r\n\r\n\r\n\r\n\r\n\r\n",
        "\n\n\n\n\n\n\n\n",
        "\r\r\r\r\r\r\r\r",
        "abc\r\ndef\0ghi\r\njkl"s,
        "abcdefgh\r\nijk\r\0\nmnopqrstuvwxyz\r\n"s,
        "\0\r\n"s,
        "x\r\n\0"s,
        "<clan> a\r\n<say> b\0<war> c\r\n"s,
        // Tags in the last eight bytes of the text, whole and cut off.
        "a <clan>",
        "x\r\n<say>",
        "q <system>\r\nq <sy",
        "<info> 1\n<sys",
        "x <ab\ncd <ab\r\n",
        std::string(100, 'x') + "\r\n" + std::string(3, 'y'),
        std::string(37, 'z'),
    };
    // A CR LF across every cut that some piece count makes.
    std::string crLfEverywhere;
    for (int i = 0; i < 40; ++i) {
        crLfEverywhere += std::string(static_cast<std::size_t>(i % 5), 'q') + "\r\n";
    }
    texts.push_back(crLfEverywhere);
    std::mt19937 random(77);
    const char alphabet[] = {'a', '\xe0', '\r', '\n', '\r', '\n', '\0'};
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 90);
        for (int i = 0; i < length; ++i) {
            text.push_back(alphabet[random() % (random() % 16 == 0 ? 7 : 6)]);
        }
        texts.push_back(text);
    }
    std::vector<QByteArray> out;
    for (const std::string& text : texts) {
        out.push_back(bytesOf(text));
    }
    return out;
}

// Logs of every kind of line, for the stages that cut a list at its lines.
std::vector<QByteArray> mixedLogs() {
    std::vector<QByteArray> out;
    for (const int count : {0, 1, 2, 3, 5, 7, 40, 50, 64, 300, 401, 999}) {
        out.push_back(mixedLog(count, static_cast<unsigned>(count)));
    }
    return out;
}

// The same and texts with line ends at every cut, for the stages that cut bytes.
std::vector<QByteArray> logsAndBoundaryTexts() {
    std::vector<QByteArray> out = boundaryTexts();
    for (const QByteArray& log : mixedLogs()) {
        out.push_back(log);
    }
    return out;
}

// Big enough for the default to cut it into several pieces.
QByteArray largeLog() {
    return mixedLog(150000, 4);
}

// The lines of a list, each with its length, so two lists compare as texts.
std::string linesOf(const LineList& list) {
    std::string out;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QByteArrayView line = list.at(i);
        out += std::to_string(line.size()) + ':' +
               std::string(line.data(), static_cast<std::size_t>(line.size())) + '\n';
    }
    return out;
}

std::string text(const QByteArray& bytes) {
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

ColorTexts someColors() {
    return {"255", "16711680", "65280", "-1", "0", "128", "8421504", "$FF"};
}

ColorTexts allBlack() {
    ColorTexts black;
    black.fill("0");
    return black;
}

const QByteArray& fileName() {
    static const QByteArray name = toCp1251(u"чат {1}.log");
    return name;
}

std::vector<FilterSlots> someFilters() {
    FilterSlots clanAndSay;
    clanAndSay.clan = "<clan>";
    clanAndSay.say = "<say>";
    FilterSlots magic;
    magic.magic = ":";
    FilterSlots custom;
    custom.custom = "Word";
    FilterSlots nothing;
    nothing.custom = "no such text";
    // Tag slots of other lengths than the game's: up to eight bytes they are compared as a
    // word, a longer one the byte by byte way, for all tags of the filter.
    FilterSlots tagLengths;
    tagLengths.war = "<sy";
    tagLengths.system = "<system>";
    tagLengths.info = "<info> 1";
    // A line end inside a slot's text: no line holds it, though the bytes after one may.
    tagLengths.group = "<ab\nc";
    FilterSlots longTag;
    longTag.privat = "<privat> <auto>";
    longTag.say = "<say>";
    return {clanAndSay, magic, custom, nothing, tagLengths, longTag};
}

// Everything the view draws from a document, written out: each paragraph's text and the
// formats over it (runs of one format merged, whatever their number), and the format at
// the very end, which the mark of an empty last paragraph takes.
std::string describe(const RichDocument& doc) {
    std::ostringstream out;
    auto format = [&out](const TextFormat& f) {
        out << '[' << f.color << (f.autoColor ? "a" : "") << (f.italic ? "i" : "")
            << (f.underline ? "u" : "") << f.halfPoints << ']';
    };
    for (qsizetype p = 0; p < doc.paragraphCount(); ++p) {
        const qsizetype start = doc.paragraphStart(p);
        const QByteArrayView line = doc.paragraphText(p);
        out << '|' << std::string(line.data(), static_cast<std::size_t>(line.size())) << '|';
        const TextFormat* last = nullptr;
        for (const RichDocument::Run& run : doc.runsFor(p)) {
            const TextFormat& f = doc.format(run.format);
            if (run.start >= start + line.size() && run.start != start) {
                break;
            }
            if (last == nullptr || !(*last == f)) {
                out << std::max<qsizetype>(run.start - start, 0);
                format(f);
                last = &f;
            }
        }
        out << '\n';
    }
    format(doc.endFormat());
    return out.str();
}

QByteArray rendered(const QByteArray& log, const ColorTexts& colors = someColors()) {
    return renderLogDocument(LineList::fromBytes(log), colors, toCp1251(u"лог.log"), 1);
}

// Rendered logs, and the same with markup inserted after the tenth paragraph line that
// leaves the reader in a state a piece starting at the next one cannot assume: the pieces
// must notice and read the whole again.
std::vector<QByteArray> rtfDocuments() {
    std::vector<QByteArray> out;
    for (const int count : {0, 1, 2, 5, 40, 300}) {
        out.push_back(rendered(mixedLog(count, static_cast<unsigned>(count))));
    }
    // With every colour black, a paragraph of a colour then one of no colour at the same
    // place adds a run and merges it away again: the last piece must have room for it.
    for (const char* log : {"\ny\r<say>", "a\r\nb\r\n<say>", "<say>\r\n\r\n<clan>\r\nx"}) {
        out.push_back(renderLogDocument(LineList::fromBytes(log), allBlack(), "", 1));
    }
    const QByteArray body = rendered(mixedLog(60, 3));
    const QByteArray line = "\r\n\\par\\cf1\\f36\\fs20\\text\\f1";
    const QByteArray insertions[] = {
        "{\\*\\unknown" + line + line + "}",            // a skipped destination
        "{\\i" + line + line + "}",                     // an open group
        "\\i" + line + "\\i0",                          // italic at the outer level
        "\\ul" + line + "\\ulnone",                     // underline at the outer level
        "\\uc3\\u1055" + line + "\\uc1",                // stand-in characters still to skip
        "\\bin40 " + line + line,                       // raw bytes over a cut
        "{\\colortbl ;\\red1\\green2\\blue3;}" + line,  // a new colour table
        "}" + line + line,                              // the outer group closed early
        QByteArray(1200, '{') + line,                   // nesting too deep
    };
    for (const QByteArray& insertion : insertions) {
        QByteArray rtf = body;
        qsizetype at = 0;
        for (int i = 0; i < 10; ++i) {
            at = rtf.indexOf("\r\n\\par", at + 1);
        }
        rtf.insert(at, insertion);
        out.push_back(rtf);
    }
    return out;
}

struct Stage {
    const char* name;
    std::function<std::vector<QByteArray>()> inputs;
    std::function<QByteArray()> largeInput;
    // The stage's whole result for the input cut into the given number of pieces, written
    // out so that two results compare as texts.
    std::function<std::string(const QByteArray& input, int pieces)> run;
    // What the result must be; run in one piece when not given.
    std::function<std::string(const QByteArray& input)> reference;
};

void PrintTo(const Stage& stage, std::ostream* os) {
    *os << stage.name;
}

const Stage kStages[] = {
    {"LineList",
     logsAndBoundaryTexts,
     largeLog,
     [](const QByteArray& input, int pieces) {
         const LineList list = pieces == kDefaultPieces ? LineList::fromBytes(input)
                                                        : LineList::fromBytes(input, pieces);
         return linesOf(list) + "written " + std::to_string(list.writtenSize()) + ":" +
                text(list.toBytes());
     },
     {}},
    // The written form made without an index is the index's.
    {"WrittenForm", logsAndBoundaryTexts, largeLog,
     [](const QByteArray& input, int pieces) {
         const QByteArray out =
             pieces == kDefaultPieces ? writtenLineList(input) : writtenLineList(input, pieces);
         return text(out);
     },
     [](const QByteArray& input) { return text(LineList::fromBytes(input, 1).toBytes()); }},
    // The scan the renderer and the filters walk lines with: every line, its line end, its
    // markup and its '<', in pieces cut where lines start, up to the first NUL.
    {"ScanLines", logsAndBoundaryTexts, largeLog,
     [](const QByteArray& input, int pieces) {
         const int count = pieces == kDefaultPieces ? parallelPieces(input.size()) : pieces;
         const std::vector<qsizetype> cuts = linePieceCuts(
             input.constData(), input.size(), std::max(1, std::min<int>(count, input.size())));
         std::string out;
         for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
             const qsizetype nul = scanLines<'\\', '{', '}'>(
                 input.constData(), cuts[i], cuts[i + 1], input.size(),
                 [&](const ScannedLine& line) {
                     const QByteArrayView text(input.constData() + line.start, line.length());
                     out += std::to_string(line.length()) + ':' + text.toByteArray().toStdString() +
                            " end " + std::to_string(line.endLength) + (line.rare ? " markup" : "");
                     if (line.far) {
                         for (qsizetype at = 0; at < text.size(); ++at) {
                             if (text[at] == '<') {
                                 out += " <" + std::to_string(at);
                             }
                         }
                     } else {
                         line.forEachTag(
                             [&](qsizetype at) { out += " <" + std::to_string(at - line.start); });
                     }
                     out += '\n';
                 });
             if (nul >= 0) {
                 break;
             }
         }
         return out;
     },
     [](const QByteArray& input) {
         const LineList lines = LineList::fromBytes(input, 1);
         std::string out;
         for (qsizetype i = 0; i < lines.size(); ++i) {
             const QByteArrayView text = lines.at(i);
             const qsizetype after = text.data() - input.constData() + text.size();
             int endLength = 0;
             if (after < input.size() && input[after] == '\r') {
                 endLength = after + 1 < input.size() && input[after + 1] == '\n' ? 2 : 1;
             } else if (after < input.size() && input[after] == '\n') {
                 endLength = 1;
             }
             const bool markup = text.contains('\\') || text.contains('{') || text.contains('}');
             out += std::to_string(text.size()) + ':' + text.toByteArray().toStdString() + " end " +
                    std::to_string(endLength) + (markup ? " markup" : "");
             for (qsizetype at = 0; at < text.size(); ++at) {
                 if (text[at] == '<') {
                     out += " <" + std::to_string(at);
                 }
             }
             out += '\n';
         }
         return out;
     }},
    {"Filter",
     mixedLogs,
     largeLog,
     [](const QByteArray& input, int pieces) {
         const LineList lines = LineList::fromBytes(input);
         std::string out;
         for (const FilterSlots& slots : someFilters()) {
             const FilterResult result = pieces == kDefaultPieces
                                             ? filterLines(lines, slots)
                                             : filterLines(lines, slots, pieces);
             out += std::to_string(result.passedCount) + " passed:" + text(result.lineListBytes) +
                    '\n';
         }
         return out;
     },
     {}},
    // Filtering the bytes in place keeps the lines the index keeps.
    {"FilterInPlace", logsAndBoundaryTexts, largeLog,
     [](const QByteArray& input, int pieces) {
         std::string out;
         for (const FilterSlots& slots : someFilters()) {
             const FilterResult result = pieces == kDefaultPieces
                                             ? filterLines(QByteArrayView(input), slots)
                                             : filterLines(QByteArrayView(input), slots, pieces);
             out += std::to_string(result.passedCount) + " passed:" + text(result.lineListBytes) +
                    '\n';
         }
         return out;
     },
     [](const QByteArray& input) {
         const LineList lines = LineList::fromBytes(input);
         std::string out;
         for (const FilterSlots& slots : someFilters()) {
             const FilterResult result = filterLines(lines, slots, 1);
             out += std::to_string(result.passedCount) + " passed:" + text(result.lineListBytes) +
                    '\n';
         }
         return out;
     }},
    // Both give the document put together line by line from the same parts.
    {"RenderLineList", mixedLogs, largeLog,
     [](const QByteArray& input, int pieces) {
         const LineList lines = LineList::fromBytes(input);
         return text(pieces == kDefaultPieces
                         ? renderLogDocument(lines, someColors(), fileName())
                         : renderLogDocument(lines, someColors(), fileName(), pieces));
     },
     [](const QByteArray& input) {
         return text(
             checks::referenceRendering(LineList::fromBytes(input), someColors(), fileName()));
     }},
    // The line-list rules hold in place too: the document is that of the line list.
    {"RenderInPlace", logsAndBoundaryTexts, largeLog,
     [](const QByteArray& input, int pieces) {
         return text(
             renderLogDocument(QByteArrayView(input), someColors(), fileName(),
                               pieces == kDefaultPieces ? parallelPieces(input.size()) : pieces));
     },
     [](const QByteArray& input) {
         return text(
             checks::referenceRendering(LineList::fromBytes(input), someColors(), fileName()));
     }},
    // Made straight from the bytes, the view's document is the one the rendered log reads as.
    {"RenderToDocument", logsAndBoundaryTexts, largeLog,
     [](const QByteArray& input, int pieces) {
         return describe(
             renderLogToDocument(QByteArrayView(input), someColors(), fileName(),
                                 pieces == kDefaultPieces ? parallelPieces(input.size()) : pieces));
     },
     [](const QByteArray& input) {
         RichDocument doc;
         return readRtf(checks::referenceRendering(LineList::fromBytes(input), someColors(),
                                                   fileName()),
                        doc, 1)
                    ? describe(doc)
                    : "refused"s;
     }},
    {"ReadRtf",
     rtfDocuments,
     [] { return rendered(mixedLog(60000, 11)); },
     [](const QByteArray& input, int pieces) {
         RichDocument doc;
         const bool ok =
             pieces == kDefaultPieces ? readRtf(input, doc) : readRtf(input, doc, pieces);
         // A refused document holds nothing meaningful.
         return ok ? describe(doc) : "refused"s;
     },
     {}},
    // Taking the bytes, the text is made inside their buffer: the same document, and bytes
    // that are refused stay as they were, for the plain-text reading that follows.
    {"ReadRtfTaking", rtfDocuments, [] { return rendered(mixedLog(60000, 11)); },
     [](const QByteArray& input, int pieces) {
         QByteArray bytes(input.constData(), input.size());
         RichDocument doc;
         const bool ok = pieces == kDefaultPieces ? readRtfTaking(bytes, doc)
                                                  : readRtfTaking(bytes, doc, pieces);
         if (!ok) {
             return bytes == input ? "refused"s : "refused, and the bytes were changed"s;
         }
         return describe(doc) + (bytes.isEmpty() ? "" : "the bytes were kept");
     },
     [](const QByteArray& input) {
         RichDocument doc;
         return readRtf(input, doc, 1) ? describe(doc) : "refused"s;
     }},
};

class EveryPieceCount : public ::testing::TestWithParam<Stage> {
protected:
    std::string expected(const QByteArray& input) const {
        const Stage& stage = GetParam();
        return stage.reference ? stage.reference(input) : stage.run(input, 1);
    }
};

TEST_P(EveryPieceCount, GivesTheResultOfOnePass) {
    const Stage& stage = GetParam();
    const std::vector<QByteArray> inputs = stage.inputs();
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const QByteArray& input = inputs[i];
        const std::string want = expected(input);
        for (const int pieces : {1, 2, 3, 4, 5, 7, 8, 11, 13, 16, 64, 200, 1000, 5000}) {
            ASSERT_EQ(stage.run(input, pieces), want)
                << "input " << i << " " << ::testing::PrintToString(text(input).substr(0, 200))
                << " in " << pieces << " pieces";
        }
    }
}

TEST_P(EveryPieceCount, LargeInputCutByDefaultGivesTheResultOfOnePass) {
    const Stage& stage = GetParam();
    const QByteArray input = stage.largeInput();
    EXPECT_EQ(stage.run(input, kDefaultPieces), expected(input));
}

// A rendered log is cut where its paragraph lines start, and its pieces must join: reading
// it again in one pass would give the same document, only slower and with a second copy.
TEST(ReadRtfInPieces, RenderedLogIsNeverReadAgainInOnePass) {
    const QByteArray rtf = rendered(mixedLog(20000, 5));
    for (const int pieces : {2, 3, 8, 16}) {
        RichDocument doc;
        EXPECT_EQ(rtf::readRtfInPieces(rtf, doc, pieces), std::optional<bool>(true)) << pieces;
        QByteArray owned(rtf.constData(), rtf.size());
        RichDocument taken;
        EXPECT_EQ(rtf::readRtfInPieces(owned, taken, pieces, &owned), std::optional<bool>(true))
            << pieces;
    }
}

INSTANTIATE_TEST_SUITE_P(Stages, EveryPieceCount, ::testing::ValuesIn(kStages),
                         [](const ::testing::TestParamInfo<Stage>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace brevolta
