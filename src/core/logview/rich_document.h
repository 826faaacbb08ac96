#pragma once

#include "core/base/large_buffer.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QRgb>
#include <QString>
#include <QStringView>

#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace brevolta {

// How a piece of text is drawn. The font face is always the view's own; documents only
// choose colour, size and style.
struct TextFormat {
    QRgb color = 0;
    bool autoColor = true;  // the view's own text colour
    bool italic = false;
    bool underline = false;
    // RTF sizes are half-points (24 is 12 pt); 0 means the view's own font size.
    std::uint16_t halfPoints = 0;

    bool operator==(const TextFormat&) const = default;
};

// The distinct formats of a document, each kept once and found by value in constant time, so
// that a document with a great many formats still loads in one pass. Index 0 is the default
// format.
class FormatTable {
public:
    FormatTable() { intern(TextFormat{}); }

    // The format's index, adding it when it is new.
    std::uint32_t intern(const TextFormat& format);
    std::optional<std::uint32_t> find(const TextFormat& format) const;

    const std::vector<TextFormat>& list() const { return list_; }
    const TextFormat& operator[](std::uint32_t index) const { return list_[index]; }
    std::size_t size() const { return list_.size(); }

private:
    struct Hash {
        std::size_t operator()(const TextFormat& f) const {
            const std::uint64_t key = (std::uint64_t{f.color} << 32) |
                                      (std::uint64_t{f.halfPoints} << 3) |
                                      (std::uint64_t{f.autoColor} << 2) |
                                      (std::uint64_t{f.italic} << 1) | std::uint64_t{f.underline};
            return std::hash<std::uint64_t>{}(key);
        }
    };

    std::vector<TextFormat> list_;
    std::unordered_map<TextFormat, std::uint32_t, Hash> index_;
};

// A place in a document: a paragraph and a byte offset inside its text (0 to its length).
struct DocPosition {
    qsizetype paragraph = 0;
    qsizetype offset = 0;

    auto operator<=>(const DocPosition&) const = default;
};

// The compact model behind the message view: the text bytes (code page 1251) of every
// paragraph in one buffer, the start of each paragraph, and a short list of formatting
// runs. Nothing here is per character or per widget, so a document of millions of
// paragraphs stays a few buffers; the view lays out only what it shows.
//
// A document always has at least one paragraph: the last one is open and takes the text
// appended next, like the final paragraph of a rich edit control.
class RichDocument {
public:
    // A formatting run starts at a byte offset of the text and lasts up to the next run.
    struct Run {
        qsizetype start;
        std::uint32_t format;
    };

    // Containers whose resize leaves new elements unset, for builders that fill them.
    using ParagraphStarts = std::vector<qsizetype, UninitializedAllocator<qsizetype>>;
    using Runs = std::vector<Run, UninitializedAllocator<Run>>;

    RichDocument();

    void clear();
    void reserve(qsizetype textBytes, qsizetype paragraphs);

    // Appends text to the open paragraph in the given format.
    void appendText(QByteArrayView cp1251, const TextFormat& format);
    // Ends the open paragraph; a new empty one opens. The format is that of the paragraph
    // mark, which gives an empty paragraph its height.
    void endParagraph(const TextFormat& format);
    // Appends every paragraph of other; other's first paragraph continues the open one.
    void append(const RichDocument& other);
    // Cuts the document back to what it was when it had `paragraphs` paragraphs (the last of
    // them open) and `textBytes` bytes of text. What is added next at that place comes out
    // as it would have come then: the format of a place is the last one given there, and a
    // reader goes on writing at the cut from the state it had there.
    void truncate(qsizetype paragraphs, qsizetype textBytes);
    // Takes a document built elsewhere whole: the text, the start of every paragraph (the
    // first at 0), the runs (the first at 0, in order, no two in a row alike) and the
    // formats they name (the first the default one).
    void adopt(QByteArray text, ParagraphStarts paragraphStarts, Runs runs, FormatTable formats);

    qsizetype paragraphCount() const { return static_cast<qsizetype>(paraStarts_.size()); }
    qsizetype paragraphStart(qsizetype p) const { return paraStarts_[static_cast<std::size_t>(p)]; }
    qsizetype paragraphLength(qsizetype p) const {
        const qsizetype end = p + 1 < paragraphCount() ? paragraphStart(p + 1) : text_.size();
        return end - paragraphStart(p);
    }
    QByteArrayView paragraphText(qsizetype p) const {
        return QByteArrayView(text_.constData() + paragraphStart(p), paragraphLength(p));
    }
    // All paragraph texts, concatenated without separators.
    QByteArrayView text() const { return QByteArrayView(text_); }

    // The runs that cover paragraph p: the first one may start before the paragraph.
    std::span<const Run> runsFor(qsizetype p) const;
    // The format in effect at a byte offset of the text.
    const TextFormat& formatAt(qsizetype textOffset) const;
    const TextFormat& format(std::uint32_t index) const { return formats_[index]; }

    // True when the document holds any character or more than one paragraph.
    bool hasText() const { return !text_.isEmpty() || paragraphCount() > 1; }

    DocPosition endPosition() const {
        return {paragraphCount() - 1, paragraphLength(paragraphCount() - 1)};
    }

    // The text between two positions as UTF-16, paragraphs separated by '\n'.
    QString plainText(DocPosition from, DocPosition to) const;
    // The text between two positions as an RTF document of its own, for the clipboard: 7-bit
    // text that every RTF reader decodes alike, whatever code page it assumes (see
    // appendRtfUnicode).
    QByteArray toRtf(DocPosition from, DocPosition to) const;
    // The same as HTML, which most Linux programs take as rich text.
    QString toHtml(DocPosition from, DocPosition to) const;

private:
    std::uint32_t internFormat(const TextFormat& format);
    void addRun(qsizetype start, const TextFormat& format);

    QByteArray text_;
    ParagraphStarts paraStarts_;
    Runs runs_;
    FormatTable formats_;
    std::uint32_t lastFormat_ = 0;
};

// Text as 7-bit RTF: "\\", "{" and "}" escaped, every character above 127 as "\uN" and a
// one-character stand-in for readers without Unicode ("\uc1"): its code page 1251 byte as
// "\'hh", or "?" where the code page has none. N is a UTF-16 unit as a signed 16-bit number,
// so units above 32767 are written negative and a character outside the basic plane is its
// two surrogates, each with its own stand-in.
void appendRtfUnicode(QByteArray& out, QStringView text);

}  // namespace brevolta
