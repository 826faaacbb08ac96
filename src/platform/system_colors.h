#pragma once

#include <QColor>
#include <QPalette>

#include <cstdint>
#include <span>

namespace brevolta {

// Windows system colour indexes that a negative colour number can name, and the role of the
// application palette that stands for each of them where the system has no such colours.
struct SystemColorRole {
    int index;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// The whole mapping, one row per index that Windows defines (0 to 24, 26 to 30).
std::span<const SystemColorRole> systemColorRoles();

// The current colour of system colour `index`: the system's own on Windows, else from the
// application palette; an index Windows does not define gives black, as GetSysColor does.
QColor systemColor(int index);

// The colour a colour number is drawn in: 0x00BBGGRR for 0 and up, the current system
// colour for a negative number, and an invalid QColor for kNoColor.
QColor colorFromNumber(std::int32_t number);

// A colour number "turned into RGB": 0 and up unchanged (kNoColor included), a negative
// number replaced by its system colour's current value as 0x00BBGGRR.
std::int32_t colorNumberToRgb(std::int32_t number);

// The colour number of an RGB colour; an invalid QColor gives kNoColor.
std::int32_t colorNumberFromQColor(const QColor& color);

}  // namespace brevolta
