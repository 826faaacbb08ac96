#include "core/logview/file_text_search.h"

#include "core/io/file_io.h"
#include "core/io/system_files.h"

#include <QScopeGuard>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace brevolta {

namespace {

// Bytes after the text of a piece that the scans may load (and ignore): 64-byte loads from
// the last place a match can start.
constexpr qsizetype kPad = 128;

inline std::uint8_t byteAt(const char* p, qsizetype i) {
    return static_cast<std::uint8_t>(p[i]);
}

// Finds the pattern's matches in a buffer. Candidates are the places where the first and the
// last byte of the pattern both fit (in either case where the case does not matter), 64 places
// at a time; only those are compared byte by byte.
class Finder {
public:
    explicit Finder(const SearchPattern& pattern)
        : needle_(pattern.needle().constData()), n_(pattern.length()), fold_(pattern.fold()) {
        fill(first_, firstCount_, byteAt(needle_, 0));
        fill(last_, lastCount_, byteAt(needle_, n_ - 1));
    }

    // Appends the starts of the matches that begin at or after from and end by limit, in
    // order, each beginning at or after the end of the one before. The buffer must be
    // readable kPad bytes past limit.
    void find(const char* text, qsizetype from, qsizetype limit,
              std::vector<qsizetype>& out) const {
#ifdef __SSE2__
        if (firstCount_ <= 2 && lastCount_ <= 2) {
            scan<2>(text, from, limit, out);
            return;
        }
        if (firstCount_ <= 4 && lastCount_ <= 4) {
            scan<4>(text, from, limit, out);
            return;
        }
#endif
        scanBytes(text, from, limit, out);
    }

private:
    // The bytes that fold to b: the bytes of its letter in each case, or b alone.
    void fill(std::array<std::uint8_t, 4>& bytes, int& count, std::uint8_t b) const {
        count = 0;
        for (int c = 0; c < 256; ++c) {
            const auto byte = static_cast<std::uint8_t>(c);
            const bool same = fold_ ? fold_[byte] == b : byte == b;
            if (same) {
                if (count < 4) {
                    bytes[static_cast<std::size_t>(count)] = byte;
                }
                ++count;
            }
        }
        // Unused places repeat the first, so every compare can be made.
        for (int i = std::min(count, 4); i < 4; ++i) {
            bytes[static_cast<std::size_t>(i)] = bytes[0];
        }
    }

    // Whether byte b can stand at place k of a match.
    bool fits(std::uint8_t b, qsizetype k) const {
        return (fold_ ? fold_[b] : b) == byteAt(needle_, k);
    }

    bool verify(const char* p) const {
        if (!fold_) {
            return std::memcmp(p, needle_, static_cast<std::size_t>(n_)) == 0;
        }
        for (qsizetype k = 1; k + 1 < n_; ++k) {
            if (fold_[byteAt(p, k)] != byteAt(needle_, k)) {
                return false;
            }
        }
        return true;
    }

    // One place at a time, where the compares of scan() cannot be made.
    void scanBytes(const char* text, qsizetype from, qsizetype limit,
                   std::vector<qsizetype>& out) const {
        for (qsizetype i = from; i <= limit - n_; ++i) {
            if (fits(byteAt(text, i), 0) && fits(byteAt(text, i + n_ - 1), n_ - 1) &&
                verify(text + i)) {
                out.push_back(i);
                i += n_ - 1;
            }
        }
    }

#ifdef __SSE2__
    template <int K>
    static __m128i matching(__m128i v, const __m128i (&bytes)[4]) {
        __m128i hit = _mm_cmpeq_epi8(v, bytes[0]);
        for (std::size_t i = 1; i < K; ++i) {
            hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, bytes[i]));
        }
        return hit;
    }

    template <int K>
    void scan(const char* text, qsizetype from, qsizetype limit,
              std::vector<qsizetype>& out) const {
        const qsizetype lastStart = limit - n_;
        qsizetype next = from;  // no match starts before the end of the one found last
        __m128i first[4];
        __m128i last[4];
        for (std::size_t k = 0; k < 4; ++k) {
            first[k] = _mm_set1_epi8(static_cast<char>(first_[k]));
            last[k] = _mm_set1_epi8(static_cast<char>(last_[k]));
        }
        const qsizetype lastOffset = n_ - 1;
        for (qsizetype i = from; i <= lastStart; i += 64) {
            std::uint64_t bits = 0;
            for (int block = 0; block < 4; ++block) {
                const char* p = text + i + qsizetype{16} * block;
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + lastOffset));
                const __m128i hit = _mm_and_si128(matching<K>(a, first), matching<K>(b, last));
                bits |= std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(hit))}
                        << (16 * block);
            }
            if (bits == 0) {
                continue;
            }
            if (lastStart - i < 63) {
                bits &= (std::uint64_t{1} << (lastStart - i + 1)) - 1;
            }
            for (; bits != 0; bits &= bits - 1) {
                const qsizetype pos = i + std::countr_zero(bits);
                if (pos >= next && verify(text + pos)) {
                    out.push_back(pos);
                    next = pos + n_;
                }
            }
        }
    }
