#pragma once

#include <cstddef>

namespace brevolta {

// The first place in [haystack, haystack + size) where the needle's bytes stand, or nullptr:
// the C library's memmem where it has one, which is the fastest there is.
const char* findBytes(const char* haystack, std::size_t size, const char* needle,
                      std::size_t needleSize);

}  // namespace brevolta
