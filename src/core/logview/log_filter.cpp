#include "core/logview/log_filter.h"

#include "core/base/large_buffer.h"
#include "core/base/parallel.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace brevolta {

namespace {

// The filter slots turned into something that tests a line in one pass: the tag slots
// (texts starting with '<') are compared at every '<' that memchr finds, any other text
// (the custom one) gets a searcher built once.
class LineMatcher {
public:
    explicit LineMatcher(const FilterSlots& slots) {
        texts_.reserve(8);
        for (const QByteArray* slot : {&slots.clan, &slots.privat, &slots.say, &slots.war,
                                       &slots.system, &slots.info, &slots.group, &slots.custom}) {
            if (slot->isEmpty()) {
                continue;
            }
            if (slot->front() == '<') {
                tags_.push_back(*slot);
            } else {
                texts_.emplace_back(*slot);
            }
        }
        if (slots.magic.size() == 1) {
            magic_ = slots.magic.front();
            hasMagic_ = true;
        }
    }

    bool matchesNothing() const { return tags_.empty() && texts_.empty() && !hasMagic_; }

    bool passes(QByteArrayView line) const {
        // Every slot text is non-empty and magic needs a third byte: an empty line never
        // passes.
        if (line.isEmpty()) {
            return false;
        }
        if (!tags_.empty() && containsTag(line)) {
            return true;
        }
        for (const TextSearch& t : texts_) {
            if (t.foundIn(line)) {
                return true;
            }
        }
        return hasMagic_ && line.size() >= 3 && line[2] == magic_;
    }

private:
    bool containsTag(QByteArrayView line) const {
        const char* p = line.data();
        const char* const end = p + line.size();
        while (p < end) {
            const void* found = std::memchr(p, '<', static_cast<std::size_t>(end - p));
            if (found == nullptr) {
                return false;
            }
            p = static_cast<const char*>(found);
            const qsizetype left = end - p;
            for (const QByteArray& tag : tags_) {
                if (tag.size() <= left &&
                    std::memcmp(p, tag.constData(), static_cast<std::size_t>(tag.size())) == 0) {
                    return true;
                }
            }
            ++p;
        }
        return false;
    }

    class TextSearch {
    public:
        explicit TextSearch(const QByteArray& needle)
            : needle_(needle),
              searcher_(needle_.constData(), needle_.constData() + needle_.size()) {}
        TextSearch(const TextSearch& other) : TextSearch(other.needle_) {}
        TextSearch& operator=(const TextSearch&) = delete;

        bool foundIn(QByteArrayView line) const {
            if (needle_.size() == 1) {
                return std::memchr(line.data(), needle_.front(),
                                   static_cast<std::size_t>(line.size())) != nullptr;
            }
            if (line.size() < needle_.size()) {
                return false;
            }
            const char* const end = line.data() + line.size();
            return searcher_(line.data(), end).first != end;
        }

    private:
        QByteArray needle_;
        std::boyer_moore_horspool_searcher<const char*> searcher_;
    };

    std::vector<QByteArray> tags_;
    std::vector<TextSearch> texts_;
    char magic_ = 0;
    bool hasMagic_ = false;
};

}  // namespace

bool linePasses(QByteArrayView line, const FilterSlots& slots) {
    return LineMatcher(slots).passes(line);
}

FilterResult filterLines(const LineList& lines, const FilterSlots& slots) {
    return filterLines(lines, slots, parallelPieces(lines.writtenSize()));
}