#endif

    const char* needle_;
    qsizetype n_;
    const std::uint8_t* fold_;
    std::array<std::uint8_t, 4> first_{};
    std::array<std::uint8_t, 4> last_{};
    int firstCount_ = 0;
    int lastCount_ = 0;
};

// The CR and LF bytes of the 64 at p, bit i for byte i.
struct LineEndBits {
    std::uint64_t cr = 0;
    std::uint64_t lf = 0;

    explicit LineEndBits(const char* p) {
#ifdef __SSE2__
        const __m128i crs = _mm_set1_epi8('\r');
        const __m128i lfs = _mm_set1_epi8('\n');
        for (int block = 0; block < 4; ++block) {
            const __m128i v =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + qsizetype{16} * block));
            const int shift = 16 * block;
            cr |=
                std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, crs)))}
                << shift;
            lf |=
                std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lfs)))}
                << shift;
        }
#else
        for (int i = 0; i < 64; ++i) {
            cr |= std::uint64_t{p[i] == '\r'} << i;
            lf |= std::uint64_t{p[i] == '\n'} << i;
        }
#endif
    }
};

// Where the line-list rules put the lines of a text read in pieces: the number and the start
// of the line that holds `at`, every byte before `at` counted.
struct LineCursor {
    qint64 at = 0;
    qint64 number = 1;
    qint64 lineStart = 0;
    // The byte before `at` is a CR: an LF at `at` completes its CR LF and ends no line of its own.
    bool afterCr = false;

    // Counts the line ends of [at, to); buf holds the text from the offset base on.
    void advance(const char* buf, qint64 base, qint64 to) {
        qsizetype i = static_cast<qsizetype>(at - base);
        const qsizetype end = static_cast<qsizetype>(to - base);
        for (; end - i >= 64; i += 64) {
            const LineEndBits bits(buf + i);
            const std::uint64_t ends = bits.cr | bits.lf;
            if (ends == 0) {
                continue;
            }
            // An LF right after a CR ends the same line as that CR.
            const std::uint64_t lfAlone = bits.lf & ~((bits.cr << 1) | std::uint64_t{afterCr});
            number += std::popcount(bits.cr) + std::popcount(lfAlone);
            lineStart = base + i + 64 - std::countl_zero(ends);
            afterCr = (bits.cr >> 63) != 0;
        }
        for (; i < end; ++i) {
            const char c = buf[i];
            if (c == '\r' || (c == '\n' && !afterCr)) {
                ++number;
            }
            if (c == '\r' || c == '\n') {
                lineStart = base + i + 1;
            }
            afterCr = c == '\r';
        }
        at = std::max(at, to);
    }
};

// The first CR or LF in [from, to) of buf, or -1.
qsizetype firstLineEnd(const char* buf, qsizetype from, qsizetype to) {
    qsizetype i = from;
    for (; to - i >= 64; i += 64) {
        const LineEndBits bits(buf + i);
        if (const std::uint64_t ends = bits.cr | bits.lf; ends != 0) {
            return i + std::countr_zero(ends);
        }
    }
    for (; i < to; ++i) {
        if (buf[i] == '\r' || buf[i] == '\n') {
            return i;
        }
    }
    return -1;
}

// A line that holds a match and whose end is not found yet.
struct OpenLine {
    qint64 number;
    qint64 start;
    qint64 firstMatch;
    std::vector<qint64> matches;  // those that begin within the shown bytes of the first
    qsizetype matchCount = 0;
};

}  // namespace

bool canFindInLines(const SearchPattern& pattern) {
    if (!pattern.canMatch()) {
        return false;
    }
    // No line holds a line end, and the text ends at a NUL.
    const QByteArray& needle = pattern.needle();
    return !needle.contains('\r') && !needle.contains('\n') && !needle.contains('\0');
}

