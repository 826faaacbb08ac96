#pragma once

#include <QByteArray>

#include <array>

namespace brevolta {

// The eight message categories that have a colour, in colour-table order (index 1 to 8 of
// the rendered log's colour table), which is also the order of config.ini and the settings
// dialog.
enum class ColorSlot { Clan, Privat, Group, Say, Info, System, War, Magic };
inline constexpr int kColorSlotCount = 8;

// Colour texts: the decimal text of 0x00BBGGRR values, as stored in config.ini, one per slot.
using ColorTexts = std::array<QByteArray, kColorSlotCount>;

}  // namespace brevolta
