// A negative colour number names one of the system's own colours on Windows, as the system
// has it at the moment it is drawn. Built for Windows and run under Wine.
#include "core/text/color_number.h"
#include "platform/system_colors.h"

#include <gtest/gtest.h>

#include <QColor>

#include <windows.h>

namespace brevolta {
namespace {

QColor fromSystem(DWORD bgr) {
    return QColor(GetRValue(bgr), GetGValue(bgr), GetBValue(bgr));
}

TEST(SystemColorsOnWindows, EveryIndexIsTheSystemsColour) {
    for (int index = 0; index <= 30; ++index) {
        SCOPED_TRACE(index);
        const QColor expected = fromSystem(::GetSysColor(index));
        EXPECT_EQ(systemColor(index), expected);
        EXPECT_EQ(colorFromNumber(systemColorNumber(index)), expected);
        EXPECT_EQ(colorNumberToRgb(systemColorNumber(index)),
                  static_cast<std::int32_t>(::GetSysColor(index)));
    }
}

// A colour the player changes in the system's settings shows at the next drawing; red,
// green and blue each keep their place.
TEST(SystemColorsOnWindows, AChangedColourIsSeenAtOnce) {
    const int index = COLOR_BTNFACE;
    const COLORREF saved = ::GetSysColor(index);
    const COLORREF changed = RGB(0x12, 0x56, 0x9A);
    ASSERT_TRUE(::SetSysColors(1, &index, &changed));
    EXPECT_EQ(systemColor(index), QColor(0x12, 0x56, 0x9A));
    EXPECT_EQ(colorNumberToRgb(systemColorNumber(index)), rgbColorNumber(0x12, 0x56, 0x9A));
    ::SetSysColors(1, &index, &saved);
}

TEST(SystemColorsOnWindows, RgbNumbersAndNoColourStayAsTheyAre) {
    EXPECT_EQ(colorFromNumber(rgbColorNumber(1, 2, 3)), QColor(1, 2, 3));
    EXPECT_EQ(colorNumberToRgb(rgbColorNumber(1, 2, 3)), rgbColorNumber(1, 2, 3));
    EXPECT_FALSE(colorFromNumber(kNoColor).isValid());
}

}  // namespace
}  // namespace brevolta
