#pragma once

#include "core/logview/rich_document.h"
#include "logview/layout_cache.h"
#include "logview/piece_index.h"
#include "logview/scroll_model.h"

#include <QTextLine>

namespace brevolta {

// The screen lines of the message view's document, as laid out by the layout cache: which
// line shows a position, which position lies at a point of a line, and the moves of the
// caret that follow lines (Home, End, up, down).
class HitTester {
public:
    // A screen line: the piece it belongs to, where that piece starts in its paragraph, and
    // the line of the piece's layout.
    struct LineRef {
        PieceRef piece;
        qsizetype start;
        int index;
        QTextLine line;
    };

    HitTester(const PieceIndex& pieces, LayoutCache& layouts)
        : pieces_(pieces), layouts_(layouts) {}

    LineRef lineAt(DocPosition pos) const;
    // The position nearest to x on the line at a vertical place.
    DocPosition hitTest(ScrollPos pos, qreal x) const;
    // The x of a position on its line.
    qreal xOf(DocPosition pos) const;

    // The start and the end of the line that shows pos. The end of a wrapped line stays
    // before the blank it broke at, so the caret stays on that line.
    DocPosition lineStart(DocPosition pos) const;
    DocPosition lineEnd(DocPosition pos) const;
    // The position at x on the line above (direction -1) or below (+1) the one of pos; pos
    // itself on the first or the last line of the document.
    DocPosition lineMove(DocPosition pos, int direction, qreal x) const;

private:
    const PieceIndex& pieces_;
    LayoutCache& layouts_;
};

}  // namespace brevolta
