#pragma once

#include "core/logview/rich_document.h"
#include "core/logview/text_search.h"

#include <QByteArrayView>

namespace brevolta {

// Where a match found in a line of a log file lies in the view of the whole file.
struct ShownMatch {
    enum class Kind {
        Match,    // from..to is the match, or the part of it the view shows
        Line,     // the match lies in what the view leaves out of the line; from..to is the line
        Changed,  // the line no longer holds the match; from..to is the line
        NoLine,   // the file has no such line any more
    };
    Kind kind = Kind::NoLine;
    DocPosition from;
    DocPosition to;
};

// writtenLines: the file's lines as Load_log writes them into FilteredText (each followed by
// CR LF); document: what the view made of their rendering. lineIndex counts from 0; the match
// starts matchStart bytes into the line. Each line is shown as one paragraph per category it
// belongs to (at least one), each ending with the line's text from some byte on; the match is
// looked for in the paragraph that shows most of it. Large texts are walked by several threads.
ShownMatch findShownMatch(QByteArrayView writtenLines, const RichDocument& document,
                          const SearchPattern& pattern, qint64 lineIndex, qsizetype matchStart);

}  // namespace brevolta
