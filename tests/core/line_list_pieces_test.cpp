/*
 * Checks that cutting a text into pieces changes neither its lines nor the bytes written back.
 * boundaryTexts supplies the texts, a split into one piece gives the expected lines, and the same
 * text split or walked in more pieces must give those lines again. linesOf and written turn a list
 * into plain strings and then into its CR LF form, so results are compared by value. The last two
 * tests look at when the written form reuses the input buffer and at a 3 MiB text split by the
 * default count.
 */
#include "core/text/line_list.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace brevolta {
namespace {

using namespace std::string_literals;

// Copies each view into a string of its own, so the result may outlive the list; the walking test
// calls this on a temporary list.
std::vector<std::string> linesOf(const LineList& list) {
    std::vector<std::string> out;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QByteArrayView line = list.at(i);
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

// Texts whose line ends fall on every side of the cuts between pieces: a CR LF cut in
// two, lone CRs and LFs at a cut, a NUL in a later piece, lines longer than a piece.
std::vector<std::string> boundaryTexts() {
    std::vector<std::string> texts = {
        "",
        "a",
        "\r\n",
        "\r",
        "\n",
        "ab\r\ncd\r\nef\r\n",
        "a\rb\nc\r\nd",
        "a\n\rb\r\r\n\n\r",
        "\r\n\r\n\r\n\r\n\r\n\r\n\r\n",
        "\n\n\n\n\n\n\n\n",
        "\r\r\r\r\r\r\r\r",
        "abc\r\ndef\0ghi\r\njkl"s,
        "abcdefgh\r\nijk\r\0\nmnopqrstuvwxyz\r\n"s,
        "\0\r\n"s,
        "x\r\n\0"s,
        std::string(100, 'x') + "\r\n" + std::string(3, 'y'),
        std::string(37, 'z'),
    };
    // A CR LF across every cut that some piece count makes.
    std::string crLfEverywhere;
    // The runs of q go round from 0 to 4, so with their line ends the lines take 2, 3, 4, 5 and 6
    // bytes: 20 bytes a round, 160 in all.
    for (int i = 0; i < 40; ++i) {
        crLfEverywhere += std::string(static_cast<std::size_t>(i % 5), 'q') + "\r\n";
    }
    texts.push_back(crLfEverywhere);
    std::mt19937 random(77);
    const char alphabet[] = {'a', '\xe0', '\r', '\n', '\r', '\n', '\0'};
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 90);
        for (int i = 0; i < length; ++i) {
            // One draw in 16 is taken from 7 entries and can hit the NUL at index 6, the others
            // from the first 6, which makes about one NUL in 112 characters. A NUL ends the text,
            // so a frequent one would leave little to split.
            text.push_back(alphabet[random() % (random() % 16 == 0 ? 7 : 6)]);
        }
        texts.push_back(text);
    }
    return texts;
}

TEST(LineListPieces, EveryPieceCountGivesTheSameLinesAndBytes) {
    for (const std::string& text : boundaryTexts()) {
        const LineList whole = LineList::fromBytes(bytesOf(text), 1);
        const std::vector<std::string> expected = linesOf(whole);
        // 200 is more than the longest text has bytes (160), so this count asks for more pieces
        // than there are bytes to share out.
        for (const int pieces : {2, 3, 4, 5, 7, 8, 13, 16, 200}) {
            const LineList split = LineList::fromBytes(bytesOf(text), pieces);
            ASSERT_EQ(linesOf(split), expected)
                << ::testing::PrintToString(text) << " in " << pieces << " pieces";
            ASSERT_EQ(split.toBytes(), bytesOf(written(expected)))
                << ::testing::PrintToString(text) << " in " << pieces << " pieces";
            ASSERT_EQ(split.writtenSize(), static_cast<qsizetype>(written(expected).size()));
        }
    }
}

TEST(LineListPieces, WalkingInPiecesVisitsTheSameLines) {
    for (const std::string& text : boundaryTexts()) {
        const std::vector<std::string> expected = linesOf(LineList::fromBytes(bytesOf(text), 1));
        for (const int pieces : {1, 2, 3, 5, 8, 16, 200}) {
            const QByteArray bytes = bytesOf(text);
            const LinePieces walk(bytes, pieces);
            std::vector<std::string> seen;
            // Goes by count(), not by the number asked for, and collects the pieces in order into
            // one vector: a line lost, doubled or cut in two at a piece's edge shows up as a
            // difference.
            for (int i = 0; i < walk.count(); ++i) {
                walk.forEachLine(i, [&seen](QByteArrayView line) {
                    seen.emplace_back(line.data(), static_cast<std::size_t>(line.size()));
                });
            }
            ASSERT_EQ(seen, expected)
                << ::testing::PrintToString(text) << " in " << pieces << " pieces";
        }
    }
}

TEST(LineListPieces, WrittenFormSharesTheBufferOnlyWhenItIsTheSame) {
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
        for (const int pieces : {1, 3}) {
            const QByteArray bytes = bytesOf(c.text);
            const LineList list = LineList::fromBytes(bytes, pieces);
            const QByteArray out = list.toBytes();
            EXPECT_EQ(out, bytesOf(written(linesOf(list)))) << ::testing::PrintToString(c.text);
            // Empty arrays may point to the same static data whether or not anything was copied,
            // so their pointers prove nothing.
            if (!bytes.isEmpty()) {
                EXPECT_EQ(out.constData() == bytes.constData(), c.shared)
                    << ::testing::PrintToString(c.text);
            }
        }
    }
}

TEST(LineListPieces, LargeTextWithMixedLineEndsRoundTrips) {
    // Big enough to be cut into pieces by the default split.
    std::string text;
    std::mt19937 random(5);
    std::vector<std::string> lines;
    while (text.size() < (std::size_t{3} << 20)) {
        // At least one letter a line: if an empty line ended by LF followed a lone CR, the two
        // would be read as one CR LF, and the list would have fewer lines than the vector.
        std::string line(1 + random() % 120, 'a');
        for (char& c : line) {
            c = static_cast<char>('a' + random() % 26);
        }
        const unsigned end = random() % 20;
        text += line + (end == 0 ? "\n" : end == 1 ? "\r" : "\r\n");
        lines.push_back(line);
    }
    const LineList list = LineList::fromBytes(bytesOf(text));
    ASSERT_EQ(list.size(), static_cast<qsizetype>(lines.size()));
    EXPECT_EQ(linesOf(list), lines);
    EXPECT_EQ(list.toBytes(), bytesOf(written(lines)));
}

}  // namespace
}  // namespace brevolta
