#include "core/logview/rtf_reader.h"

#include "core/logview/render_log.h"
#include "core/text/cp1251.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

namespace brevolta {
namespace {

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
        const QByteArrayView text = doc.paragraphText(p);
        out << '|' << std::string(text.data(), static_cast<std::size_t>(text.size())) << '|';
        const TextFormat* last = nullptr;
        for (const RichDocument::Run& run : doc.runsFor(p)) {
            const TextFormat& f = doc.format(run.format);
            if (run.start >= start + text.size() && run.start != start) {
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
    format(doc.formatAt(doc.text().size()));
    return out.str();
}

ColorTexts someColors() {
    return {"255", "16711680", "65280", "-1", "0", "128", "8421504", "$FF"};
}

// The body of a rendered log: every kind of paragraph line, with markup to unescape.
QByteArray renderedLog(int lines, unsigned seed) {
    static const char* const kinds[] = {
        "[12:00:01] <clan> Name: text",
        "[12:00:02] <privat> <auto> Name: away",
        "<auto>",
        "[12:00:03] <group> a {b} c\\d",
        "xx <say> hi",
        "",
        "12:30 magic {line}",
        "plain \\par line",
        "<info> 12",
        "<system> <war> x",
    };
    std::mt19937 random(seed);
    QByteArray log;
    for (int i = 0; i < lines; ++i) {
        log += kinds[random() % std::size(kinds)];
        log += "\r\n";
    }
    return renderLogDocument(LineList::fromBytes(log), someColors(), toCp1251(u"лог.log"), 1);
}

void expectSameForEveryPieceCount(const QByteArray& rtf, const char* what) {
    RichDocument serial;
    const bool serialOk = readRtf(rtf, serial, 1);
    const std::string expected = serialOk ? describe(serial) : std::string();
    for (const int pieces : {2, 3, 4, 5, 7, 11, 16, 64, 1000}) {
        RichDocument doc;
        ASSERT_EQ(readRtf(rtf, doc, pieces), serialOk) << what << " in " << pieces << " pieces";
        if (serialOk) {
            ASSERT_EQ(describe(doc), expected) << what << " in " << pieces << " pieces";
        }
    }
}

TEST(RtfReaderPieces, RenderedLogsReadTheSameInAnyNumberOfPieces) {
    for (const int lines : {0, 1, 2, 5, 40, 300}) {
        expectSameForEveryPieceCount(renderedLog(lines, static_cast<unsigned>(lines)),
                                     "rendered log");
    }
    // With every colour black, a paragraph of a colour then one of no colour at the same
    // place adds a run and merges it away again: the last piece must have room for it.
    ColorTexts black;
    black.fill("0");
    for (const char* log : {"\ny\r<say>", "a\r\nb\r\n<say>", "<say>\r\n\r\n<clan>\r\nx"}) {
        expectSameForEveryPieceCount(renderLogDocument(LineList::fromBytes(log), black, "", 1),
                                     log);
    }
}

TEST(RtfReaderPieces, StateThatCrossesACutFallsBackToOnePass) {
    // Each insertion leaves the reader in a state at the next paragraph line that a piece
    // starting there cannot assume; the pieces must notice and read the whole again.
    const QByteArray body = renderedLog(60, 3);
    const QByteArray line = "\r\n\\par\\cf1\\f36\\fs20\\text\\f1";
    struct Case {
        const char* what;
        QByteArray insertion;
    };
    const Case cases[] = {
        {"skipped destination", "{\\*\\unknown" + line + line + "}"},
        {"open group", "{\\i" + line + line + "}"},
        {"italic at the outer level", "\\i" + line + "\\i0"},
        {"underline at the outer level", "\\ul" + line + "\\ulnone"},
        {"stand-in characters still to skip", "\\uc3\\u1055" + line + "\\uc1"},
        {"raw bytes over a cut", "\\bin40 " + line + line},
        {"a new colour table", "{\\colortbl ;\\red1\\green2\\blue3;}" + line},
        {"the outer group closed early", "}" + line + line},
        {"nesting too deep", QByteArray(1200, '{') + line},
    };
    for (const Case& c : cases) {
        QByteArray rtf = body;
        // After the tenth paragraph line, so that cuts fall on both sides of it.
        qsizetype at = 0;
        for (int i = 0; i < 10; ++i) {
            at = rtf.indexOf("\r\n\\par", at + 1);
        }
        ASSERT_GT(at, 0);
        rtf.insert(at, c.insertion);
        expectSameForEveryPieceCount(rtf, c.what);
    }
}

TEST(RtfReaderPieces, LargeRenderedLogReadByDefaultMatchesOnePass) {
    // Large enough for the default to cut it into several pieces.
    const QByteArray rtf = renderedLog(60000, 11);
    RichDocument serial;
    ASSERT_TRUE(readRtf(rtf, serial, 1));
    RichDocument doc;
    ASSERT_TRUE(readRtf(rtf, doc));
    EXPECT_EQ(describe(doc), describe(serial));
    EXPECT_EQ(doc.paragraphCount(), serial.paragraphCount());
}

}  // namespace
}  // namespace brevolta
