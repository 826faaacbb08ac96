#pragma once

#include <QtGlobal>

#include <bit>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace brevolta {

// The bytes a line-list scan looks for, found 16 at a time: bit i of each mask is set when
// byte i of the block is that byte. SSE2 where the target has it (every x86-64), a plain
// branch-free loop elsewhere.
struct BreakMasks {
    unsigned cr;
    unsigned lf;
    unsigned nul;
};

inline constexpr qsizetype kBreakBlock = 16;

// The masks of the 16 bytes at p.
inline BreakMasks breakMasks(const char* p) {
#ifdef __SSE2__
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return {static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')))),
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')))),
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())))};
#else
    BreakMasks m{0, 0, 0};
    for (int i = 0; i < 16; ++i) {
        const unsigned bit = 1u << i;
        m.cr |= p[i] == '\r' ? bit : 0u;
        m.lf |= p[i] == '\n' ? bit : 0u;
        m.nul |= p[i] == '\0' ? bit : 0u;
    }
    return m;
#endif
}

// Calls fn(p) for every CR and LF at p in [from, to), in order; 16 bytes at a time.
template <typename Fn>
inline void forEachBreakByte(const char* data, qsizetype from, qsizetype to, Fn&& fn) {
    qsizetype p = from;
    for (; p + kBreakBlock <= to; p += kBreakBlock) {
        const BreakMasks m = breakMasks(data + p);
        unsigned mask = m.cr | m.lf;
        while (mask != 0) {
            fn(p + std::countr_zero(mask));
            mask &= mask - 1;
        }
    }
    for (; p < to; ++p) {
        if (data[p] == '\r' || data[p] == '\n') {
            fn(p);
        }
    }
}

}  // namespace brevolta
