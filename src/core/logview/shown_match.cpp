#include "core/logview/shown_match.h"

#include "core/base/parallel.h"
#include "core/logview/log_categories.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <vector>

namespace brevolta {

namespace {

// The heading that names the file and the empty paragraph after it.
constexpr qsizetype kHeadingParagraphs = 2;

qint64 paragraphsOf(QByteArrayView line) {
    return std::max(1, std::popcount(static_cast<unsigned>(categorize(line))));
}

// Lines of the written form: each ends in CR LF.
struct LineWalk {
    qint64 lines = 0;
    qint64 paragraphs = 0;
    qsizetype end = 0;  // where the walk stopped: the start of the next line
};

// Walks the lines that start in [from, to), at most `most` of them.
LineWalk walkLines(QByteArrayView text, qsizetype from, qsizetype to, qint64 most) {
    LineWalk walk;
    qsizetype p = from;
    while (p < to && walk.lines < most) {
        const void* lf =
            std::memchr(text.data() + p, '\n', static_cast<std::size_t>(text.size() - p));
        const qsizetype next = lf ? static_cast<const char*>(lf) - text.data() + 1 : text.size();
        qsizetype end = lf ? next - 1 : next;
        if (end > p && text[end - 1] == '\r') {
            --end;
        }
        walk.paragraphs += paragraphsOf(text.sliced(p, end - p));
        ++walk.lines;
        p = next;
    }
    walk.end = p;
    return walk;
}

// The start of the line at or after an even cut.
qsizetype lineStartFrom(QByteArrayView text, qsizetype cut) {
    if (cut == 0) {
        return 0;
    }
    const void* lf =
        std::memchr(text.data() + cut - 1, '\n', static_cast<std::size_t>(text.size() - cut + 1));
    return lf ? static_cast<const char*>(lf) - text.data() + 1 : text.size();
}

bool holdsMatch(QByteArrayView bytes, const SearchPattern& pattern) {
    const QByteArray& needle = pattern.needle();
    if (bytes.size() != needle.size()) {
        return false;
    }
    const std::uint8_t* fold = pattern.fold();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        if ((fold ? fold[b] : b) != static_cast<std::uint8_t>(needle[i])) {
            return false;
        }
    }
    return true;
}

// How many bytes at the ends of a and b are the same.
qsizetype commonTail(QByteArrayView a, QByteArrayView b) {
    qsizetype n = 0;
    while (n < a.size() && n < b.size() && a[a.size() - 1 - n] == b[b.size() - 1 - n]) {
        ++n;
    }
    return n;
}

}  // namespace

ShownMatch findShownMatch(QByteArrayView writtenLines, const RichDocument& document,
                          const SearchPattern& pattern, qint64 lineIndex, qsizetype matchStart) {
    ShownMatch shown;
    if (lineIndex < 0 || !pattern.canMatch()) {
        return shown;
    }
    // The lines before it, counted in pieces; then the piece that holds it, up to it.
    const qsizetype size = writtenLines.size();
    const int pieces = parallelPieces(size);
    std::vector<qsizetype> cuts(static_cast<std::size_t>(pieces) + 1);
    for (int i = 0; i <= pieces; ++i) {
        cuts[static_cast<std::size_t>(i)] =
            lineStartFrom(writtenLines, pieceStart(size, i, pieces));
    }
    std::vector<LineWalk> counts(static_cast<std::size_t>(pieces));
    runInParallel(pieces, [&](int i) {
        const auto at = static_cast<std::size_t>(i);
        counts[at] =
            walkLines(writtenLines, cuts[at], cuts[at + 1], std::numeric_limits<qint64>::max());
    });
    qint64 linesBefore = 0;
    qint64 paragraphsBefore = 0;
    int piece = 0;
    while (piece < pieces &&
           linesBefore + counts[static_cast<std::size_t>(piece)].lines <= lineIndex) {
        linesBefore += counts[static_cast<std::size_t>(piece)].lines;
        paragraphsBefore += counts[static_cast<std::size_t>(piece)].paragraphs;
        ++piece;
    }
    if (piece == pieces) {
        return shown;
    }
    const LineWalk before = walkLines(writtenLines, cuts[static_cast<std::size_t>(piece)], size,
                                      lineIndex - linesBefore);
    paragraphsBefore += before.paragraphs;
    const LineWalk self = walkLines(writtenLines, before.end, size, 1);
    qsizetype lineEnd = self.end;
    if (lineEnd > before.end && writtenLines[lineEnd - 1] == '\n') {
        --lineEnd;
    }
    if (lineEnd > before.end && writtenLines[lineEnd - 1] == '\r') {
        --lineEnd;
    }
    const QByteArrayView line = writtenLines.sliced(before.end, lineEnd - before.end);

    const qsizetype first = kHeadingParagraphs + static_cast<qsizetype>(paragraphsBefore);
    if (first >= document.paragraphCount()) {
        return shown;
    }
    const qsizetype n = pattern.length();
    const bool holds = matchStart >= 0 && matchStart + n <= line.size() &&
                       holdsMatch(line.sliced(matchStart, n), pattern);
    shown.kind = holds ? ShownMatch::Kind::Line : ShownMatch::Kind::Changed;
    shown.from = {first, 0};
    shown.to = {first, document.paragraphLength(first)};
    if (!holds) {
        return shown;
    }
    // Each paragraph of the line ends with the line's text from some byte on: the one that
    // shows most of the match holds it there.
    qsizetype bestShown = 0;
    const qsizetype count = static_cast<qsizetype>(self.paragraphs);
    for (qsizetype p = first; p < first + count && p < document.paragraphCount(); ++p) {
        const QByteArrayView text = document.paragraphText(p);
        const qsizetype visibleFrom = line.size() - commonTail(text, line);
        const qsizetype from = std::max(matchStart, visibleFrom);
        const qsizetype part = matchStart + n - from;
        if (part > bestShown) {
            bestShown = part;
            const qsizetype shift = text.size() - line.size();
            shown.kind = ShownMatch::Kind::Match;
            shown.from = {p, from + shift};
            shown.to = {p, matchStart + n + shift};
        }
    }
    return shown;
}

}  // namespace brevolta
