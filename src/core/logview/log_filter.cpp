#include "core/logview/log_filter.h"

#include "core/base/large_buffer.h"
#include "core/base/parallel.h"
#include "core/text/line_scan.h"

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
                allShort_ = allShort_ && slot->size() <= kWord;
                shortTags_.push_back(ShortTag::of(*slot));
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
        if (!tags_.empty() && containsTag(line, line.size())) {
            return true;
        }
        for (const TextSearch& t : texts_) {
            if (t.foundIn(line)) {
                return true;
            }
        }
        return hasMagic_ && line.size() >= 3 && line[2] == magic_;
    }

    // The same for a line a scan found, whose '<' it knows, in a text of size bytes.
    bool passes(const char* data, qsizetype size, const ScannedLine& line) const {
        if (line.length() == 0) {
            return false;
        }
        const QByteArrayView text(data + line.start, line.length());
        if (!tags_.empty()) {
            if (line.far) {
                if (containsTag(text, size - line.start)) {
                    return true;
                }
            } else {
                bool found = false;
                line.forEachTag([&](qsizetype at) {
                    found = found ||
                            (size - at >= kWord && allShort_ ? shortTagAt(data + at, line.end - at)
                                                             : tagAt(data + at, line.end - at));
                });
                if (found) {
                    return true;
                }
            }
        }
        for (const TextSearch& t : texts_) {
            if (t.foundIn(text)) {
                return true;
            }
        }
        return hasMagic_ && text.size() >= 3 && text[2] == magic_;
    }

private:
    static constexpr qsizetype kWord = 8;

    // A tag slot of up to eight bytes as a word to compare eight bytes read at once with:
    // the tags of the game are five to eight bytes, and a call to memcmp for each of them at
    // every '<' of a log costs more than the scan that found the '<'.
    struct ShortTag {
        std::uint64_t word = 0;
        std::uint64_t mask = 0;
        qsizetype size = 0;

        static ShortTag of(const QByteArray& tag) {
            ShortTag t;
            t.size = std::min(tag.size(), kWord);
            const auto n = static_cast<std::size_t>(t.size);
            std::memcpy(&t.word, tag.constData(), n);
            std::memset(&t.mask, 0xFF, n);
            return t;
        }
    };

    // tagAt() for a p with eight bytes of the text from there, every tag slot short.
    bool shortTagAt(const char* p, qsizetype left) const {
        std::uint64_t bytes = 0;
        std::memcpy(&bytes, p, sizeof bytes);
        for (const ShortTag& tag : shortTags_) {
            if (tag.size <= left && (bytes & tag.mask) == tag.word) {
                return true;
            }
        }
        return false;
    }

    // Whether one of the tag slots starts at p, with left bytes of its line from there.
    bool tagAt(const char* p, qsizetype left) const {
        for (const QByteArray& tag : tags_) {
            if (tag.size() <= left &&
                std::memcmp(p, tag.constData(), static_cast<std::size_t>(tag.size())) == 0) {
                return true;
            }
        }
        return false;
    }

    // Whether a tag slot starts anywhere in the line; `readable` bytes may be read from its
    // start on (its own and those of the text after it).
    bool containsTag(QByteArrayView line, qsizetype readable) const {
        const char* const begin = line.data();
        const char* p = begin;
        const char* const end = p + line.size();
        while (p < end) {
            const void* found = std::memchr(p, '<', static_cast<std::size_t>(end - p));
            if (found == nullptr) {
                return false;
            }
            p = static_cast<const char*>(found);
            const qsizetype left = end - p;
            if (allShort_ && readable - (p - begin) >= kWord ? shortTagAt(p, left)
                                                             : tagAt(p, left)) {
                return true;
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
    std::vector<ShortTag> shortTags_;
    bool allShort_ = true;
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
    // Two passes over pieces of whole lines: the first scans them 64 bytes at a time, tests
    // every line and keeps where the passing ones lie, the second copies them to each
    // piece's own offset of a buffer sized exactly once. Passing lines that follow each other
    // with a CR LF between them are kept as one stretch, which is already their written form
    // and is copied whole.
    struct Stretch {
        qsizetype begin;
        qsizetype end;
    };
    struct Piece {
        std::vector<Stretch> kept;
        qsizetype bytes = 0;
        qsizetype lines = 0;
        qsizetype nul = -1;
    };
    const char* data = lineListBytes.data();
    const qsizetype size = lineListBytes.size();
    pieces = static_cast<int>(std::clamp<qsizetype>(pieces, 1, size));
    const std::vector<qsizetype> cuts = linePieceCuts(data, size, pieces);
    std::vector<Piece> scanned(static_cast<std::size_t>(pieces));
    runInParallel(pieces, [&](int i) {
        const auto index = static_cast<std::size_t>(i);
        Piece piece;
        piece.nul =
            scanLines<>(data, cuts[index], cuts[index + 1], size,
                        [&](const ScannedLine& line) BREVOLTA_INLINE_VISIT {
                            if (!matcher.passes(data, size, line)) {
                                return;
                            }
                            if (!piece.kept.empty() && piece.kept.back().end + 2 == line.start &&
                                data[line.start - 2] == '\r' && data[line.start - 1] == '\n') {
                                piece.kept.back().end = line.end;
                            } else {
                                piece.kept.push_back({line.start, line.end});
                            }
                            piece.bytes += line.length() + 2;
                            ++piece.lines;
                        });
        scanned[index] = std::move(piece);
    });
    // The text ends at the first NUL: the pieces after it keep nothing.
    std::size_t used = scanned.size();
    for (std::size_t i = 0; i < scanned.size(); ++i) {
        if (scanned[i].nul >= 0) {
            used = i + 1;
            break;
        }
    }
    std::vector<qsizetype> offset(used + 1, 0);
    for (std::size_t i = 0; i < used; ++i) {
        offset[i + 1] = offset[i] + scanned[i].bytes;
        result.passedCount += scanned[i].lines;
    }
    if (offset.back() == 0) {
        return result;
    }
    QByteArray& out = result.lineListBytes;
    out = largeBuffer(offset.back());
    runInParallel(static_cast<int>(used), [&](int piece) {
        const auto i = static_cast<std::size_t>(piece);
        char* p = out.data() + offset[i];
        for (const Stretch& s : scanned[i].kept) {
            std::memcpy(p, data + s.begin, static_cast<std::size_t>(s.end - s.begin));
            p += s.end - s.begin;
            *p++ = '\r';
            *p++ = '\n';
        }
        // What each piece holds goes as soon as it is copied.
        scanned[i].kept = std::vector<Stretch>();
    });
    return result;
}

}  // namespace brevolta
