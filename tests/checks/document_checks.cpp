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
    for (qsizetype p = 0; p < doc.paragraphCount(); ++p) {
        const qsizetype start = doc.paragraphStart(p);
        if (start < 0 || start > doc.text().size() ||
            (p > 0 && start < doc.paragraphStart(p - 1))) {
            return "paragraph " + std::to_string(p) + " starts at " + std::to_string(start);
        }
        const auto runs = doc.runsFor(p);
        if (runs.empty() || runs.front().start > start) {
            return "paragraph " + std::to_string(p) + " has no run at its start";
        }
    }
    return {};
}

// The formats of two documents' texts, byte for byte.
std::string compareDocuments(const RichDocument& a, const RichDocument& b, const char* what) {
    if (a.paragraphCount() != b.paragraphCount()) {
        return std::string(what) + ": " + std::to_string(b.paragraphCount()) +
               " paragraphs, expected " + std::to_string(a.paragraphCount());
    }
    for (qsizetype p = 0; p < a.paragraphCount(); ++p) {
        if (a.paragraphText(p) != b.paragraphText(p)) {
            return std::string(what) + ": paragraph " + std::to_string(p) + " reads " +
                   describe(b.paragraphText(p)) + ", expected " + describe(a.paragraphText(p));
        }
    }
    for (qsizetype i = 0; i < a.text().size(); ++i) {
        const TextFormat& fa = a.formatAt(i);
        const TextFormat& fb = b.formatAt(i);
        if (!(fa == fb)) {
            return std::string(what) + ": the format at byte " + std::to_string(i) + " differs";
        }
    }
    return {};
}

std::string checkClipboardRtf(const RichDocument& doc) {
    if (doc.text().contains('\r') || doc.text().contains('\n')) {
        return {};
    }
    const DocPosition end = doc.endPosition();
    const QByteArray copy = doc.toRtf({}, end);
    for (const char c : copy) {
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
