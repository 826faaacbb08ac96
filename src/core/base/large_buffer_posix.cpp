// The system's side of large buffers on Linux and the other POSIX systems: the C library's
// heap thresholds, and pages advised, backed or given back with madvise.
#include "core/base/large_buffer.h"

#include <cstdint>

#include <sys/mman.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace brevolta {

void returnLargeBlocksToTheSystem() {
#if defined(__GLIBC__)
    ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
    ::mallopt(M_ARENA_MAX, 2);
#endif
}

void returnFreedMemoryToTheSystem() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

void adviseHugePages(void* data, std::size_t size, bool huge) {
#ifdef MADV_HUGEPAGE
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    // Below a few huge pages the hint buys nothing.
    if (size < 4 * kHugePage) {
        return;
    }
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (begin + size) & ~(kHugePage - 1);
    if (last > first) {
        ::madvise(reinterpret_cast<void*>(first), last - first,
                  huge ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
    }
#else
    (void)data;
    (void)size;
    (void)huge;
#endif
}

bool backPagesWithMemory(char* begin, char* end) {
#ifdef MADV_POPULATE_WRITE
    return ::madvise(begin, static_cast<std::size_t>(end - begin), MADV_POPULATE_WRITE) == 0;
#else
    // Older kernels and C libraries: the caller writes to the pages.
    (void)begin;
    (void)end;
    return false;
#endif
}

void releasePagesBetween(char* begin, char* end) {
    constexpr std::uintptr_t kPage = 4096;
    const auto first = (reinterpret_cast<std::uintptr_t>(begin) + kPage - 1) & ~(kPage - 1);
    const auto last = reinterpret_cast<std::uintptr_t>(end) & ~(kPage - 1);
    if (last > first) {
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
    }
}

}  // namespace brevolta
