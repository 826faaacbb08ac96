#pragma once

#include "core/base/cp1251.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <string_view>

namespace brevolta::test_support {

// A text in code page 1251, as the game writes its logs and the program its files.
inline QByteArray cp(const char* utf8) {
    return toCp1251(QString::fromUtf8(utf8));
}
inline QByteArray cp(std::u16string_view text) {
    return toCp1251(QStringView(text.data(), static_cast<qsizetype>(text.size())));
}

// The bytes of a text as they stand. A string literal counts to its end, NUL bytes inside it
// included; any other text to its size.
inline QByteArray bytes(std::string_view text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}
template <std::size_t N>
QByteArray bytes(const char (&text)[N]) {
    return QByteArray(text, static_cast<qsizetype>(N - 1));
}

}  // namespace brevolta::test_support
