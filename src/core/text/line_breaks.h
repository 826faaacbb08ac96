#pragma once

#include <QtGlobal>

#include <bit>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace brevolta {

// Calls fn(p) for every CR and LF at p in [from, to), in order; 16 bytes at a time.
template <typename Fn>
inline void forEachBreakByte(const char* data, qsizetype from, qsizetype to, Fn&& fn) {
    qsizetype p = from;
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; p + 16 <= to; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + p));
        auto mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
        while (mask != 0) {
            fn(p + std::countr_zero(mask));
            mask &= mask - 1;
        }
    }
#endif
    for (; p < to; ++p) {
        if (data[p] == '\r' || data[p] == '\n') {
            fn(p);
        }
    }
}

}  // namespace brevolta
