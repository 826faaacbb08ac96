#include "core/base/cp1251.h"

#include <QStringDecoder>
#include <QtGlobal>

#include <array>
#include <cstdint>

namespace brevolta {

namespace {

// Code page 1251 maps each byte to one BMP character, so the whole code page is two tables,
// made once from Qt's converter. The converter itself is not used per call: it holds state,
// and in Qt 6.4 an encoder that met an unmappable character keeps reporting the error.
struct CodePage {
    std::array<char16_t, 256> toUnicode{};
    // The byte of each character; 0 means none (U+0000 is handled apart).
    std::array<std::uint8_t, 65536> fromUnicode{};

    CodePage() {
        QStringDecoder decoder("windows-1251", QStringConverter::Flag::Stateless);
        if (!decoder.isValid()) {
            qFatal("This Qt build has no windows-1251 converter (it needs ICU)");
        }
        QByteArray all(256, Qt::Uninitialized);
        for (int b = 0; b < 256; ++b) {
            all[b] = static_cast<char>(b);
        }
        const QString chars = decoder.decode(all);
        if (chars.size() != 256) {
            qFatal("The windows-1251 converter does not map one byte to one character");
        }
        for (int b = 0; b < 256; ++b) {
            const char16_t c = chars[b].unicode();
            toUnicode[static_cast<std::size_t>(b)] = c;
            if (b != 0 && c != QChar::ReplacementCharacter && fromUnicode[c] == 0) {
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
