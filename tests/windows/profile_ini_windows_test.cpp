// The INI layer beside the system's own profile functions (GetPrivateProfileStringA,
// WritePrivateProfileStringA): over one table of files and calls, what a caller can see of the
// two must be the same. Built for Windows and run under Wine.
#include "checks/describe.h"
#include "core/base/app_error.h"
#include "core/io/profile_ini.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <windows.h>

#include <vector>

namespace brevolta {
namespace {

// What a read gives for a key that is not there, on both sides.
constexpr char kMissing[] = "(missing)";
// The buffer the program reads values into, one more than the longest value it takes.
constexpr DWORD kValueBuffer = 2048;

QByteArray nativePath(const QString& path) {
    return QDir::toNativeSeparators(path).toLocal8Bit();
}

// A null text stands for no file at all.
void put(const QString& path, const QByteArray& bytes) {
    QFile::remove(path);
    if (bytes.isNull()) {
        return;
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
}

QByteArray systemRead(const QString& path, const char* section, const char* key,
                      const char* def = kMissing) {
    std::vector<char> value(kValueBuffer);
    const DWORD length = ::GetPrivateProfileStringA(section, key, def, value.data(), kValueBuffer,
                                                    nativePath(path).constData());
    return QByteArray(value.data(), static_cast<qsizetype>(length));
}

// A list of names the profile functions give: each ends in a NUL, the list in a second one.
std::vector<QByteArray> nameList(const std::vector<char>& buffer, DWORD length) {
    std::vector<QByteArray> names;
    const char* p = buffer.data();
    const char* const end = p + length;
    while (p < end && *p != '\0') {
        const QByteArray name(p);
        names.push_back(name);
        p += name.size() + 1;
    }
    return names;
}

// One key the system sees in a file, with the value it reads for it.
struct SeenKey {
    QByteArray section;
    QByteArray key;
    QByteArray value;
};

// The file as the system's profile functions see it: its sections in order, the keys of
// each in order (a comment is a key to them too), and what each reads.
std::vector<SeenKey> systemView(const QString& path) {
    const QByteArray file = nativePath(path);
    std::vector<char> buffer(1 << 16);
    const std::vector<QByteArray> sections =
        nameList(buffer, ::GetPrivateProfileSectionNamesA(
                             buffer.data(), static_cast<DWORD>(buffer.size()), file.constData()));
    std::vector<SeenKey> seen;
    for (const QByteArray& section : sections) {
        const std::vector<QByteArray> keys = nameList(
            buffer,
            ::GetPrivateProfileStringA(section.constData(), nullptr, "", buffer.data(),
                                       static_cast<DWORD>(buffer.size()), file.constData()));
        if (keys.empty()) {
            seen.push_back({section, {}, {}});
        }
        for (const QByteArray& key : keys) {
            seen.push_back({section, key, systemRead(path, section.constData(), key.constData())});
        }
    }
    return seen;
}

std::string describe(const std::vector<SeenKey>& view) {
    std::string out;
    for (const SeenKey& k : view) {
        // Appended piece by piece: GCC 12 warns falsely on a chain of string additions.
        out.append(1, '[').append(checks::describe(k.section)).append("] ");
        out.append(checks::describe(k.key)).append(" = ").append(checks::describe(k.value));
        out.append(1, '\n');
    }
    return out;
}

bool operator==(const SeenKey& a, const SeenKey& b) {
    return a.section == b.section && a.key == b.key && a.value == b.value;
}

// The file as one that both sides write would hold it: "[section]" and "key=value" lines, each
// ending in CR LF, nothing else. Where the file already is so, and the names and the value
// written have no blanks around them, both must leave the same bytes. Elsewhere the system may
// lay the file out anew (Wine drops blank lines and the blanks around names, and keeps a blank
// after a name or value it was given, which every read ignores), where the program's own layer
// keeps every other line byte for byte.
QByteArray plainLayout(const std::vector<SeenKey>& view) {
    QByteArray out;
    QByteArray section;
    bool first = true;
    for (const SeenKey& k : view) {
        if (first || k.section != section) {
            out += '[' + k.section + "]\r\n";
            section = k.section;
            first = false;
        }
        if (!k.key.isEmpty()) {
            out += k.value == kMissing ? k.key + "\r\n" : k.key + '=' + k.value + "\r\n";
        }
    }
    return out;
}

struct Case {
    const char* what;
    QByteArray file;  // null: no file at all
    const char* section;
    const char* key;
};

class ProfileIniAgainstSystem : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString path(const char* name) const {
        return QDir::toNativeSeparators(dir_.filePath(QString::fromLatin1(name)));
    }

    // Every key the system sees in the file reads the same through the program's layer.
    void expectSameReads(const QString& file) {
        const ProfileIni ini(file);
        for (const SeenKey& k : systemView(file)) {
            if (!k.key.isEmpty()) {
                EXPECT_EQ(ini.readString(k.section, k.key, kMissing), k.value)
                    << "[" << k.section.constData() << "] " << k.key.constData();
            }
        }
    }

    QTemporaryDir dir_;
};

const QByteArray kLong3000 = "a" + QByteArray(2998, 'v') + "z";

TEST_F(ProfileIniAgainstSystem, ReadsWhatTheSystemReads) {
    const Case cases[] = {
        {"plain", "[Form]\r\nWinLeft=5\r\n", "Form", "WinLeft"},
        {"blanks between the brackets and the name", "[ Form ]\r\nWinLeft=7\r\n", "Form",
         "WinLeft"},
        {"tabs between the brackets", "[\tForm\t]\r\nWinLeft=7\r\n", "Form", "WinLeft"},
        {"blanks before the section line", "  [Form]\r\nWinLeft=7\r\n", "Form", "WinLeft"},
        {"blank inside the name", "[Fo rm]\r\nWinLeft=7\r\n", "Fo rm", "WinLeft"},
        {"names asked for with blanks", "[Form]\r\nWinLeft=7\r\n", " Form ", " WinLeft "},
        {"no closing bracket", "[Form\r\nWinLeft=7\r\n", "Form", "WinLeft"},
        {"text after the bracket", "[Form] note\r\nWinLeft=7\r\n", "Form", "WinLeft"},
        {"a ']' inside the name", "[Fo]rm]\r\nWinLeft=7\r\n", "Fo]rm", "WinLeft"},
        {"section and key in other letter case", "[FORM]\r\nwinleft=8\r\n", "form", "WINLEFT"},
        {"duplicate keys: the first", "[Form]\r\nWinLeft=1\r\nWinLeft=2\r\n", "Form", "WinLeft"},
        {"duplicate sections: only the first", "[Form]\r\nA=1\r\n[Form]\r\nWinLeft=2\r\n", "Form",
         "WinLeft"},
        {"duplicate sections, the key in both", "[Form]\r\nWinLeft=1\r\n[Form]\r\nWinLeft=2\r\n",
         "Form", "WinLeft"},
        {"blanks around key and value", "[Form]\r\n  WinLeft  =  9  \r\n", "Form", "WinLeft"},
        {"tabs around key and value", "[Form]\r\n\tWinLeft\t=\t9\t\r\n", "Form", "WinLeft"},
        {"double quotes", "[Form]\r\nA=\"q v\"\r\n", "Form", "A"},
        {"single quotes", "[Form]\r\nA='q v'\r\n", "Form", "A"},
        {"one quote", "[Form]\r\nA=\"q v\r\n", "Form", "A"},
        {"quotes that differ", "[Form]\r\nA=\"q v'\r\n", "Form", "A"},
        {"quotes inside blanks", "[Form]\r\nA= \"q\" \r\n", "Form", "A"},
        {"comment before the key", "[Form]\r\n;A=1\r\nA=2\r\n", "Form", "A"},
        {"comment asked for as a key", "[Form]\r\n  ;A=1\r\n", "Form", ";A"},
        {"'#' line", "[Form]\r\n#A=1\r\n", "Form", "#A"},
        {"';' inside a value", "[Form]\r\nA=1 ;c\r\n", "Form", "A"},
        {"key without '='", "[Form]\r\nA\r\n", "Form", "A"},
        {"key without '=', then with", "[Form]\r\nA\r\nA=4\r\n", "Form", "A"},
        {"empty value", "[Form]\r\nA=\r\n", "Form", "A"},
        {"empty key", "[Form]\r\n=5\r\n", "Form", ""},
        {"'=' in the value", "[Form]\r\nA=b=c\r\n", "Form", "A"},
        {"blank in the key", "[Form]\r\nA B=1\r\n", "Form", "A B"},
        {"LF line ends", "[Form]\nA=1\nB=2\n", "Form", "B"},
        {"CR line ends", "[Form]\rA=1\rB=2\r", "Form", "B"},
        {"no final line end", "[Form]\r\nA=1", "Form", "A"},
        {"NUL in the value",
         QByteArray("[Form]\r\nA=1\0"
                    "2\r\n",
                    13),
         "Form", "A"},
        {"key before any section", "A=0\r\n[Form]\r\nA=1\r\n", "Form", "A"},
        {"missing key", "[Form]\r\nA=1\r\n", "Form", "B"},
        {"missing section", "[Form]\r\nA=1\r\n", "txt", "A"},
        {"missing file", QByteArray(), "Form", "A"},
        {"empty file", QByteArray(""), "Form", "A"},
        {"UTF-8 mark", "\xEF\xBB\xBF[Form]\r\nA=1\r\n", "Form", "A"},
        {"value of 2047 characters", "[txt]\r\nfont_name=" + QByteArray(2047, 'f') + "\r\n", "txt",
         "font_name"},
        {"value of 3000 characters, cut", "[txt]\r\nfont_name=" + kLong3000 + "\r\n", "txt",
         "font_name"},
        {"code page 1251 value", "[txt]\r\nfont_name=\xc0\xf0\xe8\xe0\xeb\r\n", "txt", "font_name"},
        {"the program's file",
         "[Form]\r\nWinState=wsNormal\r\nWinLeft=0x20\r\nPathDir_log=C:\\Logs\\\r\n[txt]\r\n"
         "color_clan=255\r\nfont_name=Arial\r\n",
         "Form", "PathDir_log"},
    };
    const QString file = path("config.ini");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put(file, c.file);
        EXPECT_EQ(ProfileIni(file).readString(c.section, c.key, kMissing),
                  systemRead(file, c.section, c.key));
        expectSameReads(file);
    }
}

TEST_F(ProfileIniAgainstSystem, WritesWhatTheSystemWrites) {
    struct WriteCase {
        Case at;
        QByteArray value;
    };
    const WriteCase cases[] = {
        {{"value replaced", "[Form]\r\nWinLeft=5\r\nWinTop=6\r\n", "Form", "WinLeft"}, "10"},
        {{"the file's spelling kept", "[FORM]\r\nwinleft=5\r\n", "Form", "WinLeft"}, "10"},
        {{"blanks around the old value", "[Form]\r\n  WinLeft = 5 \r\n", "Form", "WinLeft"}, "10"},
        {{"new key at the section's end", "[Form]\r\nA=1\r\n[txt]\r\nB=2\r\n", "Form", "C"}, "3"},
        {{"new key before blank lines", "[Form]\r\nA=1\r\n\r\n[txt]\r\nB=2\r\n", "Form", "C"}, "3"},
        {{"new key after the section's comment", "[Form]\r\nA=1\r\n; note\r\n\r\n[txt]\r\nB=2\r\n",
          "Form", "C"},
         "3"},
        {{"new key among blank lines", "[Form]\r\nA=1\r\n\r\n\r\nB=2\r\n", "Form", "C"}, "3"},
        {{"new key, the file ending in blank lines", "[Form]\r\nA=1\r\n\r\n\r\n", "Form", "C"},
         "3"},
        {{"new section", "[Form]\r\nA=1\r\n", "txt", "B"}, "2"},
        {{"new section after a last line without line end", "[Form]\r\nA=1", "txt", "B"}, "2"},
        {{"new key after a last line without line end", "[Form]\r\nA=1", "Form", "B"}, "2"},
        {{"missing file", QByteArray(), "Form", "A"}, "1"},
        {{"empty file", QByteArray(""), "Form", "A"}, "1"},
        {{"comments kept", "; top\r\n[Form]\r\n; c1\r\nA=1\r\n;c2\r\n", "Form", "A"}, "2"},
        {{"duplicate keys: the first written", "[Form]\r\nA=1\r\nA=2\r\n", "Form", "A"}, "3"},
        {{"duplicate sections: the first written", "[Form]\r\nB=1\r\n[Form]\r\nA=2\r\n", "Form",
          "A"},
         "3"},
        {{"LF line ends", "[Form]\nA=1\nB=2\n", "Form", "A"}, "3"},
        {{"LF line ends, new key", "[Form]\nA=1\n", "Form", "B"}, "3"},
        {{"blanks between the brackets", "[ Form ]\r\nA=1\r\n", "Form", "A"}, "3"},
        {{"text after the bracket", "[Form] note\r\nA=1\r\n", "Form", "A"}, "2"},
        {{"blanks around the value written", "[Form]\r\nA=1\r\n", "Form", "A"}, "  x  "},
        {{"names written with blanks", "[Form]\r\nA=1\r\n", " Form ", " A "}, "y"},
        {{"new section and key with blanks", QByteArray(""), " Form ", " A "}, "y"},
        {{"key without '='", "[Form]\r\nA\r\n", "Form", "A"}, "y"},
        {{"'[' without ']'", "[Form]\r\nA=1\r\n[b\r\n", "Form", "N"}, "v"},
        {{"empty value", "[Form]\r\nA=1\r\n", "Form", "A"}, ""},
        {{"code page 1251 value", QByteArray(""), "txt", "font_name"}, "\xc0\xf0\xe8\xe0\xeb"},
        {{"quoted old value", "[Form]\r\nA=\"1\"\r\n", "Form", "A"}, "2"},
        {{"blank lines before the first section", "\r\n\r\n[Form]\r\nA=1\r\n", "Form", "A"}, "2"},
        {{"key before any section", "X=0\r\n[Form]\r\nA=1\r\n", "Form", "A"}, "2"},
        {{"value of 3000 characters", "[txt]\r\nfont_name=Arial\r\n", "txt", "font_name"},
         kLong3000},
        {{"after a value of 3000 characters", "[txt]\r\nA=" + kLong3000 + "\r\n", "txt", "B"}, "1"},
        {{"the program's first exit", QByteArray(), "txt", "font_name"}, "Arial"},
    };
    const QString mine = path("mine.ini");
    const QString theirs = path("theirs.ini");
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.at.what);
        put(mine, c.at.file);
        put(theirs, c.at.file);
        const std::vector<SeenKey> before = systemView(theirs);

