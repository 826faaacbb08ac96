/*
 * Checks how an INI file of sections and keys is read and written, byte for byte, against real
 * files in a temporary folder. A test puts exact bytes on the disk, calls ProfileIni on the same
 * path, then compares the value read or the whole file left behind. ProfileIniWrites gathers
 * several writes and puts them down at commit(), and is held to the result of the same writes made
 * singly through ProfileIni. Failure tests compare the error text and then look at the file and
 * its folder for damage or leftovers.
 */
#include "core/io/profile_ini.h"

#include "core/base/app_error.h"
#include "core/io/file_io.h"

#include "support/error_message.h"
#include "support/without_root_rights.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>
#include <random>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace brevolta {
namespace {

using test_support::messageOf;
using test_support::WithoutRootRights;

// GoogleTest builds a new fixture object for each test, so each one starts in a folder of its own
// with no config.ini in it. A test that needs a file has to call put() first.
class ProfileIniTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test goes on with a folder that
    // could not be made. ini_ has no path until this point.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ini_.setPath(iniPath());
    }

    QString iniPath() const { return dir_.filePath(QStringLiteral("config.ini")); }

    // Replaces the whole file, so nothing of an earlier case survives. The ASSERT macros return
    // from this helper only: after a failure here the calling test carries on, already marked as
    // failed.
    void put(const QByteArray& bytes) const {
        QFile f(iniPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    // Opens without QIODevice::Text, so line ends come back as the bytes on the disk. EXPECT is
    // used because the ASSERT macros can't stand in a function that returns a value.
    QByteArray contents() const {
        QFile f(iniPath());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    // Hidden and system entries are listed too, so that a helper file left by a failed write shows
    // up beside config.ini whatever its name or kind.
    QStringList entries() const {
        return QDir(dir_.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    // Removes the folder and what is in it when the fixture is destroyed. Being declared before
    // ini_, it outlives it.
    QTemporaryDir dir_;
    ProfileIni ini_;
};

TEST_F(ProfileIniTest, ReadsStringsTheClassicWay) {
    struct Case {
        const char* what;
        QByteArray file;
        const char* section;
        const char* key;
        QByteArray expected;
    };
    // The loop passes "def" as the default, which tells a missing key from an empty value:
    // "PathDir_log=" reads as "", while a lone "k" without '=' reads as "def". A name is settled
    // by its first match. With [a] x=1, then [b], then [A] k=2, the search for k ends with the
    // first section and gives "def", though the later one has the key.
    const Case cases[] = {
        {"plain", "[Form]\r\nWinState=wsMaximized\r\n", "Form", "WinState", "wsMaximized"},
        {"section and key in any case", "[FORM]\r\nwinstate=x\r\n", "Form", "WinState", "x"},
        {"blanks around key and value", "[Form]\r\n  WinState \t=  a b \t\r\n", "Form", "WinState",
         "a b"},
        {"blanks before the section line", "  [Form]  \r\nK=v\r\n", "Form", "K", "v"},
        {"empty value", "[Form]\r\nPathDir_log=\r\n", "Form", "PathDir_log", ""},
        {"value holding '='", "[a]\r\nk=x=y\r\n", "a", "k", "x=y"},
        {"first duplicate wins", "[a]\r\nk=1\r\nK=2\r\n", "a", "k", "1"},
        {"only the first section of a name counts", "[a]\r\nx=1\r\n[b]\r\n[A]\r\nk=2\r\n", "a", "k",
         "def"},
        {"key of another section", "[a]\r\nk=1\r\n[b]\r\nj=2\r\n", "b", "k", "def"},
        {"key before any section", "k=1\r\n[a]\r\n", "a", "k", "def"},
        {"comment line", "[a]\r\n;k=1\r\n  ; k=2\r\nk=3\r\n", "a", "k", "3"},
        {"key without '='", "[a]\r\nk\r\nk=4\r\n", "a", "k", "4"},
        {"only a key without '='", "[a]\r\nk\r\n", "a", "k", "def"},
        {"LF line ends", "[a]\nk=lf\n", "a", "k", "lf"},
        {"CR line ends", "[a]\rk=cr\r", "a", "k", "cr"},
        {"no final line end", "[a]\r\nk=last", "a", "k", "last"},
        {"text after the bracket", "[a] ; note\r\nk=1\r\n", "a", "k", "1"},
        {"section line without bracket", "[a\r\nk=1\r\n", "a", "k", "def"},
        {"double quotes", "[a]\r\nk=\" q \"\r\n", "a", "k", " q "},
        {"single quotes", "[a]\r\nk='q'\r\n", "a", "k", "q"},
        {"unmatched quote", "[a]\r\nk=\"q\r\n", "a", "k", "\"q"},
        {"NUL ends the value", QByteArray("[a]\r\nk=ab\0cd\r\n", 14), "a", "k", "ab"},
        {"code page 1251 text", "[txt]\r\nfont_name=\xd8\xf0\xe8\xf4\xf2\r\n", "txt", "font_name",
         "\xd8\xf0\xe8\xf4\xf2"},
        {"empty file", "", "a", "k", "def"},
    };
    // One ini_ serves all the cases while the file changes beneath it, so a value kept from an
    // earlier case would make a later one fail.
    for (const Case& c : cases) {
        put(c.file);
        EXPECT_EQ(ini_.readString(c.section, c.key, "def"), c.expected) << c.what;
    }
}

TEST_F(ProfileIniTest, ValueIsCutAt2047Characters) {
    // The line holds 5000 characters, well past the limit, and the first 2047 of them must come
    // back. The overlong value is shortened, not refused, and the default is not used.
    put("[a]\r\nk=" + QByteArray(5000, 'v') + "\r\n");
    EXPECT_EQ(ini_.readString("a", "k", ""), QByteArray(2047, 'v'));
}

TEST_F(ProfileIniTest, MissingFileOrFolderGivesDefaults) {
    EXPECT_EQ(ini_.readString("Form", "WinState", "wsNormal"), "wsNormal");
    EXPECT_EQ(ini_.readInteger("Form", "WinLeft", 5), 5);
    EXPECT_TRUE(ini_.readBool("Form", "x", true));
    // A folder now stands under the file's own name, so the path exists but can't be read as a
    // file. Reading must treat this like a missing file and not raise an error.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("config.ini")));
    EXPECT_EQ(ini_.readString("Form", "WinState", "wsNormal"), "wsNormal");
}

TEST_F(ProfileIniTest, ReadsIntegersAndBooleans) {
    struct Case {
        QByteArray value;
        std::int32_t expected;
    };
    // The whole value has to be a number, otherwise the default 99 comes back: "12abc" gives 99,
    // not 12, and "0x" without digits gives 99 too. 99999999999 does not fit in 32 bits and gives
    // the default instead of wrapping, while 2147483647, the largest that fits, is accepted.
    // Quotes are stripped before the conversion, so "15" in quotes gives 15.
    const Case cases[] = {
        {"32", 32},     {"0x20", 32},        {"0X1f", 31},
        {"  -7  ", -7}, {"+3", 3},           {"abc", 99},
        {"", 99},       {"12abc", 99},       {"0x", 99},
        {"1.5", 99},    {"99999999999", 99}, {"2147483647", 2147483647},
        {"\"15\"", 15},
    };
    for (const Case& c : cases) {
        put("[Form]\r\nWinLeft=" + c.value + "\r\n");
        EXPECT_EQ(ini_.readInteger("Form", "WinLeft", 99), c.expected) << c.value.toStdString();
    }
    EXPECT_EQ(ini_.readInteger("Form", "Missing", 99), 99);

    // A boolean is read as an integer, and whatever is not zero is true, so 2 and -1 are true and
    // 0x0 is false. Text that is no number yields the default, which is why C is read with both
    // defaults: a single read could match by chance.
    put("[Form]\r\nA=2\r\nB=0\r\nC=abc\r\nD=0x0\r\nE=-1\r\n");
    EXPECT_TRUE(ini_.readBool("Form", "A", false));
    EXPECT_FALSE(ini_.readBool("Form", "B", true));
    EXPECT_TRUE(ini_.readBool("Form", "C", true));
    EXPECT_FALSE(ini_.readBool("Form", "C", false));
    EXPECT_FALSE(ini_.readBool("Form", "D", true));
    EXPECT_TRUE(ini_.readBool("Form", "E", false));
    EXPECT_FALSE(ini_.readBool("Form", "F", false));
}

TEST_F(ProfileIniTest, EveryReadSeesTheDisk) {
    put("[a]\r\nk=1\r\n");
    EXPECT_EQ(ini_.readInteger("a", "k", 0), 1);
    // Same path, same object and same file size as before: only the content differs, so a check of
    // the size alone would miss the change. After the removal below, the default must come back
    // and not the last value seen.
    put("[a]\r\nk=2\r\n");
    EXPECT_EQ(ini_.readInteger("a", "k", 0), 2);
    ASSERT_TRUE(QFile::remove(iniPath()));
    EXPECT_EQ(ini_.readInteger("a", "k", 0), 0);
}

TEST_F(ProfileIniTest, WritesChangeOnlyWhatTheyMust) {
    struct Case {
        const char* what;
        QByteArray before;
        const char* section;
        const char* key;
        QByteArray value;
        QByteArray after;
    };
    // A replaced line is rebuilt as key=value: the blanks in "  WinLeft = 5 " go, but the file's
    // own spelling of the key and the line's own end stay. An added line ends in CR LF even in a
    // file of LF lines, and a last line without an end first gets a CR LF, so "[a] LF k=1" grows
    // to "[a] LF k=1 CR LF n=v CR LF". An empty value leaves "k=" and does not delete the key.
    const Case cases[] = {
        {"first write creates the file",
         {},
         "Form",
         "WinState",
         "wsNormal",
         "[Form]\r\nWinState=wsNormal\r\n"},
        {"value replaced in place, everything else kept",
         "; my settings\r\n[Form]\r\nWinState=wsNormal\r\n  WinLeft = 5 \r\nOther=x\r\n", "Form",
         "WinLeft", "12",
         "; my settings\r\n[Form]\r\nWinState=wsNormal\r\nWinLeft=12\r\nOther=x\r\n"},
        {"line ends of the file kept", "[a]\nk=1\nj=2", "a", "k", "9", "[a]\nk=9\nj=2"},
        {"last line without line end", "[a]\r\nk=1", "a", "k", "22", "[a]\r\nk=22"},
        {"the file's spelling of the key kept", "[FORM]\r\nwinleft=1\r\n", "Form", "WinLeft", "2",
         "[FORM]\r\nwinleft=2\r\n"},
        {"first duplicate replaced", "[a]\r\nk=1\r\nk=2\r\n", "a", "k", "3",
         "[a]\r\nk=3\r\nk=2\r\n"},
        {"new key after the section's last key, before its blank lines",
         "[a]\r\nk=1\r\n\r\n\r\n[b]\r\nj=2\r\n", "a", "n", "v",
         "[a]\r\nk=1\r\nn=v\r\n\r\n\r\n[b]\r\nj=2\r\n"},
        {"new key in an empty section", "[a]\r\n[b]\r\n", "a", "n", "v", "[a]\r\nn=v\r\n[b]\r\n"},
        {"new key after a section line without line end", "[a]", "a", "n", "v", "[a]\r\nn=v\r\n"},
        {"new key after a last line without line end", "[a]\nk=1", "a", "n", "v",
         "[a]\nk=1\r\nn=v\r\n"},
        {"key without '=' kept, new key after it", "[a]\r\nk\r\n", "a", "k", "v",
         "[a]\r\nk\r\nk=v\r\n"},
        {"comment closing a section stays before the next one",
         "[a]\r\nk=1\r\n; about b\r\n[b]\r\n", "a", "n", "v",
         "[a]\r\nk=1\r\nn=v\r\n; about b\r\n[b]\r\n"},
        {"missing section appended", "[a]\r\nk=1\r\n", "txt", "font_name", "Arial",
         "[a]\r\nk=1\r\n[txt]\r\nfont_name=Arial\r\n"},
        {"missing section after a last line without line end", "[a]\r\nk=1", "b", "n", "v",
         "[a]\r\nk=1\r\n[b]\r\nn=v\r\n"},
        {"empty value", "[a]\r\nk=1\r\n", "a", "k", "", "[a]\r\nk=\r\n"},
        {"code page 1251 bytes unchanged", "[a]\r\n", "a", "k", "\xc0\xff\xb8",
         "[a]\r\nk=\xc0\xff\xb8\r\n"},
    };
    for (const Case& c : cases) {
        // A null array, made by {} in the table, means that there is no file at all. isEmpty()
        // would not do for this, since it is also true for a file that exists with no bytes in it.
        if (c.before.isNull()) {
            QFile::remove(iniPath());
        } else {
            put(c.before);
        }
        ini_.writeString(c.section, c.key, c.value);
        EXPECT_EQ(contents(), c.after) << c.what;
    }
}

// A section line with blanks between its brackets and its name, as a hand edit leaves it,
// names the same section: its values are read, a write lands in it, and the line stays as
// the file spells it. Tabs count as blanks here as they do around keys.
TEST_F(ProfileIniTest, BlanksInsideTheBracketsNameTheSameSection) {
    struct Case {
        const char* what;
        QByteArray before;
        const char* section;
        const char* key;
        QByteArray read;   // what the key reads before the write, "def" when missing
        QByteArray after;  // the file after writing "9" to the key
    };
    const Case cases[] = {
        {"blanks on both sides", "[ txt ]\r\nfont_name=Tahoma\r\n", "txt", "font_name", "Tahoma",
         "[ txt ]\r\nfont_name=9\r\n"},
        {"blank after the name", "[txt ]\r\ncolor_say=255\r\n", "txt", "color_say", "255",
         "[txt ]\r\ncolor_say=9\r\n"},
        {"blanks before the name", "[  Form]\r\nWinLeft=40\r\n", "Form", "WinLeft", "40",
         "[  Form]\r\nWinLeft=9\r\n"},
        {"tabs", "[\tForm\t]\r\nWinTop=7\r\n", "Form", "WinTop", "7", "[\tForm\t]\r\nWinTop=9\r\n"},
        {"other letter case", "[ TXT ]\r\nFont_Name=x\r\n", "txt", "font_name", "x",
         "[ TXT ]\r\nFont_Name=9\r\n"},
        {"blanks outside the brackets and a note after them", "  [ Form ]  ; mine\r\nWinTop=3\r\n",
         "Form", "WinTop", "3", "  [ Form ]  ; mine\r\nWinTop=9\r\n"},
        {"LF line ends", "[ a ]\nk=1\nj=2\n", "a", "k", "1", "[ a ]\nk=9\nj=2\n"},
        {"a new key goes into that section, not a second one",
         "[ Form ]\r\nWinLeft=1\r\n[ txt ]\r\ncolor_say=2\r\n", "Form", "WinTop", "def",
         "[ Form ]\r\nWinLeft=1\r\nWinTop=9\r\n[ txt ]\r\ncolor_say=2\r\n"},
        {"the first of the same name still counts", "[ a ]\r\nk=1\r\n[a]\r\nk=2\r\n", "a", "k", "1",
         "[ a ]\r\nk=9\r\n[a]\r\nk=2\r\n"},
        {"an empty bracket pair names no section", "[ ]\r\nk=1\r\n", "a", "k", "def",
         "[ ]\r\nk=1\r\n[a]\r\nk=9\r\n"},
        {"a blank within the name is part of it", "[t xt]\r\nk=1\r\n", "txt", "k", "def",
         "[t xt]\r\nk=1\r\n[txt]\r\nk=9\r\n"},
    };
    // The same key is read, written and read again, so reading and writing must agree on which
    // section a line names. If only the reader accepted "[ txt ]", the write would add a second
    // [txt] at the end, and the byte comparison would show it.
    for (const Case& c : cases) {
        put(c.before);
        EXPECT_EQ(ini_.readString(c.section, c.key, "def"), c.read) << c.what;
        ini_.writeString(c.section, c.key, "9");
        EXPECT_EQ(contents(), c.after) << c.what;
        EXPECT_EQ(ini_.readString(c.section, c.key, "def"), "9") << c.what;
    }
}

TEST_F(ProfileIniTest, WritesIntegersAndBooleansAsText) {
    // No file exists yet, so the first call creates it together with [Form]. The next two find
    // that section and add their keys below the last one, which gives the order expected here.
    ini_.writeInteger("Form", "WinLeft", -12);
    ini_.writeBool("Form", "Pan_logs_View", true);
    ini_.writeBool("Form", "Pan_edit_logs_View", false);
    EXPECT_EQ(contents(), "[Form]\r\nWinLeft=-12\r\nPan_logs_View=1\r\nPan_edit_logs_View=0\r\n");
    EXPECT_EQ(ini_.readInteger("Form", "WinLeft", 0), -12);
    EXPECT_TRUE(ini_.readBool("Form", "Pan_logs_View", false));
}

TEST_F(ProfileIniTest, FailedWriteNamesThePathAndKeepsTheFile) {
    put("[a]\r\nk=1\r\n");
    {
        // The write hook is shared by the whole program, so the old one is kept and put back
        // before anything is checked. Left in place, it would make later writes in this process
        // fail as well.
        const detail::WriteCall saved = detail::writeCall;
        detail::writeCall = [](int, const void*, std::size_t) -> ssize_t {
            errno = ENOSPC;
            return -1;
        };
        const QString message = messageOf([&] { ini_.writeString("a", "k", "2"); });
        detail::writeCall = saved;
        EXPECT_EQ(message, QStringLiteral("Unable to write to %1").arg(iniPath()));
    }
    // The old bytes must survive whole, so the file can't be truncated before the new content is
    // known to be written. The folder must also hold config.ini alone, with no half-written
    // companion.
    EXPECT_EQ(contents(), "[a]\r\nk=1\r\n");
    EXPECT_EQ(entries(), QStringList{QStringLiteral("config.ini")});
}

TEST_F(ProfileIniTest, UnwritablePlacesFail) {
    // A folder in the file's place, and a folder that does not exist, fail even for root.
    ProfileIni inFolder(dir_.filePath(QStringLiteral("sub")));
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("sub")));
    // Each of the three targets in this test is tried through a different method, writeString,
    // writeInteger and writeBool, so all three must report a failure with the same text.
    EXPECT_EQ(messageOf([&] { inFolder.writeString("a", "k", "v"); }),
              QStringLiteral("Unable to write to %1").arg(inFolder.path()));

    ProfileIni nowhere(dir_.filePath(QStringLiteral("none/config.ini")));
    EXPECT_EQ(messageOf([&] { nowhere.writeInteger("a", "k", 1); }),
              QStringLiteral("Unable to write to %1").arg(nowhere.path()));

    // The path as given, not made absolute.
    ProfileIni relative(QStringLiteral("no-such-folder-here/config.ini"));
    // This relies on the working directory of the test run having no folder of that name.
    EXPECT_EQ(messageOf([&] { relative.writeBool("a", "k", true); }),
              QStringLiteral("Unable to write to no-such-folder-here/config.ini"));
}

TEST_F(ProfileIniTest, ReadOnlyFileOrFolderFails) {
    // Root writes as "nobody", for whom only the one refusal under test stands: first a
    // read-only file in a folder open to everyone, then a file open to everyone in a
    // read-only folder.
    const QByteArray folder = QFile::encodeName(dir_.path());
    const QByteArray file = QFile::encodeName(iniPath());
    put("[a]\r\nk=1\r\n");
    struct Case {
        const char* what;
        mode_t folderMode;
        mode_t fileMode;
    };
    // Each case closes one way of writing and leaves the other open. In a folder with mode 0777 a
    // new file could be renamed over the 0444 one, so the file's own mode has to be respected.
    // With 0555 the 0666 file could be overwritten in place, yet the write must still fail,
    // because no new file can be made beside it.
    const Case cases[] = {{"read-only file", 0777, 0444}, {"read-only folder", 0555, 0666}};
    for (const Case& c : cases) {
        ASSERT_EQ(::chmod(folder.constData(), c.folderMode), 0);
        ASSERT_EQ(::chmod(file.constData(), c.fileMode), 0);
        QString message;
        {
            // Root passes over mode bits, so without this the writes would succeed and the test
            // would mean nothing; inEffect() confirms that the switch took place. The block ends
            // before the folder's mode is set back, since a user who does not own the folder may
            // not change it.
            const WithoutRootRights rights;
            ASSERT_TRUE(rights.inEffect());
            message = messageOf([&] { ini_.writeString("a", "k", "2"); });
        }
        ::chmod(folder.constData(), 0755);
        EXPECT_EQ(message, QStringLiteral("Unable to write to %1").arg(iniPath())) << c.what;
        EXPECT_EQ(contents(), "[a]\r\nk=1\r\n") << c.what;
        EXPECT_EQ(entries(), QStringList{QStringLiteral("config.ini")}) << c.what;
    }
}

TEST_F(ProfileIniTest, GarbageNeverBreaksReadingOrWriting) {
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(99);
    QByteArray binary;
    for (int i = 0; i < 200000; ++i) {
        binary.append(static_cast<char>(random() & 0xff));
    }
    QByteArray thousands;
    for (int i = 0; i < 5000; ++i) {
        thousands += "[s" + QByteArray::number(i) + "]\r\nk=" + QByteArray::number(i) + "\r\n";
    }
    // Besides random bytes these are 64 zero bytes, a line of 10 MiB with no end, a value of the
    // same length, 5000 sections, and brackets and signs in places where they make no sense. None
    // has a [Form] section, so the reads below must give their defaults.
    const QByteArray files[] = {
        binary,
        QByteArray(64, '\0'),
        QByteArray(10 * 1024 * 1024, 'x'),
        "[a]\r\nk=" + QByteArray(10 * 1024 * 1024, 'y'),
        thousands,
        "[[[]]]]\r\n=\r\n==\r\n[\r\n]\r\n;\r\n[a",
    };
    for (const QByteArray& file : files) {
        put(file);
        EXPECT_EQ(ini_.readString("Form", "WinState", "wsNormal"), "wsNormal");
        EXPECT_EQ(ini_.readInteger("Form", "WinLeft", 5), 5);
        ini_.writeString("Form", "WinState", "wsMaximized");
        EXPECT_EQ(ini_.readString("Form", "WinState", "wsNormal"), "wsMaximized");
        const QByteArray after = contents();
        // With [Form] missing, the write may only append, so the old content must be a prefix of
        // the new, zero bytes and stray brackets included. Just the prefix is compared, because a
        // file without a final line end gets one before the new section.
        EXPECT_TRUE(after.startsWith(file));
    }
    put(thousands);
    EXPECT_EQ(ini_.readInteger("s4999", "k", -1), 4999);
    EXPECT_EQ(ini_.readInteger("S2500", "K", -1), 2500);
    ini_.writeInteger("s2500", "k", 7);
    EXPECT_EQ(ini_.readInteger("s2500", "k", -1), 7);
    // Replacing k=2500 by k=7 takes four digits out and puts one in, so the file shrinks by
    // exactly 3 bytes and all other sections keep their length.
    EXPECT_EQ(contents().size(), thousands.size() - 3);
}

// Writes put on the disk together leave the bytes the same writes leave one by one, whatever
// the file holds: sections added by an earlier write and found by a later one, keys added
// after a last line without a line end, a key written twice, other letter case, values that
// make lines of their own.
TEST_F(ProfileIniTest, WritesTogetherLeaveWhatTheyLeaveOneByOne) {
    using Writes = std::vector<ProfileIniWrites::Write>;
    const Writes exit = {
        {"Form", "WinLeft", "5"},         {"Form", "WinTop", "272"},
        {"Form", "WinState", "wsNormal"}, {"Form", "PathDir_log", "C:\\logs\\"},
        {"txt", "color_clan", "255"},     {"txt", "font_name", "Arial"},
    };
    // Later writes depend on earlier ones: "B N" has to find the n set by the first write, "A NEW"
    // the key new added by the fourth, and "c y" the section c that "c x" may have just created.
    const Writes tangled = {
        {"b", "n", "1"}, {"a", "k", "2"},   {"B", "N", "3"}, {"a", "new", "4"},
        {"c", "x", "5"}, {"a", "K", "6"},   {"c", "y", ""},  {"txt", "font_name", "\xc0"},
        {"b", "m", "7"}, {"A", "NEW", "8"},
    };
    // The first value carries a section line of its own. Written singly to an empty file it leaves
    // [a] k=1 and [b] n=9, and the next write then finds that [b] and turns n=9 into n=2. A batch
    // that tracked only the names it was given would miss this section and add another.
    const Writes lineMaking = {
        {"a", "k", "1\r\n[b]\r\nn=9"}, {"b", "n", "2"}, {"a", "j", "3\n"}, {"b", "m", "4"}};
    // Put down as they stand, some of these names read back as something else: ";k=5" is a
    // comment, and "k=j=6" is key k with value "j=6". What the file should look like is not stated
    // here, only that both ways of writing agree on it.
    const Writes oddNames = {{" a ", "k", "1"}, {"a", " k", "2"}, {"a]", "k", "3"},
                             {"a", "[k", "4"},  {"a", ";k", "5"}, {"a", "k=j", "6"},
                             {"", "k", "7"},    {"a", "k", "8"}};
    const QByteArray texts[] = {
        {},
        "[a]",
        "[a]\r\nk=1",
        "[a]\nk=1\n\n; note\n",
        "; head\r\n[ A ]\r\n  K = 1 \r\n[a]\r\nk=dup\r\n[b]\r\n\r\n",
        "[b]\r\nn=0\r\n[a]\r\nx\r\n[c\r\n;c\r\n   ",
        "[Form]\rWinLeft=1\r[txt]\rfont_name=T\r",
        "k=1\r\n[a]\r\n[[a]]\r\nk=2",
        "[txt]\r\nfont_name=x\r\n[Form]\r\nWinState=wsMaximized\r\n\r\n",
        "[a]\r\nk=1\r\n[b]\r\n;only a comment",
    };
    for (const Writes* writes : {&exit, &tangled, &lineMaking, &oddNames}) {
        for (const QByteArray& text : texts) {
            // Adds the starting text to the message of a failed check, with its line ends in
            // visible form. Without it a mismatch would not tell which of the ten texts was in
            // use.
            SCOPED_TRACE(::testing::PrintToString(text.toStdString()));
            put(text);
            for (const ProfileIniWrites::Write& w : *writes) {
                ini_.writeString(w.section, w.key, w.value);
            }
            const QByteArray oneByOne = contents();

            // The file goes back to the starting text before the batch is made, so that both ways
            // begin from the same bytes. Otherwise the batch would run on a file that already
            // holds the results.
            put(text);
            ProfileIniWrites together(ini_);
            for (const ProfileIniWrites::Write& w : *writes) {
                together.writeString(w.section, w.key, w.value);
            }
            together.commit();
            EXPECT_EQ(contents(), oneByOne);
        }
    }

    // Random files of the pieces the rules turn on.
    const char* const pieces[] = {"[a]", "[ A ]", "[b]",   "[c",         "k=1",  " K = 2 ",
                                  "n=3", "x",     ";k=4",  "=",          "\r\n", "\n",
                                  "\r",  "  ",    "[txt]", "font_name=y"};
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        QByteArray text;
        // Gives 0 to 13 pieces, so some rounds can start from an empty file.
        const int count = static_cast<int>(random() % 14);
        for (int i = 0; i < count; ++i) {
            text += pieces[random() % std::size(pieces)];
        }
        SCOPED_TRACE(::testing::PrintToString(text.toStdString()));
        const Writes& writes = round % 2 == 0 ? tangled : exit;
        put(text);
        for (const ProfileIniWrites::Write& w : writes) {
            ini_.writeString(w.section, w.key, w.value);
        }
        const QByteArray oneByOne = contents();
        put(text);
        ProfileIniWrites together(ini_);
        for (const ProfileIniWrites::Write& w : writes) {
            together.writeString(w.section, w.key, w.value);
        }
        together.commit();
        // Stops at the first difference, unlike the table above, which goes on to report each text
        // that fails.
        ASSERT_EQ(contents(), oneByOne);
    }
}

// Nothing of the writes reaches the disk before commit(), and a failed commit leaves the file
// as it was.
TEST_F(ProfileIniTest, WritesTogetherReachTheDiskAtCommitOrNotAtAll) {
    put("[a]\r\nk=1\r\n");
    {
        ProfileIniWrites writes(ini_);
        writes.writeString("a", "k", "2");
        writes.writeInteger("a", "j", 3);
        writes.writeBool("b", "f", true);
        // Three writes are waiting at this point, and the file must still hold its old bytes.
        // After commit() k is replaced in place, j follows it in [a], and [b] is appended with
        // f=1.
        EXPECT_EQ(contents(), "[a]\r\nk=1\r\n");
        writes.commit();
    }
    EXPECT_EQ(contents(), "[a]\r\nk=2\r\nj=3\r\n[b]\r\nf=1\r\n");

    ProfileIniWrites writes(ini_);
    writes.writeString("a", "k", "9");
    writes.writeString("c", "n", "1");
    // The disk is full when the new file is written.
    const detail::WriteCall saved = detail::writeCall;
    detail::writeCall = [](int, const void*, std::size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    // The batch holds a replacement in [a] and a new section [c]. Neither may show up after the
    // failure, so the file is compared with the full result of the first commit.
    const QString failure = messageOf([&] { writes.commit(); });
    detail::writeCall = saved;
    EXPECT_EQ(failure, QStringLiteral("Unable to write to ") + iniPath());
    EXPECT_EQ(contents(), "[a]\r\nk=2\r\nj=3\r\n[b]\r\nf=1\r\n");
    EXPECT_EQ(entries(), QStringList{QStringLiteral("config.ini")});
}

}  // namespace
}  // namespace brevolta
