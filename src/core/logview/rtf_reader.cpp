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
    if (const std::optional<bool> read = rtf::readRtfInPieces(bytes, out, pieces)) {
        return *read;
    }
    return rtf::readRtfSerially(bytes, out);
}

void loadDocument(QByteArrayView bytes, RichDocument& out) {
    if (!readRtf(bytes, out)) {
        readPlainText(bytes, out);
    }
}

}  // namespace brevolta
