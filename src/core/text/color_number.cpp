/*
 * Converts colour numbers to opaque QColors and back, one byte per channel.
 */
#include "core/text/color_number.h"

namespace brevolta {

QColor rgbNumberToQColor(std::int32_t number) {
    const auto bits = static_cast<std::uint32_t>(number);
    // 0xFF8000 gives red 0, green 128, blue 255.
    return QColor(static_cast<int>(bits & 0xFFu), static_cast<int>((bits >> 8) & 0xFFu),
                  static_cast<int>((bits >> 16) & 0xFFu));
}

std::int32_t qColorToRgbNumber(const QColor& color) {
    // An HSV or CMYK colour becomes RGB first.
    const QColor rgb = color.toRgb();
    return rgbColorNumber(rgb.red(), rgb.green(), rgb.blue());
}

}  // namespace brevolta
