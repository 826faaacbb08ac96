/*
 * Builds a log from fixed sample lines, drawing first a sample and then its line ending from one
 * seeded generator.
 */
#include "support/mixed_log.h"

#include <iterator>
#include <random>

namespace brevolta {

// Zero or fewer lines give an empty log; adding or reordering samples changes what a seed yields.
QByteArray mixedLog(int lines, unsigned seed) {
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
        "<system> <war> x",
        "12:30 magic {line}",
        "ab:",
        "ab:c",
        "a:",
        "",
        "plain line",
        "plain \\par line",
        "text with Word",
        "}{\\",
        "<sys",
    };
    // The standard fixes this generator's sequence, and plain remainders, unlike library
    // distributions, keep the picks equal across standard libraries.
    std::mt19937 random(seed);
    QByteArray log;
    for (int i = 0; i < lines; ++i) {
        log += kinds[random() % std::size(kinds)];
        log += random() % 10 == 0 ? "\n" : "\r\n";
    }
    return log;
}

}  // namespace brevolta
