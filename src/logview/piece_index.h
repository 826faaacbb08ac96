#pragma once

#include "core/logview/rich_document.h"

#include <compare>
#include <cstddef>
#include <functional>
#include <vector>

namespace brevolta {

// One piece of a paragraph: the whole paragraph unless it is longer than a piece.
struct PieceRef {
    qsizetype para = 0;
    qsizetype piece = 0;

    auto operator<=>(const PieceRef&) const = default;
};

struct PieceHash {
    std::size_t operator()(const PieceRef& r) const noexcept {
        return std::hash<qsizetype>{}(r.para * 64 + r.piece);
    }
};

// How the message view cuts a document into pieces it lays out one at a time: a paragraph
// longer than kMaxPieceLength is a run of pieces, every other paragraph is one. All pieces
// in document order are numbered from 0; the scroll bar counts in these numbers, which are
// the paragraph indexes when no paragraph is long.
class PieceIndex {
public:
    // Paragraphs longer than this are laid out in pieces of at most this many characters.
    // Such a piece lays out in a few milliseconds even without blanks, where the cost of
    // one layout grows faster than its length (64 K characters of one word take 0.6 s).
    static constexpr qsizetype kMaxPieceLength = 4096;

    // The index reads the document it is given for as long as it lives.
    explicit PieceIndex(const RichDocument& document) : doc_(document) {}

    // Finds the long paragraphs of the document anew, after it was replaced. Paragraphs
    // appended later must be short ones, or be told of through rebuildFrom.
    void rebuild() { rebuildFrom(0); }
    // The same from paragraph `from` on, after the paragraphs from there were changed.
    void rebuildFrom(qsizetype from);

    qsizetype pieceCount(qsizetype p) const;
    // Where a piece starts in its paragraph: near every multiple of a step, after the last
    // blank among the characters just before it where there is one, so the forced line
    // break between two pieces falls between words where it can.
    qsizetype pieceStart(qsizetype p, qsizetype piece) const;
    qsizetype pieceStart(PieceRef r) const { return pieceStart(r.para, r.piece); }
    qsizetype pieceEnd(PieceRef r) const;

    // The piece that shows a position; a position where a piece starts is shown at the
    // start of that piece, like the start of a wrapped line.
    PieceRef pieceOf(DocPosition pos) const;

    bool isFirstPiece(PieceRef r) const { return r.para == 0 && r.piece == 0; }
    bool isLastPiece(PieceRef r) const;
    PieceRef nextPiece(PieceRef r) const;
    PieceRef previousPiece(PieceRef r) const;
    PieceRef lastPiece() const;

    // The number of a piece: pieces of all paragraphs before it, counted in order.
    qsizetype indexOf(PieceRef r) const;
    PieceRef pieceAtIndex(qsizetype index) const;

private:
    // A paragraph of more than one piece, and the number of its first piece.
    struct LongParagraph {
        qsizetype para;
        qsizetype firstIndex;
        qsizetype pieces;
    };

    qsizetype lastPara() const { return doc_.paragraphCount() - 1; }

    const RichDocument& doc_;
    // In paragraph order.
    std::vector<LongParagraph> longParagraphs_;
};

}  // namespace brevolta
