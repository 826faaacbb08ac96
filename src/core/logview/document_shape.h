#pragma once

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
    struct Run {
        qsizetype start;
        std::uint32_t format;
    };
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
        commit(current_, true);
        lastTextFormat_ = current_;
        end_ += length;
        textSize_ += length;
    }
    // Ends the open paragraph; a new empty one opens. The format is that of the mark.
    void endParagraph(const TextFormat& format) {
        touched_ = true;
        current_ = intern(format);
        const qsizetype length = end_ - paragraphs_.lastStart();
        if (length > kLongParagraph) {
            longParagraphs_.push_back(paragraphCount() - 1);
        }
        paragraphs_.close(length, end_);
        // The new paragraph waits for text with the paragraphs waiting before it, if any.
        startFormats_.push(current_);
    }
    // Cuts the shape back to what it was when it had `paragraphs` paragraphs (the last of
    // them open) and its text ended at `end`. What is added next at that place comes out as
    // it would have come then: the paragraphs with no text after their start wait for the
    // format of the text that comes, and the format in effect is that of the last byte.
    void truncate(qsizetype paragraphs, qsizetype end);
    // Appends other, as if its text and paragraph ends were added here one by one; other's
    // position 0 is base here, at or after end(). Further on leaves a gap, which only an empty
    // open paragraph may have before it: it then starts at base.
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
    // The format index of each paragraph's start: half a byte each while there are at most
    // 16 formats (a rendered log has about a dozen), a byte while there are at most 256, four
    // once there are more.
    class FormatColumn {
    public:
        void clear();
        void reserve(qsizetype count);
        void push(std::uint32_t index) {
            if (width_ == Width::Nibble && index <= 0xF) {
                if (size_ % 2 == 0) {
                    bytes_.push_back(static_cast<std::uint8_t>(index));
                } else {
                    bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | (index << 4));
                }
                ++size_;
                return;
            }
            pushWider(index);
        }
        void set(qsizetype p, std::uint32_t index) {
            if (width_ == Width::Nibble && index <= 0xF) {
                const auto i = static_cast<std::size_t>(p);
                const unsigned shift = i % 2 * 4;
                std::uint8_t& b = bytes_[i / 2];
                b = static_cast<std::uint8_t>((b & ~(0xFu << shift)) | (index << shift));
                return;
            }
            setWider(p, index);
        }
        // Keeps the first count.
        void resize(qsizetype count);
        // Appends other's indexes from `from` on, each through `mapped`.
        void append(const FormatColumn& other, qsizetype from,
                    const std::vector<std::uint32_t>& mapped);
        std::uint32_t operator[](qsizetype p) const {
            const auto i = static_cast<std::size_t>(p);
            switch (width_) {
                case Width::Nibble:
                    return (std::uint32_t{bytes_[i / 2]} >> (i % 2 * 4)) & 0xFu;
                case Width::Byte:
                    return bytes_[i];
                case Width::Word:
                    break;
            }
            return words_[i];
        }
        void squeeze();

    private:
        enum class Width : std::uint8_t { Nibble, Byte, Word };
        void fit(std::uint32_t index);
        void pushWider(std::uint32_t index);
        void setWider(qsizetype p, std::uint32_t index);

        Width width_ = Width::Nibble;
        qsizetype size_ = 0;
        std::vector<std::uint8_t> bytes_;
        std::vector<std::uint32_t> words_;
    };

    // Runs in text order, eight bytes each while places fit in 40 bits and format indexes in
    // 24 (always, short of a terabyte or sixteen million formats), sixteen otherwise.
    class RunColumn {
    public:
        void clear();
        void reserve(std::size_t count);
        void push(Run run);
        std::size_t size() const { return wide_ ? runs_.size() : packed_.size(); }
        Run operator[](std::size_t i) const {
            if (wide_) {
                return runs_[i];
            }
            return {static_cast<qsizetype>(packed_[i] >> kFormatBits),
                    static_cast<std::uint32_t>(packed_[i] & kFormatMask)};
        }
        // The first run that starts after the position.
        std::size_t firstAfter(qsizetype position) const;
        void resize(std::size_t count) {
            if (wide_) {
                runs_.resize(count);
            } else {
                packed_.resize(count);
            }
        }
        void squeeze();

    private:
        static constexpr int kFormatBits = 24;
        static constexpr std::uint64_t kFormatMask = (std::uint64_t{1} << kFormatBits) - 1;
        static constexpr qsizetype kMaxPacked = qsizetype{1} << (64 - kFormatBits);

        bool wide_ = false;
        std::vector<std::uint64_t> packed_;
        std::vector<Run> runs_;
    };

    std::uint32_t intern(const TextFormat& format) {
        return formats_[current_] == format ? current_ : formats_.intern(format);
    }
    std::uint32_t formatIndexAt(qsizetype p, qsizetype offset) const;
    std::uint32_t startFormat(qsizetype p) const {
        return p >= waiting_ ? current_ : startFormats_[p];
    }
    // Text is about to be added in format index: the paragraphs waiting at the end start in
    // it, and in an open paragraph with text already it is a change of format there.
    void commit(std::uint32_t index, bool textFollowsInOpen) {
        const qsizetype count = paragraphCount();
        for (qsizetype p = waiting_; p < count; ++p) {
            startFormats_.set(p, index);
        }
        if (waiting_ == count && textFollowsInOpen && index != lastTextFormat_) {
            innerRuns_.push({end_, index});
        }
        waiting_ = count;
    }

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
    // The first of the paragraphs at the end that have had no text since they started; they
    // start in current_ until text comes. paragraphCount() when there are none.
    qsizetype waiting_ = 0;
    // Whether anything was added since the shape was cleared.
    bool touched_ = false;
};

}  // namespace brevolta
