#pragma once

#include "core/logview/color_texts.h"
#include "core/logview/log_filter.h"
#include "core/logview/rich_document.h"
#include "core/logview/rtf_serial_reader.h"
#include "core/text/line_list.h"
#include "core/text/memory_stream.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace brevolta {

// The document the message view shows and the lines in FilteredText, as the last build
// made them from a log file, and the adding of lines appended to that file since: after
// it, both are what a new build of the longer file would make, byte for byte and format for
// format, at a cost that grows with the lines added, not with the log.
//
// A rendered log is its head, one paragraph line per category of every line, and two
// closing lines; read, it is the heading, an empty paragraph, the lines' paragraphs and two
// empty paragraphs. New lines go where the closing begins: the document is cut back there
// and the reader goes on, in the state it had there, over the new paragraph lines and the
// closing again.
class ShownLog {
public:
    // How the build chose its lines from the file.
    enum class Lines { Whole, Filtered };

    struct Build {
        Lines lines = Lines::Whole;
        FilterSlots slots;  // the filters the lines went through, when Filtered
        ColorTexts colors;
        QByteArray fileName;  // as the heading shows it
    };

    // What lines completed in the file add, worked out before anything changes.
    struct Addition {
        QByteArray lineListBytes;  // the lines that go into FilteredText, each with CR LF
        bool changesView = false;
    };

    void clear() { *this = ShownLog(); }
    bool isSet() const { return set_; }
    const Build& build() const { return build_; }

    // After a build: the document in the view and FilteredText as it made them. The file's
    // text ended in `unfinished`, a last line without a line end (empty: there was none); the
    // build showed it if it passed, and it is taken back once the rest of it comes.
    void reset(Build build, const RichDocument& doc, const MemoryStream& filteredText,
               QByteArrayView unfinished);

    // The lines that the bytes appended to the file completed, the unfinished one first.
    Addition prepare(const LineList& lines) const;

    // Adds them to FilteredText and to doc, which hold what reset() or the last apply() left
    // (doc may have gained empty paragraphs at its end since, as F2 adds one: they stay at
    // the end). Returns the first paragraph of doc that changed; the ones before it are
    // untouched.
    qsizetype apply(const Addition& addition, RichDocument& doc, MemoryStream& filteredText);

private:
    // Where new lines go: the document's paragraphs and text up to the closing (the last of
    // those paragraphs open), and FilteredText's bytes up to there.
    struct Cut {
        qsizetype paragraphs = 0;
        qsizetype textBytes = 0;
        qsizetype filteredBytes = 0;
    };

    // The reader's state at the cut, from the lines of FilteredText before it that decide it.
    rtf::ReaderState readerStateAtCut(const MemoryStream& filteredText) const;

    bool set_ = false;
    Build build_;
    Cut cut_;
    // The document's paragraph count as built, before empty lines added at its end.
    qsizetype builtParagraphs_ = 0;
    // The unfinished line's paragraphs and FilteredText line lie after the cut.
    bool unfinishedShown_ = false;
    std::optional<rtf::ReaderState> readerState_;
};

}  // namespace brevolta
