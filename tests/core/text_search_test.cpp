#include "core/logview/text_search.h"

#include "core/base/cp1251.h"
#include "support/text_formats.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <cctype>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace brevolta {

namespace {

using test_support::colored;

// Paragraphs given as UTF-8 text; a '|' inside one starts a new formatting run there, in
// another colour, so that matches over run boundaries are seen.
RichDocument makeDocument(const std::vector<const char*>& paragraphs) {
    RichDocument doc;
    bool first = true;
    QRgb color = 1;
    for (const char* paragraph : paragraphs) {
        // Ends the paragraph before and not the one just added, so the last one stays open and no
        // empty paragraph follows it.
        if (!first) {
            doc.endParagraph(TextFormat{});
        }
        first = false;
        for (const QString& run : QString::fromUtf8(paragraph).split(u'|')) {
            // The colour goes up with every run, so no two runs of a document share a format and
            // merge.
            doc.appendText(toCp1251(run), colored(color++));
        }
    }
    return doc;
}

// Turns offsets into paragraph and offset pairs, which the tables can state without adding up
// paragraph lengths.
std::vector<DocPosition> positions(const RichDocument& doc, const std::vector<qsizetype>& at) {
    std::vector<DocPosition> out;
    for (const qsizetype offset : at) {
        out.push_back(textPosition(doc, offset));
    }
    return out;
}

// Covers the whole document in one call, and serves as the reference for the stepwise searches
// further down.
std::vector<qsizetype> allMatches(const RichDocument& doc, const SearchPattern& pattern) {
    std::vector<qsizetype> out;
    findMatches(doc, pattern, 0, textEnd(doc), out);
    return out;
}

// What a reader would find with Qt's own string search: each paragraph apart, left to right,
// every match after the end of the one before.
std::vector<qsizetype> referenceMatches(const RichDocument& doc, const QString& text,
                                        bool matchCase) {
    std::vector<qsizetype> out;
    const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (qsizetype p = 0; p < doc.paragraphCount(); ++p) {
        // Decoding gives one UTF-16 unit per byte, so an index in the string is also an offset in
        // the paragraph.
        const QString paragraph = fromCp1251(doc.paragraphText(p));
        // The test for empty text is needed because Qt finds an empty string at any position, and
        // advancing by its size of 0 would loop for ever. Continuing at the end of the match
        // before keeps matches from overlapping.
        for (qsizetype at = paragraph.indexOf(text, 0, cs); at >= 0 && !text.isEmpty();
             at = paragraph.indexOf(text, at + text.size(), cs)) {
            out.push_back(doc.paragraphStart(p) + at);
        }
    }
    return out;
}

}  // namespace

// Shown as {paragraph, offset}; defined with the caret motion tests.
void PrintTo(const DocPosition& pos, std::ostream* os);

