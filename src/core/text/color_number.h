#pragma once

#include <QColor>

#include <cstdint>

namespace brevolta {

// Colour numbers of the window controls, signed 32 bits: 0 to 0xFFFFFF is an RGB colour laid
// out 0x00BBGGRR (red in the lowest byte, like a colour text), a negative number names a
// system colour by its lowest byte, and kNoColor stands for "no colour".
inline constexpr std::int32_t kNoColor = 0x1FFFFFFF;  // 536870911
inline constexpr std::int32_t kBlackColor = 0;
inline constexpr std::int32_t kWhiteColor = 0xFFFFFF;

constexpr bool isSystemColorNumber(std::int32_t number) {
    return number < 0;
}

// The system colour index a negative colour number names.
constexpr int systemColorIndex(std::int32_t number) {
    return static_cast<int>(static_cast<std::uint32_t>(number) & 0xFFu);
}

// The colour number naming system colour `index` (0 to 255).
constexpr std::int32_t systemColorNumber(int index) {
    return static_cast<std::int32_t>(0xFF000000u | (static_cast<std::uint32_t>(index) & 0xFFu));
}

constexpr std::int32_t rgbColorNumber(int red, int green, int blue) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(blue & 0xFF) << 16) |
                                     (static_cast<std::uint32_t>(green & 0xFF) << 8) |
                                     static_cast<std::uint32_t>(red & 0xFF));
}

// The RGB colour of a number's low 24 bits, read as 0x00BBGGRR. Callers deal with system
// colours and kNoColor first.
QColor rgbNumberToQColor(std::int32_t number);

// The 0x00BBGGRR number of a colour's red, green and blue; alpha is dropped.
std::int32_t qColorToRgbNumber(const QColor& color);

}  // namespace brevolta
