// The order of our own against ICU's collation, which the Qt of Linux has.
#include "core/logview/name_order.h"

#include <gtest/gtest.h>

#include <QCollator>
#include <QLocale>

#include <random>

namespace brevolta {
namespace {

int sign(int v) {
    return (v > 0) - (v < 0);
}

TEST(NameOrder, AgreesWithTheUnicodeCollationOfTheRussianLocale) {
    QCollator collator(QLocale(QLocale::Russian, QLocale::Russia));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    // What names are made of: Russian and Latin letters in both cases, digits, blanks and the
    // punctuation of file names, and a few letters with accents.
    const QString alphabet = QStringLiteral(
        "абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБЕЁЖИЙЯ"
        "abcdefghijklmnopqrstuvwxyzABCZ0123456789 _-.,;()[]{}!#$%&'+=@~^`\u00A0é");
    std::mt19937 random(2026);
    auto name = [&] {
        QString out;
        const int length = 1 + static_cast<int>(random() % 7);
        for (int i = 0; i < length; ++i) {
            out += alphabet[static_cast<qsizetype>(random() % alphabet.size())];
        }
        return out;
    };
    for (int i = 0; i < 20000; ++i) {
        const QString a = name();
        const QString b = name();
        const int expected = sign(collator.compare(a, b));
        const QByteArray ka = readingOrderKey(a);
        const QByteArray kb = readingOrderKey(b);
        const int ours = ka < kb ? -1 : (kb < ka ? 1 : 0);
        ASSERT_EQ(ours, expected) << "\"" << a.toStdString() << "\" \"" << b.toStdString() << "\"";
    }
}

}  // namespace
}  // namespace brevolta
