#pragma once

#include "core/base/large_buffer.h"
#include "core/logview/document_shape.h"

#include <QByteArrayView>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace brevolta::rtf {

// Where a piece's text lies in the bytes read, in order: runs of bytes as they stand there,
// and single bytes that escapes and control words stand for. One number each: a run is its
// place (40 bits) and length (24 bits, long runs cut in several), a single byte has length
// 0 and the byte in place of the place.
class TextSpans {
public:
    explicit TextSpans(qsizetype expected) {
        spans_.reserve(static_cast<std::size_t>(std::max<qsizetype>(expected, 16)));
    }

    void run(qsizetype from, qsizetype length) {
        while (length > 0) {
            const qsizetype n = std::min(length, kMaxRun);
            spans_.push_back((static_cast<std::uint64_t>(from) << 24) |
                             static_cast<std::uint64_t>(n));
            from += n;
            length -= n;
        }
    }
    void byte(unsigned char b) { spans_.push_back(std::uint64_t{b} << 24); }

    // Writes the text to dest, reading the runs from input. dest may lie in input itself, as
    // long as it is not after the first run: the text is never longer than the bytes it was
    // read from, so each byte is written before its place is read.
    void writeTo(char* dest, const char* input) const;

    void release() { spans_ = decltype(spans_)(); }

private:
    static constexpr qsizetype kMaxRun = (qsizetype{1} << 24) - 1;

    std::vector<std::uint64_t, UninitializedAllocator<std::uint64_t>> spans_;
};

// What a reader of one piece gives: the shape of its part of the document, and its text as
// spans of the bytes read.
struct PieceOut {
    const char* input;
    const char* inputEnd;
    DocumentShape shape;
    TextSpans spans;

    PieceOut(QByteArrayView bytes, qsizetype pieceBytes)
        : input(bytes.data()), inputEnd(bytes.data() + bytes.size()), spans(pieceBytes / 40) {}

    void appendText(QByteArrayView text, const TextFormat& format) {
        if (text.isEmpty()) {
            return;
        }
        shape.addText(text.size(), format);
        if (text.data() >= input && text.data() < inputEnd) {
            spans.run(text.data() - input, text.size());
        } else {
            for (const char c : text) {
                spans.byte(static_cast<unsigned char>(c));
            }
        }
    }
    void endParagraph(const TextFormat& format) { shape.endParagraph(format); }
};

}  // namespace brevolta::rtf
