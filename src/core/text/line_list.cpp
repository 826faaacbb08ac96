#include "core/text/line_list.h"

#include "core/base/large_buffer.h"
#include "core/base/parallel.h"
#include "core/io/file_io.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace brevolta {

namespace {

// What the first pass learns about one piece of the text: it counts CRs, LFs and the LFs
// that follow a CR; every CR ends a line, and so does every other LF.
struct PieceScan {
    qsizetype crs = 0;
    qsizetype lfs = 0;
    qsizetype crLfs = 0;
    qsizetype lastBreak = -1;  // the last CR or LF in the piece
    qsizetype nul = -1;        // the first NUL in the piece; the piece was scanned up to it

    qsizetype lineEnds() const { return crs + lfs - crLfs; }
};

// Set bits of a 16-bit mask, by table: without POPCNT in the target the builtin becomes
// a library call, which would cost more than the scan itself.
constexpr std::array<std::uint8_t, 256> makeBitCounts() {
    std::array<std::uint8_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        t[i] = static_cast<std::uint8_t>((i & 1) + t[i / 2]);
    }
    return t;
}
constexpr std::array<std::uint8_t, 256> kBitCounts = makeBitCounts();

inline int popCount(unsigned v) {
    return kBitCounts[v & 0xFF] + kBitCounts[(v >> 8) & 0xFF];
}

// Counts the line ends of [from, to) and finds the first NUL there.
PieceScan scanPiece(const char* data, qsizetype from, qsizetype to) {
    PieceScan scan;
    qsizetype p = from;
    bool afterCr = from > 0 && data[from - 1] == '\r';
    for (; p + kBreakBlock <= to; p += kBreakBlock) {
        BreakMasks m = breakMasks(data + p);
        if (m.nul != 0) {
            // The text ends here: what lies at and after the NUL is not looked at.
            const int at = std::countr_zero(m.nul);
            const unsigned keep = (1u << at) - 1;
            m.cr &= keep;
            m.lf &= keep;
            scan.nul = p + at;
        }
        const unsigned crLfMask = m.lf & ((m.cr << 1) | (afterCr ? 1u : 0u));
        scan.crs += popCount(m.cr);
        scan.lfs += popCount(m.lf);
        scan.crLfs += popCount(crLfMask);
        if ((m.cr | m.lf) != 0) {
            scan.lastBreak = p + 31 - std::countl_zero(m.cr | m.lf);
        }
        if (scan.nul >= 0) {
            return scan;
        }
        afterCr = (m.cr & 0x8000u) != 0;
    }
    for (; p < to; ++p) {
        const char c = data[p];
        if (c == '\0') {
            scan.nul = p;
            return scan;
        }
        if (c == '\r') {
            ++scan.crs;
            scan.lastBreak = p;
        } else if (c == '\n') {
            ++scan.lfs;
            scan.crLfs += afterCr ? 1 : 0;
            scan.lastBreak = p;
        }
        afterCr = c == '\r';
    }
    return scan;
}

}  // namespace

LineList LineList::fromBytes(QByteArray bytes) {
    const qsizetype size = bytes.size();
    return fromBytes(std::move(bytes), parallelPieces(size));
}

LineList LineList::fromBytes(QByteArray bytes, int pieces) {
    LineList list;
    list.bytes_ = std::move(bytes);
    const char* data = list.bytes_.constData();
    const qsizetype size = list.bytes_.size();
    if (size == 0) {
        return list;
    }
    pieces = static_cast<int>(std::clamp<qsizetype>(pieces, 1, size));

    // Two passes over even pieces of the text: count the line ends of each piece, then let
    // every piece write its lines into its own part of the index. A line end is told from
    // the bytes around it alone, so the pieces need not start at a line.
    std::vector<PieceScan> scans(static_cast<std::size_t>(pieces));
    runInParallel(pieces, [&](int i) {
        scans[static_cast<std::size_t>(i)] =
            scanPiece(data, pieceStart(size, i, pieces), pieceStart(size, i + 1, pieces));
    });

    // The text ends at its first NUL: the pieces after it do not count.
    qsizetype end = size;
    for (std::size_t i = 0; i < scans.size(); ++i) {
        if (scans[i].nul >= 0) {
            end = scans[i].nul;
            scans.resize(i + 1);
            break;
        }
    }
    std::vector<qsizetype> firstLine(scans.size());
    std::vector<qsizetype> firstStart(scans.size());
    qsizetype count = 0;
    qsizetype lineStart = 0;
    qsizetype crs = 0;
    qsizetype lfs = 0;
    qsizetype crLfs = 0;
    for (std::size_t i = 0; i < scans.size(); ++i) {
        firstLine[i] = count;
        firstStart[i] = lineStart;
        count += scans[i].lineEnds();
        if (scans[i].lastBreak >= 0) {
            lineStart = scans[i].lastBreak + 1;
        }
        crs += scans[i].crs;
        lfs += scans[i].lfs;
        crLfs += scans[i].crLfs;
    }
    // The text after the last line end is one more line; a line end at the very end adds none.
    const bool lastLineOpen = lineStart < end;
    list.lines_.resize(static_cast<std::size_t>(count + (lastLineOpen ? 1 : 0)));

    Span* spans = list.lines_.data();
    runInParallel(static_cast<int>(scans.size()), [&](int i) {
        const auto piece = static_cast<std::size_t>(i);
        Span* out = spans + firstLine[piece];
        qsizetype start = firstStart[piece];
        const qsizetype to = std::min(pieceStart(size, i + 1, pieces), end);
        forEachBreakByte(data, pieceStart(size, i, pieces), to, [&](qsizetype p) {
            if (data[p] == '\n' && p > 0 && data[p - 1] == '\r') {
                start = p + 1;  // the LF of a CR LF
                return;
            }
            *out++ = Span{start, p - start};
            start = p + 1;
        });
    });
    if (lastLineOpen) {
        list.lines_.back() = Span{lineStart, end - lineStart};
    }
    // Already in the written form: every line end is a CR LF, nothing follows the last one
    // and there is no NUL.
    list.canonical_ = crs == crLfs && lfs == crLfs && !lastLineOpen && end == size;
    return list;
}

