/*
 * Collects a line's categories as bits in one forward scan, jumping from '<' to '<' and comparing
 * only the tags that fit the next letter. The third-character test is separate, so it applies with
 * or without tags.
 */
#include "core/logview/log_categories.h"

#include <cstring>

namespace brevolta {

namespace {

// True when the bytes at p (with n bytes left) start with the literal tag.
template <std::size_t N>
inline bool startsWith(const char* p, qsizetype n, const char (&tag)[N]) {
    // N counts the literal's closing zero, so "<say>" has N = 6 and 5 bytes to compare.
    constexpr qsizetype kLength = N - 1;
    // The length is checked first, so memcmp does not read past the end of the line.
    return n >= kLength && std::memcmp(p, tag, kLength) == 0;
}

}  // namespace

CategoryMask categorize(QByteArrayView line) {
    CategoryMask mask = 0;
    const char* p = line.data();
    const char* const end = p + line.size();
    // Every tag starts with '<', so one memchr pass finds every candidate; the byte after
    // it picks the one or two tags that can stand there.
    while (p < end) {
        const void* found = std::memchr(p, '<', static_cast<std::size_t>(end - p));
        if (found == nullptr) {
            break;
        }
        p = static_cast<const char*>(found);
        const qsizetype left = end - p;
        // The shortest tags, "<say>" and "<war>", have five bytes, so with fewer left no tag can
        // follow. The check also makes p[1] readable; a shorter tag would need a lower limit.
        if (left >= 5) {
            switch (p[1]) {
                case 'c':
                    if (startsWith(p, left, "<clan>")) {
                        mask |= categoryBit(Category::Clan);
                    }
                    break;
                case 'p':
                    if (startsWith(p, left, "<privat>")) {
                        mask |= categoryBit(Category::Privat);
                    }
                    break;
                case 'a':
                    if (startsWith(p, left, "<auto>")) {
                        mask |= categoryBit(Category::Auto);
                    }
                    break;
                case 'g':
                    if (startsWith(p, left, "<group>")) {
                        mask |= categoryBit(Category::Group);
                    }
                    break;
                case 's':
                    // Two tags begin with 's', and at one place only one of them can match.
                    if (startsWith(p, left, "<say>")) {
                        mask |= categoryBit(Category::Say);
                    } else if (startsWith(p, left, "<system>")) {
                        mask |= categoryBit(Category::System);
                    }
                    break;
                case 'w':
                    if (startsWith(p, left, "<war>")) {
                        mask |= categoryBit(Category::War);
                    }
                    break;
                case 'i':
                    if (startsWith(p, left, "<info>")) {
                        mask |= categoryBit(Category::Info);
                    }
                    break;
                default:
                    break;
            }
        }
        // Moves on by one byte even after a match, so in "<<say>" the second '<' is still tried. A
        // repeated tag sets the same bit again.
        ++p;
    }
    // "12:30 <say>" gets both the Magic and the Say bit, 0x100 | 0x10 = 0x110.
    if (line.size() >= 3 && line[2] == ':') {
        mask |= categoryBit(Category::Magic);
    }
    return mask;
}

}  // namespace brevolta
