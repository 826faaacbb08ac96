#pragma once

#include "core/logview/rich_document.h"

#include <utility>

// Where the caret goes by character and by word in a document: what the arrow keys with and
// without Ctrl and a double-click do, apart from how the text is laid out. Word characters
// are letters, digits and '_'; blanks and marks are the other two classes.
namespace brevolta {

// The nearest position inside the document.
DocPosition clampPosition(const RichDocument& doc, DocPosition pos);

// One character on or back; the end of a paragraph and the start of the next are one step
// apart. The ends of the document stay where they are.
DocPosition nextChar(const RichDocument& doc, DocPosition pos);
DocPosition previousChar(const RichDocument& doc, DocPosition pos);

// To the start of the next word: over the rest of this word (or mark), then over blanks.
// At the end of a paragraph, to the start of the next.
DocPosition nextWord(const RichDocument& doc, DocPosition pos);
// To the start of this word, or of the one before it when pos is at a word's start or on
// blanks. At the start of a paragraph, to the end of the one before.
DocPosition previousWord(const RichDocument& doc, DocPosition pos);

// The word, run of blanks or single mark under pos (at a paragraph's end: the one before
// it), as its start and end; an empty paragraph gives pos twice.
std::pair<DocPosition, DocPosition> wordAt(const RichDocument& doc, DocPosition pos);

}  // namespace brevolta
