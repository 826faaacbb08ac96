#pragma once

#include "core/io/growing_file.h"
#include "core/logview/shown_log.h"
#include "core/text/appended_lines.h"

#include <QByteArray>

namespace brevolta {

// Follows the log file the view shows while another program appends to it: which file it
// is and how far it was read, the unfinished last line, and what the view was built from.
// Each look at the file reads only what was appended and says what to do with it.
class LogFollower {
public:
    enum class Step {
        None,    // nothing to show: no change, only part of a line, or lines no filter lets through
        Append,  // lines to add to the view and FilteredText, through apply()
        Reload,  // the file shrank, was replaced or changed: only reading it anew shows it
        Wait,    // the file cannot be read now (deleted, moved away): the view keeps what it shows
    };

    // Forgets everything: the view shows nothing built from a file.
    void clear();
    // Both halves of a build are known: the file read and the view made from it.
    bool isSet() const { return file_.isSet() && shown_.isSet(); }
    const QByteArray& path() const { return file_.path(); }

    // The first half of a build, right after the file was read whole: its identity and the
    // bytes read.
    void noteRead(const QByteArray& nativePath, FileIdentity identity, QByteArrayView bytes);
    // The second half, once the view shows the document made from FilteredText: how its lines
    // were chosen and with what colours and heading.
    void noteShown(ShownLog::Build build, const RichDocument& doc,
                   const MemoryStream& filteredText);

    // Looks at the file once.
    Step look();
    // After Append: adds the lines to FilteredText and to the document; returns the first
    // paragraph of the document that changed.
    qsizetype apply(RichDocument& doc, MemoryStream& filteredText);

private:
    GrowingFile file_;
    AppendedLines lines_;
    ShownLog shown_;
    ShownLog::Addition pending_;
};

}  // namespace brevolta
