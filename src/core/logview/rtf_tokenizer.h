#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// The bytes of RTF: what ends a run of text, hexadecimal digits, and control words with
// their parameters. The readers call these for every token of a document, so they are in an
// unnamed namespace: each file that reads gets its own copy, which the compiler inlines as
// freely as that file's own functions (with external linkage it inlines less, and reading
// a rendered log in one pass takes a tenth longer).
namespace brevolta::rtf {

namespace {

// Bytes that end a run of text.
constexpr std::array<bool, 256> makeSpecialTable() {
    std::array<bool, 256> t{};
    t['\\'] = true;
    t['{'] = true;
    t['}'] = true;
    t['\r'] = true;
    t['\n'] = true;
    return t;
}
inline constexpr std::array<bool, 256> kSpecial = makeSpecialTable();

inline constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
inline constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// Non-zero when one of the eight bytes of v is zero.
inline std::uint64_t zeroByte(std::uint64_t v) {
    return (v - kOnes) & ~v & kHighs;
}

// The end of the text run starting at s: the first special byte, or e. Sixteen bytes are
// tested at a time with SSE2 where the target has it, eight in a 64-bit word elsewhere, as
// runs of text are most of a document.
inline const unsigned char* endOfText(const unsigned char* s, const unsigned char* const e) {
#ifdef __SSE2__
    while (e - s >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i hit =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\\')),
                                      _mm_cmpeq_epi8(v, _mm_set1_epi8('{'))),
                         _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('}')),
                                      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')),
                                                   _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')))));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
        if (mask != 0) {
            return s + std::countr_zero(mask);
        }
        s += 16;
    }
#endif
    while (e - s >= 8) {
        std::uint64_t w;
        std::memcpy(&w, s, sizeof w);
        if ((zeroByte(w ^ (kOnes * '\\')) | zeroByte(w ^ (kOnes * '{')) |
             zeroByte(w ^ (kOnes * '}')) | zeroByte(w ^ (kOnes * '\r')) |
             zeroByte(w ^ (kOnes * '\n'))) != 0) {
            for (int i = 0; i < 8; ++i) {
                if (kSpecial[s[i]]) {
                    return s + i;
                }
            }
        }
        s += 8;
    }
    while (s < e && !kSpecial[*s]) {
        ++s;
    }
    return s;
}

inline bool isLetter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// The value of a hexadecimal digit, -1 for any other byte.
inline int hexValue(unsigned char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// A control word: its letters and its parameter, if it has one.
struct ControlWord {
    std::string_view word;
    bool hasParam = false;
    long long param = 0;
};

// Reads the control word whose first letter p points at, and the delimiter after it; p
// ends on the first byte after them.
inline ControlWord readControlWord(const unsigned char*& p, const unsigned char* const end) {
    const unsigned char* const wordStart = p;
    do {
        ++p;
    } while (p < end && isLetter(*p));
    ControlWord token;
    token.word = std::string_view(reinterpret_cast<const char*>(wordStart),
                                  static_cast<std::size_t>(p - wordStart));

    const bool negative = p < end && *p == '-' && p + 1 < end && isDigit(p[1]);
    if (negative) {
        ++p;
    }
    while (p < end && isDigit(*p)) {
        token.hasParam = true;
        // Saturate: a long run of digits stays a big number, never overflows.
        token.param = std::min<long long>(token.param * 10 + (*p - '0'), 1LL << 40);
        ++p;
    }
    if (negative) {
        token.param = -token.param;
    }

    // A blank ends the word and belongs to it. So does the backslash after "\fsN": our
    // paragraph prefixes end in "\fsN\" directly followed by the line's text, so that
    // backslash closes the size word, and what follows is read as text.
    if ((p < end && *p == ' ') || (token.hasParam && token.word == "fs" && p < end && *p == '\\')) {
        ++p;
    }
    return token;
}

// Destinations whose content is not text: font tables, pictures, headers and the like.
inline bool isSkippedDestination(std::string_view word) {
    static constexpr std::array<std::string_view, 14> kWords = {
        "fonttbl", "stylesheet", "info",    "pict",   "object",  "fldinst", "filetbl",
        "header",  "headerl",    "headerr", "footer", "footerl", "footerr", "footnote"};
    return std::find(kWords.begin(), kWords.end(), word) != kWords.end();
}

}  // namespace

}  // namespace brevolta::rtf
