/*
 * Looks formats up by value in index_, which maps each to its position in list_.
 */
#include "core/logview/text_format.h"

namespace brevolta {

std::uint32_t FormatTable::internSlowly(const TextFormat& format) {
    // The size is taken before the push, so it is the new format's index.
    const auto [it, added] = index_.try_emplace(format, static_cast<std::uint32_t>(list_.size()));
    if (added) {
        list_.push_back(format);
    }
    return it->second;
}

std::optional<std::uint32_t> FormatTable::find(const TextFormat& format) const {
    const auto it = index_.find(format);
    if (it == index_.end()) {
        return std::nullopt;
    }
    return it->second;
}

}  // namespace brevolta