namespace {

// The written form, byte by byte: a CR that no LF follows and an LF that no CR comes before
// each end a line of their own and are written as CR LF, one byte more; every other byte,
// the CR LF pairs included, is written as it stands. So each piece of the text is written
// on its own once the bytes around it are known, whatever lines it cuts.

// Whether the 64 bytes at p hold a lone CR or LF, or a NUL; the bytes just before and after
// them are read too. A text with CR LF line ends has none in nearly every chunk, so the
// chunks are tested whole and only the few that do are looked at byte by byte.
inline bool oddChunk(const char* p) {
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    __m128i odd = _mm_setzero_si128();
    for (int block = 0; block < 4; ++block) {
        const char* b = p + qsizetype{16} * block;
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b - 1));
        const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 1));
        const __m128i loneLf = _mm_andnot_si128(_mm_cmpeq_epi8(before, cr), _mm_cmpeq_epi8(v, lf));
        const __m128i loneCr = _mm_andnot_si128(_mm_cmpeq_epi8(after, lf), _mm_cmpeq_epi8(v, cr));
        odd = _mm_or_si128(odd, _mm_or_si128(_mm_or_si128(loneLf, loneCr),
                                             _mm_cmpeq_epi8(v, _mm_setzero_si128())));
    }
    return _mm_movemask_epi8(odd) != 0;
#else
    (void)p;
    return true;
#endif
}

struct FormScan {
    std::vector<qsizetype> lone;  // the lone CRs and LFs, each written as CR LF
    qsizetype nul = -1;           // the first NUL in the piece; the piece was scanned up to it
};

// Scans [from, to) of a text of size bytes.
FormScan scanForm(const char* data, qsizetype from, qsizetype to, qsizetype size) {
    FormScan scan;
    // Byte by byte over [p, stop); false at a NUL, where the text ends.
    auto exact = [&](qsizetype p, qsizetype stop) {
        for (; p < stop; ++p) {
            const char c = data[p];
            if (c == '\0') {
                scan.nul = p;
                return false;
            }
            if ((c == '\r' && !(p + 1 < size && data[p + 1] == '\n')) ||
                (c == '\n' && !(p > 0 && data[p - 1] == '\r'))) {
                scan.lone.push_back(p);
            }
        }
        return true;
    };
    qsizetype p = from;
    if (p == 0) {
        // The first byte has none before it.
        if (!exact(0, std::min<qsizetype>(1, to))) {
            return scan;
        }
        p = 1;
    }
    for (; p + 64 <= to && p + 65 <= size; p += 64) {
        if (oddChunk(data + p) && !exact(p, p + 64)) {
            return scan;
        }
    }
    exact(p, to);
    return scan;
}

// Writes the form of [from, to) to out, the lone line ends as the scan found them.
void writeForm(const char* data, qsizetype from, qsizetype to, const FormScan& scan, char* out) {
    qsizetype run = from;
    for (const qsizetype at : scan.lone) {
        std::memcpy(out, data + run, static_cast<std::size_t>(at - run));
        out += at - run;
        *out++ = '\r';
        *out++ = '\n';
        run = at + 1;
    }
    std::memcpy(out, data + run, static_cast<std::size_t>(to - run));
}

}  // namespace

QByteArray writtenLineList(QByteArray bytes) {
    const qsizetype size = bytes.size();
    return writtenLineList(std::move(bytes), parallelPieces(size));
}

