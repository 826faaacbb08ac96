/*
 * Converts byte strings to 32-bit signed integers and checks which texts are accepted and what
 * error the others give. A table drives tryStrToInt, where an empty optional stands for rejection;
 * separate tests cover strToInt, which returns the value or throws an AppError with a message
 * quoting the text.
 */
#include "core/base/str_to_int.h"

#include "core/base/app_error.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace brevolta {
namespace {

struct Case {
    QByteArray text;
    std::optional<std::int32_t> expected;
};

// gtest finds this by argument-dependent lookup and names the failing text with it. The quotes
// make blanks at either end visible.
void PrintTo(const Case& c, std::ostream* os) {
    *os << '"' << c.text.toStdString() << '"';
}

class StrToIntTable : public ::testing::TestWithParam<Case> {};

TEST_P(StrToIntTable, ConvertsOrRejects) {
    const Case& c = GetParam();
    EXPECT_EQ(tryStrToInt(c.text), c.expected);
}

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// The sign takes part in the range check, so "-$80000000" is the lowest value while "$80000000" is
// one too large. Hexadecimal does not wrap: "0xFFFFFFFF" is rejected and not read as -1. The texts
// of 5000 digits must be rejected without overflowing on the way. Leading spaces are accepted, but
// trailing blanks and tabs are not.
INSTANTIATE_TEST_SUITE_P(
    Cases, StrToIntTable,
    ::testing::Values(
        // Decimal, blanks and signs.
        Case{"0", 0}, Case{"255", 255}, Case{" 255", 255}, Case{"   -1", -1}, Case{"+7", 7},
        Case{"-0", 0}, Case{"007", 7}, Case{"0000000000000000000000000012", 12},
        // Hexadecimal in every prefix and letter case.
        Case{"$FF", 255}, Case{"$ff", 255}, Case{"0xff", 255}, Case{"0XFF", 255}, Case{"x1F", 31},
        Case{"X1f", 31}, Case{"-$FF", -255}, Case{" -0x10", -16}, Case{"+$a", 10}, Case{"0x0", 0},
        // Range: the signed value must fit in 32 bits.
        Case{"2147483647", kMax}, Case{"2147483648", std::nullopt}, Case{"-2147483648", kMin},
        Case{"-2147483649", std::nullopt}, Case{"$7FFFFFFF", kMax}, Case{"$80000000", std::nullopt},
        Case{"-$80000000", kMin}, Case{"0xFFFFFFFF", std::nullopt},
        Case{"4294967296", std::nullopt}, Case{QByteArray(5000, '9'), std::nullopt},
        Case{"$" + QByteArray(5000, 'F'), std::nullopt},
        // Anything else.
        Case{"", std::nullopt}, Case{" ", std::nullopt}, Case{"255 ", std::nullopt},
        Case{"abc", std::nullopt}, Case{"12x", std::nullopt}, Case{"$", std::nullopt},
        Case{"0x", std::nullopt}, Case{"-", std::nullopt}, Case{"+", std::nullopt},
        Case{"--1", std::nullopt}, Case{"+-1", std::nullopt}, Case{"$-1", std::nullopt},
        Case{"0x-5", std::nullopt}, Case{"- 5", std::nullopt}, Case{"\t5", std::nullopt},
        Case{"5\t", std::nullopt}, Case{"$G", std::nullopt}, Case{"0x1G", std::nullopt},
        Case{"1.5", std::nullopt}, Case{"1e3", std::nullopt}, Case{"$$1", std::nullopt},
        Case{"0xx1", std::nullopt}, Case{QByteArray("1\0", 2), std::nullopt},
        Case{"\xb9", std::nullopt}));

TEST(StrToInt, ReturnsTheValue) {
    EXPECT_EQ(strToInt("16777215"), 16777215);
    EXPECT_EQ(strToInt(" $FF"), 255);
}

TEST(StrToInt, RejectedTextThrowsWithTheTextInTheMessage) {
    struct MessageCase {
        QByteArray text;
        QString message;
    };
    // The message keeps leading spaces and decodes the Windows-1251 bytes to Cyrillic. The text
    // "%1" must appear as it is, though it looks like a QString placeholder.
    const MessageCase cases[] = {
        {"", QStringLiteral("'' is not a valid integer value")},
        {" 12x", QStringLiteral("' 12x' is not a valid integer value")},
        {"\xea\xf0\xe0\xf1\xed\xfb\xe9",
         QString::fromUtf8("'красный' is not a valid integer value")},
        {"%1", QStringLiteral("'%1' is not a valid integer value")},
    };
    for (const MessageCase& c : cases) {
        try {
            strToInt(c.text);
            // Reached when nothing was thrown. It records the failure and lets the remaining texts
            // be tried.
            ADD_FAILURE() << "no error for " << c.text.toStdString();
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        // The message can be had without a throw and must be the same one.
        EXPECT_EQ(invalidIntegerMessage(c.text), c.message);
    }
}

}  // namespace
}  // namespace brevolta
