/*
 * Checks categorize, which turns one line of a log into a mask with a bit for each category found.
 * A tag in angle brackets sets its bit wherever it stands, and a colon as the third byte sets
 * Magic independently of the tags, so a line can carry several categories.
 */
#include "core/logview/log_categories.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <string_view>

namespace brevolta {
namespace {

// Or-ing makes order and repeats irrelevant; an empty list gives 0, the mask of a line with no
// category.
constexpr CategoryMask bits(std::initializer_list<Category> cs) {
    CategoryMask m = 0;
    for (const Category c : cs) {
        m |= categoryBit(c);
    }
    return m;
}

TEST(Categorize, TagsAnywhereAndTheMagicColon) {
    using C = Category;
    struct Case {
        std::string_view line;
        CategoryMask expected;
    };
    const Case cases[] = {
        {"", 0},
        {"hello", 0},
        {"<clan> x", bits({C::Clan})},
        {"x <privat>", bits({C::Privat})},
        {"<auto>", bits({C::Auto})},
        {"a<group>b", bits({C::Group})},
        {"<say>", bits({C::Say})},
        {"<war>", bits({C::War})},
        {"<info>", bits({C::Info})},
        {"<system>", bits({C::System})},
        {"<say><system>", bits({C::Say, C::System})},
        {"<system><say>", bits({C::Say, C::System})},
        {"<<clan>>", bits({C::Clan})},
        {"<clan><clan>", bits({C::Clan})},
        {"ab:<war><info><system><group><clan><privat><auto><say>",
         bits({C::Clan, C::Privat, C::Auto, C::Group, C::Say, C::War, C::Info, C::System,
               C::Magic})},
        // Exact and case-sensitive; a tag cut off at the end is no tag.
        {"<Clan> <SAY> <say > < say> <sa", 0},
        {"text <clan", 0},
        {"text <system", 0},
        {"<s", 0},
        {"<", 0},
        // The third character decides magic.
        {"ab:", bits({C::Magic})},
        {"12:30 hi", bits({C::Magic})},
        {"::::", bits({C::Magic})},
        {"a:", 0},
        {":", 0},
        {"abc:", 0},
        {"a:b", 0},
        {"12:<say>", bits({C::Say, C::Magic})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(categorize(QByteArrayView(c.line.data(), static_cast<qsizetype>(c.line.size()))),
                  c.expected);
    }
}

TEST(Categorize, LooksOnlyInsideTheView) {
    // A tag just past the end of the view must not count.
    const QByteArray buffer("xx <cla<clan>");
    // The whole clan tag fills offsets 7 to 12. A view of 7 bytes ends just before it and one of
    // 12 just before its closing bracket, so reading past the view would find a match. The
    // unfinished tag in front must not hide the real one.
    EXPECT_EQ(categorize(QByteArrayView(buffer).first(7)), 0);
    EXPECT_EQ(categorize(QByteArrayView(buffer).first(12)), 0);
    EXPECT_EQ(categorize(QByteArrayView(buffer)), categoryBit(Category::Clan));
    EXPECT_EQ(categorize(QByteArrayView(buffer).first(2)), 0);
}

TEST(Categorize, HighBytesAndNulAreOrdinary) {
    // The length of 9 keeps the NUL and the tag behind it in the array. Unlike in a LineList text,
    // the NUL ends nothing here, and the colon is third because each high byte counts as one.
    const QByteArray line("\xC0\xE1:\0<say>", 9);
    EXPECT_EQ(categorize(line), categoryBit(Category::Say) | categoryBit(Category::Magic));
}

}  // namespace
}  // namespace brevolta
