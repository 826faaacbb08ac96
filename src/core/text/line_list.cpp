#include "core/text/line_list.h"

#include "core/platform/file_io.h"

#include <algorithm>
#include <cstring>

namespace brevolta {

namespace {

// The position of the next c at or after from, or end when there is none.
qsizetype findByte(const char* data, qsizetype from, qsizetype end, char c) {
    const void* hit = std::memchr(data + from, c, static_cast<std::size_t>(end - from));
    return hit == nullptr ? end : static_cast<const char*>(hit) - data;
}

}  // namespace

LineList LineList::fromBytes(QByteArray bytes) {
    LineList list;
    list.bytes_ = std::move(bytes);
    const char* data = list.bytes_.constData();
    const qsizetype end = findByte(data, 0, list.bytes_.size(), '\0');
    if (end == 0) {
        return list;
    }

    // A rough guess of the line count, so a large text grows the index only a few times.
    list.lines_.reserve(static_cast<std::size_t>(std::min<qsizetype>(end / 48 + 16, end + 1)));

    // The next CR and the next LF are each searched once and kept until passed, so the text is
    // scanned with memchr and not byte by byte.
    qsizetype nextCr = findByte(data, 0, end, '\r');
    qsizetype nextLf = findByte(data, 0, end, '\n');
    qsizetype pos = 0;
    while (pos < end) {
        if (nextCr < pos) {
            nextCr = findByte(data, pos, end, '\r');
        }
        if (nextLf < pos) {
            nextLf = findByte(data, pos, end, '\n');
        }
        const qsizetype lineEnd = std::min(nextCr, nextLf);
        list.lines_.push_back(Span{pos, lineEnd - pos});
        if (lineEnd == end) {
            break;
        }
        pos = lineEnd + 1;
        if (data[lineEnd] == '\r' && pos < end && data[pos] == '\n') {
            ++pos;
        }
    }
    return list;
}

LineList LineList::readFile(const QString& path) {
    return fromBytes(readWholeFile(path));
}

qsizetype LineList::writtenSize() const {
    qsizetype total = 0;
    for (const Span& s : lines_) {
        total += s.length + 2;
    }
    return total;
}

void LineList::appendTo(QByteArray& out) const {
    if (lines_.empty()) {
        return;
    }
    // Sized once, then filled with plain copies.
    const qsizetype start = out.size();
    out.resize(start + writtenSize());
    char* dest = out.data() + start;
    const char* source = bytes_.constData();
    for (const Span& s : lines_) {
        std::memcpy(dest, source + s.begin, static_cast<std::size_t>(s.length));
        dest += s.length;
        *dest++ = '\r';
        *dest++ = '\n';
    }
}

QByteArray LineList::toBytes() const {
    QByteArray out;
    appendTo(out);
    return out;
}

void LineList::writeFile(const QString& path) const {
    FileWriter writer(path);
    for (const Span& s : lines_) {
        writer.write(QByteArrayView(bytes_.constData() + s.begin, s.length));
        writer.write(QByteArrayView("\r\n", 2));
    }
    writer.finish();
}

}  // namespace brevolta
