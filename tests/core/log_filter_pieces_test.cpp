/*
 * Splitting the work of filterLines into pieces must not change its result. A run with one piece
 * is the reference, and each run with another piece count, or with the count left to the default
 * argument, has to give the same bytes and the same passed count. The logs come from a seeded
 * generator, so a failing combination can be run again.
 */
#include "core/logview/log_filter.h"

#include <gtest/gtest.h>

#include <random>

namespace brevolta {
namespace {

// The mix holds lines with ':' as the third character (ab:c), one too short for that (a:), tagged
// lines and empty ones.
QByteArray mixedLog(int count, unsigned seed) {
    static const char* const kinds[] = {
        "[12:00:01] <clan> Name: text",
        "xx <say> hi",
        "<say>",
        "12:30 magic",
        "a:",
        "",
        "ab:c",
        "plain line",
        "<privat> <auto> x",
        "text with Word",
    };
    std::mt19937 random(seed);
    QByteArray log;
    for (int i = 0; i < count; ++i) {
        log += kinds[random() % std::size(kinds)];
        // About one line in eight ends in a bare LF.
        log += random() % 8 == 0 ? "\n" : "\r\n";
    }
    return log;
}

TEST(LogFilterPieces, EveryPieceCountKeepsTheSameLines) {
    FilterSlots clanAndSay;
    clanAndSay.clan = "<clan>";
    clanAndSay.say = "<say>";
    FilterSlots magic;
    magic.magic = ":";
    FilterSlots custom;
    custom.custom = "Word";
    FilterSlots nothing;
    // No kind of line holds this text, so every piece comes back empty.
    nothing.custom = "no such text";
    for (const FilterSlots& slots : {clanAndSay, magic, custom, nothing}) {
        for (const int count : {1, 2, 5, 64, 999}) {
            const LineList lines =
                LineList::fromBytes(mixedLog(count, static_cast<unsigned>(count)));
            const FilterResult serial = filterLines(lines, slots, 1);
            // 5000 is more than the largest line count, 999, so some pieces have no line to take.
            for (const int pieces : {2, 3, 7, 16, 5000}) {
                const FilterResult split = filterLines(lines, slots, pieces);
                ASSERT_EQ(split.lineListBytes, serial.lineListBytes)
                    << count << " lines, " << pieces;
                ASSERT_EQ(split.passedCount, serial.passedCount) << count << " lines, " << pieces;
            }
        }
    }
}

TEST(LogFilterPieces, LargeListFilteredByDefaultMatchesOnePass) {
    FilterSlots slots;
    slots.clan = "<clan>";
    slots.say = "<say>";
    const LineList lines = LineList::fromBytes(mixedLog(150000, 4));
    const FilterResult serial = filterLines(lines, slots, 1);
    const FilterResult byDefault = filterLines(lines, slots);
    EXPECT_EQ(byDefault.lineListBytes, serial.lineListBytes);
    EXPECT_EQ(byDefault.passedCount, serial.passedCount);
    // Without this, two empty results would count as a match.
    EXPECT_GT(serial.passedCount, 0);
}

}  // namespace
}  // namespace brevolta
