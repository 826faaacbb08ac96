#pragma once

#include <QByteArrayView>

#include <array>
#include <cstdint>

namespace brevolta {

// The message categories of a log line, in the order every line is tested against them.
enum class Category : std::uint8_t { Clan, Privat, Auto, Group, Say, War, Info, System, Magic };
inline constexpr int kCategoryCount = 9;

using CategoryMask = std::uint16_t;

inline constexpr CategoryMask categoryBit(Category c) {
    return static_cast<CategoryMask>(1u << static_cast<unsigned>(c));
}

// The tag of each tagged category; Magic has none (a ':' as the third character).
inline constexpr std::array<const char*, 8> kCategoryTags = {
    "<clan>", "<privat>", "<auto>", "<group>", "<say>", "<war>", "<info>", "<system>"};

// Every category the line belongs to: a tag found anywhere in it, exact and case-sensitive,
// and Magic when its third character is ':'. Zero means none.
CategoryMask categorize(QByteArrayView line);

}  // namespace brevolta
