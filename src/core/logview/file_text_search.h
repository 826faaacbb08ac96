#pragma once

#include "core/logview/text_search.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

namespace brevolta {

// One line of a file that holds the text looked for.
struct MatchedLine {
    // From 1, as the line-list rules count lines: CR LF, CR alone and LF alone end one.
    qint64 number = 0;
    // Bytes of the line, its line end left out.
    qsizetype length = 0;
    // The line as the file holds it; of a line longer than the search shows, the part around
    // its first match.
    QByteArray text;
    // Where text begins in the line.
    qsizetype textStart = 0;
    // Where the matches that begin in text start in the line, in order.
    std::vector<qsizetype> matches;
    // Every match of the line, those past text included.
    qsizetype matchCount = 0;
};

struct FileSearchLimits {
    // Bytes read at a time: the memory a search takes whatever the file's size.
    qsizetype pieceBytes = qsizetype{1} << 20;
    // What a line keeps of its text; a longer one keeps this much around its first match.
    qsizetype shownBytes = 1024;
};

// Where the search of one text delivers what it finds, on the thread that searches.
class MatchSink {
public:
    virtual ~MatchSink() = default;
    // Asked before each piece: once lines are no longer wanted, matches are only counted.
    virtual bool wantsLines() = 0;
    virtual void lineFound(MatchedLine line) = 0;
    // After each piece: the bytes it read and the matches found so far. False stops the search.
    virtual bool pieceDone(qint64 bytes, qint64 matches) = 0;
};

// Reads up to size bytes at offset into buffer; returns the bytes read, fewer only where the
// text ends, or -errno.
using ReadAt = std::function<qsizetype(char* buffer, qsizetype size, qint64 offset)>;

struct FileSearchResult {
    qint64 matches = 0;
    qint64 bytesRead = 0;
    // The search was stopped by the sink before the text's end.
    bool stopped = false;
    // Why the file could not be searched (to its end); empty when it was.
    QString error;
};

// Whether the pattern can be found in a line at all: a text that is not empty, holds only
// characters of code page 1251 and no line end or NUL.
bool canFindInLines(const SearchPattern& pattern);

// The memory the pieces are read into. A thread that searches file after file passes the same
// one each time, so a file costs no fresh memory; without one, a search takes its own.
using SearchBuffer = std::vector<char>;

// Searches the first `size` bytes of a text, read piece by piece, as the find bar searches
// the view: the pattern's bytes in any case unless the case matters, no match over a line
// end, no two matches overlapping. The text ends at its first NUL, and lines are numbered by
// the line-list rules. A read that fails ends the search with the system's reason as the error.
FileSearchResult searchText(const SearchPattern& pattern, qint64 size, const ReadAt& read,
                            MatchSink& sink, const FileSearchLimits& limits = {},
                            SearchBuffer* buffer = nullptr);

// The same for a log file, read up to the size it has when it is opened: what the game writes
// meanwhile is left for the next search. A file that cannot be opened, is no regular file or
// fails to read gives the open error "Cannot open file "<path>". <reason>".
FileSearchResult searchFile(const QByteArray& nativePath, const SearchPattern& pattern,
                            MatchSink& sink, const FileSearchLimits& limits = {},
                            SearchBuffer* buffer = nullptr);

}  // namespace brevolta
