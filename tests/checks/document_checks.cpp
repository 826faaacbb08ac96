/*
 * Tests a RichDocument against its own tables and against a second document, and reports the first
 * mismatch it meets. checkDocumentShape needs no reference: it walks the paragraphs and their runs
 * and adds up the text. The two public comparisons share one walk, in which the first document is
 * the expected one. checkClipboardRtf writes RTF, reads it back and passes the pair to that walk.
 * Run the shape check first on a new document, because the rest indexes paragraphs and bytes by
 * the counts it verifies.
 */
#include "checks/document_checks.h"

#include "checks/describe.h"
#include "core/logview/rtf_reader.h"

#include <QByteArray>

#include <algorithm>

namespace brevolta::checks {

std::string checkDocumentShape(const RichDocument& doc) {
    if (doc.paragraphCount() < 1) {
        return "a document without paragraphs";
    }
    qsizetype text = 0;
    for (qsizetype p = 0; p < doc.paragraphCount(); ++p) {
        const qsizetype start = doc.paragraphStart(p);
        // Gaps between paragraphs are allowed, overlaps are not: after a paragraph at 0 with 5
        // bytes, the next may start at 5 or 8 but not at 4.
        if (start < 0 ||
            (p > 0 && start < doc.paragraphStart(p - 1) + doc.paragraphLength(p - 1))) {
            return "paragraph " + std::to_string(p) + " starts at " + std::to_string(start);
        }
        text += doc.paragraphLength(p);
        const auto runs = doc.runsFor(p);
        // An empty paragraph needs a run too. Its start then equals the paragraph's end, so the
        // range test below begins with the second run.
        if (runs.empty() || runs.front().start != start) {
            return "paragraph " + std::to_string(p) + " has no run at its start";
        }
        for (qsizetype i = 1; i < runs.size(); ++i) {
            if (runs[i].start <= runs[i - 1].start ||
                runs[i].start >= start + doc.paragraphLength(p)) {
                return "paragraph " + std::to_string(p) + " has a run outside it";
            }
        }
        const bool long_ = doc.paragraphLength(p) > RichDocument::kLongParagraph;
        const auto& listed = doc.longParagraphs();
        // The last paragraph is exempt: it may be listed or not. The binary search relies on the
        // list being in ascending order.
        if (p + 1 < doc.paragraphCount() &&
            long_ != std::binary_search(listed.begin(), listed.end(), p)) {
            return "paragraph " + std::to_string(p) + " is " + (long_ ? "not " : "") +
                   "listed as long";
        }
    }
    // Only lengths are summed, so bytes in gaps between paragraphs do not count as text.
    if (text != doc.textSize()) {
        return "the paragraphs hold " + std::to_string(text) + " bytes, the document says " +
               std::to_string(doc.textSize());
    }
    return {};
}

namespace {

std::string compare(const RichDocument& a, const RichDocument& b, const char* what, bool marks) {
    if (a.paragraphCount() != b.paragraphCount()) {
        return std::string(what) + ": " + std::to_string(b.paragraphCount()) +
               " paragraphs, expected " + std::to_string(a.paragraphCount());
    }
    for (qsizetype p = 0; p < a.paragraphCount(); ++p) {
        const std::string where = std::string(what) + ": paragraph " + std::to_string(p);
        // Equal texts mean equal lengths, which keeps the byte index below valid in b as well.
        if (a.paragraphText(p) != b.paragraphText(p)) {
            return where + " reads " + describe(b.paragraphText(p)) + ", expected " +
                   describe(a.paragraphText(p));
        }
        // Formats are compared per byte and not per run, so two documents may cut the same
        // formatting into different runs and still agree.
        for (qsizetype i = 0; i < a.paragraphLength(p); ++i) {
            if (!(a.formatAt(p, i) == b.formatAt(p, i))) {
                return where + ": the format at byte " + std::to_string(i) + " differs";
            }
        }
        // An empty paragraph has no bytes for the loop above, so its format is seen only here.
        if (marks && !(a.paragraphFormat(p) == b.paragraphFormat(p))) {
            return where + " starts in another format";
        }
    }
    if (marks && !(a.endFormat() == b.endFormat())) {
        return std::string(what) + ": the format at the end differs";
    }
    return {};
}

}  // namespace

std::string compareDocuments(const RichDocument& a, const RichDocument& b, const char* what) {
    return compare(a, b, what, false);
}

std::string compareDocumentsExactly(const RichDocument& a, const RichDocument& b,
                                    const char* what) {
    return compare(a, b, what, true);
}

std::string checkClipboardRtf(const RichDocument& doc) {
    for (qsizetype p = 0; p < doc.paragraphCount(); ++p) {
        if (doc.paragraphText(p).contains('\r') || doc.paragraphText(p).contains('\n')) {
            return {};
        }
    }
    const DocPosition end = doc.endPosition();
    const QByteArray copy = doc.toRtf({}, end);
    for (const char c : copy) {
        // Where char is signed, a byte such as 0xC0 is negative and would pass the comparison
        // without the cast.
        if (static_cast<unsigned char>(c) >= 0x80) {
            return "toRtf writes bytes above 127: " + describe(copy);
        }
    }
    RichDocument back;
    if (!readRtf(copy, back)) {
        return "toRtf gives a document readRtf refuses: " + describe(copy);
    }
    if (std::string failure = compareDocuments(doc, back, "toRtf read back"); !failure.empty()) {
        return failure + " in " + describe(copy);
    }
    // The part leaves out one byte at each end: a single paragraph "abc" gives offsets 1 to 2, so
    // "b". The clamps keep the offsets valid in empty paragraphs. A lone "a" gives 1 to 0, a start
    // after the end, and toRtf and plainText must agree on that too.
    const DocPosition from{0, std::min<qsizetype>(1, doc.paragraphLength(0))};
    const DocPosition to{end.paragraph, std::max<qsizetype>(0, end.offset - 1)};
    const QByteArray part = doc.toRtf(from, to);
    RichDocument partBack;
    if (!readRtf(part, partBack) ||
        partBack.plainText({}, partBack.endPosition()) != doc.plainText(from, to)) {
        return "a part copied as RTF reads back otherwise: " + describe(part);
    }
    return {};
}

}  // namespace brevolta::checks
