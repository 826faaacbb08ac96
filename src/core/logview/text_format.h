#pragma once

#include <QRgb>

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace brevolta {

// How a piece of text is drawn. The font face is always the view's own; documents only
// choose colour, size and style.
struct TextFormat {
    QRgb color = 0;
    bool autoColor = true;  // the view's own text colour
    bool italic = false;
    bool underline = false;
    // RTF sizes are half-points (24 is 12 pt); 0 means the view's own font size.
    std::uint16_t halfPoints = 0;

    bool operator==(const TextFormat&) const = default;

    // Every field in one number: equal formats, equal keys.
    std::uint64_t key() const {
        return (std::uint64_t{color} << 32) | (std::uint64_t{halfPoints} << 3) |
               (std::uint64_t{autoColor} << 2) | (std::uint64_t{italic} << 1) |
               std::uint64_t{underline};
    }
};

// The distinct formats of a document, each kept once and found by value in constant time, so
// that a document with a great many formats still loads in one pass. Index 0 is the default
// format.
class FormatTable {
public:
    FormatTable() { intern(TextFormat{}); }

    // The format's index, adding it when it is new. A document changes between a few formats
    // line after line: those are found in a small table first.
    std::uint32_t intern(const TextFormat& format) {
        const std::uint64_t key = format.key();
        Recent& slot = recent_[(key * 0x9E3779B97F4A7C15ULL) >> (64 - kRecentBits)];
        if (slot.index != kNone && slot.key == key) {
            return slot.index;
        }
        slot = {key, internSlowly(format)};
        return slot.index;
    }
    std::optional<std::uint32_t> find(const TextFormat& format) const;

    const std::vector<TextFormat>& list() const { return list_; }
    const TextFormat& operator[](std::uint32_t index) const { return list_[index]; }
    std::size_t size() const { return list_.size(); }

private:
    struct Hash {
        std::size_t operator()(const TextFormat& f) const {
            return std::hash<std::uint64_t>{}(f.key());
        }
    };
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    struct Recent {
        std::uint64_t key = 0;
        std::uint32_t index = kNone;
    };

    std::uint32_t internSlowly(const TextFormat& format);

    std::vector<TextFormat> list_;
    std::unordered_map<TextFormat, std::uint32_t, Hash> index_;
    static constexpr int kRecentBits = 6;
    std::array<Recent, std::size_t{1} << kRecentBits> recent_{};
};

}  // namespace brevolta
