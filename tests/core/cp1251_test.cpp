#include "core/base/cp1251.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace brevolta {
namespace {

QString utf8(const char* text) {
    return QString::fromUtf8(text);
}

TEST(Cp1251, DecodesAndEncodesCyrillic) {
    const QByteArray bytes("\xcf\xf0\xe8\xe2\xe5\xf2, \xa8\xb8 \xb9 \x88");
    const QString text = utf8("Привет, Ёё № €");
    EXPECT_EQ(fromCp1251(bytes), text);
    EXPECT_EQ(toCp1251(text), bytes);
}

TEST(Cp1251, EveryByteSurvivesARoundTrip) {
    QByteArray all;
    for (int b = 0; b < 256; ++b) {
        all.append(static_cast<char>(b));
    }
    const QString text = fromCp1251(all);
    EXPECT_EQ(text.size(), 256);
    EXPECT_EQ(toCp1251(text), all);
}

// The literals of the documents are converted when compiling, by a table of their own: it
// must give the bytes the run-time conversion gives, for every letter it knows.
TEST(Cp1251, LiteralsGiveTheBytesOfTheConversion) {
    static constexpr auto kLetters =
        cp1251(u8"АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя <x>:\\{}");
    const QString letters =
        utf8("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя <x>:\\{}");
    // The 66 letters of the alphabet and a few ASCII bytes of the documents' markup.
    EXPECT_EQ(letters.size(), 66 + 8);
    EXPECT_EQ(kLetters.view(), toCp1251(letters));
}

TEST(Cp1251, EmptyTexts) {
    EXPECT_TRUE(fromCp1251(QByteArrayView()).isEmpty());
    EXPECT_TRUE(toCp1251(QString()).isEmpty());
}

TEST(Cp1251, UnmappableCharactersBecomeQuestionMarks) {
    struct Case {
        QString text;
        QByteArray expected;
    };
    const Case cases[] = {
        {utf8("a中b"), "a?b"},
        // A character outside the basic plane is one character, so one '?'.
        {utf8("x😀y"), "x?y"},
        {QString(QChar(0xD800)) + QLatin1String("z"), "?z"},
        // A real U+001A stays what it is beside a substituted character.
        {QString(QChar(0x1A)) + utf8("中Я"), QByteArray("\x1a?\xdf")},
        {utf8("ĀĂ"), "??"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toCp1251(c.text), c.expected) << c.text.toStdString();
    }
}

TEST(Cp1251, FileNamesReadAsUtf8WhenValidOtherwiseAsTheCodePage) {
    struct Case {
        QByteArray name;
        QString text;
    };
    const Case cases[] = {
        {"chat 1.log", utf8("chat 1.log")},
        {"\xd0\x9a\xd0\xbb\xd0\xb0\xd0\xbd.log", utf8("Клан.log")},
        {"\xca\xeb\xe0\xed 2026-12-09.log", utf8("Клан 2026-12-09.log")},
        // Not UTF-8 for one byte: a cut sequence, an over-long form, an encoded surrogate.
        {"\xd0\x9a\xd0.log", fromCp1251("\xd0\x9a\xd0.log")},
        {"\xc0\xaf.log", fromCp1251("\xc0\xaf.log")},
        {"\xed\xa0\x80.log", fromCp1251("\xed\xa0\x80.log")},
        // The bytes of a byte order mark at the start are a character of the name.
        {"\xef\xbb\xbf"
         "a.log",
         QChar(0xFEFF) + utf8("a.log")},
        {"\x98\xff.log", fromCp1251("\x98\xff.log")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fileNameText(c.name), c.text) << c.name.toHex().toStdString();
    }
    // What a code page 1251 name reads as turns back into the same bytes.
    QByteArray high;
    for (int b = 0x80; b < 0x100; ++b) {
        high.append(static_cast<char>(b));
    }
    EXPECT_EQ(toCp1251(fileNameText(high)), high);
}

TEST(Cp1251, ConvertsOnSeveralThreadsAtOnce) {
    const QString text = utf8("Журнал 中 чата");
    const QByteArray expected("\xc6\xf3\xf0\xed\xe0\xeb ? \xf7\xe0\xf2\xe0");
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) {
                if (toCp1251(text) != expected || fromCp1251(expected) != utf8("Журнал ? чата")) {
                    ++failures[static_cast<std::size_t>(t)];
                }
            }
        });
    }
    for (std::thread& th : threads) {
        th.join();
    }
    for (int f : failures) {
        EXPECT_EQ(f, 0);
    }
}

}  // namespace
}  // namespace brevolta