        ProfileIni(mine).writeString(c.at.section, c.at.key, c.value);
        ASSERT_TRUE(::WritePrivateProfileStringA(c.at.section, c.at.key, c.value.constData(),
                                                 nativePath(theirs).constData()));

        const std::vector<SeenKey> seenMine = systemView(mine);
        const std::vector<SeenKey> seenTheirs = systemView(theirs);
        EXPECT_EQ(seenMine, seenTheirs) << "the system sees our file as\n"
                                        << describe(seenMine) << "and its own as\n"
                                        << describe(seenTheirs);
        const bool plainCall = QByteArray(c.at.section).trimmed() == c.at.section &&
                               QByteArray(c.at.key).trimmed() == c.at.key &&
                               c.value.trimmed() == c.value;
        if (plainCall && !c.at.file.isNull() && plainLayout(before) == c.at.file) {
            EXPECT_EQ(contents(mine), contents(theirs));
        }
        expectSameReads(theirs);
    }
}

// A file the system cannot write is one the layer cannot write either, and the error names it.
TEST_F(ProfileIniAgainstSystem, AFolderThatIsNotThereFailsBoth) {
    const QString file = path("nowhere/config.ini");
    EXPECT_FALSE(::WritePrivateProfileStringA("Form", "A", "1", nativePath(file).constData()));
    try {
        ProfileIni(file).writeString("Form", "A", "1");
        ADD_FAILURE() << "the write did not fail";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Unable to write to ") + file);
    }
}

// The read-only attribute: Windows refuses the system's write, and the layer's write fails in
// the same way, leaving the file as it was. (Under Wine run by root the system's own write
// would go through, as root may write any file, so only the layer is checked.)
TEST_F(ProfileIniAgainstSystem, TheReadOnlyAttributeRefusesTheWrite) {
    const QString file = path("config.ini");
    put(file, QByteArray("[Form]\r\nWinLeft=5\r\n"));
    ASSERT_TRUE(::SetFileAttributesA(nativePath(file).constData(), FILE_ATTRIBUTE_READONLY));
    try {
        ProfileIni(file).writeString("Form", "WinLeft", "6");
        ADD_FAILURE() << "the write did not fail";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Unable to write to ") + file);
    }
    EXPECT_EQ(contents(file), "[Form]\r\nWinLeft=5\r\n");
    EXPECT_EQ(::GetFileAttributesA(nativePath(file).constData()) & FILE_ATTRIBUTE_READONLY,
              static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    ::SetFileAttributesA(nativePath(file).constData(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
}  // namespace brevolta
