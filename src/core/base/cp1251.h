#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringView>

#include <cstddef>

namespace brevolta {

// Log bytes, filter texts, RTF documents and config.ini are 8-bit text in code page 1251.
// These two are the only places where such bytes meet the UTF-16 text of widgets: convert
// at the edge, never a whole document.
QString fromCp1251(QByteArrayView bytes);

// The character of one byte, without making a string for it.
QChar charFromCp1251(char byte);

// Characters that code page 1251 cannot hold become '?'.
QByteArray toCp1251(QStringView text);

// A file name's bytes as the player reads them: UTF-8 when they are valid UTF-8, otherwise
// code page 1251, the encoding of names copied from Windows. A code page 1251 name comes back
// from toCp1251 with its bytes unchanged.
QString fileNameText(QByteArrayView name);

// A literal written in UTF-8 in the source and turned into its code page 1251 bytes by the
// compiler, so a document's fixed texts are the bytes the view expects and the source stays
// readable. Only ASCII and the Russian letters are mapped (the same bytes as toCp1251);
// anything else fails to compile.
template <std::size_t N>
struct Cp1251Literal {
    char bytes[N] = {};
    qsizetype size = 0;

    constexpr QByteArrayView view() const { return QByteArrayView(bytes, size); }
};

template <std::size_t N>
consteval Cp1251Literal<N> cp1251(const char8_t (&utf8)[N]) {
    Cp1251Literal<N> out;
    for (std::size_t i = 0; i + 1 < N;) {
        const unsigned lead = utf8[i];
        if (lead < 0x80) {
            out.bytes[out.size++] = static_cast<char>(lead);
            ++i;
            continue;
        }
        if ((lead & 0xE0) != 0xC0 || i + 2 >= N) {
            throw "only two-byte UTF-8 sequences are expected";
        }
        const unsigned cp = ((lead & 0x1F) << 6) | (utf8[i + 1] & 0x3F);
        unsigned byte = 0;
        if (cp >= 0x410 && cp <= 0x44F) {
            byte = cp - 0x410 + 0xC0;
        } else if (cp == 0x401) {
            byte = 0xA8;
        } else if (cp == 0x451) {
            byte = 0xB8;
        } else {
            throw "character outside the Russian alphabet";
        }
        out.bytes[out.size++] = static_cast<char>(byte);
        i += 2;
    }
    return out;
}

}  // namespace brevolta
