#pragma once

#include "logview/layout_cache.h"
#include "logview/piece_index.h"

#include <compare>

namespace brevolta {

// A vertical place in the document in pixels: a piece of a paragraph and a distance from
// its top.
struct ScrollPos {
    qsizetype para = 0;
    qsizetype piece = 0;
    int y = 0;

    ScrollPos() = default;
    ScrollPos(PieceRef r, int dy) : para(r.para), piece(r.piece), y(dy) {}
    PieceRef ref() const { return {para, piece}; }
    auto operator<=>(const ScrollPos&) const = default;
};

// Where the message view is scrolled to: the place shown at its top, kept between the
// document's start and the lowest place, which puts the document's end at the view's
// bottom. Distances are measured in the pieces' laid-out heights, so only the pieces
// passed over are laid out. The scroll bar counts pieces (see PieceIndex).
class ScrollModel {
public:
    // What the scroll bar shows for a view of a given height.
    struct BarRange {
        int maximum = 0;
        int pageStep = 1;
    };

    ScrollModel(const PieceIndex& pieces, LayoutCache& layouts)
        : pieces_(pieces), layouts_(layouts) {}

    ScrollPos top() const { return top_; }
    // At the lowest place: the document's end is at the view's bottom (or all of it shows).
    bool atEnd() const { return top_ >= maxTop_; }

    // Moves a place by dy pixels, stopping at the start and at the end of the document.
    ScrollPos advance(ScrollPos pos, int dy) const;
    // Pixels from a to b (a <= b); any value above limit once b lies further away.
    int distance(ScrollPos a, ScrollPos b, int limit) const;

    // Finds the lowest place for a view pageHeight pixels high; the top is not moved (call
    // setTop after). Returns the scroll bar's range for it.
    BarRange measure(int pageHeight);
    // Puts pos at the top, brought inside the document and no lower than the lowest place.
    void setTop(ScrollPos pos);
    // Back to the document's start, for a new document.
    void reset() { top_ = {}; }

    // The scroll bar value for the top: its piece's number, or the bar's maximum at the
    // lowest place.
    int scrollValue(int maximum) const;
    // Follows the scroll bar moved by the player: the top of the piece of that number.
    void setTopFromScrollValue(int value);

private:
    const PieceIndex& pieces_;
    LayoutCache& layouts_;
    ScrollPos top_;
    ScrollPos maxTop_;
};

}  // namespace brevolta
