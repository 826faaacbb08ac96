#pragma once

#include "core/text/byte_masks.h"

#include <QtGlobal>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

namespace brevolta {

// One line of a text as scanLines() found it: where it lies, how long its line end is (0 to
// 2 bytes), whether it holds one of the scan's rare bytes, and where its '<' are.
struct ScannedLine {
    qsizetype start;
    qsizetype end;
    int endLength;
    bool rare;

    // The '<' of a line that started at most one chunk before the one it ends in lie in
    // these two masks; a longer line has to be searched itself (far is true).
    std::uint64_t tagsBefore;  // of the chunk at chunk - kMaskChunk
    std::uint64_t tags;        // of the chunk at chunk
    qsizetype chunk;
    bool far;

    qsizetype length() const { return end - start; }

    // Calls fn(position) for every '<' of the line, in order; the line must not be far.
    template <typename Fn>
    void forEachTag(Fn&& fn) const {
        auto walk = [&](std::uint64_t bits, qsizetype base) {
            for (; bits != 0; bits &= bits - 1) {
                fn(base + std::countr_zero(bits));
            }
        };
        if (start < chunk) {
            walk(tagsBefore & bitsBetween(start - (chunk - kMaskChunk), kMaskChunk),
                 chunk - kMaskChunk);
        }
        walk(tags & bitsBetween(start - chunk, end - chunk), chunk);
    }
};

// Put after the parameters of a lambda that scanLines() calls for every line: inlined into
// the scan, the visitor reads the line from registers; called, it reads back from the stack
// what the scan had just written there, which stalls the load once a line, and a tenth of a
// filter's time went to that.
#if defined(__GNUC__) || defined(__clang__)
#define BREVOLTA_INLINE_VISIT __attribute__((always_inline))
#else
#define BREVOLTA_INLINE_VISIT
#endif

// Walks the lines of [from, to) of a text of size bytes by the line-list rules, 64 bytes at
// a time: line ends, '<' and the Rare bytes are found by one pass of compares, and no byte is
// tested on its own. from must be where a line starts, and so must to unless it is the end.
// The text ends at its first NUL; returns where that is in [from, to), or -1.
template <char... Rare, typename Visit>
qsizetype scanLines(const char* data, qsizetype from, qsizetype to, qsizetype size, Visit&& visit) {
    using Chunk = ByteClasses<ByteClass<'\r', '\n'>, ByteClass<'<'>, ByteClass<Rare..., '\0'>>;
    qsizetype lineStart = from;
    qsizetype lastRare = -1;
    qsizetype lfToSkip = -1;  // the LF of a CR LF whose CR ended a line
    qsizetype end = to;
    qsizetype nul = -1;
    std::uint64_t tags = 0;
    std::uint64_t tagsBefore = 0;
    qsizetype p = from;
    for (; p < end; p += kMaskChunk) {
        tagsBefore = tags;
        const qsizetype n = std::min(kMaskChunk, end - p);
        const Chunk chunk = n == kMaskChunk ? Chunk(data + p) : Chunk(data + p, n);
        std::uint64_t breaks = chunk.a;
        tags = chunk.b;
        std::uint64_t rare = chunk.c;
        if (rare != 0) {
            const std::uint64_t nuls =
                n == kMaskChunk ? byteMask64<'\0'>(data + p) : byteMaskShort<'\0'>(data + p, n);
            rare &= ~nuls;
            if (nuls != 0) {
                const std::uint64_t keep = bitsBetween(0, std::countr_zero(nuls));
                breaks &= keep;
                tags &= keep;
                rare &= keep;
                end = p + std::countr_zero(nuls);
                nul = end;
            }
        }
        for (; breaks != 0; breaks &= breaks - 1) {
            const qsizetype q = p + std::countr_zero(breaks);
            if (q == lfToSkip) {
                continue;
            }
            int endLength = 1;
            if (data[q] == '\r' && q + 1 < size && data[q + 1] == '\n') {
                endLength = 2;
                lfToSkip = q + 1;
            }
            const bool lineRare =
                lastRare >= lineStart || (rare & bitsBetween(lineStart - p, q - p)) != 0;
            visit(ScannedLine{lineStart, q, endLength, lineRare, tagsBefore, tags, p,
                              lineStart < p - kMaskChunk});
            lineStart = q + endLength;
        }
        if (rare != 0) {
            lastRare = p + 63 - std::countl_zero(rare);
        }
    }
    // Only where the text ends can a line end without a line end; the last chunk scanned
    // holds its end.
    if (lineStart < end) {
        const qsizetype last = p - kMaskChunk;
        visit(ScannedLine{lineStart, end, 0, lastRare >= lineStart, tagsBefore, tags, last,
                          lineStart < last - kMaskChunk});
    }
    return nul;
}

// Where each of `pieces` pieces of a text starts: the first line that starts at or after an
// even cut, the text taken whole (a NUL is found by the scan of its piece).
std::vector<qsizetype> linePieceCuts(const char* data, qsizetype size, int pieces);

}  // namespace brevolta
