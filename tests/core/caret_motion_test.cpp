/*
 * Builds small documents from UTF-8 literals and checks where the caret functions land in them.
 * Single moves come from the kMoves table, one named test per row through the parameterised
 * fixture; wordAt and clampPosition have tests of their own. Offsets count code page 1251 bytes,
 * so a Cyrillic letter or "№" takes one position, not its UTF-8 length.
 */
#include "core/logview/caret_motion.h"

#include "core/base/cp1251.h"

#include <gtest/gtest.h>

#include <cctype>
#include <initializer_list>
#include <ostream>
#include <string>

namespace brevolta {

// googletest finds this by argument-dependent lookup, so it stands in brevolta itself; inside the
// unnamed namespace below it would not be found.
void PrintTo(const DocPosition& pos, std::ostream* os) {
    *os << "{" << pos.paragraph << ", " << pos.offset << "}";
}

namespace {

// Paragraphs are ended between lines only, so the document has as many paragraphs as there are
// strings: {"abc", "de"} ends one and holds two. An empty string still gives an empty paragraph.
RichDocument makeDocument(std::initializer_list<const char*> lines) {
    RichDocument doc;
    bool first = true;
    for (const char* line : lines) {
        if (!first) {
            doc.endParagraph(TextFormat{});
        }
        first = false;
        doc.appendText(toCp1251(QString::fromUtf8(line)), TextFormat{});
    }
    return doc;
}

using Move = DocPosition (*)(const RichDocument&, DocPosition);

struct MoveCase {
    // Also becomes the test's name suffix, so two names must differ in more than punctuation.
    const char* name;
    Move move;
    DocPosition from;
    DocPosition to;
};

void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.name;
}

// "Hello, world" / "" / "a_b  №5 Чат"
class CaretMotionTest : public ::testing::TestWithParam<MoveCase> {
protected:
    // The paragraphs are 12, 0 and 11 positions long, so {0, 12} and {2, 11} are ends, where no
    // character follows in the paragraph.
    const RichDocument doc_ = makeDocument({"Hello, world", "", "a_b  №5 Чат"});
};

TEST_P(CaretMotionTest, Moves) {
    const MoveCase& c = GetParam();
    EXPECT_EQ(c.move(doc_, c.from), c.to);
}

// A word move forward passes one run of like characters and then the blanks after it: from {2, 0}
// it passes "a_b" up to 3 and two blanks up to 5. Backward it passes blanks first, then one run,
// so from {0, 7} it crosses the blank at 6 and the comma at 5. A paragraph end or start is a stop
// of its own.
const MoveCase kMoves[] = {
    {"char on", nextChar, {0, 0}, {0, 1}},
    {"char on over the paragraph end", nextChar, {0, 12}, {1, 0}},
    {"char on at the document end", nextChar, {2, 11}, {2, 11}},
    {"char back", previousChar, {0, 3}, {0, 2}},
    {"char back over the paragraph start", previousChar, {2, 0}, {1, 0}},
    {"char back to the end of the one before", previousChar, {1, 0}, {0, 12}},
    {"char back at the document start", previousChar, {0, 0}, {0, 0}},
    {"word on: the word and the mark apart", nextWord, {0, 0}, {0, 5}},
    {"word on: a mark, then its blanks", nextWord, {0, 5}, {0, 7}},
    {"word on from inside a word", nextWord, {0, 8}, {0, 12}},
    {"word on at a paragraph end", nextWord, {0, 12}, {1, 0}},
    {"word on: '_' is part of a word", nextWord, {2, 0}, {2, 5}},
    // "№" is a mark in code page 1251 (as a Latin-1 byte it would be a digit).
    {"word on: a mark before a digit", nextWord, {2, 5}, {2, 6}},
    {"word on from blanks", nextWord, {2, 3}, {2, 5}},
    // "Ч" is a letter in code page 1251 (as a Latin-1 byte it would be a mark).
    {"word on: a Cyrillic word is one word", nextWord, {2, 8}, {2, 11}},
    {"word back to the word's start", previousWord, {0, 10}, {0, 7}},
    {"word back over blanks and a mark", previousWord, {0, 7}, {0, 5}},
    {"word back from a word's start", previousWord, {0, 5}, {0, 0}},
    {"word back at a paragraph start", previousWord, {2, 0}, {1, 0}},
    {"word back over the Cyrillic word", previousWord, {2, 11}, {2, 8}},
    {"word back at the document start", previousWord, {0, 0}, {0, 0}},
};

INSTANTIATE_TEST_SUITE_P(Keys, CaretMotionTest, ::testing::ValuesIn(kMoves),
                         [](const ::testing::TestParamInfo<MoveCase>& param) {
                             std::string name;
                             for (const char* p = param.param.name; *p; ++p) {
                                 // Test names may hold only letters, digits and underscores. The
                                 // cast keeps the argument in the range std::isalnum accepts where
                                 // char is signed.
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

TEST(CaretMotion, WordUnderAPosition) {
    const RichDocument doc = makeDocument({"Hello, world  end", ""});
    struct Case {
        DocPosition at;
        DocPosition from;
        DocPosition to;
    };
    // Unlike the word moves, wordAt leaves out the blanks that follow: the comma at 5 gives 5 to
    // 6, while nextWord from there goes on to 7. At 17, the paragraph's length, there is no
    // character to the right, so "end" before it is taken.
    const Case cases[] = {
        {{0, 2}, {0, 0}, {0, 5}},     // inside a word
        {{0, 5}, {0, 5}, {0, 6}},     // a mark alone
        {{0, 12}, {0, 12}, {0, 14}},  // a run of blanks
        {{0, 17}, {0, 14}, {0, 17}},  // the paragraph end: the word before it
        {{1, 0}, {1, 0}, {1, 0}},     // an empty paragraph
    };
    for (const Case& c : cases) {
        const auto [from, to] = wordAt(doc, c.at);
        EXPECT_EQ(from, c.from) << c.at.paragraph << ":" << c.at.offset;
        EXPECT_EQ(to, c.to) << c.at.paragraph << ":" << c.at.offset;
    }
}

// The paragraph is brought into range first and the offset then cut to that paragraph: {-1, 5}
// becomes paragraph 0 and offset 3, not the document's start. The largest offset is the length
// itself, since the caret may stand after the last character.
TEST(CaretMotion, PositionsAreBroughtInsideTheDocument) {
    const RichDocument doc = makeDocument({"abc", "de"});
    EXPECT_EQ(clampPosition(doc, {-1, 5}), (DocPosition{0, 3}));
    EXPECT_EQ(clampPosition(doc, {0, -2}), (DocPosition{0, 0}));
    EXPECT_EQ(clampPosition(doc, {7, 9}), (DocPosition{1, 2}));
    EXPECT_EQ(clampPosition(doc, {1, 1}), (DocPosition{1, 1}));
}

}  // namespace

}  // namespace brevolta
