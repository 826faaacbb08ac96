/*
 * Checks how a LineList splits a byte buffer into lines and writes them back with CR LF after
 * each. Small tables give the expected lines and bytes, while plain helpers work out the same
 * answers for random and large texts. The lines come back as views, so linesOf copies them into
 * strings before they are compared. The writing tests also ask whether the input buffer itself is
 * handed back when it is already in written form. The last group sends the bytes through real
 * files in a temporary folder and checks the error messages.
 */
#include "core/text/line_list.h"

#include "core/base/app_error.h"

#include "support/system_errors.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <random>
#include <string>
#include <vector>

namespace brevolta {
namespace {

std::vector<std::string> linesOf(const LineList& list) {
    std::vector<std::string> out;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QByteArrayView line = list.at(i);
        // The size has to be passed: a line is a view into the text, so what follows it is its
        // line end or the next line, not a NUL.
        out.emplace_back(line.data(), static_cast<std::size_t>(line.size()));
    }
    return out;
}

// The written form, built the plain way from the lines.
std::string written(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) {
        out += line + "\r\n";
    }
    return out;
}

QByteArray bytesOf(const std::string& s) {
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

struct SplitCase {
    std::string bytes;
    std::vector<std::string> lines;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SplitCase. It shows the line ends and NULs of a failing case as escapes.
void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << '"';
    for (char ch : c.bytes) {
        if (ch == '\r') {
            *os << "\\r";
        } else if (ch == '\n') {
            *os << "\\n";
        } else if (ch == '\0') {
            *os << "\\0";
        } else {
            *os << ch;
        }
    }
    *os << '"';
}

class LineListSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(LineListSplit, SplitsAtEveryKindOfLineEnd) {
    const SplitCase& c = GetParam();
    const LineList list =
        LineList::fromBytes(QByteArray(c.bytes.data(), static_cast<qsizetype>(c.bytes.size())));
    EXPECT_EQ(linesOf(list), c.lines);
    // Emptiness goes by lines, not bytes: "\0abc" has four bytes but no line, while "\n" has one
    // empty line.
    EXPECT_EQ(list.isEmpty(), c.lines.empty());
}

using namespace std::string_literals;

// The cases with a NUL need the s suffix, since a plain literal would end at the NUL when it
// becomes a std::string. Only CR followed by LF counts as one line end, so "a\n\rb" has an empty
// line in the middle.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineListSplit,
    ::testing::Values(SplitCase{"", {}}, SplitCase{"a", {"a"}}, SplitCase{"a\r\n", {"a"}},
                      SplitCase{"a\n", {"a"}}, SplitCase{"a\r", {"a"}},
                      SplitCase{"a\n\nb", {"a", "", "b"}}, SplitCase{"a\rb", {"a", "b"}},
                      SplitCase{"a\n\rb", {"a", "", "b"}}, SplitCase{"a\r\n\r\n", {"a", ""}},
                      SplitCase{"\r\n", {""}}, SplitCase{"\n", {""}}, SplitCase{"\r", {""}},
                      SplitCase{"\n\n", {"", ""}}, SplitCase{"a\r\r\n", {"a", ""}},
                      SplitCase{"a\r\rb", {"a", "", "b"}},
                      SplitCase{"one\r\ntwo\nthree\rfour", {"one", "two", "three", "four"}},
                      SplitCase{"a\0b\r\nc"s, {"a"}}, SplitCase{"\0abc"s, {}},
                      SplitCase{"a\r\n\0b"s, {"a"}}, SplitCase{"a\r\0\nb"s, {"a"}},
                      SplitCase{"x\xff\x01\xe0y\r\n", {"x\xff\x01\xe0y"}}));

// The same rules written the plain way, for texts made of every mix of line ends.
std::vector<std::string> referenceSplit(const std::string& text) {
    std::vector<std::string> lines;
    // Without a NUL, find gives npos, the largest value, and min brings it down to the size.
    const std::size_t end = std::min(text.find('\0'), text.size());
    std::size_t pos = 0;
    while (pos < end) {
        std::size_t e = pos;
        while (e < end && text[e] != '\r' && text[e] != '\n') {
            ++e;
        }
        // An unfinished last line is added here too. A text that ends in a line end leaves pos at
        // end, so no empty line follows it. In "a\r\r\n" the first CR ends "a", and the CR LF
        // after it ends an empty line.
        lines.push_back(text.substr(pos, e - pos));
        if (e < end && text[e] == '\r' && e + 1 < end && text[e + 1] == '\n') {
            ++e;
        }
        pos = e + 1;
    }
    return lines;
}

