#pragma once

#include "core/logview/document_shape.h"
#include "core/logview/text_format.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <compare>
#include <cstdint>
#include <vector>

namespace brevolta {

// A place in a document: a paragraph and a byte offset inside its text (0 to its length).
struct DocPosition {
    qsizetype paragraph = 0;
    qsizetype offset = 0;

    auto operator<=>(const DocPosition&) const = default;
};

// The compact model behind the message view: the text bytes (code page 1251) of every
// paragraph in one buffer, and its shape: where each paragraph lies in the buffer and the
// formats over it, a few bytes a paragraph. Nothing here is per character or per widget, so
// a document of millions of paragraphs costs little more than its text; the view lays out
// only what it shows.
//
// A document always has at least one paragraph: the last one is open and takes the text
// appended next, like the final paragraph of a rich edit control.
class RichDocument {
public:
    using Run = DocumentShape::Run;
    using RunList = DocumentShape::RunList;
    static constexpr qsizetype kLongParagraph = DocumentShape::kLongParagraph;

    RichDocument() = default;

    void clear();

    // Appends text to the open paragraph in the given format.
    void appendText(QByteArrayView cp1251, const TextFormat& format);
    // Ends the open paragraph; a new empty one opens. The format is that of the paragraph
    // mark.
    void endParagraph(const TextFormat& format);
    // Appends every paragraph of other, as if other's text and paragraph ends were appended
    // here one by one: other's first paragraph continues the open one.
    void append(const RichDocument& other);
    // Cuts the document back to what it was when it had `paragraphs` paragraphs (the last of
    // them open) and its text ended at `textEnd` (textEnd() then). What is added next at that
    // place comes out as it would have come then: the format of a place is the last one
    // given there, and a reader goes on writing at the cut from the state it had there.
    void truncate(qsizetype paragraphs, qsizetype textEnd);
    // Takes a document built elsewhere: its text in a buffer, and the shapes of its parts,
    // each counted from its place in the buffer (the first at 0, each at or after the end of
    // the one before; the bytes between two parts belong to neither).
    void adopt(QByteArray text, std::vector<DocumentShape> parts,
               const std::vector<qsizetype>& places);
    // Hands the buffer the text lies in over, for someone to write into; the document is
    // empty afterwards.
    QByteArray takeText();
    // Room for this many bytes of text, so appending does not move it again and again.
    void reserveText(qsizetype bytes);
    // Gives back what the growing buffers held in reserve; for a document that is complete.
    void squeeze();

    qsizetype paragraphCount() const { return shape_.paragraphCount(); }
    // Where a paragraph's text lies in the document's buffer. Paragraphs follow each other
    // in order, though not always without a gap between them.
    qsizetype paragraphStart(qsizetype p) const { return shape_.paragraphStart(p); }
    qsizetype paragraphLength(qsizetype p) const { return shape_.paragraphLength(p); }
    QByteArrayView paragraphText(qsizetype p) const {
        const ParagraphIndex::Span span = shape_.paragraphSpan(p);
        return QByteArrayView(text_.constData() + span.start, span.length);
    }
    // The bytes of text in all paragraphs.
    qsizetype textSize() const { return shape_.textSize(); }
    // The paragraph that holds a position of the buffer (the last one that starts at or
    // before it), where it lies and where the next one starts, in one walk of the index.
    ParagraphIndex::Place placeAt(qsizetype position) const { return shape_.placeAt(position); }
    // Where the text ends in the buffer: the place text is appended at.
    qsizetype textEnd() const { return shape_.end(); }
    // The paragraphs longer than kLongParagraph, in order; the open last one is not listed.
    const std::vector<qsizetype>& longParagraphs() const { return shape_.longParagraphs(); }

    // The runs that cover paragraph p: the first one at its start.
    RunList runsFor(qsizetype p) const { return shape_.runsFor(p); }
    // The format paragraph p starts in; an empty paragraph is drawn in it.
    const TextFormat& paragraphFormat(qsizetype p) const { return shape_.paragraphFormat(p); }
    // The format of the byte at an offset of paragraph p; at its end, the format that
    // follows it.
    const TextFormat& formatAt(qsizetype p, qsizetype offset) const {
        return shape_.formatAt(p, offset);
    }
    // The same for a position in the document's buffer, inside a paragraph or at its end.
    const TextFormat& formatAt(qsizetype position) const { return shape_.formatAt(position); }
    // The format in effect at the very end: that of the last mark or text.
    const TextFormat& endFormat() const { return shape_.endFormat(); }
    const TextFormat& format(std::uint32_t index) const { return shape_.format(index); }

    // True when the document holds any character or more than one paragraph.
    bool hasText() const { return textSize() > 0 || paragraphCount() > 1; }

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
    QByteArray text_;
    DocumentShape shape_;
};

// Text as 7-bit RTF: "\\", "{" and "}" escaped, every character above 127 as "\uN" and a
// one-character stand-in for readers without Unicode ("\uc1"): its code page 1251 byte as
// "\'hh", or "?" where the code page has none. N is a UTF-16 unit as a signed 16-bit number,
// so units above 32767 are written negative and a character outside the basic plane is its
// two surrogates, each with its own stand-in.
void appendRtfUnicode(QByteArray& out, QStringView text);

}  // namespace brevolta