FileSearchResult searchText(const SearchPattern& pattern, qint64 size, const ReadAt& read,
                            MatchSink& sink, const FileSearchLimits& limits, SearchBuffer* buffer) {
    FileSearchResult result;
    if (size <= 0 || !canFindInLines(pattern)) {
        return result;
    }
    const Finder finder(pattern);
    const qsizetype n = pattern.length();
    const qsizetype keep = n - 1;
    const qsizetype piece = std::max<qsizetype>(limits.pieceBytes, 1);
    const qsizetype shown = std::max<qsizetype>(limits.shownBytes, n);
    // Not a thread_local buffer: with mingw-w64's emulated thread storage such an object's
    // destructor runs after its storage is freed, which corrupts the heap at every thread's end.
    SearchBuffer own;
    SearchBuffer& storage = buffer != nullptr ? *buffer : own;
    const auto needed = static_cast<std::size_t>(keep + piece + kPad);
    if (storage.size() < needed) {
        storage.assign(needed, '\0');
    }
    char* const buf = storage.data();

    LineCursor lines;
    std::optional<OpenLine> open;
    std::vector<qsizetype> found;
    qint64 base = 0;      // the offset in the text of buf[0]
    qsizetype carry = 0;  // bytes at the start of buf kept from the piece before
    qint64 readPos = 0;
    qint64 nextAllowed = 0;  // where the last match ended
    bool tracking = true;
    qsizetype valid = 0;

    // Hands the open line on, its end at lineEnd; its text comes from the buffer, or from the
    // file again where the line began in an earlier piece.
    auto close = [&](qint64 lineEnd) {
        OpenLine& o = *open;
        MatchedLine line;
        line.number = o.number;
        line.length = static_cast<qsizetype>(lineEnd - o.start);
        qint64 from = o.start;
        qint64 to = lineEnd;
        if (line.length > shown) {
            from = std::max(o.start, o.firstMatch - shown / 4);
            to = std::min(lineEnd, from + shown);
        }
        const auto bytes = static_cast<qsizetype>(to - from);
        if (from >= base && to <= base + valid) {
            line.text = QByteArray(buf + (from - base), bytes);
        } else {
            line.text.resize(bytes);
            const qsizetype got = read(line.text.data(), bytes, from);
            line.text.resize(std::max<qsizetype>(got, 0));
        }
        line.textStart = static_cast<qsizetype>(from - o.start);
        for (const qint64 m : o.matches) {
            if (m < to) {
                line.matches.push_back(static_cast<qsizetype>(m - o.start));
            }
        }
        line.matchCount = o.matchCount;
        open.reset();
        sink.lineFound(std::move(line));
    };

    bool ended = false;
    while (!ended) {
        const auto want = static_cast<qsizetype>(std::min<qint64>(piece, size - readPos));
        const qsizetype got = read(buf + carry, want, readPos);
        if (got < 0) {
            result.error = systemErrorReason(static_cast<int>(-got));
            return result;
        }
        valid = carry + got;
        ended = got < want || readPos + got >= size;
        if (const void* nul = std::memchr(buf + carry, '\0', static_cast<std::size_t>(got))) {
            valid = static_cast<const char*>(nul) - buf;
            ended = true;
        }
        // What the scans load past the text is never taken for it.
        std::memset(buf + valid, 0, static_cast<std::size_t>(kPad));

        found.clear();
        const auto from = static_cast<qsizetype>(std::max<qint64>(nextAllowed - base, 0));
        finder.find(buf, from, valid, found);
        result.matches += static_cast<qint64>(found.size());
        if (!found.empty()) {
            nextAllowed = base + found.back() + n;
        }

        if (tracking && !sink.wantsLines()) {
            tracking = false;
            open.reset();
        }
        if (tracking) {
            for (const qsizetype i : found) {
                const qint64 at = base + i;
                if (open) {
                    const qsizetype end =
                        firstLineEnd(buf, static_cast<qsizetype>(lines.at - base), i);
                    if (end >= 0) {
                        close(base + end);
                    }
                }
                lines.advance(buf, base, at);
                if (open) {
                    ++open->matchCount;
                    if (at < open->firstMatch + shown) {
                        open->matches.push_back(at);
                    }
                } else {
                    open = OpenLine{lines.number, lines.lineStart, at, {at}, 1};
                }
            }
            if (open) {
                const qsizetype end =
                    firstLineEnd(buf, static_cast<qsizetype>(lines.at - base), valid);
                if (end >= 0) {
                    close(base + end);
                } else if (ended) {
                    close(base + valid);
                }
            }
            lines.advance(buf, base, base + valid);
        }

        result.bytesRead += got;
        readPos += got;
        if (!sink.pieceDone(got, result.matches)) {
            result.stopped = !ended;
            return result;
        }
        carry = std::min(keep, valid);
        std::memmove(buf, buf + valid - carry, static_cast<std::size_t>(carry));
        base += valid - carry;
    }
    return result;
}

FileSearchResult searchFile(const QByteArray& nativePath, const SearchPattern& pattern,
                            MatchSink& sink, const FileSearchLimits& limits, SearchBuffer* buffer) {
    FileSearchResult result;
    auto failed = [&](int errnoValue) {
        result.error = cannotOpenFileMessage(
            nativePathText(nativePath),
            errnoValue != 0 ? systemErrorReason(errnoValue) : QStringLiteral("Not a regular file"));
        return result;
    };
    // The reasons a click on the file in the tree gives.
    const int fd = openForReading(nativePath);
    if (fd < 0) {
        return failed(lastSystemError());
    }
    const auto closeFd = qScopeGuard([fd] { closeFile(fd); });
    os::FileStatus st;
    if (!os::status(fd, st)) {
        return failed(lastSystemError());
    }
    if (st.kind == os::Kind::Folder) {
        return failed(os::folderError());
    }
    if (st.kind != os::Kind::Regular) {
        return failed(0);
    }
    result = searchText(
        pattern, static_cast<qint64>(st.size),
        [fd](char* into, qsizetype bytes, qint64 offset) {
            return readInto(fd, into, bytes, static_cast<qsizetype>(offset));
        },
        sink, limits, buffer);
    if (!result.error.isEmpty()) {
        result.error = cannotOpenFileMessage(nativePathText(nativePath), result.error);
    }
    return result;
}

}  // namespace brevolta
