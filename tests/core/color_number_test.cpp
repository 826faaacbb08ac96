/*
 * Checks colour numbers against QColor in both directions, then the negative numbers that carry a
 * system colour index instead of RGB.
 */
#include "core/text/color_number.h"

#include <gtest/gtest.h>

namespace brevolta {
namespace {

TEST(ColorNumberTest, RgbLayoutKeepsRedInTheLowestByte) {
    struct Case {
        std::int32_t number;
        int red, green, blue;
    };
    // Three different bytes show a swap of channels that white or black would hide: 0x123456 has
    // red 0x56, green 0x34 and blue 0x12.
    const Case cases[] = {
        {0, 0, 0, 0},
        {255, 255, 0, 0},
        {0xFF00, 0, 255, 0},
        {0xFF0000, 0, 0, 255},
        {0x123456, 0x56, 0x34, 0x12},
        {16777215, 255, 255, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(rgbNumberToQColor(c.number), QColor(c.red, c.green, c.blue));
        EXPECT_EQ(rgbColorNumber(c.red, c.green, c.blue), c.number);
        EXPECT_EQ(qColorToRgbNumber(QColor(c.red, c.green, c.blue)), c.number);
    }
}

TEST(ColorNumberTest, AlphaAndHsvColoursGiveTheirRgb) {
    // Alpha is dropped, even when fully transparent: 3 * 65536 + 2 * 256 + 1 is 0x030201.
    EXPECT_EQ(qColorToRgbNumber(QColor(1, 2, 3, 0)), 0x030201);
    EXPECT_EQ(qColorToRgbNumber(QColor::fromHsv(0, 255, 255)), 255);
}

// The upper bytes may differ between numbers with the same index. Going back, index 15 gives
// 0xFF00000F. kNoColor is positive, so it does not count as a system colour.
TEST(ColorNumberTest, SystemColourIndexIsTheLowestByteOfANegativeNumber) {
    EXPECT_TRUE(isSystemColorNumber(-16777211));
    EXPECT_EQ(systemColorIndex(-16777211), 5);    // 0xFF000005
    EXPECT_EQ(systemColorIndex(-2147483643), 5);  // 0x80000005
    EXPECT_EQ(systemColorIndex(-251), 5);         // 0xFFFFFF05
    EXPECT_EQ(systemColorNumber(15), -16777201);  // button face
    EXPECT_FALSE(isSystemColorNumber(kNoColor));
    EXPECT_FALSE(isSystemColorNumber(0));
    EXPECT_EQ(kNoColor, 536870911);
}

}  // namespace
}  // namespace brevolta
