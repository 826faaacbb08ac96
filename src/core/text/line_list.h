#pragma once

#include "core/base/large_buffer.h"
#include "core/text/line_breaks.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

namespace brevolta {

// An ordered list of 8-bit text lines, read from one byte buffer. The lines are views into
// that buffer, so reading a 100 MB log costs one buffer and one index, never an allocation
// per line.
//
// Reading takes the bytes unchanged; the text ends at its first NUL byte; a line ends at
// CR LF, at a CR alone or at an LF alone (LF followed by CR gives an empty line between
// them); the last line needs no line end, and a line end at the very end adds no empty line.
// Writing puts CR LF after every line, the last one included; no lines give 0 bytes.
class LineList {
public:
    LineList() = default;

    // Takes the bytes (shared, not copied) and splits them into lines. A large text is
    // split by several threads; the second form says into how many pieces, and the result
    // is the same for every number.
    static LineList fromBytes(QByteArray bytes);
    static LineList fromBytes(QByteArray bytes, int pieces);

    // Reads a whole file. Fails with AppError "Cannot open file "<path>". <reason>".
    // The second form takes a native path (the file system's own bytes).
    static LineList readFile(const QString& path);
    static LineList readFile(const QByteArray& nativePath);

    qsizetype size() const { return static_cast<qsizetype>(lines_.size()); }
    bool isEmpty() const { return lines_.empty(); }
    QByteArrayView at(qsizetype i) const {
        const Span& s = lines_[static_cast<std::size_t>(i)];
        return QByteArrayView(bytes_.constData() + s.begin, s.length);
    }

    // The size in bytes of this list written out (every line plus CR LF).
    qsizetype writtenSize() const;

    // Appends the written form (every line followed by CR LF) to out.
    void appendTo(QByteArray& out) const;
    // The written form. When the bytes read are that form already (every line ends in CR LF,
    // no NUL), they are returned shared, without a copy.
    QByteArray toBytes() const;

    // Writes the list to a file, creating or emptying it. Fails with AppError
    // "Cannot create file "<path>". <reason>", or a write error once it was created.
    void writeFile(const QString& path) const;

private:
    struct Span {
        qsizetype begin;
        qsizetype length;
    };

    void writeRange(char* dest, std::size_t first, std::size_t last) const;

    QByteArray bytes_;
    std::vector<Span, UninitializedAllocator<Span>> lines_;
    bool canonical_ = true;
};

// The written form of the lines the bytes hold, read by the line-list rules: every line
// followed by CR LF, nothing from the first NUL on. No index of the lines is made: bytes in
// that form already are returned as they are (shared, not copied), others are written once
// into a buffer of the exact size, by several threads for a large text. The second form
// says into how many pieces the text is cut; the result is the same for every number.
QByteArray writtenLineList(QByteArray bytes);
QByteArray writtenLineList(QByteArray bytes, int pieces);

// Appends one line and its CR LF to a line list being written.
inline void appendLine(QByteArray& out, QByteArrayView line) {
    out.append(line);
    out.append("\r\n", 2);
}

}  // namespace brevolta
