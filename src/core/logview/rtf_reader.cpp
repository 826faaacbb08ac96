/*
 * Chooses between reading RTF in pieces and in one pass, with plain text as the last resort. An
 * empty optional from the pieces reader hands the decision to the one-pass reader, while false is
 * final and sends the loaders to plain text.
 */
#include "core/logview/rtf_reader.h"

#include "core/base/parallel.h"
#include "core/logview/plain_text_reader.h"
#include "core/logview/rtf_parallel_reader.h"
#include "core/logview/rtf_serial_reader.h"

#include <optional>

namespace brevolta {

bool readRtf(QByteArrayView bytes, RichDocument& out) {
    return readRtf(bytes, out, parallelPieces(bytes.size()));
}

bool readRtf(QByteArrayView bytes, RichDocument& out, int pieces) {
    if (pieces > 1) {
        if (const std::optional<bool> read = rtf::readRtfInPieces(bytes, out, pieces)) {
            return *read;
        }
    }
    return rtf::readRtfSerially(bytes, out);
}

bool readRtfTaking(QByteArray& bytes, RichDocument& out) {
    return readRtfTaking(bytes, out, parallelPieces(bytes.size()));
}

bool readRtfTaking(QByteArray& bytes, RichDocument& out, int pieces) {
    // A buffer shared with someone else is not ours to write in: the document gets a copy.
    std::optional<bool> read;
    if (bytes.isDetached()) {
        read = rtf::readRtfInPieces(QByteArrayView(bytes), out, pieces, &bytes);
    }
    if (!read) {
        // Still detached here means the pieces were tried and did not join, so 1 goes straight to
        // one pass; a shared buffer has had no attempt yet.
        read = readRtf(bytes, out, bytes.isDetached() ? 1 : pieces);
    }
    if (*read) {
        // Matters after a copying read; a refusal skips it, as loadDocumentTaking still needs the
        // bytes for plain text.
        bytes = QByteArray();
    }
    return *read;
}

void loadDocument(QByteArrayView bytes, RichDocument& out) {
    if (!readRtf(bytes, out)) {
        readPlainText(bytes, out);
    }
}

void loadDocumentTaking(QByteArray&& bytes, RichDocument& out) {
    QByteArray taken = std::move(bytes);
    if (!readRtfTaking(taken, out)) {
        readPlainText(taken, out);
    }
}

}  // namespace brevolta