TEST(LineList, MatchesThePlainRulesOnRandomMixes) {
    std::mt19937 random(1234);
    // CR and LF stand twice, so four of the first six picks are line ends. The NUL at index 6 can
    // be reached only when the modulus is 7, about once in 56 characters.
    const char alphabet[] = {'a', 'b', '\r', '\n', '\r', '\n', '\0'};
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 24);
        for (int i = 0; i < length; ++i) {
            // NUL rarely, so most texts are split to their end.
            const std::size_t pick = random() % (random() % 8 == 0 ? 7 : 6);
            text.push_back(alphabet[pick]);
        }
        const LineList list =
            LineList::fromBytes(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
        ASSERT_EQ(linesOf(list), referenceSplit(text)) << ::testing::PrintToString(text);
    }
}

// Four ways to the written form must agree: toBytes, writtenSize, appendTo and writtenLineList.
TEST(LineList, WritesCrLfAfterEveryLine) {
    struct Case {
        QByteArray in;
        QByteArray out;
    };
    const Case cases[] = {
        {"", ""},
        {"\r\n", "\r\n"},
        {"a", "a\r\n"},
        {"a\nb\rc\r\n", "a\r\nb\r\nc\r\n"},
        {"a\n\rb", "a\r\n\r\nb\r\n"},
        {QByteArray("a\0tail", 6), "a\r\n"},
    };
    for (const Case& c : cases) {
        const LineList list = LineList::fromBytes(c.in);
        EXPECT_EQ(list.toBytes(), c.out);
        EXPECT_EQ(list.writtenSize(), c.out.size());
        // The text already there shows that appendTo adds at the end and replaces nothing.
        QByteArray appended("head");
        list.appendTo(appended);
        EXPECT_EQ(appended, "head" + c.out);
        // Written without an index, the same.
        EXPECT_EQ(writtenLineList(c.in), c.out);
    }
}

TEST(LineList, LinesAreViewsIntoTheBuffer) {
    const QByteArray bytes("first\r\nsecond\r\n");
    const LineList list = LineList::fromBytes(bytes);
    ASSERT_EQ(list.size(), 2);
    // "first" and its CR LF take 7 bytes, so the second line begins at offset 7. Equal addresses
    // show that the list refers to the caller's buffer and not to a copy.
    EXPECT_EQ(list.at(1).data(), bytes.constData() + 7);
}

TEST(LineList, AppendLineAddsCrLf) {
    QByteArray out;
    appendLine(out, "x");
    appendLine(out, "");
    EXPECT_EQ(out, "x\r\n\r\n");
}

TEST(LineList, WrittenFormSharesTheBufferOnlyWhenItIsTheSame) {
    struct Case {
        std::string text;
        bool shared;
    };
    const Case cases[] = {
        {"", true},
        {"\r\n", true},
        {"one\r\ntwo\r\n\r\n", true},
        {"one\r\ntwo", false},    // the last line has no line end
        {"one\ntwo\r\n", false},  // an LF alone
        {"one\rtwo\r\n", false},  // a CR alone
        {"one\r\n\r", false},     // a CR alone at the end
        {"one\r\n\0"s, false},    // bytes after the text's end
        {"one\r\n\0two\r\n"s, false},
    };
    for (const Case& c : cases) {
        // The result, and whether the buffer is shared, must not depend on the number of pieces
        // the text is cut into.
        for (const int pieces : {1, 3}) {
            const QByteArray bytes = bytesOf(c.text);
            const LineList list = LineList::fromBytes(bytes, pieces);
            const QByteArray out = list.toBytes();
            // Comparing with the plain form catches a buffer that is handed back although its line
            // ends needed changing.
            EXPECT_EQ(out, bytesOf(written(linesOf(list)))) << ::testing::PrintToString(c.text);
            const QByteArray direct = writtenLineList(bytes, pieces);
            EXPECT_EQ(direct, out) << ::testing::PrintToString(c.text);
            // For an empty text only the content is compared, since empty arrays can point at one
            // common terminator and equal pointers would prove nothing.
            if (!bytes.isEmpty()) {
                EXPECT_EQ(out.constData() == bytes.constData(), c.shared)
                    << ::testing::PrintToString(c.text);
                EXPECT_EQ(direct.constData() == bytes.constData(), c.shared)
                    << ::testing::PrintToString(c.text);
            }
        }
    }
}

