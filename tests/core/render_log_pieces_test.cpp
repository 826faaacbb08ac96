/*
 * Checks that cutting a log into pieces for rendering does not change the result. Logs are built
 * from a fixed mix of line kinds and rendered with a piece count of 1; that document is the
 * reference for higher counts, for the default count and for rendering straight from the bytes.
 * The comparison is byte for byte, so line order, line ends and piece borders all matter.
 */
#include "core/logview/render_log.h"

#include "core/text/cp1251.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace brevolta {
namespace {

ColorTexts someColors() {
    return {"255", "16711680", "65280", "-1", "0", "128", "8421504", "$FF"};
}

// Lines of every kind the renderer tells apart: each tag, two tags, magic, markup to
// escape, lines shorter than the bytes a tag removes, empty lines.
QByteArray mixedLog(int count, unsigned seed) {
    static const char* const kinds[] = {
        "[12:00:01] <clan> Name: text",
        "[12:00:02] <privat> <auto> Name: away",
        "<auto>",
        "[12:00:03] <group> a {b} c\\d",
        "xx <say> hi",
        "<say>",
        "[12:00:04] <war> <clan> both",
        "<info> 12",
        "<system> \\par restart",
        "12:30 magic {line}",
        "ab:",
        "a:",
        "",
        "plain line",
        "}{\\",
        "<sys",
    };
    // The standard fixes what mt19937 yields for a seed, so a failing count can be run again with
    // the same lines.
    std::mt19937 random(seed);
    QByteArray log;
    for (int i = 0; i < count; ++i) {
        log += kinds[random() % std::size(kinds)];
        // About one line in ten ends in a bare LF, so cuts also meet line ends of different
        // length.
        log += random() % 10 == 0 ? "\n" : "\r\n";
    }
    return log;
}

TEST(RenderLogPieces, EveryPieceCountGivesTheSameDocument) {
    const QByteArray fileName = toCp1251(u"чат {1}.log");
    // Both short logs and the 1000 pieces used below give cases with more pieces than lines.
    for (const int count : {0, 1, 2, 3, 7, 50, 401}) {
        const LineList lines = LineList::fromBytes(mixedLog(count, static_cast<unsigned>(count)));
        const QByteArray serial = renderLogDocument(lines, someColors(), fileName, 1);
        for (const int pieces : {2, 3, 4, 5, 8, 16, 1000}) {
            ASSERT_EQ(renderLogDocument(lines, someColors(), fileName, pieces), serial)
                << count << " lines in " << pieces << " pieces";
        }
        EXPECT_EQ(renderLogDocument(lines, someColors(), fileName), serial);
    }
}

TEST(RenderLogPieces, RenderingTheBytesInPlaceGivesTheSameDocument) {
    for (const int count : {0, 1, 2, 9, 333}) {
        const QByteArray log = mixedLog(count, static_cast<unsigned>(count) + 100);
        const QByteArray serial =
            renderLogDocument(LineList::fromBytes(log), someColors(), "x.log", 1);
        for (const int pieces : {1, 2, 3, 6, 16, 1000}) {
            ASSERT_EQ(renderLogDocument(QByteArrayView(log), someColors(), "x.log", pieces), serial)
                << count << " lines in " << pieces << " pieces";
        }
    }
    // The line-list rules hold in place too: the text ends at a NUL.
    const QByteArray withNul("<clan> a\r\n<say> b\0<war> c\r\n", 27);
    // The length 27 given for withNul covers both sides of the NUL: 10 bytes, then 7, the NUL
    // itself and 9. Without it the array would stop at the NUL and the test would prove nothing.
    EXPECT_EQ(renderLogDocument(QByteArrayView(withNul), someColors(), "x.log", 3),
              renderLogDocument(LineList::fromBytes(withNul), someColors(), "x.log", 1));
}

TEST(RenderLogPieces, LargeLogRenderedByDefaultMatchesTheSerialRendering) {
    // Enough lines for the default to cut the list into several pieces.
    const LineList lines = LineList::fromBytes(mixedLog(120000, 9));
    EXPECT_EQ(renderLogDocument(lines, someColors(), "big.log"),
              renderLogDocument(lines, someColors(), "big.log", 1));
}

}  // namespace
}  // namespace brevolta
