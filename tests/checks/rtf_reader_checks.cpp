/*
 * Runs one byte string through several ways of reading RTF and takes the one-pass readRtf result
 * as the yardstick for the rest. The word-by-word reader, the reading in pieces and the one that
 * takes over its input must all agree with it on acceptance and, when it accepts, on the document.
 * loadDocument is compared with it for RTF and with the plain line rules otherwise. The first
 * difference ends the check and comes back as text; an empty string means that nothing differed.
 */
#include "checks/rtf_reader_checks.h"

#include "checks/describe.h"
#include "checks/document_checks.h"
#include "checks/line_list_checks.h"
#include "core/logview/rich_document.h"
#include "core/logview/rtf_reader.h"
#include "core/logview/rtf_serial_reader.h"

#include <algorithm>
#include <vector>

namespace brevolta::checks {

std::string checkRtfReader(QByteArrayView bytes) {
    RichDocument doc;
    const bool isRtf = readRtf(bytes, doc);
    // The shape is checked even for refused bytes, and before the calls below walk the document.
    if (std::string failure = checkDocumentShape(doc); !failure.empty()) {
        return "readRtf: " + failure;
    }
    // One-sided: accepting bytes without the prefix fails, while refusing bytes that do start with
    // it is left to the reader.
    if (isRtf != bytes.startsWith("{\\rtf") && isRtf) {
        return "readRtf accepted bytes that do not start with {\\rtf";
    }
    const DocPosition begin;
    // The text results are dropped, since the calls only have to get through. The last one passes
    // a range that can run backwards and offsets that may lie past a paragraph's text: with 6
    // paragraphs it goes from {3, 1} to {2, 7}.
    const DocPosition end = doc.endPosition();
    (void)doc.plainText(begin, end);
    (void)doc.toHtml(begin, end);
    (void)doc.plainText({doc.paragraphCount() / 2, 1}, {doc.paragraphCount() / 3, 7});

    // The shortcut for the paragraph lines of a rendered log reads what the general
    // tokenizer reads.
    {
        RichDocument plain;
        if (rtf::readRtfWordByWord(bytes, plain) != isRtf) {
            return "reading word by word gives another result";
        }
        if (isRtf) {
            if (std::string failure = compareDocumentsExactly(plain, doc, "reading with shortcuts");
                !failure.empty()) {
                return failure;
            }
        }
    }

    // Read in pieces on several threads, the document is the one read in one pass.
    for (const int pieces : {2, 3, 16}) {
        RichDocument inPieces;
        if (readRtf(bytes, inPieces, pieces) != isRtf) {
            return "readRtf in " + std::to_string(pieces) + " pieces gives another result";
        }
        if (isRtf) {
            const std::string what = "reading in " + std::to_string(pieces) + " pieces";
            if (std::string failure = compareDocumentsExactly(doc, inPieces, what.c_str());
                !failure.empty()) {
                return failure;
            }
        }
    }

    // Taking the bytes, the text is made inside their buffer: the same document, and bytes
    // that are refused stay as they were for the plain-text reading.
    for (const int pieces : {1, 2, 3, 16}) {
        // A deep copy on every turn: the reader works inside this buffer, and bytes must stay
        // intact for the comparison below and for the next piece count.
        QByteArray owned(bytes.data(), bytes.size());
        RichDocument taken;
        const std::string what = "reading the bytes taken in " + std::to_string(pieces) + " pieces";
        if (readRtfTaking(owned, taken, pieces) != isRtf) {
            return what + " gives another result";
        }
        if (!isRtf && owned != bytes) {
            return what + " changed bytes it refused";
        }
        if (isRtf) {
            // Once accepted, the buffer belongs to the reading, so the caller must be left with an
            // empty array.
            if (!owned.isEmpty()) {
                return what + " kept the bytes";
            }
            if (std::string failure = checkDocumentShape(taken); !failure.empty()) {
                return what + ": " + failure;
            }
            if (std::string failure = compareDocumentsExactly(doc, taken, what.c_str());
                !failure.empty()) {
                return failure;
            }
        }
    }

    RichDocument loaded;
    loadDocument(bytes, loaded);
    if (std::string failure = checkDocumentShape(loaded); !failure.empty()) {
        return "loadDocument: " + failure;
    }

    if (isRtf) {
        if (std::string failure = compareDocumentsExactly(doc, loaded, "loadDocument of RTF");
            !failure.empty()) {
            return failure;
        }
        if (std::string failure = checkClipboardRtf(doc); !failure.empty()) {
            return failure;
        }
    } else {
        // Not RTF: every line (line-list rules) is one paragraph; no lines give one empty one.
        const std::vector<QByteArrayView> lines = referenceLines(bytes);
        // Empty input gives no lines but still one paragraph, hence the lower bound of 1. Checking
        // the count first also keeps every index of the loop below inside the document.
        const auto expected = std::max<qsizetype>(1, static_cast<qsizetype>(lines.size()));
        if (loaded.paragraphCount() != expected) {
            return "plain text gives " + std::to_string(loaded.paragraphCount()) +
                   " paragraphs, expected " + std::to_string(expected);
        }
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (loaded.paragraphText(static_cast<qsizetype>(i)) != lines[i]) {
                return "plain text paragraph " + std::to_string(i) + " reads " +
                       describe(loaded.paragraphText(static_cast<qsizetype>(i)));
            }
        }
    }
    return {};
}

}  // namespace brevolta::checks
