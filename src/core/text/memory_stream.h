#pragma once

#include "core/base/large_buffer.h"

#include <QByteArray>

namespace brevolta {

// An in-memory byte stream with a position, as the work streams FilteredText and
// RenderedRtf are: written as a whole, read from the position to the end.
struct MemoryStream {
    QByteArray bytes;
    qsizetype position = 0;

    void clear() {
        bytes.clear();
        position = 0;
    }
    void rewind() { position = 0; }
    // The bytes from the position to the end, shared with the stream.
    QByteArray remaining() const { return position == 0 ? bytes : bytes.sliced(position); }
    // Replaces the content; the position ends at the end, as after a write.
    void assign(QByteArray content) {
        bytes = std::move(content);
        position = bytes.size();
    }
    // Keeps the first `size` bytes and writes more after them; the position ends at the end.
    void replaceFrom(qsizetype size, QByteArrayView more) {
        bytes.truncate(size);
        appendGrowing(bytes, more);
        position = bytes.size();
    }
};

}  // namespace brevolta
