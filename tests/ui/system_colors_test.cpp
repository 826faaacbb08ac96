/*
 * Checks how colour numbers are turned into colours: plain RGB numbers, numbers that point to a
 * system colour by index, and the special value for no colour. The fixture installs a palette with
 * known, distinct colours for the whole application, and the tests compare the conversion results
 * with entries read straight from that palette. Because the palette is shared application state,
 * the fixture puts the previous one back after each test.
 */
#include "platform/system_colors.h"

#include "core/text/color_number.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <set>

namespace brevolta {
namespace {

// Gives every colour of every group its own value, so a wrong role or group shows.
QPalette distinctPalette() {
    QPalette palette;
    for (int group = 0; group < 3; ++group) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            // Red and blue move with the role and green with the group. Active Base, role 9 in
            // group 0, becomes (91, 40, 187), and its Disabled twin differs only in green, 110.
            palette.setColor(static_cast<QPalette::ColorGroup>(group),
                             static_cast<QPalette::ColorRole>(role),
                             QColor(10 + role * 9, 40 + group * 70, 250 - role * 7));
        }
    }
    return palette;
}

class SystemColorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must be read before the test palette is installed, or TearDown would restore the wrong
        // one.
        saved_ = QApplication::palette();
        palette_ = distinctPalette();
        QApplication::setPalette(palette_);
    }
    void TearDown() override { QApplication::setPalette(saved_); }

    QPalette saved_;
    QPalette palette_;
};

TEST_F(SystemColorsTest, EveryWindowsIndexIsMappedOnce) {
    std::set<int> seen;
    for (const SystemColorRole& entry : systemColorRoles()) {
        EXPECT_TRUE(seen.insert(entry.index).second) << "index " << entry.index << " twice";
    }
    // The expected set is 0 to 30 without 25, so a missing index fails here as well as an extra
    // one. A set hides repeats, which is why the insert above is checked separately.
    std::set<int> expected;
    for (int index = 0; index <= 30; ++index) {
        if (index != 25) {
            expected.insert(index);
        }
    }
    EXPECT_EQ(seen, expected);
}

TEST_F(SystemColorsTest, IndexesTakeTheMatchingPaletteRole) {
    struct Case {
        int index;
        QPalette::ColorGroup group;
        QPalette::ColorRole role;
    };
    // Grey text is the one entry taken from the Disabled group; the green step between groups
    // exposes a lookup that uses Active for it.
    const Case cases[] = {
        {4, QPalette::Active, QPalette::Window},            // menu
        {5, QPalette::Active, QPalette::Base},              // window background
        {7, QPalette::Active, QPalette::WindowText},        // menu text
        {8, QPalette::Active, QPalette::Text},              // window text
        {13, QPalette::Active, QPalette::Highlight},        // selection
        {14, QPalette::Active, QPalette::HighlightedText},  // selected text
        {15, QPalette::Active, QPalette::Button},           // button face
        {17, QPalette::Disabled, QPalette::Text},           // grey text
        {18, QPalette::Active, QPalette::ButtonText},       // button text
        {23, QPalette::Active, QPalette::ToolTipText},      // tooltip text
        {24, QPalette::Active, QPalette::ToolTipBase},      // tooltip background
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(colorFromNumber(systemColorNumber(c.index)), palette_.color(c.group, c.role));
    }
}

TEST_F(SystemColorsTest, OnlyTheLowestByteNamesTheColour) {
    const QColor window = palette_.color(QPalette::Active, QPalette::Base);
    // In hex these are FF000005, 80000005 and FFFFFF05: all negative, with differing upper bytes
    // and the same low byte 5, the window background.
    for (const std::int32_t number : {-16777211, -2147483643, -251}) {
        SCOPED_TRACE(number);
        EXPECT_EQ(colorFromNumber(number), window);
    }
}

TEST_F(SystemColorsTest, IndexesWindowsDoesNotDefineAreBlack) {
    for (const int index : {25, 31, 200, 255}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(colorFromNumber(systemColorNumber(index)), QColor(0, 0, 0));
        // The RGB form is checked too, since black must come out as 0 and not stay a negative
        // number.
        EXPECT_EQ(colorNumberToRgb(systemColorNumber(index)), 0);
    }
}

TEST_F(SystemColorsTest, RgbNumbersAndNoColour) {
    EXPECT_EQ(colorFromNumber(0), QColor(0, 0, 0));
    EXPECT_EQ(colorFromNumber(255), QColor(255, 0, 0));
    // Red sits in the lowest byte and blue in the third, so 0xFF0000 is blue, the reverse of the
    // usual RRGGBB notation.
    EXPECT_EQ(colorFromNumber(0xFF0000), QColor(0, 0, 255));
    EXPECT_EQ(colorFromNumber(16777215), QColor(255, 255, 255));
    EXPECT_FALSE(colorFromNumber(kNoColor).isValid());
}

TEST_F(SystemColorsTest, TurningIntoRgbReplacesOnlyNegativeNumbers) {
    EXPECT_EQ(colorNumberToRgb(0), 0);
    EXPECT_EQ(colorNumberToRgb(255), 255);
    EXPECT_EQ(colorNumberToRgb(16777215), 16777215);
    // The no-colour value must pass through unchanged, or an unset colour would turn into a real
    // one.
    EXPECT_EQ(colorNumberToRgb(kNoColor), kNoColor);

    const QColor window = palette_.color(QPalette::Active, QPalette::Base);
    EXPECT_EQ(colorNumberToRgb(-16777211),
              rgbColorNumber(window.red(), window.green(), window.blue()));
}

TEST_F(SystemColorsTest, FollowsTheCurrentPalette) {
    QPalette changed = palette_;
    changed.setColor(QPalette::Active, QPalette::Base, QColor(250, 240, 200));
    // Replaces the palette after SetUp, so a result cached from the earlier palette would fail.
    QApplication::setPalette(changed);
    EXPECT_EQ(colorFromNumber(-16777211), QColor(250, 240, 200));
    EXPECT_EQ(colorNumberToRgb(-16777211), rgbColorNumber(250, 240, 200));
}

TEST_F(SystemColorsTest, NumberFromQColor) {
    EXPECT_EQ(colorNumberFromQColor(QColor(1, 2, 3)), 0x030201);
    // Alpha is dropped: a nearly transparent white still gives plain white.
    EXPECT_EQ(colorNumberFromQColor(QColor(255, 255, 255, 10)), 16777215);
    EXPECT_EQ(colorNumberFromQColor(QColor()), kNoColor);
}

}  // namespace
}  // namespace brevolta
