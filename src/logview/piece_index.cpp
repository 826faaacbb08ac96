/*
 * Cuts long paragraphs into pieces and converts between text positions, pieces and piece numbers.
 * Cuts are computed from the text on demand; only paragraphs of several pieces are stored, in a
 * sorted table that both number conversions search by bisection. That table is a snapshot, so
 * rebuildFrom must run after long paragraphs change and before numbers are used again.
 */
#include "logview/piece_index.h"

#include <algorithm>
#include <iterator>

namespace brevolta {

namespace {

// Pieces of a long paragraph start near every multiple of the step: after the last blank
// among the characters just before it, else right there. So a piece is at most
// kMaxPieceLength long, and its forced line break falls between words where it can.
constexpr qsizetype kCutWindow = 100;
constexpr qsizetype kPieceStep = PieceIndex::kMaxPieceLength - kCutWindow;

}  // namespace

qsizetype PieceIndex::pieceCount(qsizetype p) const {
    const qsizetype length = doc_.paragraphLength(p);
    // Rounds up with a step of 3996: 4096 characters stay one piece, 4097 make two, 7993 make
    // three.
    return length <= kMaxPieceLength ? 1 : (length + kPieceStep - 1) / kPieceStep;
}

qsizetype PieceIndex::pieceStart(qsizetype p, qsizetype piece) const {
    if (piece <= 0) {
        return 0;
    }
    const QByteArrayView text = doc_.paragraphText(p);
    // For a piece below pieceCount this lies inside the text, so the backward scan stays in
    // bounds.
    const qsizetype nominal = piece * kPieceStep;
    for (qsizetype i = nominal - 1; i >= nominal - kCutWindow; --i) {
        if (text[i] == ' ' || text[i] == '\t') {
            return i + 1;
        }
    }
    return nominal;
}

qsizetype PieceIndex::pieceEnd(PieceRef r) const {
    return r.piece + 1 < pieceCount(r.para) ? pieceStart(r.para, r.piece + 1)
                                            : doc_.paragraphLength(r.para);
}

PieceRef PieceIndex::pieceOf(DocPosition pos) const {
    const qsizetype count = pieceCount(pos.paragraph);
    if (count == 1) {
        return {pos.paragraph, 0};
    }
    // A cut is never later than its multiple of the step, so the division can be one piece too low
    // but not too high. With a cut at 3940, offset 3950 gives 0 and is moved on to 1. The min
    // keeps the end of a 7992-character paragraph in piece 1.
    qsizetype piece = std::min(pos.offset / kPieceStep, count - 1);
    if (piece + 1 < count && pieceStart(pos.paragraph, piece + 1) <= pos.offset) {
        ++piece;
    }
    return {pos.paragraph, piece};
}

bool PieceIndex::isLastPiece(PieceRef r) const {
    return r.para >= lastPara() && r.piece + 1 >= pieceCount(r.para);
}

PieceRef PieceIndex::nextPiece(PieceRef r) const {
    if (r.piece + 1 < pieceCount(r.para)) {
        return {r.para, r.piece + 1};
    }
    return {r.para + 1, 0};
}

PieceRef PieceIndex::previousPiece(PieceRef r) const {
    if (r.piece > 0) {
        return {r.para, r.piece - 1};
    }
    // The first piece has no predecessor, so callers must rule it out before this asks for the
    // paragraph before.
    return {r.para - 1, pieceCount(r.para - 1) - 1};
}

PieceRef PieceIndex::lastPiece() const {
    return {lastPara(), pieceCount(lastPara()) - 1};
}

// The document lists its long paragraphs; the open last one is not listed until it ends.
void PieceIndex::rebuildFrom(qsizetype from) {
    static_assert(kMaxPieceLength >= RichDocument::kLongParagraph,
                  "every paragraph longer than a piece must be among the document's long ones");
    const auto kept =
        std::lower_bound(longParagraphs_.begin(), longParagraphs_.end(), from,
                         [](const LongParagraph& l, qsizetype para) { return l.para < para; });
    // Entries before `from` stay valid because their numbers depend only on earlier paragraphs.
    longParagraphs_.erase(kept, longParagraphs_.end());
    // The pieces beyond their paragraphs' own number, before `from`.
    qsizetype extra = 0;
    if (!longParagraphs_.empty()) {
        const LongParagraph& l = longParagraphs_.back();
        extra = l.firstIndex - l.para + l.pieces - 1;
    }
    auto add = [&](qsizetype p) {
        const qsizetype pieces = pieceCount(p);
        if (pieces > 1) {
            // If paragraph 2 has 3 pieces, extra becomes 2 and a long paragraph 5 gets first
            // number 7.
            longParagraphs_.push_back({p, p + extra, pieces});
            extra += pieces - 1;
        }
    };
    const std::vector<qsizetype>& listed = doc_.longParagraphs();
    for (auto it = std::lower_bound(listed.begin(), listed.end(), from); it != listed.end(); ++it) {
        add(*it);
    }
    if (lastPara() >= from) {
        add(lastPara());
    }
}

qsizetype PieceIndex::indexOf(PieceRef r) const {
    const auto it =
        std::lower_bound(longParagraphs_.begin(), longParagraphs_.end(), r.para,
                         [](const LongParagraph& l, qsizetype para) { return l.para < para; });
    // The search finds entries strictly before r.para, so a long paragraph's own pieces are
    // counted through r.piece alone.
    if (it == longParagraphs_.begin()) {
        return r.para + r.piece;
    }
    const LongParagraph& l = *std::prev(it);
    return l.firstIndex + l.pieces + (r.para - l.para - 1) + r.piece;
}

PieceRef PieceIndex::pieceAtIndex(qsizetype index) const {
    const auto it = std::upper_bound(
        longParagraphs_.begin(), longParagraphs_.end(), index,
        [](qsizetype value, const LongParagraph& l) { return value < l.firstIndex; });
    if (it == longParagraphs_.begin()) {
        return {index, 0};
    }
    const LongParagraph& l = *std::prev(it);
    if (index < l.firstIndex + l.pieces) {
        return {l.para, index - l.firstIndex};
    }
    // With paragraph 2 holding numbers 2 to 4, number 7 gives 2 + 1 + (7 - 2 - 3) = paragraph 5.
    return {l.para + 1 + (index - l.firstIndex - l.pieces), 0};
}

}  // namespace brevolta