TEST(LineList, LargeTextWithMixedLineEndsRoundTrips) {
    // Big enough to be cut into pieces by the default split.
    std::string text;
    std::mt19937 random(5);
    std::vector<std::string> lines;
    while (text.size() < (std::size_t{3} << 20)) {
        // A line has at least one letter. With an empty line, a CR ending the line before and an
        // LF ending the empty one would join into a single CR LF, and the text would have one line
        // fewer than the list.
        std::string line(1 + random() % 120, 'a');
        for (char& c : line) {
            c = static_cast<char>('a' + random() % 26);
        }
        const unsigned end = random() % 20;
        // About one line in twenty ends in LF, one in twenty in CR, and the rest in CR LF.
        text += line + (end == 0 ? "\n" : end == 1 ? "\r" : "\r\n");
        lines.push_back(line);
    }
    const LineList list = LineList::fromBytes(bytesOf(text));
    ASSERT_EQ(list.size(), static_cast<qsizetype>(lines.size()));
    EXPECT_EQ(linesOf(list), lines);
    EXPECT_EQ(list.toBytes(), bytesOf(written(lines)));
}

class LineListFile : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

    // ASSERT macros work only in functions returning void, so a failed open is noted with EXPECT
    // and the read goes on.
    static QByteArray contents(const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    // The file is closed when f goes out of scope, so its bytes are all written out before the
    // test reads it. A failed ASSERT leaves only this function, not the test that called it.
    static void put(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    QTemporaryDir dir_;
};

TEST_F(LineListFile, CrLfFileRoundTripsByteForByte) {
    QByteArray original;
    for (int i = 0; i < 30000; ++i) {
        original += "[12:00:" + QByteArray::number(i % 60) + "] <say> \xcf\xf0\xe8\xe2\xe5\xf2 " +
                    QByteArray::number(i) + "\r\n";
        // True for 0, 1000 and so on up to 29000, which gives the 30 empty lines added to the
        // count below.
        if (i % 1000 == 0) {
            original += "\r\n";
        }
    }
    put(path("in.log"), original);
    const LineList list = LineList::readFile(path("in.log"));
    EXPECT_EQ(list.size(), 30000 + 30);
    list.writeFile(path("out.log"));
    EXPECT_EQ(contents(path("out.log")), original);
}

// The old 5000 bytes would show up after the new text if the file were not cut to nothing first. A
// list without lines leaves a file of zero bytes.
TEST_F(LineListFile, WritingEmptiesAnExistingFile) {
    put(path("out.log"), QByteArray(5000, 'x'));
    LineList().writeFile(path("out.log"));
    EXPECT_EQ(contents(path("out.log")), QByteArray());
    LineList::fromBytes("only").writeFile(path("out.log"));
    EXPECT_EQ(contents(path("out.log")), "only\r\n");
}

TEST_F(LineListFile, ErrorsNameTheFileAndTheReason) {
    const QString missing = path("missing.log");
    try {
        LineList::readFile(missing);
        // Reached only if nothing was thrown; without it a read that succeeded would pass
        // unnoticed.
        ADD_FAILURE() << "read of a missing file";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cannot open file \"%1\". %2")
                                   .arg(test_support::shown(missing),
                                        test_support::reason(test_support::kMissingFile)));
    }
    // The folder is never made, so creating the file fails with the reason for a missing folder,
    // not for a missing file.
    const QString inMissingFolder = path("no-folder/out.log");
    try {
        LineList::fromBytes("a").writeFile(inMissingFolder);
        ADD_FAILURE() << "write into a missing folder";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cannot create file \"%1\". %2")
                                   .arg(test_support::shown(inMissingFolder),
                                        test_support::reason(test_support::kMissingFolder)));
    }
}

}  // namespace
}  // namespace brevolta