FilterResult filterLines(const LineList& lines, const FilterSlots& slots, int pieces) {
    FilterResult result;
    const LineMatcher matcher(slots);
    if (matcher.matchesNothing() || lines.isEmpty()) {
        return result;
    }
    // Two passes over even pieces of the lines, on several threads for a large list: the
    // first tests every line and measures what passes, the second copies each piece's
    // passing lines to its own offset of a buffer sized exactly once.
    const qsizetype n = lines.size();
    pieces = static_cast<int>(std::clamp<qsizetype>(pieces, 1, n));
    std::vector<std::uint8_t> passed(static_cast<std::size_t>(n));
    std::vector<qsizetype> pieceBytes(static_cast<std::size_t>(pieces));
    std::vector<qsizetype> pieceLines(static_cast<std::size_t>(pieces));
    runInParallel(pieces, [&](int piece) {
        qsizetype bytes = 0;
        qsizetype count = 0;
        for (qsizetype i = pieceStart(n, piece, pieces); i < pieceStart(n, piece + 1, pieces);
             ++i) {
            const QByteArrayView line = lines.at(i);
            const bool passes = matcher.passes(line);
            passed[static_cast<std::size_t>(i)] = passes ? 1 : 0;
            if (passes) {
                bytes += line.size() + 2;
                ++count;
            }
        }
        pieceBytes[static_cast<std::size_t>(piece)] = bytes;
        pieceLines[static_cast<std::size_t>(piece)] = count;
    });
    std::vector<qsizetype> offset(static_cast<std::size_t>(pieces) + 1, 0);
    for (std::size_t i = 0; i < pieceBytes.size(); ++i) {
        offset[i + 1] = offset[i] + pieceBytes[i];
        result.passedCount += pieceLines[i];
    }
    if (offset.back() == 0) {
        return result;
    }
    QByteArray& out = result.lineListBytes;
    out = largeBuffer(offset.back());
    runInParallel(pieces, [&](int piece) {
        char* p = out.data() + offset[static_cast<std::size_t>(piece)];
        for (qsizetype i = pieceStart(n, piece, pieces); i < pieceStart(n, piece + 1, pieces);
             ++i) {
            if (passed[static_cast<std::size_t>(i)] == 0) {
                continue;
            }
            const QByteArrayView line = lines.at(i);
            std::memcpy(p, line.data(), static_cast<std::size_t>(line.size()));
            p += line.size();
            *p++ = '\r';
            *p++ = '\n';
        }
    });
    return result;
}

FilterResult filterLines(QByteArrayView lineListBytes, const FilterSlots& slots) {
    return filterLines(lineListBytes, slots, parallelPieces(lineListBytes.size()));
}

FilterResult filterLines(QByteArrayView lineListBytes, const FilterSlots& slots, int pieces) {
    FilterResult result;
    const LineMatcher matcher(slots);
    if (matcher.matchesNothing() || lineListBytes.isEmpty()) {
        return result;
    }
    // Two passes over pieces of whole lines: the first tests every line and keeps where the
    // passing ones lie, the second copies them to each piece's own offset of a buffer sized
    // exactly once. Passing lines that follow each other with a CR LF between them are kept
    // as one stretch, which is already their written form and is copied whole.
    struct Stretch {
        qsizetype begin;
        qsizetype end;
    };
    const char* data = lineListBytes.data();
    const LinePieces walk(lineListBytes, pieces);
    const auto count = static_cast<std::size_t>(walk.count());
    std::vector<std::vector<Stretch>> kept(count);
    std::vector<qsizetype> pieceBytes(count);
    std::vector<qsizetype> pieceLines(count);
    runInParallel(walk.count(), [&](int piece) {
        std::vector<Stretch> stretches;
        qsizetype bytes = 0;
        qsizetype lines = 0;
        walk.forEachLine(piece, [&](QByteArrayView line) {
            if (!matcher.passes(line)) {
                return;
            }
            const qsizetype begin = line.data() - data;
            const qsizetype end = begin + line.size();
            if (!stretches.empty() && stretches.back().end + 2 == begin &&
                data[begin - 2] == '\r' && data[begin - 1] == '\n') {
                stretches.back().end = end;
            } else {
                stretches.push_back({begin, end});
            }
            bytes += line.size() + 2;
            ++lines;
        });
        kept[static_cast<std::size_t>(piece)] = std::move(stretches);
        pieceBytes[static_cast<std::size_t>(piece)] = bytes;
        pieceLines[static_cast<std::size_t>(piece)] = lines;
    });
    std::vector<qsizetype> offset(count + 1, 0);
    for (std::size_t i = 0; i < count; ++i) {
        offset[i + 1] = offset[i] + pieceBytes[i];
        result.passedCount += pieceLines[i];
    }
    if (offset.back() == 0) {
        return result;
    }
    QByteArray& out = result.lineListBytes;
    out = largeBuffer(offset.back());
    runInParallel(walk.count(), [&](int piece) {
        const auto i = static_cast<std::size_t>(piece);
        char* p = out.data() + offset[i];
        for (const Stretch& s : kept[i]) {
            std::memcpy(p, data + s.begin, static_cast<std::size_t>(s.end - s.begin));
            p += s.end - s.begin;
            *p++ = '\r';
            *p++ = '\n';
        }
        // What each piece holds goes as soon as it is copied.
        kept[i] = std::vector<Stretch>();
    });
    return result;
}

}  // namespace brevolta
