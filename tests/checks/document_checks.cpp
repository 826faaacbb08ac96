#include "checks/document_checks.h"

#include "checks/describe.h"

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

}  // namespace brevolta::checks