namespace {

struct MatchCase {
    const char* name;
    std::vector<const char*> paragraphs;
    const char* text;
    bool matchCase;
    std::vector<DocPosition> expected;
};

void PrintTo(const MatchCase& c, std::ostream* os) {
    *os << c.name;
}

class TextSearchMatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(TextSearchMatchTest, FindsWhatAReaderSees) {
    const MatchCase& c = GetParam();
    const RichDocument doc = makeDocument(c.paragraphs);
    const SearchPattern pattern(QString::fromUtf8(c.text), c.matchCase);
    // Compares positions and not offsets, so a failure shows the paragraph in which a match is
    // missing or extra.
    EXPECT_EQ(positions(doc, allMatches(doc, pattern)), c.expected);
}

// Matches do not overlap and are taken from the left: "aa" in "aaaaa" is found at 0 and 2 with one
// letter left over, and "aba" in "abababa" at 0 and 4, as the search goes on at 3 after the first.
// A run boundary does not stop a match, so "ab|cab|cab|c" is searched as "abcabcabc", while a
// paragraph end does. The document with "日" holds a "?" in its place, and searching for "日" must
// not find it.
const MatchCase kMatchCases[] = {
    {"latin in any case",
     {"Hello HELLO hello hElLo"},
     "hello",
     false,
     {{0, 0}, {0, 6}, {0, 12}, {0, 18}}},
    {"cyrillic in any case",
     {"Привет ПРИВЕТ", "привет"},
     "пРиВеТ",
     false,
     {{0, 0}, {0, 7}, {1, 0}}},
    {"yo in both cases", {"Ёжик ёжик ЁЖИК"}, "ёЖиК", false, {{0, 0}, {0, 5}, {0, 10}}},
    {"ye does not find yo", {"ёжик Ежик"}, "ежик", false, {{0, 5}}},
    {"the other cyrillic letters of the code page",
     {"Їжак ЇЖАК Ґанок ґанок Ўсё"},
     "їжак",
     false,
     {{0, 0}, {0, 5}}},
    {"ghe with upturn folds", {"Ґанок ґанок"}, "ҐАНОК", false, {{0, 0}, {0, 6}}},
    {"with case only the same letters", {"Привет привет ПРИВЕТ"}, "Привет", true, {{0, 0}}},
    {"with case latin", {"Lord_Dark lord_dark"}, "lord_dark", true, {{0, 10}}},
    {"over formatting runs", {"He|llo wo|rld"}, "llo world", false, {{0, 2}}},
    {"a run boundary inside each match", {"ab|cab|cab|c"}, "abc", false, {{0, 0}, {0, 3}, {0, 6}}},
    {"never over a paragraph end", {"abc", "def"}, "cd", false, {}},
    {"at a paragraph's end and the document's end",
     {"xx end", "", "the end"},
     "end",
     false,
     {{0, 3}, {2, 4}}},
    {"overlapping: the next one starts after the last", {"aaaaa"}, "aa", false, {{0, 0}, {0, 2}}},
    {"overlapping: aba in ababa once",
     {"ababa", "abababa"},
     "aba",
     false,
     {{0, 0}, {1, 0}, {1, 4}}},
    {"digits and marks alone",
     {"12:30 <say> 12:30", "[12:30]"},
     "12:30",
     false,
     {{0, 0}, {0, 12}, {1, 1}}},
    {"a single letter", {"Аа", "bA"}, "а", false, {{0, 0}, {0, 1}}},
    {"longer than any paragraph", {"abc", "abc"}, "abcabc", false, {}},
    {"empty text finds nothing", {"abc"}, "", false, {}},
    {"a character the code page lacks finds nothing, not its stand-in",
     {"what? 日"},
     "日",
     false,
     {}},
    {"text after an empty paragraph", {"", "", "hit"}, "hit", false, {{2, 0}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, TextSearchMatchTest, ::testing::ValuesIn(kMatchCases),
                         [](const ::testing::TestParamInfo<MatchCase>& param) {
                             std::string name;
                             for (const char ch : std::string(param.param.name)) {
                                 // gtest accepts only letters, digits and underscores in test
                                 // names, so other characters are replaced. Two case names that
                                 // differ just in such characters would collide. The cast keeps
                                 // isalnum within its allowed range.
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return name;
                         });

// One character outside the code page is enough to make the whole pattern hopeless, as in "ab日".
// Without case matching the needle is stored in lower case, and its length is counted in code page
// bytes.
TEST(SearchPatternTest, SaysWhenNothingCanMatch) {
    EXPECT_FALSE(SearchPattern(QString(), false).canMatch());
    EXPECT_FALSE(SearchPattern(u"日本", false).canMatch());
    EXPECT_FALSE(SearchPattern(u"ab日", true).canMatch());
    const SearchPattern pattern(u"Ёж", false);
    ASSERT_TRUE(pattern.canMatch());
    EXPECT_EQ(pattern.length(), 2);
    EXPECT_EQ(pattern.needle(), toCp1251(u"ёж"));
}

// --- Large documents: the pieces searched by several threads -------------------------------

// A few MiB of short paragraphs of a few letters, so that matches run over the cuts
// between the threads' pieces, and one paragraph of one letter over several pieces.
RichDocument largeDocument(unsigned seed) {
    std::mt19937 random(seed);
    // Few letters and many repeats make matches frequent and let them touch or overlap, which is
    // where a wrong start after a cut would show.
    const char* words[] = {"a", "aa", "aaa", "ab", "ba", "Ab", "ёЁ", "Ё", "x", " "};
    RichDocument doc;
    QByteArray paragraph;
    while (textEnd(doc) < 5 * 1024 * 1024) {
        paragraph.clear();
        const int length = static_cast<int>(random() % 40);
        for (int i = 0; i < length; ++i) {
            paragraph += toCp1251(QString::fromUtf8(words[random() % std::size(words)]));
        }
        doc.appendText(paragraph, TextFormat{});
        doc.endParagraph(TextFormat{});
        // A rare draw puts a very long paragraph among the short ones. Its length is odd, so "aa"
        // leaves one letter over at its end.
        if (random() % 50000 == 0) {
            doc.appendText(QByteArray(3 * 1024 * 1024 + 1, 'a'), TextFormat{});
            doc.endParagraph(TextFormat{});
        }
    }
    // Added whatever the draws gave, so there is at least one long paragraph. Matches of "aa" in
    // it lie at even distances from its start, and a thread whose piece begins at an odd distance
    // has to arrive at the same ones. This paragraph is left open, so its matches also run up to
    // the document's end.
    doc.appendText(QByteArray(3 * 1024 * 1024 + 1, 'a'), TextFormat{});
    return doc;
}

// The reference goes through the paragraphs one after another on one thread, so any match lost,
// doubled or shifted at a cut makes the lists differ.
TEST(TextSearchLargeTest, ThreadsFindWhatOneReaderFinds) {
    const RichDocument doc = largeDocument(7);
    for (const char* text : {"aa", "aba", "ёё", "a", "ba ab", "Ёa"}) {
        for (const bool matchCase : {false, true}) {
            SCOPED_TRACE(::testing::Message() << text << (matchCase ? " with case" : ""));
            const QString needle = QString::fromUtf8(text);
            EXPECT_EQ(allMatches(doc, SearchPattern(needle, matchCase)),
                      referenceMatches(doc, needle, matchCase));
        }
    }
}

// One letter over a large log: every byte but the line ends matches. All of them are counted,
// each can be gone to, and what they take stays within an eighth of the text, where one 64-bit
// offset a match took eight times the text (a 300 MB log kept 3.5 GB while the bar was open).
TEST(TextSearchLargeTest, OneLetterEverywhereKeepsItsMatchesCompact) {
    RichDocument doc;
    const QByteArray line = toCp1251(QStringLiteral("аАаАаАаАаАаАаАаАаАаАаАаАаАаАаАаАаАаАаАаАаАа"));
    qsizetype letters = 0;
    while (textEnd(doc) < 12 * 1024 * 1024) {
        doc.appendText(line, TextFormat{});
        doc.endParagraph(TextFormat{});
        letters += line.size();
    }
    TextSearch search(doc, SearchPattern(u"а", false), doc.paragraphCount() / 3);
    while (!search.step(doc, qsizetype{8} << 20)) {
    }
    const TextMatches& found = search.matches();
    ASSERT_EQ(found.count(), letters);
    // An eighth, a few dozen bytes for each 64 KiB of text, and the block the two lists
    // share where the search began.
    const qsizetype blocks = textEnd(doc) / 65536 + 1;
    EXPECT_LE(found.memoryBytes(), textEnd(doc) / 8 + blocks * 128 + 8448)
        << found.memoryBytes() << " bytes for " << textEnd(doc) << " bytes of text";
    // Before and after the paragraph the search began in, and the last letter's.
    for (const qsizetype paragraph : {qsizetype{0}, doc.paragraphCount() / 3,
                                      doc.paragraphCount() / 3 + 1, doc.paragraphCount() - 2}) {
        const qsizetype start = doc.paragraphStart(paragraph);
        const qsizetype index = found.indexOf(start);
        ASSERT_GE(index, 0) << "paragraph " << paragraph;
        EXPECT_EQ(found.at(index), start);
        EXPECT_EQ(found.lowerBound(start + 1), index + 1);
    }
}

// --- The search a step at a time ------------------------------------------------------------

std::vector<qsizetype> listed(const TextMatches& matches) {
    std::vector<qsizetype> out;
    for (qsizetype i = 0; i < matches.count(); ++i) {
        out.push_back(matches.at(i));
    }
    return out;
}

TEST(TextSearchTest, InStepsFromAnyParagraphFindsTheSameInOrder) {
    const RichDocument doc = makeDocument(
        {"aaa hello", "HELLO aa", "", "xhellox hellohello", "he|llo", "nothing", "aahelloaa"});
    const SearchPattern pattern(u"hello", false);
    const std::vector<qsizetype> expected = allMatches(doc, pattern);
    // Guards the comparison below from passing on an empty or short list: one match each in the
    // first, second, fifth and last paragraphs and three in the fourth.
    ASSERT_EQ(expected.size(), 7u);
    // A search started in the middle finds the later matches first and the earlier ones after
    // wrapping, yet the list must come out in document order.
    for (qsizetype start = 0; start < doc.paragraphCount(); ++start) {
        for (const qsizetype step : {1, 2, 3, 5, 1000}) {
            SCOPED_TRACE(::testing::Message() << "start " << start << " step " << step);
            TextSearch search(doc, pattern, start);
            int steps = 0;
            while (!search.step(doc, step)) {
                // A search that does not finish fails here and does not hang the test.
                ASSERT_LT(++steps, 1000);
            }
            EXPECT_EQ(listed(search.matches()), expected);
            for (std::size_t i = 0; i < expected.size(); ++i) {
                EXPECT_EQ(search.matches().lowerBound(expected[i]), static_cast<qsizetype>(i));
                EXPECT_EQ(search.matches().indexOf(expected[i]), static_cast<qsizetype>(i));
                // No match begins one character after another one here, so an exact lookup must
                // report -1 and not the nearest match.
                EXPECT_EQ(search.matches().indexOf(expected[i] + 1), -1);
            }
        }
    }
}

TEST(TextSearchTest, NextAndPreviousWrapAtTheEnds) {
    const RichDocument doc = makeDocument({"one two", "two", "three two"});
    TextSearch search(doc, SearchPattern(u"two", false), 1);
    while (!search.step(doc, 4)) {
    }
    // Matches at 4, 7 and 16.
    ASSERT_EQ(listed(search.matches()), (std::vector<qsizetype>{4, 7, 16}));
    struct Step {
        qsizetype from;
        qsizetype next;
        qsizetype previous;
    };
    // Next means at or after the given offset, and previous means strictly before it. From 7 the
    // next match is the one at 7 (index 1) and the previous one is at 4 (index 0). From 4 nothing
    // lies before, so previous wraps to index 2, and from 17 next wraps to index 0. Offset 19 is
    // the end of the document.
    const Step steps[] = {{0, 0, 2}, {4, 0, 2},  {5, 1, 0},  {7, 1, 0},
                          {8, 2, 1}, {16, 2, 1}, {17, 0, 2}, {19, 0, 2}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.from);
        qsizetype index = -1;
        ASSERT_EQ(search.nextFrom(s.from, index), TextSearch::Lookup::Found);
        EXPECT_EQ(index, s.next);
        ASSERT_EQ(search.previousFrom(s.from, index), TextSearch::Lookup::Found);
        EXPECT_EQ(index, s.previous);
    }
}

TEST(TextSearchTest, LookupsWaitForTextNotSearchedYet) {
    // The paragraphs start at 0, 3, 6 and 9, and the search begins at 3, so the match at 9 is
    // reached before the one at 0.
    const RichDocument doc = makeDocument({"two", "one", "one", "two"});
    TextSearch search(doc, SearchPattern(u"two", false), 1);
    qsizetype index = -1;
    // Nothing searched: the paragraph looked at first may hold the next match.
    EXPECT_EQ(search.nextFrom(3, index), TextSearch::Lookup::NotYet);
    search.step(doc, 6);  // the two "one" paragraphs
    // The text from 3 to 9 is known to hold no match, but the last paragraph might, so the answer
    // is still open.
    EXPECT_EQ(search.nextFrom(3, index), TextSearch::Lookup::NotYet);
    search.step(doc, 3);  // the last "two": the rest of the way to the end
    ASSERT_EQ(search.nextFrom(3, index), TextSearch::Lookup::Found);
    EXPECT_EQ(search.matches().at(index), 9);
    // Before the start paragraph nothing is known yet, so going back waits.
    EXPECT_EQ(search.previousFrom(3, index), TextSearch::Lookup::NotYet);
    // Nothing follows 10, so the answer would be the first match after wrapping, and the first
    // paragraph has not been searched.
    EXPECT_EQ(search.nextFrom(10, index), TextSearch::Lookup::NotYet);
    // The step covers the remaining paragraph before the start and reports that the search is
    // complete. Both directions then find the match at 0, next by wrapping from 10 and previous
    // directly from 3.
    EXPECT_TRUE(search.step(doc, 100));
    ASSERT_EQ(search.nextFrom(10, index), TextSearch::Lookup::Found);
    EXPECT_EQ(search.matches().at(index), 0);
    ASSERT_EQ(search.previousFrom(3, index), TextSearch::Lookup::Found);
    EXPECT_EQ(search.matches().at(index), 0);
}

TEST(TextSearchTest, NoMatchOnlyOnceEverythingIsSearched) {
    const RichDocument doc = makeDocument({"abc", "def"});
    TextSearch search(doc, SearchPattern(u"zz", false), 1);
    qsizetype index = -1;
    search.step(doc, 3);
    // The paragraph "def" has been searched, but "abc" could still hold a match, so saying that
    // there is none would be premature.
    EXPECT_EQ(search.nextFrom(0, index), TextSearch::Lookup::NotYet);
    EXPECT_TRUE(search.step(doc, 3));
    EXPECT_EQ(search.nextFrom(0, index), TextSearch::Lookup::NoMatch);
    EXPECT_EQ(search.previousFrom(0, index), TextSearch::Lookup::NoMatch);

    // Nothing to find is done at once.
    TextSearch empty(doc, SearchPattern(QString(), false), 0);
    // A pattern that cannot match is complete from construction, so a caller gets a final answer
    // without a single step.
    EXPECT_TRUE(empty.isComplete());
    EXPECT_EQ(empty.nextFrom(0, index), TextSearch::Lookup::NoMatch);
}

// The document as the view receives it while a log grows: text added to the open last
// paragraph (a line arriving in parts) and new paragraphs after it, with search steps
// between the additions. Whatever the order, the matches are those of a fresh search.
TEST(TextSearchTest, AGrowingDocumentEndsWithTheMatchesOfAFreshSearch) {
    // The parts split words on purpose: "hel" and "lo wor" join the open paragraph "x" into
    // "xhello wor", so a match appears across text that may already have been searched.
    const char* pieces[] = {"hel",  "lo wor", "ld", "\n", "HELLO", "\n",    "",     "\n", "hell",
                            "o he", "llo",    "\n", "no", "\n",    "aahel", "loaa", "\n"};
    std::mt19937 random(11);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        RichDocument doc = makeDocument({"hello start", "x"});
        TextSearch search(doc, SearchPattern(u"hello", false),
                          static_cast<qsizetype>(random() % 2));
        for (const char* piece : pieces) {
            // The view compares the bytes; comparing the pointers would not tell whether the piece
            // is a line end.
            if (QByteArrayView(piece) == "\n") {
                doc.endParagraph(TextFormat{});
            } else {
                RichDocument part;
                // The random colour mostly differs from that of the text before, so a match made
                // of two parts usually has a run boundary inside it.
                part.appendText(piece, colored(random()));
                doc.append(part);
            }
            // Told of the growth or not: a step sees the text grew by itself.
            if (random() % 2 == 0) {
                // Names the last paragraph, because that is the one still open, to which text may
                // have been added.
                search.documentChanged(doc, doc.paragraphCount() - 1);
            }
            // From none to two small steps, so the search may be behind, in the middle or finished
            // when the next piece arrives.
            for (int steps = static_cast<int>(random() % 3); steps > 0; --steps) {
                search.step(doc, static_cast<qsizetype>(1 + random() % 8));
            }
        }
        while (!search.step(doc, 8)) {
        }
        EXPECT_EQ(listed(search.matches()), allMatches(doc, SearchPattern(u"hello", false)));
    }
}

// The end of the document made anew, as a view following a log does: the paragraphs from
// one on replaced by others, longer or shorter, the search started anywhere, before or
// after the change, and told where the change began.
TEST(TextSearchTest, ATailMadeAnewIsSearchedFromWhereItChanged) {
    const char* lines[] = {"hello", "", "xx hello", "HeLLo hello", "none", "ahelloa", ""};
    std::mt19937 random(5);
    // Joins the paragraphs with ends between them and leaves the last one open, so the document
    // has exactly as many paragraphs as the list.
    auto build = [](const std::vector<QByteArray>& paragraphs) {
        RichDocument doc;
        for (std::size_t i = 0; i < paragraphs.size(); ++i) {
            if (i > 0) {
                doc.endParagraph(TextFormat{});
            }
            doc.appendText(paragraphs[i], TextFormat{});
        }
        return doc;
    };
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        std::vector<QByteArray> paragraphs = {"start hello", "", ""};
        RichDocument doc = build(paragraphs);
        // The start is chosen among the first three paragraphs, and a later change may leave fewer
        // than that. The search has to cope with a start paragraph that no longer exists.
        TextSearch search(doc, SearchPattern(u"hello", false),
                          static_cast<qsizetype>(random() % paragraphs.size()));
        for (int change = 0; change < 6; ++change) {
            // Both the number of paragraphs kept and the index of the first changed one. It is
            // below the current size, so at least one paragraph is replaced, and 0 replaces the
            // whole document.
            const auto keep = static_cast<std::size_t>(random() % paragraphs.size());
            paragraphs.resize(keep);
            for (int added = static_cast<int>(1 + random() % 4); added > 0; --added) {
                paragraphs.push_back(lines[random() % std::size(lines)]);
            }
            RichDocument next = build(paragraphs);
            // The old document goes before the search sees the new one, as in the view.
            doc = std::move(next);
            // Told every time, unlike in the growing document, since a new tail can be as long as
            // the old one and its length would then give nothing away.
            search.documentChanged(doc, static_cast<qsizetype>(keep));
            for (int steps = static_cast<int>(random() % 3); steps > 0; --steps) {
                search.step(doc, static_cast<qsizetype>(1 + random() % 10));
            }
        }
        while (!search.step(doc, 10)) {
        }
        EXPECT_EQ(listed(search.matches()), allMatches(doc, SearchPattern(u"hello", false)));
        qsizetype index = -1;
        if (search.matches().count() > 0) {
            EXPECT_EQ(search.nextFrom(0, index), TextSearch::Lookup::Found);
            // With the search complete, the first match at or after offset 0 is the first of the
            // list.
            EXPECT_EQ(index, 0);
        }
    }
}

}  // namespace
}  // namespace brevolta
