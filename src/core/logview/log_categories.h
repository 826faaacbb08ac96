#pragma once

#include <QByteArrayView>

#include <array>
#include <cstdint>
#include <cstring>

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

namespace detail {

// True when the bytes at p (with n bytes left) start with the literal tag.
template <std::size_t N>
inline bool startsWith(const char* p, qsizetype n, const char (&tag)[N]) {
    constexpr auto kLength = static_cast<qsizetype>(N - 1);
    return n >= kLength && std::memcmp(p, tag, static_cast<std::size_t>(kLength)) == 0;
}

inline CategoryMask bitIf(bool found, Category c) {
    return found ? categoryBit(c) : CategoryMask{0};
}

}  // namespace detail

// The category of the tag at p, a '<' with `left` bytes of its line from it on; 0 for none.
// Inline: the renderer calls it for every '<' of a log.
inline CategoryMask tagAt(const char* p, qsizetype left) {
    using detail::bitIf;
    using detail::startsWith;
    if (left < 5) {
        return CategoryMask{0};
    }
    // The byte after the '<' picks the one or two tags that can stand there.
    switch (p[1]) {
        case 'c':
            return bitIf(startsWith(p, left, "<clan>"), Category::Clan);
        case 'p':
            return bitIf(startsWith(p, left, "<privat>"), Category::Privat);
        case 'a':
            return bitIf(startsWith(p, left, "<auto>"), Category::Auto);
        case 'g':
            return bitIf(startsWith(p, left, "<group>"), Category::Group);
        case 's':
            if (startsWith(p, left, "<say>")) {
                return categoryBit(Category::Say);
            }
            return bitIf(startsWith(p, left, "<system>"), Category::System);
        case 'w':
            return bitIf(startsWith(p, left, "<war>"), Category::War);
        case 'i':
            return bitIf(startsWith(p, left, "<info>"), Category::Info);
        default:
            return CategoryMask{0};
    }
}

}  // namespace brevolta
