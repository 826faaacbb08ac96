#include "core/base/cp1251.h"

#include <QStringDecoder>

#include <array>
#include <cstdint>

namespace brevolta {

namespace {

// The characters of the bytes 0x80 to 0xFF, as Windows and ICU map them (0x98, which Windows
// leaves unassigned, stands for U+0098). Written out here rather than asked of Qt, whose
// converter for this code page comes with ICU, which not every Qt build has.
constexpr std::array<char16_t, 128> kUpperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 0x88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 0x98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // 0xA0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // 0xA8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // 0xB0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // 0xB8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // 0xC0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // 0xC8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // 0xD0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // 0xD8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // 0xE0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // 0xE8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // 0xF0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // 0xF8
};

// Code page 1251 maps each byte to one BMP character, so the whole code page is two tables.
struct CodePage {
    std::array<char16_t, 256> toUnicode{};
    // The byte of each character; 0 means none (U+0000 is handled apart).
    std::array<std::uint8_t, 65536> fromUnicode{};

    CodePage() {
        for (int b = 0; b < 256; ++b) {
            const char16_t c = b < 0x80 ? static_cast<char16_t>(b)
                                        : kUpperHalf[static_cast<std::size_t>(b - 0x80)];
            toUnicode[static_cast<std::size_t>(b)] = c;
            if (b != 0 && fromUnicode[c] == 0) {
                fromUnicode[c] = static_cast<std::uint8_t>(b);
            }
        }
    }
};

const CodePage& codePage() {
    static const CodePage page;
    return page;
}

}  // namespace

QString fromCp1251(QByteArrayView bytes) {
    if (bytes.isEmpty()) {
        return {};
    }
    const CodePage& page = codePage();
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (const char b : bytes) {
        *out++ = page.toUnicode[static_cast<std::uint8_t>(b)];
    }
    return text;
}

QChar charFromCp1251(char byte) {
    return QChar(codePage().toUnicode[static_cast<std::uint8_t>(byte)]);
}

QByteArray toCp1251(QStringView text) {
    if (text.isEmpty()) {
        return {};
    }
    const CodePage& page = codePage();
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == 0) {
            bytes.append('\0');
            continue;
        }
        // A character outside the basic plane is one character, so it becomes one '?'.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            bytes.append('?');
            continue;
        }
        const std::uint8_t b = page.fromUnicode[c];
        bytes.append(b == 0 ? '?' : static_cast<char>(b));
    }
    return bytes;
}

QString fileNameText(QByteArrayView name) {
    // A name may begin with the bytes of a byte order mark; they are part of the name.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                    QStringConverter::Flag::ConvertInitialBom);
    QString text = utf8.decode(name);
    return utf8.hasError() ? fromCp1251(name) : text;
}

}  // namespace brevolta
