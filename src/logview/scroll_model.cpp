/*
 * Places are a piece plus a pixel offset, and the code walks from one to another piece by piece,
 * asking the layout cache for heights on the way. The lowest place found by measure caps every
 * later change of the top, so measure has to run before setTop when heights or the page change.
 * Bar values are piece numbers, coarser than pixel places.
 */
#include "logview/scroll_model.h"

#include "core/base/clamp_to_int.h"

#include <algorithm>

namespace brevolta {

ScrollPos ScrollModel::advance(ScrollPos pos, int dy) const {
    PieceRef r = pos.ref();
    // With pieces 30 high, y 5 and dy -10 give -5, which the piece before turns into 25.
    int y = pos.y + dy;
    while (y < 0) {
        if (pieces_.isFirstPiece(r)) {
            return {};
        }
        r = pieces_.previousPiece(r);
        y += layouts_.height(r);
    }
    while (y >= layouts_.height(r)) {
        if (pieces_.isLastPiece(r)) {
            return {r, layouts_.height(r)};
        }
        y -= layouts_.height(r);
        r = pieces_.nextPiece(r);
    }
    return {r, y};
}

int ScrollModel::distance(ScrollPos a, ScrollPos b, int limit) const {
    if (a.ref() == b.ref()) {
        return b.y - a.y;
    }
    int sum = layouts_.height(a.ref()) - a.y;
    for (PieceRef r = pieces_.nextPiece(a.ref()); r < b.ref(); r = pieces_.nextPiece(r)) {
        if (sum > limit) {
            return sum;
        }
        sum += layouts_.height(r);
    }
    return sum + b.y;
}

ScrollModel::BarRange ScrollModel::measure(int pageHeight) {
    const PieceRef last = pieces_.lastPiece();
    maxTop_ = advance({last, layouts_.height(last)}, -pageHeight);
    int fitting = 0;
    int used = -maxTop_.y;
    for (PieceRef r = maxTop_.ref();; r = pieces_.nextPiece(r)) {
        used += layouts_.height(r);
        if (used > pageHeight) {
            break;
        }
        ++fitting;
        if (pieces_.isLastPiece(r)) {
            break;
        }
    }
    // Ten pieces of 30 and a page of 100 put the lowest place in piece 6 at y 20. The maximum is
    // then 7, since 6 still means that piece's top, and the page step is 4, the cut piece
    // included.
    return {clampToInt(pieces_.indexOf(maxTop_.ref())) + (maxTop_.y > 0 ? 1 : 0),
            std::max(1, fitting)};
}

void ScrollModel::setTop(ScrollPos pos) {
    const PieceRef last = pieces_.lastPiece();
    pos.para = std::clamp<qsizetype>(pos.para, 0, last.para);
    pos.piece = std::clamp<qsizetype>(pos.piece, 0, pieces_.pieceCount(pos.para) - 1);
    // Each limit depends on the field clamped before it, so the order matters; the height must be
    // at least 1.
    pos.y = std::clamp(pos.y, 0, layouts_.height(pos.ref()) - 1);
    top_ = std::min(pos, maxTop_);
}

int ScrollModel::scrollValue(int maximum) const {
    return top_ >= maxTop_ ? maximum : clampToInt(pieces_.indexOf(top_.ref()));
}

void ScrollModel::setTopFromScrollValue(int value) {
    const qsizetype lastIndex = pieces_.indexOf(pieces_.lastPiece());
    const ScrollPos pos{pieces_.pieceAtIndex(std::clamp<qsizetype>(value, 0, lastIndex)), 0};
    top_ = std::min(pos, maxTop_);
}

}  // namespace brevolta
