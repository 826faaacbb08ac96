#include "core/logview/shown_log.h"

#include "core/logview/log_categories.h"
#include "core/logview/log_filter.h"
#include "core/logview/render_log.h"

namespace brevolta {

namespace {

// The state a reader is in at the end of bytes read from a document's start.
rtf::ReaderState stateAfter(QByteArrayView bytes) {
    RichDocument scratch;
    rtf::ReaderState state;
    rtf::readFromStart(rtf::Stretch::whole(bytes), scratch, state);
    return state;
}

}  // namespace

void ShownLog::reset(Build build, const RichDocument& doc, const MemoryStream& filteredText,
                     QByteArrayView unfinished) {
    clear();
    // The heading and the empty paragraph after it, then two closing paragraphs: a document
    // that has fewer was not read from a rendered log.
    if (doc.paragraphCount() < 4) {
        return;
    }
    build_ = std::move(build);
    builtParagraphs_ = doc.paragraphCount();
    cut_ = {doc.paragraphCount() - 2, doc.textEnd(), filteredText.bytes.size()};
    unfinishedShown_ = !unfinished.isEmpty() &&
                       (build_.lines == Lines::Whole || linePasses(unfinished, build_.slots));
    if (unfinishedShown_) {
        // Its paragraphs, measured as the reader reads them after any head.
        const QByteArray head = renderLogHead(build_.colors, build_.fileName);
        const QByteArray own = renderParagraphLines(LineList::fromBytes(unfinished.toByteArray()));
        RichDocument read;
        rtf::ReaderState state = stateAfter(head);
        rtf::readOn(rtf::Stretch::whole(own), read, state);
        // A fresh document has one paragraph open before anything is read.
        cut_.paragraphs -= read.paragraphCount() - 1;
        cut_.textBytes -= read.textSize();
        cut_.filteredBytes -= unfinished.size() + 2;
        if (cut_.paragraphs < 2 || cut_.textBytes < doc.paragraphStart(cut_.paragraphs - 1) ||
            cut_.filteredBytes < 0) {
            clear();
            return;
        }
    }
    set_ = true;
}

ShownLog::Addition ShownLog::prepare(const LineList& lines) const {
    Addition addition;
    qsizetype passed = 0;
    if (build_.lines == Lines::Filtered) {
        FilterResult result = filterLines(lines, build_.slots);
        addition.lineListBytes = std::move(result.lineListBytes);
        passed = result.passedCount;
    } else {
        addition.lineListBytes = lines.toBytes();
        passed = lines.size();
    }
    // The unfinished line was the first of these: shown, it has to be taken back.
    addition.changesView = passed > 0 || (unfinishedShown_ && !lines.isEmpty());
    return addition;
}

rtf::ReaderState ShownLog::readerStateAtCut(const MemoryStream& filteredText) const {
    // Every paragraph line sets the colour and the size of its text, except an auto line's,
    // whose text goes on in those of the paragraph before it. The lines back to the last one
    // with any other paragraph decide the state.
    const QByteArrayView before(filteredText.bytes.constData(), cut_.filteredBytes);
    qsizetype start = before.size();
    while (start > 0) {
        const qsizetype lineEnd = start - 2;  // each line ends in CR LF
        const qsizetype lineStart = before.first(lineEnd).lastIndexOf('\n') + 1;
        start = lineStart;
        if (categorize(before.sliced(lineStart, lineEnd - lineStart)) !=
            categoryBit(Category::Auto)) {
            break;
        }
    }
    QByteArray context = renderLogHead(build_.colors, build_.fileName);
    context += renderParagraphLines(LineList::fromBytes(before.sliced(start).toByteArray()));
    return stateAfter(context);
}

qsizetype ShownLog::apply(const Addition& addition, RichDocument& doc, MemoryStream& filteredText) {
    const qsizetype emptyLinesAdded =
        std::max<qsizetype>(0, doc.paragraphCount() - builtParagraphs_);
    if (!readerState_) {
        readerState_ = readerStateAtCut(filteredText);
    }
    const qsizetype firstChanged = cut_.paragraphs - 1;

    filteredText.replaceFrom(cut_.filteredBytes, addition.lineListBytes);
    doc.truncate(cut_.paragraphs, cut_.textBytes);
    const QByteArray paragraphLines =
        renderParagraphLines(LineList::fromBytes(addition.lineListBytes));
    rtf::readOn(rtf::Stretch::whole(paragraphLines), doc, *readerState_);
    cut_ = {doc.paragraphCount(), doc.textEnd(), filteredText.bytes.size()};
    unfinishedShown_ = false;

    rtf::ReaderState closing = *readerState_;
    rtf::readOn(rtf::Stretch::whole(renderLogClosing()), doc, closing);
    builtParagraphs_ = doc.paragraphCount();
    for (qsizetype i = 0; i < emptyLinesAdded; ++i) {
        doc.endParagraph(doc.endFormat());
    }
    return firstChanged;
}

}  // namespace brevolta
