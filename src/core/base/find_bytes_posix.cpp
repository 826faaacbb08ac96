/*
 * Searches raw bytes by delegating to memmem.
 */
#include "core/base/find_bytes.h"

#include <cstring>

namespace brevolta {

const char* findBytes(const char* haystack, std::size_t size, const char* needle,
                      std::size_t needleSize) {
    // With glibc an empty needle matches at haystack.
    return static_cast<const char*>(::memmem(haystack, size, needle, needleSize));
}

}  // namespace brevolta
