#pragma once

#include <QtGlobal>

#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace brevolta {

// Scans that look for a few byte values go 64 bytes at a time: one bit per byte, bit i for
// byte i, so the bytes found are walked with bit scans and no byte is tested on its own.
inline constexpr qsizetype kMaskChunk = 64;

// The bytes of the 64 at p that are one of Bytes. SSE2 compares where the target has them
// (every x86-64), a plain loop without branches elsewhere.
template <char... Bytes>
inline std::uint64_t byteMask64(const char* p) {
    std::uint64_t mask = 0;
#ifdef __SSE2__
    for (int block = 0; block < 4; ++block) {
        const __m128i v =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + qsizetype{16} * block));
        __m128i hit = _mm_setzero_si128();
        ((hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8(Bytes)))), ...);
        const auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(hit));
        mask |= std::uint64_t{bits} << (16 * block);
    }
#else
    for (int i = 0; i < 64; ++i) {
        const bool hit = ((p[i] == Bytes) || ...);
        mask |= std::uint64_t{hit} << i;
    }
#endif
    return mask;
}

// The same for the n bytes at p, fewer than 64; the bits from n on are 0.
template <char... Bytes>
inline std::uint64_t byteMaskShort(const char* p, qsizetype n) {
    std::uint64_t mask = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const bool hit = ((p[i] == Bytes) || ...);
        mask |= std::uint64_t{hit} << i;
    }
    return mask;
}

// Three classes of bytes in one pass over the 64 at p.
template <typename A, typename B, typename C>
struct ByteClasses;

template <char... Bytes>
struct ByteClass {};

template <char... A, char... B, char... C>
struct ByteClasses<ByteClass<A...>, ByteClass<B...>, ByteClass<C...>> {
    std::uint64_t a = 0, b = 0, c = 0;

    explicit ByteClasses(const char* p) {
#ifdef __SSE2__
        auto block = [&](int i) {
            const __m128i v =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + qsizetype{16} * i));
            __m128i ha = _mm_setzero_si128(), hb = _mm_setzero_si128(), hc = _mm_setzero_si128();
            ((ha = _mm_or_si128(ha, _mm_cmpeq_epi8(v, _mm_set1_epi8(A)))), ...);
            ((hb = _mm_or_si128(hb, _mm_cmpeq_epi8(v, _mm_set1_epi8(B)))), ...);
            ((hc = _mm_or_si128(hc, _mm_cmpeq_epi8(v, _mm_set1_epi8(C)))), ...);
            const int shift = 16 * i;
            a |= std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(ha))} << shift;
            b |= std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(hb))} << shift;
            c |= std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(hc))} << shift;
        };
        block(0);
        block(1);
        block(2);
        block(3);
#else
        a = byteMask64<A...>(p);
        b = byteMask64<B...>(p);
        c = byteMask64<C...>(p);
#endif
    }
    ByteClasses(const char* p, qsizetype n)
        : a(byteMaskShort<A...>(p, n)),
          b(byteMaskShort<B...>(p, n)),
          c(byteMaskShort<C...>(p, n)) {}
};

// The bits [from, to) of a 64-bit mask, either end clamped to 0..64.
inline std::uint64_t bitsBetween(qsizetype from, qsizetype to) {
    const std::uint64_t below = to >= 64  ? ~std::uint64_t{0}
                                : to <= 0 ? 0
                                          : (std::uint64_t{1} << to) - 1;
    const std::uint64_t skipped = from <= 0    ? 0
                                  : from >= 64 ? ~std::uint64_t{0}
                                               : (std::uint64_t{1} << from) - 1;
    return below & ~skipped;
}

}  // namespace brevolta
