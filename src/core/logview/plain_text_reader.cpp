#include "core/logview/plain_text_reader.h"

#include <cstring>

namespace brevolta {

void readPlainText(QByteArrayView bytes, RichDocument& out) {
    out.clear();
    // The text ends at its first NUL byte.
    if (bytes.isEmpty()) {
        return;
    }
    if (const void* nul = std::memchr(bytes.data(), 0, static_cast<std::size_t>(bytes.size()))) {
        bytes = bytes.first(static_cast<const char*>(nul) - bytes.data());
    }
    out.reserveText(bytes.size());
    const TextFormat format;
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
        const char* q = p;
        while (q < end && *q != '\r' && *q != '\n') {
            ++q;
        }
        out.appendText(QByteArrayView(p, q - p), format);
        if (q == end) {
            break;
        }
        // CR LF is one line end; a CR alone and an LF alone are one each.
        p = q + ((*q == '\r' && q + 1 < end && q[1] == '\n') ? 2 : 1);
        if (p < end) {
            out.endParagraph(format);
        }
    }
    out.squeeze();
}

}  // namespace brevolta
