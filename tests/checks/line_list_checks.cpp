/*
 * Checks LineList against a plain splitter that goes over the bytes once. referenceLines gives the
 * expected lines, and checkLineListPieces compares them with the list, builds the written form
 * from them and holds the different ways of writing against that one result before reading it
 * back. checkLineList repeats this for several piece counts. The expected lines are views into the
 * input, so its bytes must outlive them.
 */
#include "checks/line_list_checks.h"

#include "checks/describe.h"
#include "core/text/line_list.h"

#include <QByteArray>

namespace brevolta::checks {

namespace {

std::string compareLines(const LineList& list, const std::vector<QByteArrayView>& expected,
                         const char* what) {
    // Equal sizes are settled first, so the loop can index both sides with one counter.
    if (list.size() != static_cast<qsizetype>(expected.size())) {
        return std::string(what) + ": " + std::to_string(list.size()) + " lines, expected " +
               std::to_string(expected.size());
    }
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i) != expected[static_cast<std::size_t>(i)]) {
            return std::string(what) + ": line " + std::to_string(i) + " is " +
                   describe(list.at(i)) + ", expected " +
                   describe(expected[static_cast<std::size_t>(i)]);
        }
    }
    return {};
}

}  // namespace

std::vector<QByteArrayView> referenceLines(QByteArrayView bytes) {
    const qsizetype nul = bytes.indexOf('\0');
    const qsizetype end = nul < 0 ? bytes.size() : nul;
    std::vector<QByteArrayView> lines;
    qsizetype start = 0;
    qsizetype i = 0;
    // For "a\r\nb" the CR at 1 closes "a" and the step of 2 moves start to 3, which leaves "b" for
    // the code after the loop. LF CR is two line ends: "a\n\rb" gives "a", an empty line and "b".
    while (i < end) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(bytes.sliced(start, i - start));
            i += (c == '\r' && i + 1 < end && bytes[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    // After "a\n" start equals end and nothing is added, while "a" without a line end still counts
    // as a line.
    if (start < end) {
        lines.push_back(bytes.sliced(start, end - start));
    }
    return lines;
}

std::string checkLineListPieces(QByteArrayView input, int pieces) {
    // The list gets a copy of the bytes, so the views in expected do not depend on what it does
    // with its buffer.
    const LineList list = LineList::fromBytes(input.toByteArray(), pieces);
    const std::string inPieces = " in " + std::to_string(pieces) + " pieces";
    const std::vector<QByteArrayView> expected = referenceLines(input);
    if (std::string failure = compareLines(list, expected, "reading"); !failure.empty()) {
        return failure + inPieces;
    }

    QByteArray written;
    // The expected form comes from the reference lines and not from the list, so a wrong list
    // cannot confirm itself.
    for (const QByteArrayView line : expected) {
        appendLine(written, line);
    }
    if (list.writtenSize() != written.size()) {
        return "writtenSize " + std::to_string(list.writtenSize()) + ", written " +
               std::to_string(written.size()) + inPieces;
    }
    if (list.toBytes() != written) {
        return "toBytes gives " + describe(list.toBytes()) + ", expected " + describe(written) +
               inPieces;
    }
    // This goes from the text to the written form without the list made above, and must end in the
    // same bytes.
    const QByteArray direct = writtenLineList(input.toByteArray(), pieces);
    if (direct != written) {
        return "writtenLineList gives " + describe(direct) + ", expected " + describe(written) +
               inPieces;
    }
    // The target starts with text in it, which shows whether appendTo keeps what is already there.
    QByteArray appended("head");
    list.appendTo(appended);
    if (appended != "head" + written) {
        return "appendTo gives " + describe(appended) + inPieces;
    }

    // What was written reads back as the same lines.
    const LineList again = LineList::fromBytes(written, pieces);
    // The comparison is with the lines of the input and not of the written text, so a loss in
    // writing shows up here.
    if (std::string failure = compareLines(again, expected, "reading the written form");
        !failure.empty()) {
        return failure + inPieces;
    }
    return {};
}

std::string checkLineList(QByteArrayView input) {
    const LineList list = LineList::fromBytes(input.toByteArray());
    if (std::string failure = compareLines(list, referenceLines(input), "reading");
        !failure.empty()) {
        return failure;
    }
    // For a short input 16 pieces are more than it has lines or even bytes, so empty pieces are
    // covered as well.
    for (const int pieces : {1, 2, 3, 16}) {
        if (std::string failure = checkLineListPieces(input, pieces); !failure.empty()) {
            return failure;
        }
    }
    return {};
}

}  // namespace brevolta::checks
