// The C runtime of Windows has no memmem.
#include "core/base/find_bytes.h"

#include <algorithm>
#include <functional>

namespace brevolta {

const char* findBytes(const char* haystack, std::size_t size, const char* needle,
                      std::size_t needleSize) {
    const char* end = haystack + size;
    const char* hit =
        std::search(haystack, end, std::boyer_moore_horspool_searcher(needle, needle + needleSize));
    return hit == end && needleSize > 0 ? nullptr : hit;
}

}  // namespace brevolta
