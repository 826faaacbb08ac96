#include "core/logview/rtf_piece_out.h"

#include <cstring>

namespace brevolta::rtf {

namespace {

// Moves n bytes from src to dest, which may overlap it from below. A few dozen bytes, the
// usual run of a line's text, are loaded whole before any is stored, without a call.
void moveDown(char* dest, const char* src, qsizetype n) {
    if (dest == src) {
        return;
    }
    struct Bytes16 {
        std::uint64_t a, b;
    };
    auto load = [src](qsizetype at, auto& word) { std::memcpy(&word, src + at, sizeof word); };
    auto store = [dest](qsizetype at, const auto& word) {
        std::memcpy(dest + at, &word, sizeof word);
    };
    if (n > 64) {
        std::memmove(dest, src, static_cast<std::size_t>(n));
    } else if (n >= 32) {
        Bytes16 w0, w1, w2, w3;
        load(0, w0);
        load(16, w1);
        load(n - 32, w2);
        load(n - 16, w3);
        store(0, w0);
        store(16, w1);
        store(n - 32, w2);
        store(n - 16, w3);
    } else if (n >= 16) {
        Bytes16 w0, w1;
        load(0, w0);
        load(n - 16, w1);
        store(0, w0);
        store(n - 16, w1);
    } else if (n >= 8) {
        std::uint64_t w0, w1;
        load(0, w0);
        load(n - 8, w1);
        store(0, w0);
        store(n - 8, w1);
    } else if (n >= 4) {
        std::uint32_t w0, w1;
        load(0, w0);
        load(n - 4, w1);
        store(0, w0);
        store(n - 4, w1);
    } else {
        for (qsizetype i = 0; i < n; ++i) {
            dest[i] = src[i];
        }
    }
}

}  // namespace

void TextSpans::writeTo(char* dest, const char* input) const {
    for (const std::uint64_t span : spans_) {
        const auto length = static_cast<qsizetype>(span & 0xFFFFFF);
        if (length == 0) {
            *dest++ = static_cast<char>(span >> 24);
            continue;
        }
        moveDown(dest, input + (span >> 24), length);
        dest += length;
    }
}

}  // namespace brevolta::rtf
