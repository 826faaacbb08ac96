// Native paths of Windows held as bytes: the conversion must give back every name the system
// lists, and the paths handed to the wide-character API must name what the player named.
#include "core/io/wide_path.h"

#include <gtest/gtest.h>

#include <QString>

namespace brevolta::os {
namespace {

std::u16string u16(const char16_t* text) {
    return text;
}

TEST(WidePath, EveryNameOfTheSystemComesBackFromItsBytes) {
    const std::u16string names[] = {
        u"plain.log",
        u"\u0416\u0443\u0440\u043D\u0430\u043B \u00FC.log",  // Cyrillic and Latin
        u"\U0001F600 \u65E5\u672C.log",                      // outside the basic plane
        u"\xD800 lone high.log",                             // unpaired surrogates
        u"lone low \xDC00.log",
        u"\xDC00\xD800 reversed pair.log",
        u"",
    };
    for (const std::u16string& name : names) {
        const QByteArray bytes = wtf8FromUtf16(name);
        EXPECT_EQ(utf16FromWtf8(bytes), name) << bytes.toHex().toStdString();
    }
    // A name with no lone surrogate is plain UTF-8, as Qt writes it.
    EXPECT_EQ(wtf8FromUtf16(names[2]), QString::fromStdU16String(names[2]).toUtf8());
}

TEST(WidePath, BytesThatAreNotTextBecomeReplacementCharacters) {
    struct Case {
        QByteArray bytes;
        std::u16string text;
    };
    const Case cases[] = {
        {"\xff"
         "a",
         u"\uFFFD"
         "a"},
        {"\xc0\xaf", u"\uFFFD\uFFFD"},                      // an overlong form of "/"
        {"\xe0\x80", u"\uFFFD\uFFFD"},                      // cut short
        {"\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf16FromWtf8(c.bytes), c.text) << c.bytes.toHex().toStdString();
    }
}

TEST(WidePath, PathsAreMadeAbsoluteByTheirText) {
    const std::u16string current = u"C:\\Users\\player\\Games";
    struct Case {
        QByteArray path;
        std::u16string absolute;
    };
    const Case cases[] = {
        {"C:\\logs\\a.log", u"C:\\logs\\a.log"},
        {"C:/logs/a.log", u"C:\\logs\\a.log"},
        {"c:\\logs\\\\sub\\.\\..\\a.log", u"c:\\logs\\a.log"},
        {"C:\\..\\..\\a.log", u"C:\\a.log"},
        {"a.log", u"C:\\Users\\player\\Games\\a.log"},
        {"..\\Logs\\a.log", u"C:\\Users\\player\\Logs\\a.log"},
        {"\\logs\\a.log", u"C:\\logs\\a.log"},
        {"C:logs", u"C:\\Users\\player\\Games\\logs"},
        {"D:logs", u"D:\\logs"},
        {"\\\\server\\share\\logs\\a.log", u"\\\\server\\share\\logs\\a.log"},
        {"//server/share/../a.log", u"\\\\server\\share\\a.log"},
        // Trailing dots and blanks are part of a name.
        {"C:\\logs.\\a.log ", u"C:\\logs.\\a.log "},
        {"C:\\", u"C:\\"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(windowsAbsolutePath(c.path, current), c.absolute) << c.path.toStdString();
    }
    EXPECT_EQ(windowsSystemPath("C:/logs/CON.log", current), u16(u"\\\\?\\C:\\logs\\CON.log"));
    EXPECT_EQ(windowsSystemPath("\\\\server\\share\\a.log", current),
              u16(u"\\\\?\\UNC\\server\\share\\a.log"));
    EXPECT_EQ(windowsSystemPath("\\\\?\\C:\\as it stands.", current),
              u16(u"\\\\?\\C:\\as it stands."));
    EXPECT_TRUE(isAbsoluteWindowsPath("C:/a"));
    EXPECT_TRUE(isAbsoluteWindowsPath("\\\\server\\share"));
    EXPECT_FALSE(isAbsoluteWindowsPath("C:a"));
    EXPECT_FALSE(isAbsoluteWindowsPath("\\a"));
}

}  // namespace
}  // namespace brevolta::os
