#pragma once

#include "core/text/line_list.h"

#include <QByteArray>
#include <QByteArrayView>

namespace brevolta {

// The text of a file that grows, cut where its lines end: the bytes appended are handed on as
// the lines they complete, while an unfinished last line waits for its line end. The lines
// are those a line list of the whole text has: CR LF, a CR alone and an LF alone end a line,
// so a CR that ended one part and an LF that starts the next are one line end; and the text
// ends at its first NUL, after which nothing appended counts.
class AppendedLines {
public:
    // After the whole text was read from bytes: where that text ended, by the line-list
    // rules.
    void reset(QByteArrayView bytes);
    void clear() { *this = AppendedLines(); }

    // Takes bytes appended to the text. Returns the text of the lines they complete, the
    // waiting line's start included, ready to be read as a line list; empty when no line
    // was completed.
    QByteArray take(QByteArrayView appended);

    // The unfinished last line, as far as it has come.
    const QByteArray& waiting() const { return waiting_; }
    // The text has ended at a NUL.
    bool ended() const { return ended_; }

private:
    QByteArray waiting_;
    bool afterCr_ = false;
    bool ended_ = false;
};

}  // namespace brevolta
