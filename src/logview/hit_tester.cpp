/*
 * Translates between document positions and screen lines by way of the piece layouts. A position
 * is resolved first to its piece and then to a line of that piece's layout, and the caret moves
 * build on that result. Offsets inside a layout count from the piece's start, so conversions
 * subtract or add that start. Layouts are made on demand, so even these const queries can fill the
 * cache.
 */
#include "logview/hit_tester.h"

#include "core/base/clamp_to_int.h"

#include <QTextLayout>

#include <algorithm>

namespace brevolta {

namespace {

// An offset exactly at a wrap belongs to the later line: with lines starting at 0, 10 and 20,
// offset 10 gives index 1 and offset 9 gives 0.
int lineIndexFor(const QTextLayout& layout, qsizetype offset) {
    int index = 0;
    for (int i = 1; i < layout.lineCount(); ++i) {
        if (layout.lineAt(i).textStart() > offset) {
            break;
        }
        index = i;
    }
    return index;
}

}  // namespace

HitTester::LineRef HitTester::lineAt(DocPosition pos) const {
    const PieceRef r = pieces_.pieceOf(pos);
    const qsizetype start = pieces_.pieceStart(r);
    const QTextLayout& l = layouts_.layout(r);
    const int index = lineIndexFor(l, pos.offset - start);
    return {r, start, index, l.lineAt(index)};
}

DocPosition HitTester::hitTest(ScrollPos pos, qreal x) const {
    const QTextLayout& l = layouts_.layout(pos.ref());
    // A y below the last line's bottom matches nothing in the loop and keeps this last line.
    int index = l.lineCount() - 1;
    for (int i = 0; i < l.lineCount(); ++i) {
        if (pos.y < l.lineAt(i).y() + l.lineAt(i).height()) {
            index = i;
            break;
        }
    }
    const QTextLine line = l.lineAt(index);
    return {pos.para, pieces_.pieceStart(pos.ref()) + line.xToCursor(x)};
}

qreal HitTester::xOf(DocPosition pos) const {
    const LineRef l = lineAt(pos);
    return l.line.cursorToX(clampToInt(pos.offset - l.start));
}

DocPosition HitTester::lineStart(DocPosition pos) const {
    const LineRef l = lineAt(pos);
    return {pos.paragraph, l.start + l.line.textStart()};
}

DocPosition HitTester::lineEnd(DocPosition pos) const {
    const LineRef l = lineAt(pos);
    const QTextLayout& piece = layouts_.layout(l.piece);
    qsizetype end = l.line.textStart() + l.line.textLength();
    // The last line of a piece also counts as wrapped when the paragraph goes on in another piece.
    const bool wrapped =
        l.index + 1 < piece.lineCount() || l.piece.piece + 1 < pieces_.pieceCount(pos.paragraph);
    if (wrapped && end > l.line.textStart() && piece.text().at(end - 1).isSpace()) {
        --end;
    }
    return {pos.paragraph, l.start + end};
}

DocPosition HitTester::lineMove(DocPosition pos, int direction, qreal x) const {
    const LineRef l = lineAt(pos);
    PieceRef r = l.piece;
    int target = l.index + direction;
    if (target < 0) {
        if (pieces_.isFirstPiece(r)) {
            return pos;
        }
        r = pieces_.previousPiece(r);
        target = layouts_.layout(r).lineCount() - 1;
    } else if (target >= layouts_.layout(r).lineCount()) {
        if (pieces_.isLastPiece(r)) {
            return pos;
        }
        r = pieces_.nextPiece(r);
        target = 0;
    }
    return {r.para, pieces_.pieceStart(r) + layouts_.layout(r).lineAt(target).xToCursor(x)};
}

}  // namespace brevolta
