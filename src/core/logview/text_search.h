#pragma once

#include "core/logview/match_offsets.h"
#include "core/logview/rich_document.h"

#include <QByteArray>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace brevolta {

// What the find bar looks for, as the document holds it: code page 1251 bytes, compared
// with or without case. Without case, Latin and Cyrillic letters (Ё and ё, the letters of
// the other Cyrillic alphabets of the code page too) match in either case; nothing else is
// folded, so "е" does not find "ё".
class SearchPattern {
public:
    SearchPattern() = default;
    SearchPattern(QStringView text, bool matchCase);

    // Nothing can match: the text is empty, or holds a character code page 1251 lacks, which
    // no log line can contain.
    bool canMatch() const { return !needle_.isEmpty(); }
    // Bytes (characters) of every match.
    qsizetype length() const { return needle_.size(); }
    // The bytes looked for, folded to lower case unless the case matters.
    const QByteArray& needle() const { return needle_; }
    // The table that folds a byte of the text before it is compared, or null when the bytes
    // are compared as they stand.
    const std::uint8_t* fold() const { return fold_; }

private:
    QByteArray needle_;
    const std::uint8_t* fold_ = nullptr;
};

// Offsets in the document's text, as the search counts them: each paragraph's text lies from
// its paragraphStart on, and the text ends where the last paragraph does.
qsizetype textOffset(const RichDocument& doc, DocPosition pos);
// The position of an offset: in the paragraph that holds it (of empty paragraphs and the one
// after them at the same offset, that one).
DocPosition textPosition(const RichDocument& doc, qsizetype offset);
qsizetype textEnd(const RichDocument& doc);

// Appends to `out` the matches of the pattern that start in [from, to) of the document's
// text, in order: no match spans two paragraphs, and matches do not overlap (after a match
// the search goes on at its end, as a reader scans a line). `from` must be a paragraph
// start, or the end of the match found last. Large ranges are searched by several threads.
void findMatches(const RichDocument& document, const SearchPattern& pattern, qsizetype from,
                 qsizetype to, std::vector<qsizetype>& out);
// The same into the compact form, which is what a search of a whole document keeps.
void findMatches(const RichDocument& document, const SearchPattern& pattern, qsizetype from,
                 qsizetype to, MatchOffsets& out);

// The matches found so far: their starts as offsets of the document's text, ascending, every
// one counted. They are kept in two lists, those before the paragraph the search started in
// and those from there on, because the search looks there first; each list in the compact
// form, so all the matches of a text take at most an eighth of its size.
class TextMatches {
public:
    qsizetype count() const { return head_.size() + tail_.size(); }
    qsizetype length() const { return length_; }
    qsizetype at(qsizetype index) const {
        const qsizetype headSize = head_.size();
        return index < headSize ? head_.at(index) : tail_.at(index - headSize);
    }
    // The index of the first match that starts at or after offset; count() when none does.
    qsizetype lowerBound(qsizetype offset) const;
    // The index of a match that starts exactly at offset, or -1.
    qsizetype indexOf(qsizetype offset) const;
    // The bytes the matches take in memory.
    qsizetype memoryBytes() const { return head_.memoryBytes() + tail_.memoryBytes(); }

private:
    friend class TextSearch;

    qsizetype length_ = 0;
    // Every start in head_ lies before split_, every start in tail_ at or after it.
    qsizetype split_ = 0;
    MatchOffsets head_;
    MatchOffsets tail_;
};

// One search of a pattern in a document, done a step at a time, so that the caller can
// keep its window responsive between steps. It searches from the start of a paragraph
// (the one the player is looking at) to the end of the document first, then from the
// document's start up to that paragraph. A document whose end changes (text added to its last
// paragraph, paragraphs added after it, the last ones made anew) is searched again from where
// it changed; matches found before stay valid.
class TextSearch {
public:
    // No search: nothing to find, nothing to do.
    TextSearch() = default;
    TextSearch(const RichDocument& document, SearchPattern pattern, qsizetype startParagraph);

    // Searches about `bytes` more of the text. Returns true once the whole text is searched.
    bool step(const RichDocument& document, qsizetype bytes);
    bool isComplete() const { return cursorA_ >= endA_ && cursorB_ >= endB_; }

    // The document's end changed since the last call: the paragraphs from firstChanged on
    // were changed, removed or added, those before it kept their text. The next steps search
    // from there again; matches before stay. A step that finds the text grown or shrunk
    // without this call takes the last paragraph it knew as the first one changed, or, when
    // the text is shorter than that paragraph's start, searches all of it again.
    void documentChanged(const RichDocument& document, qsizetype firstChanged);

    const TextMatches& matches() const { return matches_; }
    const SearchPattern& pattern() const { return pattern_; }

    // What is known of the match to go to from a place of the text.
    enum class Lookup {
        Found,    // index holds it
        NotYet,   // it may lie in text not searched yet
        NoMatch,  // the whole text is searched and holds no match
    };
    // The first match that starts at or after offset, wrapping to the document's start.
    Lookup nextFrom(qsizetype offset, qsizetype& index) const;
    // The last match that starts before offset, wrapping to the document's end.
    Lookup previousFrom(qsizetype offset, qsizetype& index) const;

private:
    // Whether every match that starts in [from, to) is known.
    bool searched(qsizetype from, qsizetype to) const;

    SearchPattern pattern_;
    TextMatches matches_;
    // From the start paragraph to the end of the text: searched up to cursorA_.
    qsizetype cursorA_ = 0;
    qsizetype endA_ = 0;
    // From the text's start to the start paragraph: searched up to cursorB_.
    qsizetype cursorB_ = 0;
    qsizetype endB_ = 0;
    // Where the document's last paragraph starts: text added to it may complete matches.
    qsizetype openParagraphStart_ = 0;
    qsizetype knownSize_ = 0;
};

}  // namespace brevolta