QByteArray writtenLineList(QByteArray bytes, int pieces) {
    const qsizetype size = bytes.size();
    if (size == 0) {
        return bytes;
    }
    const char* data = bytes.constData();
    pieces = static_cast<int>(std::clamp<qsizetype>(pieces, 1, size));
    std::vector<FormScan> scans(static_cast<std::size_t>(pieces));
    runInParallel(pieces, [&](int i) {
        scans[static_cast<std::size_t>(i)] =
            scanForm(data, pieceStart(size, i, pieces), pieceStart(size, i + 1, pieces), size);
    });
    // The text ends at its first NUL: the pieces after it do not count.
    qsizetype end = size;
    std::vector<qsizetype> offset(1, 0);
    for (const auto& scan : scans) {
        offset.push_back(offset.back() + static_cast<qsizetype>(scan.lone.size()));
        if (scan.nul >= 0) {
            end = scan.nul;
            break;
        }
    }
    const int used = static_cast<int>(offset.size()) - 1;
    const bool lastLineOpen = end > 0 && data[end - 1] != '\r' && data[end - 1] != '\n';
    if (offset.back() == 0 && end == size && !lastLineOpen) {
        return bytes;
    }
    QByteArray out = largeBuffer(end + offset.back() + (lastLineOpen ? 2 : 0));
    char* dest = out.data();
    runInParallel(used, [&](int i) {
        const auto piece = static_cast<std::size_t>(i);
        const qsizetype from = pieceStart(size, i, pieces);
        const qsizetype to = std::min(pieceStart(size, i + 1, pieces), end);
        writeForm(data, from, to, scans[piece], dest + from + offset[piece]);
    });
    if (lastLineOpen) {
        dest[out.size() - 2] = '\r';
        dest[out.size() - 1] = '\n';
    }
    // Its buffer takes the next stage's output.
    recycleLargeBuffer(std::move(bytes));
    return out;
}

LineList LineList::readFile(const QString& path) {
    return fromBytes(readWholeFile(path));
}

LineList LineList::readFile(const QByteArray& nativePath) {
    return fromBytes(readWholeFile(nativePath));
}

qsizetype LineList::writtenSize() const {
    if (canonical_) {
        return bytes_.size();
    }
    qsizetype total = 0;
    for (const Span& s : lines_) {
        total += s.length + 2;
    }
    return total;
}

void LineList::writeRange(char* dest, std::size_t first, std::size_t last) const {
    // Lines that end in CR LF in the source are written exactly as they stand there, so a
    // run of them is one copy; only the other line ends break the run.
    const char* source = bytes_.constData();
    const std::size_t count = lines_.size();
    const qsizetype sourceSize = bytes_.size();
    qsizetype runStart = first < last ? lines_[first].begin : 0;
    qsizetype runEnd = runStart;
    for (std::size_t i = first; i < last; ++i) {
        const Span& s = lines_[i];
        const qsizetype lineEnd = s.begin + s.length;
        const bool endsInCrLf = i + 1 < count
                                    ? lines_[i + 1].begin == lineEnd + 2
                                    : lineEnd + 2 <= sourceSize && source[lineEnd] == '\r' &&
                                          source[lineEnd + 1] == '\n';
        if (endsInCrLf) {
            runEnd = lineEnd + 2;
            continue;
        }
        const auto n = static_cast<std::size_t>(lineEnd - runStart);
        std::memcpy(dest, source + runStart, n);
        dest += n;
        *dest++ = '\r';
        *dest++ = '\n';
        runStart = runEnd = i + 1 < count ? lines_[i + 1].begin : lineEnd;
    }
    std::memcpy(dest, source + runStart, static_cast<std::size_t>(runEnd - runStart));
}

void LineList::appendTo(QByteArray& out) const {
    if (lines_.empty()) {
        return;
    }
    out.append(toBytes());
}

QByteArray LineList::toBytes() const {
    if (canonical_) {
        return bytes_;
    }
    if (lines_.empty()) {
        return {};
    }
    // Even pieces of the list, each written at its own offset of a buffer sized once.
    const int pieces = static_cast<int>(
        std::min<qsizetype>(parallelPieces(bytes_.size()), static_cast<qsizetype>(lines_.size())));
    std::vector<std::size_t> firstLine(static_cast<std::size_t>(pieces) + 1);
    std::vector<qsizetype> offset(static_cast<std::size_t>(pieces) + 1);
    for (int i = 0; i <= pieces; ++i) {
        firstLine[static_cast<std::size_t>(i)] =
            static_cast<std::size_t>(pieceStart(static_cast<qsizetype>(lines_.size()), i, pieces));
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(pieces); ++i) {
        qsizetype written = 0;
        for (std::size_t line = firstLine[i]; line < firstLine[i + 1]; ++line) {
            written += lines_[line].length + 2;
        }
        offset[i + 1] = offset[i] + written;
    }
    QByteArray out = largeBuffer(offset.back());
    char* dest = out.data();
    runInParallel(pieces, [&](int i) {
        const auto piece = static_cast<std::size_t>(i);
        writeRange(dest + offset[piece], firstLine[piece], firstLine[piece + 1]);
    });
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
