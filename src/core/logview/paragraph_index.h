#pragma once

#include <QtGlobal>

#include <cstdint>
#include <vector>

namespace brevolta {

// Where every paragraph of a document starts and how long it is, in a little more than a
// byte a paragraph: the lengths as variable-length numbers, and where each block of up to 128
// paragraphs starts. A log of millions of lines keeps its index in a few megabytes, and a
// paragraph's place is found by adding up at most 127 lengths.
//
// Paragraphs follow each other in the text they index, each starting where the one before
// ends, except after a paragraph closed with a gap: the text may lie in several stretches of
// one buffer.
//
// The last paragraph is open: its length is the text's end minus its start, which the owner
// knows.
class ParagraphIndex {
public:
    ParagraphIndex() { clear(); }

    // One open paragraph at 0.
    void clear();

    qsizetype count() const { return count_; }
    qsizetype start(qsizetype p) const;
    // The length of a closed paragraph (p < count() - 1).
    qsizetype closedLength(qsizetype p) const;
    // Both of a closed paragraph, in one walk.
    struct Span {
        qsizetype start;
        qsizetype length;
    };
    Span closedSpan(qsizetype p) const;
    qsizetype lastStart() const { return lastStart_; }

    // Closes the open paragraph, `length` long, and opens the next at nextStart (at least
    // its start plus length; more leaves a gap).
    void close(qsizetype length, qsizetype nextStart) {
        Q_ASSERT(length >= 0 && nextStart >= lastStart_ + length);
        if (length < 0x80) {
            lengths_.push_back(static_cast<std::uint8_t>(length));
        } else {
            writeLength(length);
        }
        if (nextStart > lastStart_ + length || count_ - blocks_.back().first >= kBlock) {
            closeRarely(length, nextStart);
        }
        ++count_;
        lastStart_ = nextStart;
    }

    // Cuts the index back to its first count paragraphs, the last of them open again.
    void truncate(qsizetype count);

    // Moves the open paragraph, which must be empty, to start further on: a gap after the
    // paragraph before it.
    void moveOpen(qsizetype start);

    // Appends every paragraph of other, whose positions are counted from base: other's first
    // paragraph replaces the open one, which must be empty and start at base.
    void append(const ParagraphIndex& other, qsizetype base);

    // Calls visit(p, start, length) for every closed paragraph, in order.
    template <typename Visit>
    void forEachClosed(Visit&& visit) const;

    // The paragraph that holds a text position: the last one starting at or before it.
    qsizetype paragraphAt(qsizetype position) const;
    // The same with its start and length and where the next one starts (end, the text's
    // end, for the last), found in one walk.
    struct Place {
        qsizetype paragraph;
        qsizetype start;
        qsizetype length;
        qsizetype next;
    };
    Place placeAt(qsizetype position, qsizetype end) const;

    // Room for appending indexes of these sizes (sizes() of each, added up).
    struct Sizes {
        qsizetype lengthBytes = 0;
        qsizetype blocks = 0;
        qsizetype gaps = 0;
    };
    Sizes sizes() const {
        return {static_cast<qsizetype>(lengths_.size()), static_cast<qsizetype>(blocks_.size()),
                static_cast<qsizetype>(gaps_.size())};
    }
    void reserveMore(const Sizes& more);
    // Gives back what the growing index held in reserve.
    void squeeze();

private:
    static constexpr qsizetype kBlock = 128;

    struct Block {
        qsizetype first;  // the block's first paragraph
        qsizetype start;  // where it starts
        qsizetype from;   // where its length is in lengths_
    };
    // A paragraph followed by a gap before the next one starts.
    struct Gap {
        qsizetype paragraph;
        qsizetype size;
    };

    // The block that holds paragraph p, and the first gap at or after its first paragraph.
    const Block& blockOf(qsizetype p) const;
    std::vector<Gap>::const_iterator firstGapFrom(qsizetype p) const;
    // Paragraph p's start, walked to from the start of its block; `in` is left where p's
    // length is (p < count() - 1), or where the next would be written (the open paragraph).
    qsizetype walkTo(qsizetype p, const std::uint8_t*& in) const;
    static qsizetype readLength(const std::uint8_t*& p);
    void writeLength(qsizetype length);
    // A gap after the paragraph closed, or a new block after it.
    void closeRarely(qsizetype length, qsizetype nextStart);

    std::vector<std::uint8_t> lengths_;  // of the closed paragraphs, 7 bits a byte
    std::vector<Block> blocks_;
    std::vector<Gap> gaps_;
    qsizetype count_ = 1;
    qsizetype lastStart_ = 0;
};

inline qsizetype ParagraphIndex::readLength(const std::uint8_t*& p) {
    qsizetype v = *p & 0x7F;
    int shift = 7;
    while ((*p++ & 0x80) != 0) {
        v |= static_cast<qsizetype>(*p & 0x7F) << shift;
        shift += 7;
    }
    return v;
}

template <typename Visit>
void ParagraphIndex::forEachClosed(Visit&& visit) const {
    const std::uint8_t* in = lengths_.data();
    qsizetype start = 0;
    auto gap = gaps_.begin();
    for (qsizetype p = 0; p + 1 < count_; ++p) {
        const qsizetype length = readLength(in);
        visit(p, start, length);
        start += length;
        if (gap != gaps_.end() && gap->paragraph == p) {
            start += gap->size;
            ++gap;
        }
    }
}

}  // namespace brevolta
