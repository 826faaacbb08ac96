#pragma once

#include "core/logview/packed_columns.h"
#include "core/logview/paragraph_index.h"
#include "core/logview/text_format.h"

#include <QVarLengthArray>

#include <cstdint>
#include <vector>

namespace brevolta {

// Everything of a document but its text bytes: where each paragraph lies in the text, the
// formats, the format every paragraph starts in and the few changes of format inside
// paragraphs. It takes a few bytes a paragraph, so a log of millions of lines costs little
// beyond its text, and it can be built by a reader that does not hold the text itself.
//
// Positions count bytes of the text the shape describes, from 0. Text is added at the end;
// paragraphs follow each other, though not always without a gap between them (append).
//
// Formats follow the text: each byte is in the format it was added in. Where a paragraph
// ends, the format of its mark holds on at the start of the next one until text comes, so an
// empty paragraph is as high as the text after it, or the mark before it when none follows.
class DocumentShape {
public:
    // A formatting run starts at a text position and lasts up to the next run.
    using Run = FormatRun;
    using RunList = QVarLengthArray<Run, 4>;

    // Paragraphs longer than this are listed apart (longParagraphs), so that a view that
    // cuts long ones into pieces finds them without walking every paragraph.
    static constexpr qsizetype kLongParagraph = 4096;

    DocumentShape() { clear(); }

    // One empty paragraph at 0, the default format.
    void clear();

    // Text of length bytes added to the open paragraph, at the end, in format. Inline, as
    // every run of text a reader reads comes here.
    void addText(qsizetype length, const TextFormat& format) {
        if (length <= 0) {
            return;
        }
        touched_ = true;
        current_ = intern(format);
        endWait(current_, true);
        lastTextFormat_ = current_;
        end_ += length;
        textSize_ += length;
    }
    // Ends the open paragraph; a new empty one opens, and waits for text. The format is that
    // of the mark.
    void endParagraph(const TextFormat& format) {
        touched_ = true;
        current_ = intern(format);
        const qsizetype length = end_ - paragraphs_.lastStart();
        if (length > kLongParagraph) {
            longParagraphs_.push_back(paragraphCount() - 1);
        }
        paragraphs_.close(length, end_);
        // A stand-in; waiting_ already covers the new paragraph.
        startFormats_.push(current_);
    }
    // Cuts the shape back to what it was when it had `paragraphs` paragraphs (the last of
    // them open) and its text ended at `end`. What is added next at that place comes out as
    // it would have come then: the paragraphs with no text after their start wait for the
    // format of the text that comes, and the format in effect is that of the last byte.
    void truncate(qsizetype paragraphs, qsizetype end);
    // Appends other, as if its text and paragraph ends were added here one by one; other's
    // position 0 is base here. base must not lie before end(), and it may lie after it only
    // while the open paragraph is empty: that paragraph then moves to start at base, and the
    // text between is a gap that no paragraph holds.
    void append(const DocumentShape& other, qsizetype base);
    // Room for appending all of others, so the shape grows once.
    void reserveToAppend(const std::vector<DocumentShape>& others);
    // Gives back what the growing index held in reserve; for a shape that is complete.
    void squeeze();

    // Where the text ends: the position the next text is added at.
    qsizetype end() const { return end_; }
    qsizetype paragraphCount() const { return paragraphs_.count(); }
    qsizetype paragraphStart(qsizetype p) const { return paragraphs_.start(p); }
    qsizetype paragraphLength(qsizetype p) const {
        return p + 1 < paragraphCount() ? paragraphs_.closedLength(p)
                                        : end_ - paragraphs_.lastStart();
    }
    // Start and length in one walk of the index.
    ParagraphIndex::Span paragraphSpan(qsizetype p) const {
        return p + 1 < paragraphCount()
                   ? paragraphs_.closedSpan(p)
                   : ParagraphIndex::Span{paragraphs_.lastStart(), end_ - paragraphs_.lastStart()};
    }
    // The bytes of text in all paragraphs.
    qsizetype textSize() const { return textSize_; }
    // The paragraph that holds a position (the last one that starts at or before it), where
    // it lies and where the next one starts, in one walk of the index.
    ParagraphIndex::Place placeAt(qsizetype position) const {
        return paragraphs_.placeAt(position, end_);
    }
    // The paragraphs longer than kLongParagraph, in order; the open one is not among them.
    const std::vector<qsizetype>& longParagraphs() const { return longParagraphs_; }

    // The runs that cover paragraph p: the first one at its start.
    RunList runsFor(qsizetype p) const;
    // The format paragraph p starts in; an empty paragraph is drawn in it.
    const TextFormat& paragraphFormat(qsizetype p) const { return formats_[startFormat(p)]; }
    // The format of the byte at an offset of paragraph p; at its end, the format that
    // follows it.
    const TextFormat& formatAt(qsizetype p, qsizetype offset) const {
        return formats_[formatIndexAt(p, offset)];
    }
    // The same for a position, inside a paragraph or at its end.
    const TextFormat& formatAt(qsizetype position) const;
    // The format in effect at the very end: that of the last mark or text.
    const TextFormat& endFormat() const { return formats_[current_]; }
    const TextFormat& format(std::uint32_t index) const { return formats_[index]; }

private:
    std::uint32_t intern(const TextFormat& format) {
        return formats_[current_] == format ? current_ : formats_.intern(format);
    }
    std::uint32_t formatIndexAt(qsizetype p, qsizetype offset) const;
    std::uint32_t startFormat(qsizetype p) const {
        return p >= waiting_ ? current_ : startFormats_[p];
    }
    // Text is about to be added in format index, which ends the wait of waiting_: the
    // paragraphs waiting start in it, and where none waits and the text follows in the open
    // paragraph, it is a change of format there.
    void endWait(std::uint32_t index, bool textFollowsInOpen) {
        const qsizetype count = paragraphCount();
        for (qsizetype p = waiting_; p < count; ++p) {
            startFormats_.set(p, index);
        }
        if (waiting_ == count && textFollowsInOpen && index != lastTextFormat_) {
            innerRuns_.push({end_, index});
        }
        waiting_ = count;
    }
    // The first paragraph that waits once the text ends at end_, found from the paragraphs
    // themselves: the open one when it is empty, with the empty ones before it that start
    // where it does.
    qsizetype firstWaiting() const;

    ParagraphIndex paragraphs_;
    FormatTable formats_;
    FormatColumn startFormats_;
    // Changes of format inside paragraphs, in text order.
    RunColumn innerRuns_;
    std::vector<qsizetype> longParagraphs_;
    qsizetype end_ = 0;
    qsizetype textSize_ = 0;
    // The format at the end: that of the last text or mark added.
    std::uint32_t current_ = 0;
    // The format of the last byte of text.
    std::uint32_t lastTextFormat_ = 0;
    // The paragraphs from waiting_ to the end have had no text since they started: whether
    // they start in the format of their mark or of text yet to come is not known, so they start
    // in current_ (startFormat) and their entries of startFormats_ are only stand-ins. The
    // paragraphs before waiting_ have their start format in startFormats_. Text ends the wait
    // (endWait); endParagraph leaves waiting_ as it is, so the new paragraph waits too;
    // truncate and append set it anew. paragraphCount() when none waits.
    qsizetype waiting_ = 0;
    // Whether anything was added since the shape was cleared.
    bool touched_ = false;
};

}  // namespace brevolta
