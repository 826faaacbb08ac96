/*
 * Steps a caret position by classifying single characters of a paragraph's text. The text is
 * CP1251, one byte a character, so an offset counts bytes and characters alike. The word moves
 * scan inside one paragraph and leave crossing into a neighbour to the character moves; apart from
 * clampPosition, the functions expect a position already inside the document.
 */
#include "core/logview/caret_motion.h"

#include "core/base/cp1251.h"

#include <algorithm>

namespace brevolta {

namespace {

enum class CharClass { Word, Blank, Mark };

CharClass classOf(QChar c) {
    if (c.isLetterOrNumber() || c == u'_') {
        return CharClass::Word;
    }
    return c.isSpace() ? CharClass::Blank : CharClass::Mark;
}

// The offset must be below the paragraph's length: a paragraph's end is a valid caret position but
// has no character, so callers check first.
QChar charAt(const RichDocument& doc, DocPosition pos) {
    return charFromCp1251(doc.paragraphText(pos.paragraph)[pos.offset]);
}

qsizetype lastParagraph(const RichDocument& doc) {
    return doc.paragraphCount() - 1;
}

}  // namespace

DocPosition clampPosition(const RichDocument& doc, DocPosition pos) {
    // The paragraph is clamped first because the next line asks for its length. The document needs
    // at least one paragraph, or the upper bound would be below the lower.
    pos.paragraph = std::clamp<qsizetype>(pos.paragraph, 0, lastParagraph(doc));
    pos.offset = std::clamp<qsizetype>(pos.offset, 0, doc.paragraphLength(pos.paragraph));
    return pos;
}

DocPosition nextChar(const RichDocument& doc, DocPosition pos) {
    if (pos.offset < doc.paragraphLength(pos.paragraph)) {
        return {pos.paragraph, pos.offset + 1};
    }
    if (pos.paragraph < lastParagraph(doc)) {
        return {pos.paragraph + 1, 0};
    }
    return pos;
}

DocPosition previousChar(const RichDocument& doc, DocPosition pos) {
    if (pos.offset > 0) {
        return {pos.paragraph, pos.offset - 1};
    }
    if (pos.paragraph > 0) {
        return {pos.paragraph - 1, doc.paragraphLength(pos.paragraph - 1)};
    }
    return pos;
}

DocPosition nextWord(const RichDocument& doc, DocPosition pos) {
    const qsizetype length = doc.paragraphLength(pos.paragraph);
    if (pos.offset >= length) {
        return nextChar(doc, pos);
    }
    const CharClass cls = classOf(charAt(doc, pos));
    // In "ab, cd" offset 0 goes to 2, since the comma is of another class, and 2 goes to 4, over
    // the comma and the blank.
    while (pos.offset < length && cls != CharClass::Blank && classOf(charAt(doc, pos)) == cls) {
        ++pos.offset;
    }
    while (pos.offset < length && charAt(doc, pos).isSpace()) {
        ++pos.offset;
    }
    return pos;
}

DocPosition previousWord(const RichDocument& doc, DocPosition pos) {
    if (pos.offset == 0) {
        return previousChar(doc, pos);
    }
    // Captures pos by reference, so each call sees the offset as the loops lower it; it may be
    // called only while the offset is above 0.
    auto before = [&doc, &pos] { return charAt(doc, {pos.paragraph, pos.offset - 1}); };
    while (pos.offset > 0 && before().isSpace()) {
        --pos.offset;
    }
    if (pos.offset > 0) {
        const CharClass cls = classOf(before());
        while (pos.offset > 0 && classOf(before()) == cls) {
            --pos.offset;
        }
    }
    return pos;
}

std::pair<DocPosition, DocPosition> wordAt(const RichDocument& doc, DocPosition pos) {
    const qsizetype length = doc.paragraphLength(pos.paragraph);
    if (length == 0) {
        return {pos, pos};
    }
    const qsizetype p = pos.paragraph;
    // At the end of a five-character paragraph, offset 5 becomes 4, so there is a character to
    // classify.
    const qsizetype at = std::min(pos.offset, length - 1);
    const CharClass cls = classOf(charAt(doc, {p, at}));
    qsizetype from = at;
    qsizetype to = at + 1;
    if (cls != CharClass::Mark) {
        while (from > 0 && classOf(charAt(doc, {p, from - 1})) == cls) {
            --from;
        }
        while (to < length && classOf(charAt(doc, {p, to})) == cls) {
            ++to;
        }
    }
    return {{p, from}, {p, to}};
}

}  // namespace brevolta
