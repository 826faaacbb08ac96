/*
 * Pins down which lines a set of filter slots lets through, first one line at a time with
 * linePasses, then whole line lists with filterLines. The single-line tests build slots with the
 * helpers categories and custom and compare yes or no answers. The list tests run once for each of
 * the two filterLines overloads and compare both the passed count and the exact output bytes, in
 * which every kept line ends in CR LF whatever ended it in the input.
 */
#include "core/logview/log_filter.h"

#include "core/base/cp1251.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace brevolta {
namespace {

// The result borrows the characters and carries their length, so no terminating NUL is needed; the
// text must outlive the view.
QByteArrayView view(std::string_view s) {
    return QByteArrayView(s.data(), static_cast<qsizetype>(s.size()));
}

using Slot = QByteArray FilterSlots::*;

// Each slot holds its own value when on, as the filter commands set them.
FilterSlots categories(std::initializer_list<Slot> on) {
    // Pairs each slot's member pointer with its text, so a test can name the slot alone. Here
    // custom is missing on purpose: a slot not in this table is silently left unset by the loop
    // below.
    static const std::pair<Slot, const char*> kValues[] = {
        {&FilterSlots::clan, "<clan>"},     {&FilterSlots::privat, "<privat>"},
        {&FilterSlots::group, "<group>"},   {&FilterSlots::say, "<say>"},
        {&FilterSlots::war, "<war>"},       {&FilterSlots::info, "<info>"},
        {&FilterSlots::system, "<system>"}, {&FilterSlots::magic, ":"}};
    FilterSlots s;
    for (const Slot member : on) {
        for (const auto& [slot, value] : kValues) {
            if (slot == member) {
                s.*member = value;
            }
        }
    }
    return s;
}

FilterSlots custom(QByteArray text) {
    FilterSlots s;
    s.custom = std::move(text);
    return s;
}

// Set slots add up: a line passes when one of them matches. Tag and custom slots match their exact
// bytes anywhere in the line, while magic looks only at the third character: 12:30 has ':' at
// index 2 and passes, 123:0 has it at index 3 and does not. An empty slot matches nothing, so with
// no slot set no line passes.
TEST(LinePasses, CategoryAndCustomSlots) {
    using F = FilterSlots;
    struct Case {
        const char* name;
        FilterSlots slots;
        std::string_view line;
        bool passes;
    };
    const Case cases[] = {
        {"clan line", categories({&F::clan}), "<clan> hi", true},
        {"say line under clan", categories({&F::clan}), "<say> hi", false},
        {"union, clan", categories({&F::clan, &F::say}), "<clan> a", true},
        {"union, say", categories({&F::clan, &F::say}), "x <say> b", true},
        {"union, neither", categories({&F::clan, &F::say}), "<war> c", false},
        {"tag after another tag", categories({&F::clan}), "<say> <privat> <clan>", true},
        {"tag at the very end", categories({&F::system}), "abc<system>", true},
        {"tag cut off", categories({&F::system}), "abc<system", false},
        {"tag case", categories({&F::clan}), "<CLAN> hi", false},
        {"each slot: privat", categories({&F::privat}), "<privat>", true},
        {"each slot: group", categories({&F::group}), "<group>", true},
        {"each slot: war", categories({&F::war}), "<war>", true},
        {"each slot: info", categories({&F::info}), "<info>", true},
        {"auto has no slot", categories({&F::clan, &F::say, &F::war}), "<auto> away", false},
        {"magic third char", categories({&F::magic}), "12:30 text", true},
        {"magic fourth char", categories({&F::magic}), "123:0 text", false},
        {"magic second char", categories({&F::magic}), "1:230", false},
        {"magic exactly three", categories({&F::magic}), "ab:", true},
        {"magic short line", categories({&F::magic}), "a:", false},
        {"magic with a tag slot", categories({&F::clan, &F::magic}), "ab:c", true},
        {"empty line, all slots",
         categories(
             {&F::clan, &F::privat, &F::group, &F::say, &F::war, &F::info, &F::system, &F::magic}),
         "", false},
        {"empty line, custom", custom(" "), "", false},
        {"short line, custom", custom("a"), "ab", true},
        {"short line, custom not in it", custom("c"), "ab", false},
        {"short line, categories", categories({&F::clan, &F::magic}), "a:", false},
        {"custom case-sensitive", custom("Hello"), "hello world", false},
        {"custom exact case", custom("Hello"), "say Hello there", true},
        {"custom keeps spaces", custom(" hi "), "oh hi", false},
        {"custom keeps spaces, found", custom(" hi "), "oh hi there", true},
        {"custom at the end", custom("end"), "the end", true},
        {"custom longer than line", custom("longer"), "long", false},
        {"custom overlapping start", custom("aab"), "aaab", true},
        {"custom is a tag", custom("<clan>"), "x <clan> y", true},
        {"custom with '<'", custom("<cl"), "x <clan> y", true},
        {"empty custom slot", custom(""), "anything", false},
        {"no slot at all", FilterSlots{}, "anything <clan> ab:", false},
        {"magic slot that is not one char",
         [] {
             // The line ab:: has ':' at index 2 and also contains the whole slot text, yet must
             // not pass: a magic value of two characters neither matches by its first one nor is
             // searched for as text.
             FilterSlots s;
             s.magic = "::";
             return s;
         }(),
         "ab::", false},
    };
    for (const Case& c : cases) {
        // EXPECT lets the loop go on after a mismatch, so the trace is what tells which case
        // failed.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(linePasses(view(c.line), c.slots), c.passes);
    }
}

TEST(LinePasses, CyrillicCustomTextIsByteExact) {
    const QByteArray line = toCp1251(u"[12:30] Привет всем");
    EXPECT_TRUE(linePasses(line, custom(toCp1251(u"Привет"))));
    // Code page 1251 has different bytes for the capital and the small letter, so a byte
    // comparison keeps them apart.
    EXPECT_FALSE(linePasses(line, custom(toCp1251(u"привет"))));
    // This match spans the space between the two words.
    EXPECT_TRUE(linePasses(line, custom(toCp1251(u"т в"))));
}

TEST(LinePasses, SlotsThatAreNotTagsAreSearchedToo) {
    // The slots are plain texts to the filter; a tag slot with other content still works.
    FilterSlots s;
    s.war = "boom";
    s.info = "x";
    EXPECT_TRUE(linePasses("a boom b", s));
    EXPECT_TRUE(linePasses("xyz", s));
    // The space breaks up boom, and there is no x for the info slot either.
    EXPECT_FALSE(linePasses("boo m", s));
}

// Filtering walks either an index of the lines or the bytes of the line list in place;
// both must keep the same lines.
using FilterFn = FilterResult (*)(const QByteArray& lineList, const FilterSlots& slots);

// The parameter is a plain function pointer, so the lambdas given at the instantiation must
// capture nothing.
class FilterLines : public ::testing::TestWithParam<FilterFn> {
protected:
    FilterResult filter(const QByteArray& lineList, const FilterSlots& slots) const {
        return GetParam()(lineList, slots);
    }
};

// The input mixes CR LF, LF and CR, has an empty line and ends without a line end. The line with
// 12:00 and the clan tag matches both slots but is kept and counted once.
TEST_P(FilterLines, KeepsPassingLinesInOrderWithCrLf) {
    const FilterResult r =
        filter("<clan> one\r\n\r\nab:magic\r\n<say> two\n<war> three\r12:00 <clan> four\r\nx",
               categories({&FilterSlots::clan, &FilterSlots::magic}));
    EXPECT_EQ(r.passedCount, 3);
    EXPECT_EQ(r.lineListBytes, "<clan> one\r\nab:magic\r\n12:00 <clan> four\r\n");
}

TEST_P(FilterLines, LinesNextToEachOtherKeepTheirOwnLineEnds) {
    // Every kind of line end between passing lines, and the text's end at a NUL.
    static const char kLog[] = "a1\r\na2\na3\ra4\n\ra5\r\n\r\na6\r\nb\r\na7\0a8\r\n";
    // The size is given because the text has a NUL inside, where a length found by searching for
    // the terminator would stop; the minus one drops the literal's own terminator.
    const FilterResult r = filter(QByteArray(kLog, sizeof kLog - 1), custom("a"));
    // a1 to a7 pass and b does not. LF followed by CR makes two line ends, so an empty line lies
    // between a4 and a5 and is dropped, and a8 is past the NUL.
    EXPECT_EQ(r.passedCount, 7);
    EXPECT_EQ(r.lineListBytes, "a1\r\na2\r\na3\r\na4\r\na5\r\na6\r\na7\r\n");
}

TEST_P(FilterLines, NothingPassing) {
    // Three ways to match nothing: a text that no line has, an empty custom text and no slot set.
    for (const FilterSlots& s : {custom("zzz"), custom(""), FilterSlots{}}) {
        const FilterResult r = filter("a\r\nb\r\n", s);
        EXPECT_EQ(r.passedCount, 0);
        EXPECT_TRUE(r.lineListBytes.isEmpty());
    }
    // An empty list gives an empty result even though a slot is set.
    const FilterResult none = filter(QByteArray(), custom("a"));
    EXPECT_EQ(none.passedCount, 0);
    EXPECT_TRUE(none.lineListBytes.isEmpty());
}

TEST_P(FilterLines, EveryLinePassing) {
    QByteArray input;
    for (int i = 0; i < 1000; ++i) {
        input += "line " + QByteArray::number(i) + " <info>\n";
    }
    const FilterResult r = filter(input, categories({&FilterSlots::info}));
    EXPECT_EQ(r.passedCount, 1000);
    // The input ends its lines in LF alone, so the expected text is the input with each LF widened
    // to CR LF. The replacement works in place, hence on a copy.
    EXPECT_EQ(r.lineListBytes, QByteArray(input).replace("\n", "\r\n"));
}

INSTANTIATE_TEST_SUITE_P(Walks, FilterLines,
                         ::testing::Values(
                             [](const QByteArray& lineList, const FilterSlots& slots) {
                                 return filterLines(LineList::fromBytes(lineList), slots);
                             },
                             [](const QByteArray& lineList, const FilterSlots& slots) {
                                 // The explicit view picks the overload that takes the raw bytes
                                 // instead of a LineList.
                                 return filterLines(QByteArrayView(lineList), slots);
                             }),
                         [](const ::testing::TestParamInfo<FilterFn>& param) {
                             // The names go by position, so they must follow the order of the
                             // lambdas above.
                             return std::string(param.index == 0 ? "Index" : "InPlace");
                         });

}  // namespace
}  // namespace brevolta
