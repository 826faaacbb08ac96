#include "core/logview/log_categories.h"

#include <cstring>

namespace brevolta {

CategoryMask categorize(QByteArrayView line) {
    CategoryMask mask = 0;
    const char* p = line.data();
    const char* const end = p + line.size();
    // Every tag starts with '<', so one memchr pass finds every candidate.
    while (p < end) {
        const void* found = std::memchr(p, '<', static_cast<std::size_t>(end - p));
        if (found == nullptr) {
            break;
        }
        p = static_cast<const char*>(found);
        mask |= tagAt(p, end - p);
        ++p;
    }
    if (line.size() >= 3 && line[2] == ':') {
        mask |= categoryBit(Category::Magic);
    }
    return mask;
}

}  // namespace brevolta
